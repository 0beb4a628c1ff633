#pragma once

namespace engine {
class Menu;
class Node;
}  // namespace engine
class RecordScene;
struct RecordSceneContext;

// The bonus of 20 Turu power the collection tab offers every 30 minutes of clock time: its sign
// and button, the confirmation dialog, the grant and the reward popup. The rest is kept in the
// player's bonus timer (minute of the day and day of the year, stored as "MOVIE_TIMER_KEY" and
// "MOVIE_TIMER_DAY_KEY"); the time is the framework's wall clock, so tests can set it. Owned
// by the record scene, its nodes by the tree; main thread.
class TimedBonus {
public:
    static constexpr int kReward = 20;
    static constexpr int kRestMinutes = 30;
    static constexpr int kMinutesPerDay = 24 * 60;
    static constexpr float kCheckSeconds = 30.0f;

    // The timer a grant at minute m of day d leaves: m + 30 of the same day, or past midnight
    // the minute of the next day.
    struct Timer {
        int minute;
        int day;
    };
    static Timer afterGrant(int minute, int day);
    // The timer's day once the tab opens on day `today`: a rest from an earlier day counts
    // from today's minute on, but a rest that ends tomorrow (a grant after 23:30) keeps its
    // day, so that a later visit the same evening does not find the bonus already back.
    static int timerDayOnOpening(int storedDay, int today);

    TimedBonus(const RecordSceneContext& context, RecordScene& scene);

    // Whether the bonus is offered now; shows or hides the sign and button to match.
    void checkBonusTimer();

    // Buttons.
    void bonusBtnCallback();
    void bonusConfirmBtnCallback();
    void bonusCancelBtnCallback();
    void grantBonus();
    void rewardOkBtnCallback();

    bool isAvailable() const { return available_; }
    engine::Node* layer() const { return layer_; }
    engine::Node* rewardPopup() const { return rewardPopup_; }
    engine::Node* dialog() const { return dialog_; }

private:
    void buildRewardPopup();
    // The player's timer lets the bonus be given at that minute of that day of the year.
    bool restIsOver(int day, int minute) const;

    const RecordSceneContext& context_;
    RecordScene& scene_;
    bool available_ = false;
    engine::Node* layer_ = nullptr;
    engine::Node* dialog_ = nullptr;
    engine::Menu* dialogMenu_ = nullptr;
    engine::Node* rewardPopup_ = nullptr;
    engine::Menu* rewardMenu_ = nullptr;
};

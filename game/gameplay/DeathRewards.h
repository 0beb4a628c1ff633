#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Label;
class Menu;
class Node;
}  // namespace engine
class GameScene;
class GameSceneLayout;
class LifeRun;

// The rewards of the death screen: the points bonus (offered every few deaths, with its
// confirmation and its reward dialog), sharing the death screen for points, and the prompt
// asking for a review every fifth death. It builds and owns the three dialogs inside the game
// scene and pays the rewards into the run (LifeRun); the scene keeps the bonus and share
// buttons of its death screen and hands their taps over. Created by the scene for each run;
// main thread.
class DeathRewards {
public:
    DeathRewards(GameScene* scene, LifeRun* run);

    // The reward dialog, the points-bonus confirmation and the review prompt, all hidden.
    void build(const GameSceneLayout& layout);

    // --- A death ------------------------------------------------------------------------------
    // Counts the death toward the review prompt, showing it when due.
    void promptReviewIfDue();
    // The "MOVIE_COUNT_KEY" rule: whether this death shows the points-bonus offer, and the
    // count to store.
    struct BonusOffer {
        bool offered;
        int nextCount;
    };
    static BonusOffer pointsBonusOffer(int count, int draw);
    // Applies that rule to the stored count: true when this death offers the bonus. A run the
    // bonus would not raise by a point is not offered it, and keeps the count for a later death.
    bool offerPointsBonus();

    // --- The points bonus ---------------------------------------------------------------------
    void openBonusConfirmation();
    void cancelBonus();
    void closeBonusConfirmation();
    // Pays the bonus (x1.5 of the run's points) and shows the reward dialog.
    void grantPointsBonus();
    void closeReward();

    // --- Share for points ---------------------------------------------------------------------
    // Captures the screen and hands it to the Java part's share sheet.
    void share();
    void screenshotCallback(bool succeeded, const std::string& path);
    void setGameShareInfo(const std::string& imagePath);
    // A share this death screen started succeeded: true when it paid the reward (once).
    bool shareSucceeded();
    void shareFailed();

    // --- Review prompt ------------------------------------------------------------------------
    void review();
    void hideReviewPrompt();

private:
    void buildRewardDialog(const GameSceneLayout& layout);
    void buildBonusConfirmDialog(const GameSceneLayout& layout);
    void buildReviewDialog(const GameSceneLayout& layout);
    void showReward();
    // Refreshes the scene's balance labels a moment after a reward.
    void refreshBalanceSoon();

    GameScene* scene_;
    LifeRun* run_;
    bool sharePending_ = false;

    engine::Node* rewardDialog_ = nullptr;
    engine::Label* rewardText_ = nullptr;
    engine::Menu* rewardOkMenu_ = nullptr;
    engine::Node* bonusConfirmDialog_ = nullptr;
    engine::Menu* bonusConfirmMenu_ = nullptr;
    engine::Node* reviewDialog_ = nullptr;
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "engine/scene/Scene.h"
#include "game/gameplay/GameSceneLayout.h"
#include "game/gameplay/PanelParts.h"
#include "game/shell/AtlasPages.h"
#include "game/shell/GameCenterListener.h"
#include "game/shell/SocialShareListener.h"

class DeathRewards;
class FoodInfo;
class FoodManager;
class LifeRun;
class Player;
class TuruPowerLayer;
class TuruRebornLayer;

// One run of the game on screen: the character lives day by day on whatever food is offered,
// until it dies; the death screen shows the life recorded and the Turu power points earned and
// offers the revive, the rewards and the ways back. The rules are the run's model (LifeRun);
// this layer drives it from the buttons and shows its answers through timed sequences
// (GameSceneSequences.cpp). Its screen is built by GameSceneLayout, the death screen's rewards
// by DeathRewards; it owns the Turu power and revive panels. A layer of its own scene, created
// anew for every run; main thread only; game-services and share results reach it through the
// context on the main thread.
class GameScene : public engine::Layer, public GameCenterListener, public SocialShareListener {
public:
    // --- Times of the sequences, in seconds from their start ----------------------------------
    static constexpr float kFoodFadeSeconds = 0.5f;
    static constexpr float kFoodNameAt = 1.0f;
    static constexpr float kGaugesAt = 1.5f;
    static constexpr float kRiskTextAt = 2.0f;
    static constexpr float kDayStartSeconds = 2.5f;
    static constexpr float kResultTextsAt = 0.5f;
    static constexpr float kResultDeltasAt = 1.0f;
    static constexpr float kResultSeconds = 1.5f;
    static constexpr float kDeathSlideSeconds = 1.0f;
    static constexpr float kDeadTagAt = 0.5f;
    static constexpr float kDeathReasonAt = 1.0f;
    static constexpr float kDeathReasonFadeSeconds = 0.5f;
    static constexpr float kDeathMenusAt = 1.5f;
    static constexpr float kDeathMenusFadeSeconds = 0.5f;
    static constexpr float kDeathSeconds = kDeathMenusAt + kDeathMenusFadeSeconds;
    static constexpr float kBonusBounceStepSeconds = 0.2f;
    static constexpr float kBonusBounceLastSeconds = 0.25f;
    static constexpr float kBonusBounceHeight = 25.0f;
    static constexpr int kBonusBounceSteps = 6;
    static constexpr float kRebornTagsAt = 0.5f;
    static constexpr float kRebornValuesAt = 1.0f;
    static constexpr float kRebornSeconds = 1.5f;
    static constexpr float kBalanceRefreshDelay = 0.1f;

    // --- Rules --------------------------------------------------------------------------------
    static constexpr int kMilestoneStep = 100;
    static constexpr const char* kLeaderboard = "score_ranking";
    // Pictures of our own choosing (under the language directory).
    static constexpr const char* kBonusButtonFrame = "btn_bonus_result.png";
    static constexpr const char* kTitleLogoFrame = "title_logo.png";

    enum class BonusKind { Points, Revive };

    // --- Creation -----------------------------------------------------------------------------
    // A new run in a scene of its own, ready for Director::replaceScene.
    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<GameScene> create();
    // The sprite atlases the scene draws from (names such as "Game-3"), and the atlas of this
    // screen's shape, if any (a plist).
    static std::vector<std::string> atlasNames();
    static std::vector<std::string> shapePlists();
    // Those loaded when they are not yet.
    static void loadAtlases();

    GameScene();
    ~GameScene() override;

    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    // --- Buttons ------------------------------------------------------------------------------
    void eatBtnCallback();
    void notEatBtnCallback();
    void turuPowerBtnCallback();
    void nextDayBtnCallback();
    void retryBtnCallback();
    void recordBtnCallback();
    void homeBtnCallback();
    void mySoundBtnCallback();

    // Share for points.
    void twitterBtnCallback();
    void screenshotCallback(bool succeeded, const std::string& path);
    void setGameShareInfo(const std::string& imagePath);
    void onSocialShareSuccess() override;
    void onSocialShareFailed() override;

    // Points bonus and its dialogs.
    void bonusBtnCallback();
    void bonusAcceptBtnCallback();
    void bonusCancelBtnCallback();
    void rewardOkBtnCallback();
    void grantBonus();

    // Review prompt.
    void reviewDialogReviewBtnCallback();
    void reviewDialogCancelBtnCallback();

    // --- What the Turu power panel reports ----------------------------------------------------
    void turuLeftFoodBtnCallback();
    void turuRightFoodBtnCallback();
    void turuSameFoodBtnCallback(int reduction);
    void turuAnotherFoodBtnCallback();
    void turuCancelBtnCallback();
    // Draws both candidates anew for the current day.
    void randomFood();
    // Candidate 1 for 1, candidate 2 for any other value.
    FoodInfo* getFood(int which) const;

    // --- What the revive panel reports --------------------------------------------------------
    bool gameCanReborn() const;
    void turuRebornBonusBtnCallback();
    void turuRebornOKBtnCallback();
    void turuRebornCancelBtnCallback();

    // --- Game services ------------------------------------------------------------------------
    void onGameCenterRankRetrieved(const std::string& leaderboard, long rank) override;
    void showRank();

    // --- Ends of the sequences ----------------------------------------------------------------
    void eatSuccessAnimationEnd();
    void eatFailAnimationEnd();
    void showDaysAnimationEnd();

    // --- Screen refresh -----------------------------------------------------------------------
    void updateFoodLabel();
    void updateFoodCountLabel();
    void hideAllContent();
    static engine::Color3B getStringColor(int value);

    // --- Rules the screen follows (pure, for the tests) ---------------------------------------
    // The character's frame for a stomach value; `draw` picks variant 1 or 2.
    static std::string characterFrameFor(int stomach, int draw);
    // The "eat" milestones still to report for this many distinct foods eaten, after the last
    // one sent (100, 200, ...).
    static std::vector<int> milestonesDue(int sent, int distinctEaten);
    // "+12", "-30", "±0": a gauge change as the result shows it.
    static std::string deltaText(int value);
    // A localised format with one "%d" and / or one "%s"; any other "%" is shown as written.
    static std::string formatLocalised(const std::string& format, long long number,
                                       const std::string& text);

    // --- State, for the tests, the panels and the host's script --------------------------------
    int getDay() const;
    bool isBusy() const { return busy_; }
    // The name label the day shows: the big one-line label, or the smaller one of long names.
    engine::Label* foodNameInUse() const;
    FoodInfo* getCurrentFood() const;
    int getRunTuruPoints() const;
    int getShownEarnedPoints() const;
    bool isContinuedLife() const;
    bool isRunOver() const;
    BonusKind getBonusKind() const { return bonusKind_; }
    long getRank() const { return rank_; }
    int getDistinctEatenCount() const;
    LifeRun* getRun() const { return run_.get(); }
    const PanelStyle& getPanelStyle() const { return style_; }
    TuruPowerLayer* getTuruPowerLayer() const { return turuPowerLayer_.get(); }
    TuruRebornLayer* getTuruRebornLayer() const { return turuRebornLayer_.get(); }

private:
    // Its pictures, kept loaded while the scene lives.
    atlaspages::Hold atlases_;
    bool init();
    void buildPanels();
    void setSoundItemFrame(const std::string& frame);

    // The day loop.
    // The start of an eat / don't-eat tap: its sound, then false when no choice is taken now
    // (busy, or nothing to eat today).
    bool beginChoice(const char* sound);
    // The outcome of the choice: its result animation, or the death.
    void endChoice(bool ate, bool survived, bool stomachWasEmpty);
    void startDay();
    void die();
    void catchUpMilestones();
    void checkMilestone();
    void logMilestone(int value);
    void takeCandidate(int which);
    void saveBalance();
    void showBalance();
    void hideBonusOffer();
    void goToFreshRun();

    // The sequences (GameSceneSequences.cpp).
    void playTransitionAnimation();
    void playEatResultAnimation(bool ate, bool stomachWasEmpty);
    void playNoFoodTransitionAnimation();
    // The texts, gauges and deltas of the day's outcome fade in, then the next-day button;
    // afterStomachDelta runs once the stomach delta is shown.
    void revealDayResult(std::function<void()> afterStomachDelta);
    void playEatDieAnimation(bool offerBonus);
    void setDeathScreenTexts();
    void bounceBonusSign();
    void playRebornAnimation();

    // Look.
    void setCharacterByStomach();
    void setDeathLook();
    void setLivingLook();
    void setRiskTextWidth();
    // The long-name label for this name, its two lines balanced.
    void setWideName(const std::string& name);

    // The context's objects (not owned).
    FoodManager* foodManager_ = nullptr;
    Player* player_ = nullptr;
    PanelStyle style_;
    int language_ = 10;
    bool tablet_ = false;

    // Run state: the rules' in the model, the screen's here.
    std::unique_ptr<LifeRun> run_;
    bool busy_ = false;
    BonusKind bonusKind_ = BonusKind::Points;
    long rank_ = 0;
    bool wideNameInUse_ = false;

    GameSceneLayout::Metrics metrics_;
    GameSceneNodes ui_;
    std::unique_ptr<DeathRewards> rewards_;
    std::unique_ptr<TuruPowerLayer> turuPowerLayer_;
    std::unique_ptr<TuruRebornLayer> turuRebornLayer_;
};

/*
 * Plays one life on screen: button callbacks come in, a LifeRun decides what happens, and the
 * scene turns its answers into labels, sounds and animations. init() starts the run and builds the
 * interface, the rewards and the two hidden panels, then shows the first day. A day's choice goes
 * through beginChoice(), then eat() or skip() on the run, then endChoice(), which either shows the
 * result or hands over to die(). Results that arrive later, such as a rank, a share or a granted
 * bonus, are matched to the screen through rank_, bonusKind_ and the run's own state. Saves that
 * belong together are wrapped in a DataManager::Transaction.
 */
#include "game/gameplay/GameScene.h"

#include <algorithm>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/DeathRewards.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/LifeRun.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/TuruPowerLayer.h"
#include "game/gameplay/TuruRebornLayer.h"
#include "game/platform/CommonFunction.h"
#include "game/records/RecordManager.h"
#include "game/shell/AtlasPages.h"
#include "game/shell/Game.h"
#include "game/shell/GameScenes.h"

using engine::Node;
using engine::Vec2;
using namespace gamescene;

namespace {

// Over every text of the day (20) and the rank line (21), which their dimming covers with the
// rest of the screen; under the dialogs (50).
constexpr int kZPanels = 22;
constexpr uint8_t kShowingOpacity = 199;  // a menu above this counts as showing

std::string text(const std::string& key) {
    return LocalizedString(key);
}

std::string decimal(long long value) {
    return std::to_string(value);
}

}  // namespace

// --- Creation -------------------------------------------------------------------------------

std::vector<std::string> GameScene::atlasNames() {
    // Gives 15 names: these three, Food-1 to Food-7 and Game-1 to Game-5. loadAtlases() and the
    // hold taken in init() both use this list, so what is loaded ahead is exactly what the scene
    // then keeps.
    std::vector<std::string> atlases = {"Death-1", "Home", "Review"};
    for (int i = 1; i <= 7; ++i) {
        atlases.push_back("Food-" + std::to_string(i));
    }
    for (int i = 1; i <= 5; ++i) {
        atlases.push_back("Game-" + std::to_string(i));
    }
    return atlases;
}

std::vector<std::string> GameScene::shapePlists() {
    const std::string plist = GameSceneLayout::shapeAtlas(
        GameSceneLayout::Metrics::current(CommonFunction::getInstance()->isTablet()));
    // The layout may name no shape atlas for the current screen; an empty list then keeps an empty
    // file name away from the loader.
    if (plist.empty()) {
        return {};
    }
    return {plist};
}

void GameScene::loadAtlases() {
    // Decoded together on worker threads, uploaded here as each is ready.
    atlaspages::load(atlasNames(), shapePlists());
}

std::unique_ptr<engine::Scene> GameScene::scene() {
    auto scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

// Building is in two steps because init() can fail; a layer that fails is destroyed here and the
// caller gets null.
std::unique_ptr<GameScene> GameScene::create() {
    auto layer = std::make_unique<GameScene>();
    if (!layer->init()) {
        return nullptr;
    }
    return layer;
}

GameScene::GameScene() {
    setName("GameScene");
}

GameScene::~GameScene() = default;

bool GameScene::init() {
    // Already loaded when the scene comes from home; a run started some other way loads them.
    atlases_ = atlaspages::Hold(atlasNames(), shapePlists());
    Game* game = Game::getInstance();
    style_ = PanelStyle::current();
    language_ = LocaleManager::getInstance()->getLanguage();
    tablet_ = CommonFunction::getInstance()->isTablet();

    foodManager_ = game->foodManager;
    player_ = game->getPlayer();
    // Checked before the run is built, because LifeRun takes these pointers and start() works with
    // them at once.
    if (foodManager_ == nullptr || player_ == nullptr || game->getRecordManager() == nullptr) {
        engine::log("GameScene: the game context is not ready");
        return false;
    }
    // The run comes first: the rewards keep a plain pointer to it, and the labels, startDay() and
    // the milestone count below read from it. It must therefore exist, and be started, before any
    // of them.
    run_ = std::make_unique<LifeRun>(foodManager_, player_, game->getRecordManager(),
                                     game->getCollectionManager());
    run_->start();
    busy_ = false;
    rank_ = 0;
    bonusKind_ = BonusKind::Points;

    // The layout is a local helper. Its metrics and the table of interface nodes are kept in
    // members, and the rewards must add their own part while it still exists.
    GameSceneLayout layout(this, style_, tablet_);
    metrics_ = layout.metrics();
    ui_ = layout.build();
    rewards_ = std::make_unique<DeathRewards>(this, run_.get());
    rewards_->build(layout);
    buildPanels();
    hideAllContent();
    updateFoodLabel();
    startDay();
    // Reports milestones that stored progress has already passed, so that checkMilestone() need
    // look only one step ahead after a meal.
    catchUpMilestones();
    return true;
}

int GameScene::getDay() const {
    return run_->getDay();
}

FoodInfo* GameScene::getCurrentFood() const {
    return run_->getOffer();
}

int GameScene::getRunTuruPoints() const {
    return run_->getRunTuruPoints();
}

int GameScene::getShownEarnedPoints() const {
    return run_->getShownEarnedPoints();
}

bool GameScene::isContinuedLife() const {
    return run_->isContinuedLife();
}

bool GameScene::isRunOver() const {
    return run_->isOver();
}

int GameScene::getDistinctEatenCount() const {
    return run_->getDistinctEatenCount();
}

// --- Entering and leaving -------------------------------------------------------------------

void GameScene::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    if (AudioManager::getInstance()->getAudio()) {
        AudioManager::getInstance()->playBgm(kSoundGameBgm, 0.0f, 0.0f);
    }
    Game::getInstance()->setGameCenterListener(this);
    Game::getInstance()->setSocialShareListener(this);
}

void GameScene::onExitTransitionDidStart() {
    Layer::onExitTransitionDidStart();
    AudioManager::getInstance()->stopAll();
    Game* game = Game::getInstance();
    // Cleared only while this scene is still the registered listener, so one that another scene
    // has set in the meantime stays in place. The share listener below follows the same rule.
    if (game->gameServicesListener.load() == this) {
        game->setGameCenterListener(nullptr);
    }
    if (game->socialShareListener.load() == this) {
        game->setSocialShareListener(nullptr);
    }
}

void GameScene::onExit() {
    Layer::onExit();
    engine::TextureCache::getInstance().removeUnusedTextures();
}

// --- The panels ----------------------------------------------------------------------------

void GameScene::buildPanels() {
    auto turuRoot = Node::create();
    turuRoot->setName("turuPowerLayer");
    // The scene owns the node and addChild() hands back a plain pointer to it; the panel object,
    // owned separately by the member, works on that node. Both panels start hidden.
    Node* turu = addChild(std::move(turuRoot), kZPanels);
    turuPowerLayer_ = std::make_unique<TuruPowerLayer>(turu, this);
    turuPowerLayer_->hide();

    auto rebornRoot = Node::create();
    rebornRoot->setName("turuRebornLayer");
    Node* reborn = addChild(std::move(rebornRoot), kZPanels);
    turuRebornLayer_ = std::make_unique<TuruRebornLayer>(reborn, this);
    turuRebornLayer_->hide();
}

// --- The day loop ---------------------------------------------------------------------------

bool GameScene::beginChoice(const char* sound) {
    // The sound answers the tap even when the choice is refused. True means the caller must go on
    // to settle the day with the run and call endChoice(); false means nothing more is to be done,
    // either because the scene is busy or because the day without food has started its own
    // transition.
    AudioManager::getInstance()->playSfx(sound, false);
    if (busy_) {
        return false;
    }
    if (run_->isNothingToEat()) {
        playNoFoodTransitionAnimation();
        return false;
    }
    hideAllContent();
    return true;
}

// Closes a day that beginChoice() opened. The two flags from the run's outcome pick the path: a
// survivor gets the sound and animation of eating or of going without, and a death clears the
// screen before die() fills it again.
void GameScene::endChoice(bool ate, bool survived, bool stomachWasEmpty) {
    if (survived) {
        AudioManager::getInstance()->playSfx(ate ? kSoundSuccessButton : kSoundAfterNotEatButton,
                                             false);
        playEatResultAnimation(ate, stomachWasEmpty);
    } else {
        hideAllContent();
        die();
    }
}

void GameScene::eatBtnCallback() {
    if (!beginChoice(kSoundYesButton)) {
        return;
    }
    // The meal, its milestone and a death it causes are one save.
    DataManager::Transaction meal;
    const LifeRun::DayOutcome outcome = run_->eat();
    // Has to follow eat(), because the count of distinct foods it compares may have grown with
    // this very meal. notEatBtnCallback() needs no such check.
    checkMilestone();
    endChoice(true, outcome.survived, outcome.stomachWasEmpty);
}

void GameScene::notEatBtnCallback() {
    if (!beginChoice(kSoundNoButton)) {
        return;
    }
    const LifeRun::DayOutcome outcome = run_->skip();
    endChoice(false, outcome.survived, outcome.stomachWasEmpty);
}

void GameScene::nextDayBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    hideAllContent();
    // The run moves on first; the label and startDay() then read the new day's food from it.
    run_->nextDay();
    updateFoodLabel();
    startDay();
}

// The analytics milestones of distinct foods eaten.
void GameScene::logMilestone(int value) {
    // The stored value marks how far reporting has come, and the next milestone is counted from
    // it. A value of 30 is sent as the event "eat30".
    DataManager::getInstance()->saveData(kSentFoodCountKey, value, true);
    Game::getInstance()->appsFlyerLogEvent("eat" + decimal(value));
}

void GameScene::checkMilestone() {
    const int sent = DataManager::getInstance()->loadData(kSentFoodCountKey, 0, true);
    const long long next = static_cast<long long>(std::max(sent, 0)) + kMilestoneStep;
    // Reports one milestone at most. If the step were 10 and 20 had been sent, the 30th distinct
    // food would trigger 30, and the next one due would be 40.
    if (run_->getDistinctEatenCount() >= next) {
        logMilestone(static_cast<int>(next));
    }
}

// Lists the unsent milestones in rising order, without saving or sending. If the step were 10,
// then 10 sent and 35 eaten would give 20 and 30, while 0 sent and 9 eaten would give an empty
// list.
std::vector<int> GameScene::milestonesDue(int sent, int distinctEaten) {
    std::vector<int> due;
    // A damaged value reads as -1: count from nothing rather than from below it. The
    // milestones run up to the foods eaten, which the catalogue bounds, whatever was stored;
    // the sums are taken wide so that no stored value can wrap them.
    for (long long next = static_cast<long long>(std::max(sent, 0)) + kMilestoneStep;
         next <= distinctEaten; next += kMilestoneStep) {
        due.push_back(static_cast<int>(next));
    }
    return due;
}

void GameScene::catchUpMilestones() {
    const int sent = DataManager::getInstance()->loadData(kSentFoodCountKey, 0, true);
    // Logging in rising order leaves the highest milestone as the stored value.
    for (int milestone : milestonesDue(sent, run_->getDistinctEatenCount())) {
        logMilestone(milestone);
    }
}

void GameScene::die() {
    // Must come before the death sound, which it would otherwise cut off along with the music.
    AudioManager::getInstance()->stopAll();
    AudioManager::getInstance()->playSfx(kSoundDieButton, false);
    // The record, the collection, the balance and the death counts: one save.
    DataManager::Transaction deathSave;
    updateFoodLabel();
    updateFoodCountLabel();

    // Settles the death in the run and returns what the screen needs: the points paid, the cause
    // and the picture. The balance is saved right after it, inside the open transaction.
    const LifeRun::Death death = run_->die(RecordManager::dateTextNow());
    saveBalance();
    ui_.earnedPointsLabel->setString(decimal(death.pointsPaid));
    showBalance();
    // A death by hunger has no food to blame, so it takes a fixed localised text; otherwise the
    // run supplies the cause.
    const std::string reason = death.byHunger ? text("HUNGRY_DIE") : death.cause;
    // English sets a space after the colon; Chinese and Japanese do not.
    const char* separator = language_ == LocaleManager::kEnglish ? ": " : ":";
    ui_.riskTextLabel->setString(text("DEATH_REASON_TAG") + separator + reason);
    ui_.character->setSpriteFrame(LifeRun::deathPictureName(death.deathImage));

    // Both calls are made before the commit, so anything they store belongs to the same save. The
    // animation needs the answer about the bonus offer and starts once the save is closed.
    rewards_->promptReviewIfDue();
    const bool offer = rewards_->offerPointsBonus();
    deathSave.commit();
    playEatDieAnimation(offer);
    // The rank this death's score earns is the one to show; an answer to an earlier one is
    // not.
    rank_ = 0;
    // Sent after rank_ is cleared, since an answer that came at once would otherwise be wiped. The
    // score is the day reached.
    Game::getInstance()->postLeaderboardScore(kLeaderboard, run_->getDay());
}

// --- Points bonus ---------------------------------------------------------------------------

void GameScene::bonusBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    rewards_->openBonusConfirmation();
}

void GameScene::bonusCancelBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundNoButton, false);
    rewards_->cancelBonus();
}

void GameScene::bonusAcceptBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    AudioManager::getInstance()->stopBgm(0.0f);
    rewards_->closeBonusConfirmation();
    // grantBonus() branches on this kind, so it is set just before the call; a value left from a
    // revive would take the wrong branch.
    bonusKind_ = BonusKind::Points;
    grantBonus();
}

void GameScene::hideBonusOffer() {
    // Any running animation is stopped first, or it could raise the opacity again after it is set
    // to 0.
    ui_.bonusSign->stopAllActions();
    ui_.bonusSign->setOpacity(0);
    fadeMenu(ui_.bonusMenu, false);
}

// Pays out whichever bonus bonusKind_ names. Points are paid by the rewards and the death screen
// stays. A revive turns the death screen back to its living look and shows the panel, but play
// resumes only when turuRebornOKBtnCallback() calls revive() on the run.
void GameScene::grantBonus() {
    if (bonusKind_ == BonusKind::Points) {
        hideBonusOffer();
        rewards_->grantPointsBonus();
        return;
    }

    // The revive: the death screen goes, the panel tells of the bad dream.
    hideAllContent();
    setLabelColor(ui_.dayLabel, kBlack);
    setLivingLook();
    setLabelColor(ui_.riskTextLabel, kBlack);
    hideBonusOffer();
    ui_.rankLabel->setVisible(false);
    ui_.character->setVisible(false);
    turuRebornLayer_->bonusReward();
    run_->grantRevive();
    Game::getInstance()->appsFlyerLogBonus("movReborn");
}

void GameScene::rewardOkBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    rewards_->closeReward();
}

// --- Share for points -----------------------------------------------------------------------

void GameScene::twitterBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    rewards_->share();
}

void GameScene::screenshotCallback(bool succeeded, const std::string& path) {
    rewards_->screenshotCallback(succeeded, path);
}

void GameScene::setGameShareInfo(const std::string& imagePath) {
    rewards_->setGameShareInfo(imagePath);
}

void GameScene::onSocialShareSuccess() {
    // The share menu fades out only when the rewards accept the share; otherwise it stays as it
    // is.
    if (rewards_->shareSucceeded()) {
        fadeMenu(ui_.shareMenu, false);
    }
}

void GameScene::onSocialShareFailed() {
    rewards_->shareFailed();
}

// --- Review prompt --------------------------------------------------------------------------

void GameScene::reviewDialogReviewBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    rewards_->review();
}

void GameScene::reviewDialogCancelBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    rewards_->hideReviewPrompt();
}

// --- Navigation and header ------------------------------------------------------------------

void GameScene::goToFreshRun() {
    // Nothing of this scene is reused: the new one starts its own LifeRun in init().
    if (auto next = scene()) {
        engine::Director::getInstance().replaceSceneWithFade(std::move(next));
    }
}

void GameScene::retryBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    goToFreshRun();
}

void GameScene::recordBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    if (auto next = scenes::recordsOnRecordsTab()) {
        engine::Director::getInstance().replaceSceneWithFade(std::move(next));
    }
}

void GameScene::homeBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    engine::Director::getInstance().replaceSceneWithFade(scenes::home());
}

void GameScene::mySoundBtnCallback() {
    AudioManager* audio = AudioManager::getInstance();
    if (audio->getAudio()) {
        audio->stopBgm(0.0f);
        setSoundItemFrame("btn_header_sound_off.png");
        audio->setAudio(false);
    } else {
        setSoundItemFrame("btn_header_sound_on.png");
        audio->setAudio(true);
        audio->playSfx(kSoundEffButton, false);
        // The music returns only during a living run, since die() has silenced the death screen.
        // Switching back on also gives a click, after audio is enabled; switching off gives none.
        if (!run_->isOver()) {
            audio->playBgm(kSoundGameBgm, 0.0f, 0.0f);
        }
    }
}

void GameScene::onGameCenterRankRetrieved(const std::string& leaderboard, long rank) {
    (void)leaderboard;
    rank_ = rank;
    if (ui_.resultMenu->isEnabled()) {
        showRank();
    }
}

// The kept rank on the death screen. A rank that came while the death was still playing
// shows once the death screen's menus are there (a quick answer would otherwise be lost).
void GameScene::showRank() {
    // Zero stands for no rank yet, as die() sets it. A rank that arrives while the run is still
    // going is kept but not shown.
    if (rank_ <= 0 || !run_->isOver()) {
        return;
    }
    ui_.rankLabel->setString(
        formatLocalised(text("RANK_TEXT"), 0, Game::getInstance()->getDecimalString(rank_)));
    ui_.rankLabel->setVisible(true);
}

// --- Turu power -----------------------------------------------------------------------------

void GameScene::turuPowerBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundTuruButton, false);
    saveBalance();
    ui_.turuCountLabel->setString(decimal(player_->getAnotherFoodCount()));
    turuPowerLayer_->show();
    // The menu and the off sign exclude each other: the run either allows the power and the menu
    // is usable, or the menu fades and the sign covers it.
    if (run_->canUseTuruPower()) {
        fadeMenu(ui_.turuMenu, true);
        ui_.turuOffSign->setOpacity(0);
    } else {
        fadeMenu(ui_.turuMenu, false);
        ui_.turuOffSign->setOpacity(kOpaque);
    }
}

// Shared by the two side buttons, which pass 1 for left and 2 for right. It picks from the
// candidates that randomFood() has the run draw. The label is refreshed after the run has switched
// foods, so the transition already shows the new one.
void GameScene::takeCandidate(int which) {
    AudioManager::getInstance()->playSfx(kSoundTuruButton, false);
    saveBalance();
    run_->takeCandidate(which);
    showBalance();
    updateFoodLabel();
    playTransitionAnimation();
}

void GameScene::turuLeftFoodBtnCallback() {
    takeCandidate(1);
}

void GameScene::turuRightFoodBtnCallback() {
    takeCandidate(2);
}

void GameScene::turuSameFoodBtnCallback(int reduction) {
    AudioManager::getInstance()->playSfx(kSoundTuruButton, false);
    // The offer stays the same food; its risk drops by the amount the caller passes, and the label
    // is refreshed afterwards to show it.
    run_->lowerRisk(reduction);
    updateFoodLabel();
    playTransitionAnimation();
}

void GameScene::turuAnotherFoodBtnCallback() {
    // Gives only the sound; drawing the candidates is the separate call randomFood().
    AudioManager::getInstance()->playSfx(kSoundTuruButton, false);
}

void GameScene::turuCancelBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundNoButton, false);
    showBalance();
    saveBalance();
    // Puts back the usable look whatever turuPowerBtnCallback() set; the next opening asks the run
    // again.
    fadeMenu(ui_.turuMenu, true);
    ui_.turuOffSign->setOpacity(0);
}

void GameScene::randomFood() {
    run_->drawCandidates();
}

FoodInfo* GameScene::getFood(int which) const {
    return run_->getCandidate(which);
}

// --- The revive -----------------------------------------------------------------------------

bool GameScene::gameCanReborn() const {
    // Reads 0 when no revive has been stored. The time since the last revive is judged from this
    // and the clock, and the run then adds its own conditions.
    const int last = DataManager::getInstance()->loadData(kRebornTimeKey, 0, true);
    return run_->canRevive(LifeRun::reviveRested(last, engine::Clock::current().nowSeconds()));
}

void GameScene::turuRebornBonusBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    bonusKind_ = BonusKind::Revive;
    grantBonus();
}

void GameScene::turuRebornOKBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundTuruButton, false);
    // The run is brought back to life before the music, the cleared screen and the animation that
    // present it.
    run_->revive();
    AudioManager::getInstance()->playBgm(kSoundGameBgm, 0.0f, 0.0f);
    hideAllContent();
    playRebornAnimation();
    rewards_->hideReviewPrompt();
    // Back to the default, so a later grant is not taken for another revive.
    bonusKind_ = BonusKind::Points;
    // Keeps the low 32 bits of the clock. A time of 1700000000 fits an int unchanged; 2147483648,
    // one past the largest int, keeps its bits but reads as -2147483648.
    const int now = static_cast<int>(static_cast<uint32_t>(engine::Clock::current().nowSeconds()));
    // The balance and the time of this revive are stored together, so neither is saved without the
    // other.
    DataManager::Transaction revive;
    saveBalance();
    DataManager::getInstance()->saveData(kRebornTimeKey, now, true);
}

void GameScene::turuRebornCancelBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    turuRebornLayer_->hide();
    ui_.shareMenu->setEnabled(true);
    // Returning to the death screen must not wake a bonus menu that hideBonusOffer() has faded
    // out, or an invisible button would take taps. An opacity of 200 counts as showing, 199 does
    // not.
    if (ui_.bonusMenu->getOpacity() > kShowingOpacity) {
        ui_.bonusMenu->setEnabled(true);
    }
    bonusKind_ = BonusKind::Points;
}

void GameScene::setSoundItemFrame(const std::string& frame) {
    // The cast is unchecked and relies on the sound item having been built as a MenuItemSprite.
    // The normal and selected states each get a sprite of their own with the same frame, so
    // pressing does not change the picture.
    auto* item = static_cast<engine::MenuItemSprite*>(ui_.soundItem);
    item->setNormalImage(engine::Sprite::createWithSpriteFrameName(frame));
    item->setSelectedImage(engine::Sprite::createWithSpriteFrameName(frame));
}

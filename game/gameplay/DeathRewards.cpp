/*
 * Builds three hidden dialogs inside the game scene and pays the points won after a death into the
 * run. build() has to come first, because the methods that show or hide a dialog use its node
 * without testing it. Button taps go to callbacks of the scene, not straight to the methods here.
 * The bonus and the share use the same reward dialog: whichever path starts writes its text, and
 * showReward() later just reveals it. sharePending_ ties a started share to its result, so one
 * share pays at most once.
 */
#include "game/gameplay/DeathRewards.h"

#include <algorithm>

#include "engine/platform/FileUtils.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/GameSceneLayout.h"
#include "game/gameplay/LifeRun.h"
#include "game/gameplay/PanelParts.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/Game.h"

using engine::Label;
using engine::Menu;
using engine::Node;
using engine::Sprite;
using engine::Vec2;
using namespace gamescene;

namespace {

// All three dialogs are children of the scene, so the review prompt's much higher z puts it above
// the other two when they are visible together.
constexpr int kZDialogs = 50;
constexpr int kZReview = 10000;
constexpr int kZDialogMenu = 5;
constexpr int kZDialogText = 20;
constexpr uint8_t kDialogDim = 200;
constexpr uint8_t kReviewDim = 170;
// A pressed "not now" of the review prompt shrinks a little.
constexpr float kReviewCancelPressedZoom = 0.9f;
// The letters of the review text drawn red, by language.
constexpr int kReviewRedFrom = 35;
// Both ends are inclusive: 35 to 44 colours ten letters, and 33 to 36 below colours four. They are
// positions in the localised "REVIEW" text, so rewording that text means moving them too.
constexpr int kReviewRedTo = 44;
constexpr int kReviewRedFromChinese = 33;
constexpr int kReviewRedToChinese = 36;
// Deaths counted toward the points-bonus offer: none before the third, always by the sixth.
constexpr int kBonusFirstCount = 2;
// Also the highest count ever stored, since an offer puts the count back to 0.
constexpr int kBonusLastCount = 5;

// A hidden dialog node named name at z in parent, with a touch blocker and a dimming cover at
// coverZ.
Node* addDialog(Node* parent, const std::string& name, int z, int coverZ, uint8_t dimOpacity,
                const GameSceneLayout::Metrics& m) {
    // The parent takes ownership, and addChild() returns the plain pointer used from here on.
    // Blocker and cover share coverZ, so a caller has to place its panel at a higher z or the
    // dimming would lie over it.
    auto made = Node::create();
    made->setName(name);
    Node* dialog = parent->addChild(std::move(made), z);
    dialog->setVisible(false);

    addTouchBlocker(dialog, coverZ, m.W, m.H);
    auto dim = screenCover("black.png", m.W, m.H);
    dim->setPosition(m.C);
    dim->setOpacity(dimOpacity);
    dialog->addChild(std::move(dim), coverZ);
    return dialog;
}

}  // namespace

DeathRewards::DeathRewards(GameScene* scene, LifeRun* run) : scene_(scene), run_(run) {}

void DeathRewards::build(const GameSceneLayout& layout) {
    buildRewardDialog(layout);
    buildBonusConfirmDialog(layout);
    buildReviewDialog(layout);
}

void DeathRewards::buildRewardDialog(const GameSceneLayout& layout) {
    const GameSceneLayout::Metrics& m = layout.metrics();
    const PanelStyle& style = scene_->getPanelStyle();
    const Vec2& C = m.C;
    rewardDialog_ = addDialog(scene_, "rewardDialog", kZDialogs, 0, kDialogDim, m);

    Sprite* panel =
        rewardDialog_->addChild(layout.frameSprite(style.localised("turupower/turupwr_bg.png")), 1);
    panel->setName("rewardPanel");
    panel->setPosition(C);

    Label* title = rewardDialog_->addChild(
        layout.makeLabel(LocalizedString("REWARD_POINT_DIALOG"), 28, kBlack, Vec2::ANCHOR_MIDDLE),
        kZDialogText);
    title->setName("rewardTitle");
    title->setPosition(Vec2(C.x, panel->getPositionY() + 20));

    // Starts empty, because the text depends on the reward: openBonusConfirmation() or share()
    // sets it before the dialog is shown.
    rewardText_ = rewardDialog_->addChild(layout.makeLabel("", 40, kBlack, Vec2::ANCHOR_MIDDLE),
                                          kZDialogText);
    rewardText_->setName("rewardText");
    rewardText_->setPosition(Vec2(C.x, panel->getPositionY() - 80));

    rewardOkMenu_ = addPanelMenu(rewardDialog_, "rewardOkMenu", kZDialogMenu);
    // The handler holds a copy of the scene pointer instead of this, so a tap does not depend on
    // the lifetime of this object. The other dialog buttons do the same.
    addFrameButton(rewardOkMenu_, style.localised("turupower/btn_ok_off.png"),
                   style.localised("turupower/btn_ok_on.png"), Vec2(C.x, C.y - 170), "rewardOk",
                   [s = scene_] { s->rewardOkBtnCallback(); });
    // The menu's state has to follow the visibility of its dialog; showReward() and closeReward()
    // switch the two together.
    fadeMenu(rewardOkMenu_, false);
}

void DeathRewards::buildBonusConfirmDialog(const GameSceneLayout& layout) {
    const GameSceneLayout::Metrics& m = layout.metrics();
    const PanelStyle& style = scene_->getPanelStyle();
    const Vec2& C = m.C;
    bonusConfirmDialog_ = addDialog(scene_, "bonusConfirmDialog", kZDialogs, 0, kDialogDim, m);

    Sprite* panel = bonusConfirmDialog_->addChild(
        layout.frameSprite(style.localised("turupower/turupwr_bg.png")), 1);
    panel->setName("bonusConfirmPanel");
    panel->setPosition(C);
    const float panelY = panel->getPositionY();

    Label* description = bonusConfirmDialog_->addChild(
        layout.makeLabel(LocalizedString("MOVIE_REWARD_DESC"), 28, kBlack, Vec2::ANCHOR_MIDDLE),
        kZDialogText);
    description->setName("bonusConfirmText");
    description->setPosition(Vec2(C.x, panelY + 30));

    bonusConfirmMenu_ = addPanelMenu(bonusConfirmDialog_, "bonusConfirmMenu", 1);
    addFrameButton(bonusConfirmMenu_, style.localised("btn_yame_off.png"),
                   style.localised("btn_yame_on.png"), Vec2(C.x, panelY - 180), "bonusCancel",
                   [s = scene_] { s->bonusCancelBtnCallback(); });
    addFrameButton(bonusConfirmMenu_, style.localised("turupower/btn_watch_off.png"),
                   style.localised("turupower/btn_watch_on.png"), Vec2(C.x, panelY - 80),
                   "bonusAccept", [s = scene_] { s->bonusAcceptBtnCallback(); });
    fadeMenu(bonusConfirmMenu_, false);
}

void DeathRewards::buildReviewDialog(const GameSceneLayout& layout) {
    const GameSceneLayout::Metrics& m = layout.metrics();
    const PanelStyle& style = scene_->getPanelStyle();
    reviewDialog_ = addDialog(scene_, "reviewDialog", kZReview, 1, kReviewDim, m);

    Sprite* panel =
        reviewDialog_->addChild(layout.frameSprite(style.localised("bg_review.png")), 2);
    panel->setName("reviewPanel");
    panel->setPosition(m.C);
    // Text and buttons below hang on the panel, not on the dialog, so their positions are in the
    // panel's own coordinates: half its width is its middle, while m.C is the middle of the
    // screen.
    const float half = panel->getContentSize().width / 2;

    Label* message = panel->addChild(
        layout.makeLabel(LocalizedString("REVIEW"), 18, kBlack, Vec2::ANCHOR_MIDDLE));
    message->setName("reviewText");
    message->setLineHeight(28);
    message->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    message->setPosition(Vec2(half, 355));
    const int firstRed = style.chinese ? kReviewRedFromChinese : kReviewRedFrom;
    const int lastRed = style.chinese ? kReviewRedToChinese : kReviewRedTo;
    for (int i = firstRed; i <= lastRed; ++i) {
        // A position may have no letter sprite; skipping it keeps a text shorter than the red
        // range from crashing here.
        if (Sprite* letter = message->getLetter(i)) {
            letter->setColor(kRed);
        }
    }

    Menu* buttons = addPanelMenu(panel, "reviewMenu", 0);
    addFrameButton(buttons, style.localised("btn_review_off.png"),
                   style.localised("btn_review_on.png"), Vec2(half, 145), "reviewDialogReview",
                   [s = scene_] { s->reviewDialogReviewBtnCallback(); });
    addZoomingFrameButton(buttons, style.localised("btn_no_off.png"),
                          style.localised("btn_no_on.png"), Vec2(half, 55), "reviewDialogCancel",
                          kReviewCancelPressedZoom,
                          [s = scene_] { s->reviewDialogCancelBtnCallback(); });
}

// --- A death ----------------------------------------------------------------------------------

void DeathRewards::promptReviewIfDue() {
    // This call counts the death as well as answering whether the prompt is due, so it must run
    // once per death.
    if (Game::getInstance()->countDeathForReview()) {
        reviewDialog_->setVisible(true);
    }
}

// Decides from its arguments alone, so it can be checked without storage or randomness. count is
// the number of deaths already counted since the last offer, without the present one; draw must
// not be negative.
DeathRewards::BonusOffer DeathRewards::pointsBonusOffer(int count, int draw) {
    if (count < kBonusFirstCount) {
        return {false, count + 1};
    }
    // draw % 3 + 3 is 3, 4 or 5, so the earliest offer comes at count 3. With count 3 and draw 7
    // the target is 7 % 3 + 3 = 4: no offer, and 4 is stored. At count 4 a draw of 10 gives 4
    // again: an offer, and the count restarts at 0. Count 5 offers whatever the draw.
    if (count == kBonusLastCount || count == draw % 3 + 3) {
        return {true, 0};
    }
    return {false, count + 1};
}

bool DeathRewards::offerPointsBonus() {
    const int count = DataManager::getInstance()->loadData(kMovieCountKey, 0, true);
    // A count past the last death that could offer (or damaged) offers at once.
    const int known = count < 0 || count > kBonusLastCount ? kBonusLastCount : count;
    // Each call stores a new count, so a second call for the same death would count it twice.
    BonusOffer offer = pointsBonusOffer(known, GameRandom::next());
    // A run whose points the bonus would not raise by a single point gets no offer, and the
    // death does not use up one: the next death that has something to multiply may offer.
    if (offer.offered && LifeRun::pointsBonusExtra(run_->getRunTuruPoints()) < 1) {
        // The cap keeps the count at the value that always offers: a withheld offer at 5 stores 5,
        // not 6, and one at 3 stores 4.
        offer = {false, std::min(known + 1, kBonusLastCount)};
    }
    DataManager::getInstance()->saveData(kMovieCountKey, offer.nextCount, true);
    return offer.offered;
}

// --- The points bonus -------------------------------------------------------------------------

void DeathRewards::openBonusConfirmation() {
    // Written now although the reward dialog opens later, because grantPointsBonus() shows that
    // dialog without setting a text.
    rewardText_->setString(LocalizedString("MOVIE_REWARD_CONTENT"));
    bonusConfirmDialog_->setVisible(true);
    fadeMenu(bonusConfirmMenu_, true);
}

void DeathRewards::closeBonusConfirmation() {
    bonusConfirmDialog_->setVisible(false);
    fadeMenu(bonusConfirmMenu_, false);
}

// Declining pays nothing, yet the offer is spent: offerPointsBonus() stored the count 0 when it
// made the offer.
void DeathRewards::cancelBonus() {
    closeBonusConfirmation();
}

void DeathRewards::grantPointsBonus() {
    {
        // The braces bound the transaction's lifetime: the grant and the balance save run inside
        // it, and it ends before the label refresh, the logging and the dialog. The confirmation
        // dialog is not closed here, so the caller has to do that.
        DataManager::Transaction bonus;
        run_->grantPointsBonus();
        Game::getInstance()->saveTuruPowerBalance();
    }
    refreshBalanceSoon();
    Game::getInstance()->appsFlyerLogBonus("movTuruPoint1.5");
    showReward();
}

void DeathRewards::showReward() {
    rewardDialog_->setVisible(true);
    fadeMenu(rewardOkMenu_, true);
}

void DeathRewards::closeReward() {
    rewardDialog_->setVisible(false);
    fadeMenu(rewardOkMenu_, false);
}

void DeathRewards::refreshBalanceSoon() {
    // The scene runs the delayed action and the closure holds just the scene pointer, so the
    // refresh does not need this object to be alive when it fires.
    scene_->runAction(engine::Sequence::create(
        engine::DelayTime::create(GameScene::kBalanceRefreshDelay),
        engine::CallFunc::create([s = scene_] { s->updateFoodCountLabel(); })));
}

// --- Share for points -------------------------------------------------------------------------

void DeathRewards::share() {
    rewardText_->setString(LocalizedString("TWITTER_REWARD_CONTENT"));
    const std::string path = engine::FileUtils::getInstance().getWritablePath() + "screenshot.png";
    // The capture answers at once, and its result is passed on by a direct call. The file name is
    // fixed, so successive shares use the same path.
    const bool captured = engine::Director::getInstance().captureScreen(path);
    screenshotCallback(captured, path);
}

void DeathRewards::screenshotCallback(bool succeeded, const std::string& path) {
    // Without a picture no share sheet opens and sharePending_ is left as it was, so a failed
    // capture cannot lead to a reward.
    if (!succeeded) {
        return;
    }
    setGameShareInfo(path);
}

void DeathRewards::setGameShareInfo(const std::string& imagePath) {
    // The run may have no current offer; the message then carries an empty food name.
    const FoodInfo* food = run_->getOffer();
    const std::string message = GameScene::formatLocalised(
        LocalizedString("SHARE_RESULT"), run_->getDay(), food != nullptr ? food->name : "");
    CommonFunction* bridge = CommonFunction::getInstance();
    bridge->setGameShareInfo(message, LocalizedString("URL_SHARE_ANDROID"),
                             LocalizedString("SHARE_TAG"), imagePath);
    // Set before the sheet opens, so that a result arriving while showGameShare() is still running
    // finds the share pending.
    sharePending_ = true;
    bridge->showGameShare();
}

bool DeathRewards::shareSucceeded() {
    // One reward per share this death screen started.
    if (!sharePending_) {
        return false;
    }
    // Cleared before paying, so a repeated success report for the same share returns false above
    // and pays nothing.
    sharePending_ = false;
    showReward();
    {
        DataManager::Transaction reward;
        run_->grantShareReward();
        Game::getInstance()->saveTuruPowerBalance();
    }
    refreshBalanceSoon();
    return true;
}

void DeathRewards::shareFailed() {
    // A success reported after this failure finds no pending share and is not paid.
    sharePending_ = false;
}

// --- Review prompt ----------------------------------------------------------------------------

void DeathRewards::review() {
    reviewDialog_->setVisible(false);
    Game* game = Game::getInstance();
    game->review();
    // Marks the review as done when the player agrees to it; whether one was really written is not
    // checked.
    game->markReviewed();
}

void DeathRewards::hideReviewPrompt() {
    // Unlike review(), this leaves the reviewed mark untouched.
    reviewDialog_->setVisible(false);
}

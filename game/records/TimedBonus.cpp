/*
 * Offers a reward on the collection tab, pays it out and then holds the offer back until a
 * clock-time rest is over. A tap on the bonus button opens a dialog, its confirm button leads to
 * the grant, and the grant moves the timer on, credits the player and opens the reward popup. The
 * player's timer minute and day are the shared state: the grant writes them, the availability
 * check reads and clears them. The popup is built once with the object and reused, while the
 * dialog is built per tap.
 */
#include "game/records/TimedBonus.h"

#include <ctime>

#include "engine/core/Clock.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/PanelParts.h"
#include "game/gameplay/Player.h"
#include "game/records/CollectionTab.h"
#include "game/records/RecordScene.h"
#include "game/records/RecordSceneParts.h"
#include "game/shell/Game.h"

using engine::Node;
using engine::Vec2;
using record_scene::kBlack;

namespace {

constexpr const char* kAttributionContent = "mov20TuruPoint";
constexpr const char* kButtonFrame = "btn_bonus_clct.png";
constexpr int kZLayer = 50;
constexpr int kZDialog = 50;
constexpr uint8_t kDim = 200;
// A year's last day of the year is 364 or 365: a timer day this high belongs to last year.
constexpr int kLastDaysOfYear = 365;

struct Now {
    int day;
    int minute;
};

Now now() {
    const std::tm local = engine::Clock::current().localNow();
    // The day counts from 0 on 1 January and the minute runs from 0 to 1439, so 23:45 gives 1425.
    // Both come from one clock reading and therefore belong to the same moment.
    return {local.tm_yday, (local.tm_hour % 24) * 60 + local.tm_min};
}

// A dialog node on the scene: a touch blocker and the dimming cover over the whole screen.
Node* addDimmedNode(const RecordSceneContext& context, const std::string& name) {
    const RecordSceneLayout& l = context.layout;
    Node* node =
        context.addLayer(context.scene, name, engine::Size(l.W, l.H), Vec2::ZERO, kZDialog);
    addTouchBlocker(node, 0, l.W, l.H);
    auto dim = screenCover("black.png", l.W, l.H);
    dim->setName("dim");
    dim->setPosition(l.C);
    dim->setOpacity(kDim);
    node->addChild(std::move(dim), 0);
    context.addSprite(node, "bonusPanel", context.localised("turupower/turupwr_bg.png"), l.C, 1);
    return node;
}

}  // namespace

TimedBonus::Timer TimedBonus::afterGrant(int minute, int day) {
    // Worked through: 1440 - 30 = 1410. A grant at 1409 ends at 1439 the same day, one at 1410
    // ends at minute 0 of the next day, and one at 1425 ends at minute 15 of the next day.
    constexpr int kLastRestStart = kMinutesPerDay - kRestMinutes;  // 23:30
    if (minute >= kLastRestStart) {
        return {minute - kLastRestStart, day + 1};
    }
    return {minute + kRestMinutes, day};
}

int TimedBonus::timerDayOnOpening(int storedDay, int today) {
    // With today 100, a stored 101 stays 101, while a stored 99 becomes 100, so that the day test
    // passes and the stored minute alone decides.
    return storedDay == today + 1 ? storedDay : today;
}

TimedBonus::TimedBonus(const RecordSceneContext& context, RecordScene& scene)
    : context_(context), scene_(scene) {
    const RecordSceneLayout& l = context.layout;
    layer_ =
        context.addLayer(context.scene, "bonusLayer", l.tabLayerSize, l.tabLayerOrigin, kZLayer);
    // Hidden from the start: without a player checkBonusTimer returns before it touches the layer,
    // and the sign must then stay out of sight.
    layer_->setVisible(false);
    buildRewardPopup();

    // A rest from an earlier day counts from today's minute on (the stored day stays).
    if (context.player != nullptr) {
        context.player->bonusTimerDay = timerDayOnOpening(context.player->bonusTimerDay, now().day);
    }
    // Needs the layer to exist and the timer day to be adjusted already. It also asks the scene
    // for its current tab and dialog state, so the scene must be able to answer while this object
    // is being constructed.
    checkBonusTimer();

    engine::Sprite* sign =
        context.addSprite(layer_, "bonusSign", context.localised("turupwr_sign_clct.png"),
                          l.bonusSign, 0, Vec2::ANCHOR_MIDDLE_TOP);
    engine::Menu* menu = addPanelMenu(layer_, "bonusMenu", 1);
    addFrameButton(menu, context.localised(kButtonFrame), context.localised(kButtonFrame),
                   Vec2(sign->getPositionX(), sign->getPositionY() - l.bonusButtonDrop), "bonus",
                   [this] { bonusBtnCallback(); })
        ->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
}

void TimedBonus::buildRewardPopup() {
    const RecordSceneLayout& l = context_.layout;
    rewardPopup_ = addDimmedNode(context_, "rewardPopup");
    const float panelY = l.C.y;
    context_.addLabel(rewardPopup_, "rewardTitle", LocalizedString("REWARD_POINT_DIALOG"), 28,
                      kBlack, Vec2::ANCHOR_MIDDLE, Vec2(l.C.x, panelY + 20), 10);
    context_.addLabel(rewardPopup_, "rewardText", LocalizedString("REWARD_POINT_20"), 40, kBlack,
                      Vec2::ANCHOR_MIDDLE, Vec2(l.C.x, panelY - 80), 10);
    rewardMenu_ = addPanelMenu(rewardPopup_, "rewardMenu", 50);
    addFrameButton(rewardMenu_, context_.localised("turupower/btn_ok_off.png"),
                   context_.localised("turupower/btn_ok_on.png"), l.C + Vec2(0, -170), "rewardOk",
                   [this] { rewardOkBtnCallback(); });
    showMenu(rewardMenu_, false);
    rewardPopup_->setVisible(false);
}

void TimedBonus::checkBonusTimer() {
    Player* player = context_.player;
    if (player == nullptr) {
        return;
    }
    const Now t = now();
    // A grant after 23:30 on day 364 stores day 365, which day 0 of the new year could not reach.
    // Only the day is reset; the minute stays, so the rest still runs to its end.
    if (t.day == 0 && player->bonusTimerDay >= kLastDaysOfYear) {
        player->bonusTimerDay = 0;
    } else if (t.day > player->bonusTimerDay && player->bonusTimerDay != 0) {
        // Midnight has passed since the rest began: the rest is over.
        player->bonusTimer = 0;
        player->bonusTimerDay = 0;
        // Lives to the end of this block, so the cleared minute and day are saved as a pair.
        DataManager::Transaction group;
        DataManager::getInstance()->saveData(kMovieTimerKey, player->bonusTimer, true);
        DataManager::getInstance()->saveData(kMovieTimerDayKey, player->bonusTimerDay, true);
    }
    available_ =
        restIsOver(t.day, t.minute) && scene_.isOnCollectionTab() && !scene_.isDialogOpen();
    layer_->setVisible(available_);
}

bool TimedBonus::restIsOver(int day, int minute) const {
    const Player* player = context_.player;
    // Day and minute are compared separately. With a timer of minute 15 on day 101, day 100 fails
    // at any minute, day 101 fails at minute 10 and passes at 15. On day 102 minute 5 would fail
    // too, which is why checkBonusTimer clears a timer from an earlier day before asking.
    return player != nullptr && day >= player->bonusTimerDay && minute >= player->bonusTimer;
}

void TimedBonus::bonusBtnCallback() {
    const RecordSceneLayout& l = context_.layout;
    // From here on the cancel and confirm handlers act on this newest dialog and its menu.
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    // Each tap builds its dialog anew; an earlier one stays hidden in the scene.
    dialog_ = addDimmedNode(context_, "bonusDialog");
    context_
        .addLabel(dialog_, "bonusText", LocalizedString("MOVIE_REWARD_DESC"), 28, kBlack,
                  Vec2::ANCHOR_MIDDLE, l.C + Vec2(0, 30), 20)
        ->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    dialogMenu_ = addPanelMenu(dialog_, "bonusDialogMenu", 1);
    addFrameButton(dialogMenu_, context_.localised("btn_yame_off.png"),
                   context_.localised("btn_yame_on.png"), l.C + Vec2(0, -180), "bonusCancel",
                   [this] { bonusCancelBtnCallback(); });
    addFrameButton(dialogMenu_, context_.localised("turupower/btn_watch_off.png"),
                   context_.localised("turupower/btn_watch_on.png"), l.C + Vec2(0, -80),
                   "bonusConfirm", [this] { bonusConfirmBtnCallback(); });
    dialog_->setVisible(true);
    showMenu(dialogMenu_, true);
}

void TimedBonus::bonusCancelBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundNoButton, false);
    dialog_->setVisible(false);
    showMenu(dialogMenu_, false);
}

void TimedBonus::bonusConfirmBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    AudioManager::getInstance()->stopBgm(0.0f);
    showMenu(dialogMenu_, false);
    dialog_->setVisible(false);
    // Comes after the dialog is closed, so a refused grant leaves neither dialog nor popup on the
    // screen.
    grantBonus();
}

void TimedBonus::grantBonus() {
    Player* player = context_.player;
    if (player == nullptr) {
        return;
    }
    const Now t = now();
    // One grant per rest, however the call came (a dialog left from before the grant).
    if (!restIsOver(t.day, t.minute)) {
        return;
    }
    // Uses the same reading the check above passed, so a minute or midnight going by in between
    // cannot make the two disagree.
    const Timer timer = afterGrant(t.minute, t.day);
    player->bonusTimer = timer.minute;
    player->bonusTimerDay = timer.day;
    DataManager* data = DataManager::getInstance();
    {
        // The rest begins and the reward is credited in one commit.
        DataManager::Transaction grant(*data);
        data->saveData(kMovieTimerKey, player->bonusTimer, true);
        data->saveData(kMovieTimerDayKey, player->bonusTimerDay, true);
        // The count must be raised before the next line, which saves the new total.
        player->addAnotherFoodCount(kReward);
        data->saveData(kAnotherFoodLeftKey, player->anotherFoodCount, true);
    }
    scene_.collectionTab().loadFoodCount();

    // Null as long as no dialog has been opened, since the grant can also be called directly.
    if (dialogMenu_ != nullptr) {
        showMenu(dialogMenu_, false);
    }
    // Withdraws the offer at once instead of leaving the sign up until the next checkBonusTimer.
    available_ = false;
    layer_->setVisible(false);
    showMenu(rewardMenu_, true);
    rewardPopup_->setVisible(true);
    Game::getInstance()->appsFlyerLogBonus(kAttributionContent);
}

void TimedBonus::rewardOkBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    scene_.collectionTab().loadFoodCount();
    rewardPopup_->setVisible(false);
    showMenu(rewardMenu_, false);
}

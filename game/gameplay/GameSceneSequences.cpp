/*
 * Drives the game screen by queuing delayed fades on nodes that already exist. startDay picks the
 * ordinary or the empty-day path; the results of both meet in revealDayResult, while a death plays
 * through playEatDieAnimation. The sequences share busy_, which goes up as a day start, a result
 * or a death begins and comes down in the callback that ends it. That callback is the last step of
 * an action on a node or on the scene, so stopping the action midway drops the callback too.
 * wideNameInUse_, set by updateFoodLabel, decides which of the two name labels the sequences show.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Action.h"
#include "engine/ui/Menu.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/LifeRun.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/TuruRebornLayer.h"
#include "game/shell/Game.h"

// The game scene's look: refreshing its labels from the run, and the timed sequences that show
// each phase of a day (day start, a day's result, a day with nothing to eat, death, revive).

using engine::Color3B;
using engine::Label;
using engine::Menu;
using engine::Node;
using engine::Vec2;
using namespace gamescene;

namespace {

std::string text(const std::string& key) {
    return LocalizedString(key);
}

std::string decimal(long long value) {
    return std::to_string(value);
}

// "appear at t": gone at once, fully there at t.
std::unique_ptr<engine::FiniteTimeAction> appearAt(float t) {
    return engine::Sequence::create(engine::FadeOut::create(0.0f), engine::DelayTime::create(t),
                                    engine::FadeIn::create(0.0f));
}

void appear(Node* node, float t, std::function<void()> then = {}) {
    // An empty function takes the plain branch, so no CallFunc is ever built around a callback
    // that cannot be called.
    if (then) {
        node->runAction(engine::Sequence::create(
            engine::FadeOut::create(0.0f), engine::DelayTime::create(t),
            engine::FadeIn::create(0.0f), engine::CallFunc::create(std::move(then))));
    } else {
        node->runAction(appearAt(t));
    }
}

// "fade in at t over d": gone at once, fading in from t to t + d.
void fadeInAt(Node* node, float t, float d, std::function<void()> then = {}) {
    if (then) {
        node->runAction(engine::Sequence::create(
            engine::FadeOut::create(0.0f), engine::DelayTime::create(t), engine::FadeIn::create(d),
            engine::CallFunc::create(std::move(then))));
    } else {
        node->runAction(engine::Sequence::create(engine::FadeOut::create(0.0f),
                                                 engine::DelayTime::create(t),
                                                 engine::FadeIn::create(d)));
    }
}

}  // namespace

// --- Refreshing the screen ------------------------------------------------------------------

Color3B GameScene::getStringColor(int value) {
    // Both bounds belong to the lower band: 50 is still red, 51 to 100 black, and 101 the first
    // green value. Zero and negative gauges are red as well.
    if (value <= 50) {
        return kRed;
    }
    if (value <= 100) {
        return kBlack;
    }
    return kRichGreen;
}

std::string GameScene::characterFrameFor(int stomach, int draw) {
    // Turns the draw into picture 1 or 2, so a draw of 7 gives 2. The band from 61 to 100 has a
    // single picture and ignores it.
    const int variant = draw % 2 + 1;
    char name[32];
    if (stomach <= 30) {
        std::snprintf(name, sizeof name, "human_4_%d.png", variant);
    } else if (stomach <= 60) {
        std::snprintf(name, sizeof name, "human_3_%d.png", variant);
    } else if (stomach <= 100) {
        std::snprintf(name, sizeof name, "human_1.png");
    } else {
        std::snprintf(name, sizeof name, "human_2_%d.png", variant);
    }
    return name;
}

std::string GameScene::deltaText(int value) {
    if (value == 0)
        return "\u00b10";
    // The value is widened before it is negated, because the lowest int has no positive
    // counterpart in int. The sign is written by hand: -20 gives "-20" and 15 gives "+15".
    return value < 0 ? "-" + decimal(-static_cast<long long>(value)) : "+" + decimal(value);
}

std::string GameScene::formatLocalised(const std::string& format, long long number,
                                       const std::string& textArgument) {
    // Translations are filled in by hand rather than passed to printf, so a text with a missing,
    // repeated or unknown conversion cannot read arguments that are not there. The first %d and
    // the first %s are replaced, in whichever order they come; "%d of %d" with 3 becomes "3 of
    // %d".
    std::string out;
    bool numberUsed = false;
    bool textUsed = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char conversion = format[i + 1];
            if (conversion == 'd' && !numberUsed) {
                out += decimal(number);
                numberUsed = true;
                ++i;
                continue;
            }
            if (conversion == 's' && !textUsed) {
                out += textArgument;
                textUsed = true;
                ++i;
                continue;
            }
            // Both characters are consumed here, so "%%d" comes out as a literal "%d" and its d is
            // not taken for a conversion.
            if (conversion == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        // Ordinary characters land here, and so do a lone % at the end of the text and any
        // conversion not handled above, which stay visible as written.
        out += format[i];
    }
    return out;
}

Label* GameScene::foodNameInUse() const {
    return wideNameInUse_ ? ui_.foodNameWideLabel : ui_.foodNameLabel;
}

void GameScene::setWideName(const std::string& name) {
    Label* wide = ui_.foodNameWideLabel;
    const float height = wide->getDimensions().height;
    // Starts from the full width each time, since the search below may have left the label
    // narrower for the previous name. The line count and font size tested next depend on this
    // width.
    wide->setDimensions(kNameWidthLimit, height);
    wide->setString(name);
    // A name written without spaces (Chinese, Japanese) breaks between any two letters; it
    // reads better in two lines of about the same length than in a full line and a letter
    // left over: the narrowest width that still holds it in two lines at full size. Names with
    // spaces break between words already.
    if (name.find(' ') != std::string::npos || wide->getStringNumLines() != 2 ||
        wide->getRenderingFontSize() < wide->getFontSize())
        return;
    // Tries 150, 156 and so on up to 294, and stops at the first width that gives two lines
    // without shrinking the font. Going upwards is what makes the first hit the narrowest one.
    for (float width = kNameWidthLimit / 2; width < kNameWidthLimit; width += kWideNameWidthStep) {
        wide->setDimensions(width, height);
        if (wide->getStringNumLines() == 2 && wide->getRenderingFontSize() >= wide->getFontSize())
            return;
    }
    // No narrower width worked, so the last one tried must be undone.
    wide->setDimensions(kNameWidthLimit, height);
}

void GameScene::setRiskTextWidth() {
    // The width is read from the paper sprite at the moment of the call. playEatDieAnimation
    // therefore swaps in the dead paper before setDeathScreenTexts comes here.
    ui_.riskTextLabel->setDimensions(ui_.paper->getContentSize().width - 2, 0);
}

void GameScene::updateFoodLabel() {
    const int day = run_->getDay();
    // The day goes in both as number and as text, so a translation may use either %d or %s for it.
    ui_.dayLabel->setString(formatLocalised(text("DAY_TAG"), day, decimal(day)));

    // A catalogue without a single food still has days, with nothing to eat on them.
    const FoodInfo* food = run_->getOffer();
    // The null test must come first, as the type is read right after it. Hiding the image is
    // enough here; its old frame stays loaded in the sprite, so whoever raises the opacity has to
    // check the food again, as setDeathScreenTexts does.
    if (food == nullptr || food->type > FoodManager::kRegularGroupCount) {
        ui_.foodImage->setOpacity(0);
    } else {
        ui_.foodImage->setSpriteFrame(FoodManager::foodPictureName(food->type, food->id));
    }

    const std::string name = food != nullptr ? food->name : "";
    ui_.foodNameLabel->setString(name);
    // The plain label is always given the name first, because its measured width is what decides
    // between the two. A name of exactly 300 still fits the plain label. The loser is hidden
    // below, while the winner keeps the opacity it had, so a refresh does not bring back a name
    // that a sequence has hidden.
    wideNameInUse_ = ui_.foodNameLabel->getContentSize().width > kNameWidthLimit;
    setWideName(name);
    (wideNameInUse_ ? ui_.foodNameLabel : ui_.foodNameWideLabel)->setOpacity(0);

    const int risk = food != nullptr ? food->currentRisk : 0;
    ui_.riskPercentLabel->setString(decimal(risk) + "%");

    const bool dead = player_->isDead;
    ui_.stomachValueLabel->setString(decimal(player_->stomach));
    setLabelColor(ui_.stomachValueLabel, getStringColor(player_->stomach));
    // On the dead paper the tags go white, while the numbers above and below keep the colour of
    // their level.
    setLabelColor(ui_.stomachTagLabel, dead ? kWhite : getStringColor(player_->stomach));
    ui_.staminaValueLabel->setString(decimal(player_->stamina));
    setLabelColor(ui_.staminaValueLabel, getStringColor(player_->stamina));
    setLabelColor(ui_.staminaTagLabel, dead ? kWhite : getStringColor(player_->stamina));

    ui_.riskTextLabel->setString(foodManager_->getRandomRiskText(risk));
    setRiskTextWidth();
    ui_.hungerWarningLabel->setString(text("NOT_EAT_WILL_DIE"));
}

void GameScene::updateFoodCountLabel() {
    saveBalance();
    showBalance();
    // This figure includes the points bonus and the share reward, which LifeRun adds to its shown
    // total after a death. The run's own points would leave them out.
    ui_.earnedPointsLabel->setString(decimal(run_->getShownEarnedPoints()));
}

void GameScene::saveBalance() {
    Game::getInstance()->saveTuruPowerBalance();
}

void GameScene::showBalance() {
    const std::string balance = decimal(player_->getAnotherFoodCount());
    ui_.turuCountLabel->setString(balance);
    ui_.remainingPointsLabel->setString(balance);
}

void GameScene::hideAllContent() {
    for (Node* node : std::initializer_list<Node*>{
             ui_.foodImage, ui_.foodNameLabel, ui_.foodNameWideLabel, ui_.riskTagLabel,
             ui_.riskPercentLabel, ui_.stomachTagLabel, ui_.stomachValueLabel, ui_.staminaTagLabel,
             ui_.staminaValueLabel, ui_.stomachDeltaLabel, ui_.staminaDeltaLabel, ui_.riskTextLabel,
             ui_.hungerWarningLabel, ui_.deadTagLabel, ui_.resultTitleLabel, ui_.resultTextLabel,
             ui_.turuCountLabel, ui_.turuOffSign}) {
        // Actions are stopped before the opacity is set, otherwise a fade still waiting from the
        // previous phase would bring the node back later. The day label is not in this list and
        // stays on screen.
        node->stopAllActions();
        node->setOpacity(0);
    }
    for (Menu* menu : {ui_.choiceMenu, ui_.turuMenu, ui_.nextDayMenu, ui_.resultMenu, ui_.bonusMenu,
                       ui_.shareMenu}) {
        menu->stopAllActions();
        fadeMenu(menu, false);
    }
    ui_.character->stopAllActions();
    ui_.character->setVisible(false);
}

void GameScene::setCharacterByStomach() {
    ui_.character->setSpriteFrame(characterFrameFor(player_->stomach, GameRandom::next()));
    // The position is reset because the death sequence moves the character off to the side and
    // slides it to the centre.
    ui_.character->setPosition(ui_.characterPosition);
    ui_.character->setVisible(true);
}

// --- The sequences --------------------------------------------------------------------------

void GameScene::startDay() {
    // An offer that is missing altogether also counts as nothing to eat, so the ordinary path
    // starts with a food in hand.
    if (run_->isNothingToEat()) {
        playNoFoodTransitionAnimation();
    } else {
        playTransitionAnimation();
    }
}

void GameScene::playTransitionAnimation() {
    // Clears the previous phase first; every node shown below starts from hidden and with no old
    // action competing for its opacity.
    hideAllContent();
    saveBalance();
    // Only the text changes now. The label was hidden just above and becomes visible in
    // showDaysAnimationEnd, together with the choice buttons.
    ui_.turuCountLabel->setString(decimal(player_->getAnotherFoodCount()));

    ui_.paper->setSpriteFrame(ui_.pictures.paper);
    busy_ = true;
    setCharacterByStomach();

    fadeInAt(ui_.foodImage, 0.0f, kFoodFadeSeconds);
    ui_.foodNameLabel->setOpacity(0);
    ui_.foodNameWideLabel->setOpacity(0);
    for (Node* node :
         std::initializer_list<Node*>{foodNameInUse(), ui_.riskTagLabel, ui_.riskPercentLabel}) {
        appear(node, kFoodNameAt);
    }
    for (Node* node : std::initializer_list<Node*>{ui_.staminaTagLabel, ui_.staminaValueLabel,
                                                   ui_.stomachTagLabel, ui_.stomachValueLabel}) {
        appear(node, kGaugesAt);
    }
    appear(ui_.riskTextLabel, kRiskTextAt);
    // Warns on the days when refusing the food would be fatal, judged by LifeRun with the same
    // costs that skip() reports.
    if (run_->skippingWouldKill()) {
        appear(ui_.hungerWarningLabel, kRiskTextAt);
    } else {
        ui_.hungerWarningLabel->setOpacity(0);
    }

    // A death turns these labels white for the dark paper, so each day start has to put black
    // back.
    for (Label* label : {ui_.dayLabel, foodNameInUse(), ui_.riskTagLabel, ui_.riskPercentLabel}) {
        setLabelColor(label, kBlack);
    }
    setLabelColor(ui_.staminaTagLabel, getStringColor(player_->stamina));
    setLabelColor(ui_.stomachTagLabel, getStringColor(player_->stomach));

    // This timer runs on the scene, not on a label, so hideAllContent does not cancel it. Its
    // callback is what opens the choice to the player.
    runAction(
        engine::Sequence::create(engine::DelayTime::create(kDayStartSeconds),
                                 engine::CallFunc::create([this] { showDaysAnimationEnd(); })));
}

void GameScene::showDaysAnimationEnd() {
    fadeMenu(ui_.choiceMenu, true);
    // The menu and the off sign exclude each other, so both branches set both of them; otherwise
    // the state of an earlier day could linger.
    if (run_->canUseTuruPower()) {
        fadeMenu(ui_.turuMenu, true);
        ui_.turuOffSign->setOpacity(0);
    } else {
        fadeMenu(ui_.turuMenu, false);
        ui_.turuOffSign->setOpacity(kOpaque);
    }
    ui_.turuCountLabel->setOpacity(kOpaque);
    busy_ = false;
}

// Expects the day's choice to be settled and the offer not yet replaced by nextDay().
// stomachWasEmpty has to be handed in, because the player's stomach has already been changed by
// then and no longer tells which cost applied.
void GameScene::playEatResultAnimation(bool ate, bool stomachWasEmpty) {
    busy_ = true;
    for (Node* node : std::initializer_list<Node*>{ui_.foodNameLabel, ui_.foodNameWideLabel,
                                                   ui_.riskTagLabel, ui_.riskPercentLabel}) {
        node->setOpacity(0);
    }

    const FoodInfo* food = run_->getOffer();
    if (ate) {
        ui_.stomachDeltaLabel->setString(deltaText(food->stomach));
        ui_.staminaDeltaLabel->setString(deltaText(food->stamina));
        setLabelColor(ui_.stomachDeltaLabel, kGainGreen);
        setLabelColor(ui_.staminaDeltaLabel, kGainGreen);
        ui_.resultTextLabel->setString(
            foodManager_->getRandomEatDoneString(foodManager_->getType(food->eatTxt)));
        ui_.resultTitleLabel->setString(text("EAT"));
    } else {
        ui_.stomachDeltaLabel->setString(deltaText(-Player::kSkipCost));
        // Skipping on an empty stomach has its own stamina cost, the same choice LifeRun::skip
        // makes for its outcome.
        ui_.staminaDeltaLabel->setString(deltaText(
            -(stomachWasEmpty ? Player::kEmptyStomachSkipStaminaCost : Player::kSkipCost)));
        setLabelColor(ui_.stomachDeltaLabel, kRed);
        setLabelColor(ui_.staminaDeltaLabel, kRed);
        ui_.resultTextLabel->setString(foodManager_->getStatusText(player_->stomach));
        ui_.resultTitleLabel->setString(text("DID_NOT_EAT"));
    }
    // Set on every result because an empty day in Chinese leaves this shared label at 40 instead
    // of 55.
    ui_.resultTitleLabel->setFontSize(kResultTitleSize);
    ui_.resultTextLabel->setPositionX(metrics_.C.x);

    ui_.character->setVisible(true);
    // A fade left from the day's start could still be running on the picture and would fight the
    // opacity set next. A skipped food stays visible; an eaten one fades out.
    ui_.foodImage->stopAllActions();
    ui_.foodImage->setOpacity(kOpaque);
    if (ate) {
        // Eaten: the plate is empty by the time the title says so.
        ui_.foodImage->runAction(engine::FadeOut::create(kFoodFadeSeconds));
    }
    // The gauges keep their old numbers until the stomach change appears; refreshing them earlier
    // would give the new totals away before the change is shown.
    revealDayResult([this] { updateFoodLabel(); });
}

void GameScene::playNoFoodTransitionAnimation() {
    busy_ = true;
    for (Node* node :
         std::initializer_list<Node*>{ui_.foodNameLabel, ui_.foodNameWideLabel, ui_.riskTagLabel,
                                      ui_.riskPercentLabel, ui_.foodImage}) {
        node->setOpacity(0);
    }
    // The picture is chosen before passEmptyDay runs, so it reflects the stomach with which the
    // day began.
    setCharacterByStomach();

    // There is no choice on such a day, so the sequence itself settles it. A fatal outcome clears
    // the screen and leaves through die(), without showing any result or next-day button.
    if (!run_->passEmptyDay().survived) {
        hideAllContent();
        die();
        return;
    }
    // A day without food changes neither gauge (a gauge below 0 only comes back to 0): the
    // changes say so rather than showing a loss.
    for (auto [label, change] :
         {std::pair{ui_.stomachDeltaLabel, player_->stomach - player_->savedStomach},
          std::pair{ui_.staminaDeltaLabel, player_->stamina - player_->savedStamina}}) {
        // With a saved stomach of -5 and a present one of 0 the label reads "+5" in green; an
        // unchanged gauge reads "±0" in black.
        label->setString(deltaText(change));
        setLabelColor(label, change < 0 ? kRed : change > 0 ? kGainGreen : kBlack);
    }
    AudioManager::getInstance()->playSfx(kSoundAfterNotEatButton, false);

    ui_.resultTextLabel->setString(foodManager_->getStatusText(player_->stomach));
    ui_.resultTitleLabel->setString(text("NO_FOOD_TO_EAT"));
    if (LocaleManager::isChinese(language_)) {
        ui_.resultTitleLabel->setFontSize(kNoFoodTitleSizeChinese);
    }
    ui_.resultTextLabel->setPositionX(metrics_.C.x);

    revealDayResult({});
}

void GameScene::revealDayResult(std::function<void()> afterStomachDelta) {
    const std::initializer_list<Node*> gauges{ui_.staminaTagLabel, ui_.staminaValueLabel,
                                              ui_.stomachTagLabel, ui_.stomachValueLabel};
    for (Node* node : gauges) {
        node->setOpacity(0);
    }
    appear(ui_.resultTitleLabel, kResultTextsAt);
    appear(ui_.resultTextLabel, kResultTextsAt);
    for (Node* node : gauges) {
        appear(node, kResultTextsAt);
    }
    // The callback is the last step of this label's own action, so it runs once the change is
    // visible and is lost if the label's actions are stopped.
    appear(ui_.stomachDeltaLabel, kResultDeltasAt, std::move(afterStomachDelta));
    appear(ui_.staminaDeltaLabel, kResultDeltasAt);
    // The next-day button appears last, and its callback both clears busy_ and enables the menu.
    appear(ui_.nextDayMenu, kResultSeconds, [this] { eatSuccessAnimationEnd(); });
}

void GameScene::eatSuccessAnimationEnd() {
    busy_ = false;
    ui_.nextDayMenu->setEnabled(true);
}

void GameScene::playEatDieAnimation(bool offerBonus) {
    const GameSceneLayout::Metrics& m = metrics_;
    ui_.earnedPointsLabel->setString(decimal(run_->getRunTuruPoints()));
    ui_.remainingPointsLabel->setString(decimal(player_->getAnotherFoodCount()));

    // The dead paper must be in place before setDeathScreenTexts, which fits the death reason to
    // the paper's width.
    setDeathLook();
    busy_ = true;
    ui_.choiceMenu->setEnabled(false);
    ui_.turuMenu->setEnabled(false);
    setDeathScreenTexts();

    ui_.character->setVisible(true);
    // Starts one full screen width to the right of its goal: with W 640 and C.x 320 it slides from
    // 960 to 320.
    ui_.character->setPosition(Vec2(m.W + m.C.x, ui_.characterPosition.y));
    ui_.character->runAction(
        engine::MoveTo::create(kDeathSlideSeconds, Vec2(m.C.x, ui_.characterPosition.y)));

    appear(ui_.deadTagLabel, kDeadTagAt);
    fadeInAt(ui_.riskTextLabel, kDeathReasonAt, kDeathReasonFadeSeconds);

    // bounceBonusSign moves the sign by relative steps and leaves it higher than it began. Without
    // this reset a second death in the same scene would start from there and climb further.
    ui_.bonusSign->stopAllActions();
    ui_.bonusSign->setPosition(ui_.bonusSignPosition);
    ui_.bonusSign->setOpacity(0);
    ui_.bonusMenu->setEnabled(false);
    ui_.bonusMenu->setOpacity(0);
    if (offerBonus) {
        bounceBonusSign();
        fadeInAt(ui_.bonusMenu, kDeathMenusAt, kDeathMenusFadeSeconds);
        ui_.bonusMenu->setEnabled(true);
    }

    fadeInAt(ui_.shareMenu, kDeathMenusAt, kDeathMenusFadeSeconds);
    fadeInAt(ui_.resultMenu, kDeathMenusAt, kDeathMenusFadeSeconds,
             [this] { eatFailAnimationEnd(); });
}

// The day's texts turn white on the dark paper and the gauges go; the death reason stays.
void GameScene::setDeathScreenTexts() {
    setLabelColor(ui_.dayLabel, kWhite);
    // The nothing-to-eat entry has no picture: the frame left from an earlier day stays hidden.
    const FoodInfo* food = run_->getOffer();
    const bool pictured = food != nullptr && food->type <= FoodManager::kRegularGroupCount;
    ui_.foodImage->setOpacity(pictured ? kOpaque : 0);
    ui_.foodNameLabel->setOpacity(0);
    ui_.foodNameWideLabel->setOpacity(0);
    setLabelColor(foodNameInUse(), kWhite);
    // The hidden labels are recoloured as well, so none of them keeps a dark colour meant for the
    // light paper if it is shown again.
    for (Label* label :
         {ui_.riskTagLabel, ui_.riskPercentLabel, ui_.staminaTagLabel, ui_.stomachTagLabel}) {
        label->setOpacity(0);
        setLabelColor(label, kWhite);
    }
    ui_.stomachValueLabel->setString(decimal(player_->stomach));
    setLabelColor(ui_.stomachValueLabel, getStringColor(player_->stomach));
    ui_.stomachValueLabel->setOpacity(0);
    ui_.staminaValueLabel->setString(decimal(player_->stamina));
    setLabelColor(ui_.staminaValueLabel, getStringColor(player_->stamina));
    ui_.staminaValueLabel->setOpacity(0);
    ui_.remainingPointsLabel->setOpacity(kOpaque);
    setLabelColor(ui_.riskTextLabel, kWhite);
    setRiskTextWidth();
}

// The points-bonus sign fades in with the menus, then bounces and ends a little higher.
void GameScene::bounceBonusSign() {
    std::vector<std::unique_ptr<engine::FiniteTimeAction>> steps;
    steps.push_back(engine::FadeOut::create(0.0f));
    steps.push_back(engine::DelayTime::create(kDeathMenusAt));
    steps.push_back(engine::FadeIn::create(kDeathMenusFadeSeconds));
    for (int i = 0; i < kBonusBounceSteps; ++i) {
        // Even steps go up and odd ones down, so an even number of them cancels out and the last
        // move leaves the sign one bounce height above its start.
        const float dy = i % 2 == 0 ? kBonusBounceHeight : -kBonusBounceHeight;
        steps.push_back(engine::MoveBy::create(kBonusBounceStepSeconds, Vec2(0, dy)));
    }
    steps.push_back(engine::MoveBy::create(kBonusBounceLastSeconds, Vec2(0, kBonusBounceHeight)));
    ui_.bonusSign->runAction(engine::Sequence::create(std::move(steps)));
}

void GameScene::eatFailAnimationEnd() {
    busy_ = false;
    ui_.shareMenu->setEnabled(true);
    ui_.resultMenu->setEnabled(true);
    showRank();
    // Asked only after the menus work and busy_ is down, so the revive offer opens over a finished
    // death screen.
    if (gameCanReborn()) {
        turuRebornLayer_->show();
    }
}

void GameScene::playRebornAnimation() {
    const std::initializer_list<Label*> gauges{ui_.staminaTagLabel, ui_.staminaValueLabel,
                                               ui_.stomachTagLabel, ui_.stomachValueLabel};
    for (Label* label : gauges) {
        label->setOpacity(kOpaque);
        setLabelColor(label, kRed);
    }
    appear(ui_.staminaTagLabel, kRebornTagsAt);
    appear(ui_.stomachTagLabel, kRebornTagsAt);
    appear(ui_.staminaValueLabel, kRebornTagsAt);
    // This action runs beside the fade queued on the same label just above. At kRebornValuesAt it
    // refreshes all the day's labels, which replaces the red with the colours of the new levels.
    ui_.staminaValueLabel->runAction(
        engine::Sequence::create(engine::DelayTime::create(kRebornValuesAt),
                                 engine::CallFunc::create([this] { updateFoodLabel(); })));
    appear(ui_.stomachValueLabel, kRebornValuesAt);
    // Ends like a normal day's result, through the same callback, so the player goes on with the
    // next-day button.
    appear(ui_.nextDayMenu, kRebornSeconds, [this] { eatSuccessAnimationEnd(); });
    AudioManager::getInstance()->resumeAll();
}

void GameScene::setDeathLook() {
    ui_.paper->setSpriteFrame(ui_.pictures.deadPaper);
    ui_.background->setSpriteFrame(ui_.pictures.deadBackground);
}

void GameScene::setLivingLook() {
    ui_.paper->setSpriteFrame(ui_.pictures.paper);
    // Among these sequences, this is the step that brings the living background back;
    // playTransitionAnimation restores the paper alone.
    ui_.background->setSpriteFrame(ui_.pictures.background);
}

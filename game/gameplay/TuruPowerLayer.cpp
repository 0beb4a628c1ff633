/*
 * Runs the Turu power panel: a first page offering two helps and a second page for each of them.
 * The constructor builds all the pages once under root_; afterwards they are swapped by showing
 * and hiding their nodes. show() opens the first page, a help button pays through spendPoints(),
 * sets mode_ and brings up its second page, and the final tap there passes the result to the scene
 * and closes the panel. Points are spent when a help is chosen, before its result is seen, and the
 * second pages have no cancel button.
 */
#include "game/gameplay/TuruPowerLayer.h"

#include <cstdio>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/SmartButton.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/LifeRun.h"
#include "game/gameplay/PanelParts.h"
#include "game/gameplay/Player.h"

using engine::Color3B;
using engine::Color4B;
using engine::Label;
using engine::Menu;
using engine::MenuItem;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {

constexpr Color3B kBlack{0, 0, 0};
constexpr Color3B kRed{255, 0, 0};
constexpr uint8_t kOverlayOpacity = 200;
constexpr int kZText = 20;

// Type 3 and id 7 in folder sub_silhouette give turupower/sub_silhouette/food03_007.png. A null
// food gives food00_000 rather than being dereferenced.
std::string silhouette(const char* folder, const FoodInfo* food) {
    char name[96];
    std::snprintf(name, sizeof name, "turupower/%s/food%02d_%03d.png", folder,
                  food != nullptr ? food->type : 0, food != nullptr ? food->id : 0);
    return name;
}

}  // namespace

// The scene must already hold its run, since the player is taken from it here. The style is read
// before build() because every page uses it.
TuruPowerLayer::TuruPowerLayer(Node* root, GameScene* scene)
    : player_(scene->getRun()->getPlayer()),
      root_(root),
      scene_(scene),
      style_(PanelStyle::current()) {
    build();
}

TuruPowerLayer::~TuruPowerLayer() = default;

void TuruPowerLayer::build() {
    buildFirstPage();
    buildTexts();
    buildSecondPages();
}

// The dimming overlay, the backgrounds and the first page's buttons with the balance.
void TuruPowerLayer::buildFirstPage() {
    const Vec2 C = style_.centre;
    const engine::Size screen = style_.screen;

    // The dimming overlay and a blocker that keeps touches off the scene below.
    overlay_ = root_->addChild(dimOverlay(C, screen, kOverlayOpacity), 0);
    touchBlocker_ = addTouchBlocker(root_, 0, screen.width, screen.height);

    panelBackground_ = root_->addChild(
        Sprite::createWithSpriteFrameName(localised("turupower/turupwr_bg.png")), 0);
    panelBackground_->setName("panelBackground");
    panelBackground_->setPosition(Vec2(C.x, C.y + 80));
    resultBackground_ = root_->addChild(
        Sprite::createWithSpriteFrameName(localised("turupower/turupwr_bg2.png")), 0);
    resultBackground_->setName("resultBackground");
    resultBackground_->setPosition(Vec2(C.x, C.y + 80));
    resultBackground_->setVisible(false);

    optionsMenu_ = addPanelMenu(root_, "optionsMenu", 1);
    // Both helps and cancel sit in optionsMenu_, so hiding that one menu takes away all the
    // buttons of the first page.
    addFrameButton(optionsMenu_, localised("turupower/turupwr_eff1_off.png"),
                   localised("turupower/turupwr_eff1_on.png"), Vec2(C.x, C.y + 65), "sameFood",
                   [this] { sameFoodBtnCallback(); });
    addFrameButton(optionsMenu_, localised("turupower/turupwr_eff2_off.png"),
                   localised("turupower/turupwr_eff2_on.png"), Vec2(C.x, C.y - 25), "otherFood",
                   [this] { otherFoodBtnCallback(); });
    addFrameButton(optionsMenu_, localised("turupower/btn_cancel_off.png"),
                   localised("turupower/btn_cancel_on.png"), Vec2(C.x, C.y - 110), "cancel",
                   [this] { cancelBtnCallback(); });
    // The balance sign is only a picture: both states use the same frame, the handler is empty and
    // the item is disabled. Placed in optionsMenu_, it comes and goes with the first page.
    MenuItem* point = addFrameButton(optionsMenu_, localised("turupower/turupwr_bg_point.png"),
                                     localised("turupower/turupwr_bg_point.png"),
                                     Vec2(C.x + 165, C.y + 220), "balanceSign", [] {});
    point->setEnabled(false);
    auto balance = Label::createWithTTF("0", style_.fontFile, 30);
    balance->setTextColor(Color4B(kBlack));
    // Its foot on the badge's middle line: the badge is drawn above that line, clear of the
    // question below it.
    balance->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // Taken before the label is moved into its item, which owns it from then on; show() writes the
    // current balance through this pointer.
    balanceText_ = balance.get();
    auto balanceItem = engine::MenuItemLabel::create(std::move(balance));
    balanceItem->setName("balanceLabel");
    balanceItem->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    balanceItem->setPosition(Vec2(C.x + 190, C.y + 220));
    balanceItem->setEnabled(false);
    balanceLabel_ = optionsMenu_->addChild(std::move(balanceItem), kZText);
}

// The texts of all three pages; those of the second pages start hidden.
void TuruPowerLayer::buildTexts() {
    const Vec2 C = style_.centre;
    const bool chinese = style_.chinese;
    // Gives the panel's texts the same parent, font and z of 20, above the menus at 1 and the
    // backgrounds at 0.
    auto label = [this](const std::string& content, float size, const Color3B& color,
                        const char* name, const Vec2& position) {
        return addPanelLabel(root_, content, style_.fontFile, size, color, name, position, kZText);
    };

    questionLabel_ = label(LocalizedString("USE_WHAT_DIALOG"), 28, kBlack, "questionLabel",
                           Vec2(C.x, C.y + 175));
    helpLabel_ = label(LocalizedString("TURU_POWER_HELP_DIALOG"), 20, kBlack, "helpLabel",
                       Vec2(C.x, C.y + 120));
    // Written out rather than taken from Player::kTuruPowerCost, so the two must change together.
    costLabel_ = label("10", 20, kRed, "costLabel",
                       chinese ? Vec2(C.x - 120, C.y + 120) : Vec2(C.x - 83, C.y + 120));
    sameFoodTextLabel_ = label(LocalizedString("SAME_FOOD_DESC"), 28, kBlack, "sameFoodTextLabel",
                               chinese ? Vec2(C.x + 20, C.y + 40) : Vec2(C.x, C.y + 50));
    reductionTextLabel_ = label(LocalizedString("REDUCE_DEATH_CHANCE_CONTENT"), 28, kBlack,
                                "reductionTextLabel", Vec2(C.x, C.y - 30));
    // A placeholder: sameFoodBtnCallback() writes the drawn reduction before this label is shown.
    reductionLabel_ = label("999%", 62, kRed, "reductionLabel", Vec2(C.x + 20, C.y - 33));
    // English words are wider than the Japanese the places above are set for: there the
    // numbers go into the middle of the blank their texts leave for them.
    if (LocaleManager::getInstance()->getLanguage() == LocaleManager::kEnglish) {
        // Both texts are centred on C.x, so the blank's offset from their middle is simply added
        // to it. Only x moves, and the texts must already hold their strings because they are
        // measured here.
        costLabel_->setPositionX(C.x + blankCentre(helpLabel_, style_.fontFile));
        reductionLabel_->setPositionX(C.x + blankCentre(reductionTextLabel_, style_.fontFile));
    }
    otherFoodTextLabel_ = label(LocalizedString("OTHER_FOOD_DIALOG"), 26, kBlack,
                                "otherFoodTextLabel", Vec2(C.x + 75, C.y + 95));
    chooseLabel_ =
        label(LocalizedString("CHOOSE_EITHER"), 22, kBlack, "chooseLabel", Vec2(C.x, C.y - 95));
    for (Node* page :
         std::initializer_list<Node*>{sameFoodTextLabel_, reductionTextLabel_, reductionLabel_,
                                      otherFoodTextLabel_, chooseLabel_}) {
        page->setVisible(false);
    }
}

// The two silhouettes of the other-food page and the OK of the same-food page.
void TuruPowerLayer::buildSecondPages() {
    const Vec2 C = style_.centre;
    choiceMenu_ = addPanelMenu(root_, "choiceMenu", 1);
    // The silhouettes are put on when the page opens (setChoice).
    auto choice = [this](const Vec2& position, const char* name, std::function<void()> handler) {
        // Empty sprites stand in at first, since the foods to show are known only when the help is
        // bought. The item itself stays the same, so its position and handler are set once.
        auto item = engine::MenuItemSprite::create(Sprite::create(), Sprite::create(), nullptr,
                                                   [handler](Node*) { handler(); });
        item->setPosition(position);
        item->setName(name);
        return choiceMenu_->addChild(std::move(item));
    };
    leftChoice_ = choice(Vec2(C.x - 100, C.y), "eatLeft", [this] { eatLeftBtnCallback(); });
    rightChoice_ = choice(Vec2(C.x + 100, C.y), "eatRight", [this] { eatRightBtnCallback(); });
    showMenu(choiceMenu_, false);

    okMenu_ = addPanelMenu(root_, "okMenu", 1);
    addFrameButton(okMenu_, localised("turupower/btn_ok_off.png"),
                   localised("turupower/btn_ok_on.png"), Vec2(C.x, C.y - 150), "ok",
                   [this] { okBtnCallback(); });
    showMenu(okMenu_, false);
}

// Restores the first page whatever page was closed last: mode_ is cleared, the balance is read
// again and the nodes a second page hid are brought back. Without this a later opening would show
// the leftovers of the previous one.
void TuruPowerLayer::show() {
    mode_ = kNone;
    balanceText_->setString(std::to_string(player_->getAnotherFoodCount()));
    // The item is as large as the number it shows, whatever its digits.
    balanceLabel_->setContentSize(balanceText_->getContentSize());
    panelBackground_->setVisible(true);
    questionLabel_->setVisible(true);
    helpLabel_->setVisible(true);
    costLabel_->setVisible(true);
    resultBackground_->setVisible(false);
    root_->setVisible(true);
    for (Node* page :
         std::initializer_list<Node*>{reductionTextLabel_, sameFoodTextLabel_, otherFoodTextLabel_,
                                      chooseLabel_, reductionLabel_}) {
        page->setVisible(false);
    }
    showMenu(optionsMenu_, true);
    showMenu(choiceMenu_, false);
    balanceLabel_->setVisible(true);
    // hide() leaves the overlay clear and disabled, so both have to be set back.
    overlay_->setOpacity(kOverlayOpacity);
    overlay_->setEnabled(true);
    visible_ = true;
}

// Switches off the two menus and the overlay as well as root_. okMenu_ is not among them;
// closeSecondPage() deals with it.
void TuruPowerLayer::hide() {
    root_->setVisible(false);
    showMenu(optionsMenu_, false);
    showMenu(choiceMenu_, false);
    overlay_->setOpacity(0);
    overlay_->setEnabled(false);
    visible_ = false;
}

// Pays for one help before its page opens. A balance of 10 goes to 0 and answers true; a balance
// of 9 is left alone and answers false. After false the panel is already closed, so a caller must
// return without touching any page.
bool TuruPowerLayer::spendPoints() {
    // Played before the balance is looked at, so it sounds for a refused help too.
    AudioManager::getInstance()->playSfx(kSoundTuruButton, false);
    if (!player_->useAnotherFoodCount()) {
        // Nothing to spend: the panel closes as a cancel would.
        cancelBtnCallback();
        return false;
    }
    scene_->updateFoodCountLabel();
    return true;
}

void TuruPowerLayer::sameFoodBtnCallback() {
    if (!spendPoints()) {
        return;
    }

    // Drawn only once the help is paid for, and kept until okBtnCallback() so that the scene
    // receives the number the player has read: a draw of 30 shows as 30% and is passed on as 30.
    reduction_ = LifeRun::drawReduction();
    reductionLabel_->setString(std::to_string(reduction_) + "%");

    // okBtnCallback() applies the reduction only in this mode.
    mode_ = kSameFood;
    reductionTextLabel_->setVisible(true);
    sameFoodTextLabel_->setVisible(true);
    reductionLabel_->setVisible(true);
    questionLabel_->setVisible(false);
    helpLabel_->setVisible(false);
    costLabel_->setVisible(false);
    showMenu(optionsMenu_, false);
    panelBackground_->setVisible(false);
    resultBackground_->setVisible(true);
    chooseLabel_->setVisible(false);
    otherFoodTextLabel_->setVisible(false);
    showMenu(choiceMenu_, false);
    showMenu(okMenu_, true);
    balanceLabel_->setVisible(false);
}

void TuruPowerLayer::otherFoodBtnCallback() {
    if (!spendPoints()) {
        return;
    }

    // eatChoice() ignores taps in any other mode, so this has to be set for the silhouettes to
    // respond.
    mode_ = kOtherFood;
    questionLabel_->setVisible(false);
    helpLabel_->setVisible(false);
    costLabel_->setVisible(false);
    showMenu(optionsMenu_, false);
    showMenu(choiceMenu_, true);
    panelBackground_->setVisible(false);
    resultBackground_->setVisible(true);
    chooseLabel_->setVisible(true);
    otherFoodTextLabel_->setVisible(true);
    balanceLabel_->setVisible(false);
    setChoice();
}

void TuruPowerLayer::setChoice() {
    auto dress = [](MenuItem* choice, const FoodInfo* food) {
        // The cast holds because buildSecondPages() makes both choices as MenuItemSprite.
        auto* item = static_cast<engine::MenuItemSprite*>(choice);
        item->setNormalImage(Sprite::createWithSpriteFrameName(silhouette("sub_silhouette", food)));
        item->setSelectedImage(
            Sprite::createWithSpriteFrameName(silhouette("sub_silhouette_on", food)));
    };
    // Left stands for food 1 and right for food 2. The pairing must agree with the scene's left
    // and right callbacks, or the player would get a food other than the silhouette tapped.
    dress(leftChoice_, scene_->getFood(1));
    dress(rightChoice_, scene_->getFood(2));
}

// Hides the page's own menu before the panel. For okMenu_ this is essential: neither hide() nor
// show() switches it off, so the OK button would still be there when the first page opens again.
void TuruPowerLayer::closeSecondPage(Menu* pageMenu) {
    showMenu(pageMenu, false);
    hide();
}

// Holds the steps both sides share; take is the scene's method for the side that was tapped.
void TuruPowerLayer::eatChoice(void (GameScene::*take)()) {
    if (mode_ != kOtherFood) {
        return;
    }
    (scene_->*take)();
    // Comes after the take, following the order LifeRun::takeCandidate() describes: the pick is
    // settled first, then new candidates are drawn.
    scene_->randomFood();
    closeSecondPage(choiceMenu_);
}

void TuruPowerLayer::eatLeftBtnCallback() {
    eatChoice(&GameScene::turuLeftFoodBtnCallback);
}

void TuruPowerLayer::eatRightBtnCallback() {
    eatChoice(&GameScene::turuRightFoodBtnCallback);
}

// On the same-food page, OK hands the reduction to the scene and closes. In any other mode the tap
// goes to a different scene callback and the panel does not close itself.
void TuruPowerLayer::okBtnCallback() {
    if (mode_ != kSameFood) {
        scene_->turuAnotherFoodBtnCallback();
        return;
    }
    scene_->turuSameFoodBtnCallback(reduction_);
    closeSecondPage(okMenu_);
}

// Reached from the cancel button and from spendPoints() when the balance is short, so the scene
// gets the same call in both cases. No points have been taken on either path.
void TuruPowerLayer::cancelBtnCallback() {
    scene_->turuCancelBtnCallback();
    root_->setVisible(false);
    hide();
}

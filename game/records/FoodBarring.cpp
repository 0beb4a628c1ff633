/*
 * Sells and refunds the barring of one food at a time, the entry and price that open() stores.
 * open() chooses between two panels on the detail page; a panel's button opens a confirmation
 * dialog on the scene, and confirming changes balance and barred state together, refreshes the
 * balance labels and swaps the panels. Both dialogs charge or pay back the same stored price, so
 * open() has to run before the buttons mean anything. Nodes are built once, hidden, and afterwards
 * only shown, hidden or given new text.
 */
#include "game/records/FoodBarring.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/PanelParts.h"
#include "game/gameplay/Player.h"
#include "game/records/Collection.h"
#include "game/records/RecordSceneParts.h"

using engine::Node;
using engine::Vec2;
using record_scene::kBlack;
using record_scene::kRed;
using record_scene::showItem;

namespace {

// Turu power price of barring, by food category 1..6.
constexpr int kPrices[] = {50, 70, 60, 60, 80, 80};
constexpr int kZPanel = 3;
constexpr int kZDialog = 50;
constexpr int kZGreyed = 6;
constexpr uint8_t kGreyedShown = 255;

// Pads to two characters, so 0 becomes " 0" and 50 stays "50". The 16 bytes hold any 32-bit int
// with its sign and terminator.
std::string priceText(int price) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d", price);
    return text;
}

void playSound(const char* name) {
    AudioManager::getInstance()->playSfx(name, false);
}

// The balance beside the badge of the bar and release dialogs (the badge's at (165, 145)).
const Vec2 kBalanceOffset(190, 145);
// The dialogs' question, centred under the badge, and their text, whose last line stands
// clear of the confirm button's top (42 above the middle of the confirm at -70).
const Vec2 kTitleOffset(0, 90);
const Vec2 kTextOffset(0, 22);
constexpr uint8_t kDim = 200;

}  // namespace

// What lies behind a dialog is dimmed, the title plate with the rest, so that nothing but
// the dialog looks live.
void FoodBarring::addDim(Node* dialog, int z) const {
    // z has to fall between the dialog's touch blocker and its picture: the bar dialog passes 1
    // (between 0 and 3), the release dialog 31 (between 30 and 50).
    const RecordSceneLayout& l = context_.layout;
    auto dim = screenCover("black.png", l.W, l.H);
    dim->setName("dim");
    dim->setPosition(l.C);
    dim->setOpacity(kDim);
    dialog->addChild(std::move(dim), z);
}

Vec2 FoodBarring::blankPlace(engine::Label* text) const {
    // The position is read as the middle of the text, so the label must be anchored at its middle.
    // With centre y 300, line height 30, two lines and the blank on the second, the top is 330 and
    // the result 330 - 45 = 285.
    const Vec2 centre = text->getPosition();
    const float lineHeight = text->getLineHeight();
    // At least one line, so that an empty text still gives a usable height.
    const int lines = std::max(1, text->getStringNumLines());
    // The blank's line: the lines above it are counted from the text's top.
    const std::string& whole = text->getString();
    const size_t blank = whole.find("\u3000");
    // Counting the line breaks before the blank gives its 0-based line. A text without a blank is
    // treated as having it on the first line.
    const int line = blank == std::string::npos
                         ? 0
                         : static_cast<int>(std::count(whole.begin(), whole.begin() + blank, '\n'));
    const float top = centre.y + lineHeight * static_cast<float>(lines) / 2;
    return Vec2(centre.x + blankCentre(text, context_.fontFile),
                top - lineHeight * (static_cast<float>(line) + 0.5f));
}

int FoodBarring::priceOf(int foodCategory) {
    // The range check comes before the table is read, since categories start at 1 and the table at
    // 0: category 3 reads kPrices[2], 60. A result of 0 tells open() that there is no price to
    // take over.
    return foodCategory >= 1 && foodCategory <= 6 ? kPrices[foodCategory - 1] : 0;
}

// The context is kept by reference and the button callbacks capture this, so the context must
// outlive this object, and the object must neither move nor die while its buttons can still be
// pressed.
FoodBarring::FoodBarring(const RecordSceneContext& context, Node* detailLayer,
                         const Vec2& signCorner, std::function<void()> refreshBalance)
    : context_(context), refreshBalance_(std::move(refreshBalance)) {
    buildPanels(detailLayer, signCorner);
    buildBarDialog();
    buildReleaseDialog();
}

void FoodBarring::buildPanels(Node* detailLayer, const Vec2& signCorner) {
    const engine::Size size = detailLayer->getContentSize();
    // Both panels fill the same area and have their button at the same place, so just one of them
    // may be visible at a time; open() and the two confirm callbacks keep it so.
    barPanel_ = context_.addLayer(detailLayer, "barPanel", size, Vec2::ZERO, kZPanel);
    engine::Menu* barMenu = addPanelMenu(barPanel_, "barPanelMenu", 2);
    addFrameButton(barMenu, context_.localised("btn_no_show_off.png"),
                   context_.localised("btn_no_show_on.png"), Vec2(30, 5), "toggleNoEat",
                   [this] { toggleNoEatBtnCallback(); })
        ->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    context_.addLabel(barPanel_, "noEatCostTag", LocalizedString("NO_EAT_COST_TAG"), 22, kRed,
                      Vec2::ANCHOR_MIDDLE_LEFT, Vec2(50, 98));
    // A placeholder until open() writes the price of the food shown.
    panelPrice_ = context_.addLabel(barPanel_, "noEatCost", priceText(0), 22, kRed,
                                    Vec2::ANCHOR_MIDDLE_LEFT, Vec2(215, 98));
    panelPrice_->setTag(110);

    releasePanel_ = context_.addLayer(detailLayer, "releasePanel", size, Vec2::ZERO, kZPanel);
    engine::Menu* releaseMenu = addPanelMenu(releasePanel_, "releasePanelMenu", 2);
    addFrameButton(releaseMenu, context_.localised("btn_show_off.png"),
                   context_.localised("btn_show_on.png"), Vec2(30, 5), "toggleEat",
                   [this] { toggleEatBtnCallback(); })
        ->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    context_.addSprite(releasePanel_, "barredSign", context_.localised("no_show_sign_.png"),
                       signCorner, 0, Vec2::ANCHOR_TOP_RIGHT);
    // Neither panel shows before open() knows whether the food is barred.
    barPanel_->setVisible(false);
    releasePanel_->setVisible(false);
}

void FoodBarring::buildBarDialog() {
    const RecordSceneLayout& l = context_.layout;
    const Vec2 C = l.C;
    // Hung on the scene and not on the detail page, so that the dim and the touch blocker cover
    // the whole screen.
    barDialog_ = context_.addLayer(context_.scene, "barDialog", engine::Size(l.W, l.H), Vec2::ZERO,
                                   kZDialog);
    addTouchBlocker(barDialog_, 0, l.W, l.H);
    addDim(barDialog_, 1);
    context_.addSprite(barDialog_, "barPanelPicture",
                       context_.localised("turupower/turupwr_bg.png"), C, 3);
    context_.addLabel(barDialog_, "noEatConfirmText", LocalizedString("NO_EAT_CONFIRM_DIALOG"), 28,
                      kBlack, Vec2::ANCHOR_MIDDLE, C + kTitleOffset, 4);
    engine::Label* costText =
        context_.addLabel(barDialog_, "noEatCostText", LocalizedString("NO_EAT_COST_DESC"), 26,
                          kBlack, Vec2::ANCHOR_MIDDLE, C + kTextOffset, 4);
    costText->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    // The price goes into the middle of the blank its text leaves for it, on that blank's
    // line, whatever the language's words around it.
    dialogPrice_ = context_.addLabel(barDialog_, "noEatDialogCost", priceText(0), 26, kRed,
                                     Vec2::ANCHOR_MIDDLE, blankPlace(costText), 4);
    dialogPrice_->setTag(111);
    context_.addSprite(barDialog_, "balancePicture",
                       context_.localised("turupower/turupwr_bg_point.png"), C + Vec2(165, 145), 4);
    // Its foot on the badge's middle line, as on the Turu power panel: the badge is drawn above.
    barBalance_ = context_.addLabel(barDialog_, "barBalance", "0", 30, kBlack,
                                    Vec2::ANCHOR_BOTTOM_LEFT, C + kBalanceOffset, 4);

    engine::Menu* menu = addPanelMenu(barDialog_, "barMenu", 4);
    barCancel_ =
        addFrameButton(menu, context_.localised("turupower/btn_cancel_off.png"),
                       context_.localised("turupower/btn_cancel_on.png"), C + Vec2(0, -180),
                       "noEatConfirmCancel", [this] { noEatConfirmCancelBtnCallback(); });
    barConfirm_ = addFrameButton(menu, context_.localised("turupwr_eff3_off.png"),
                                 context_.localised("turupwr_eff3_on.png"), C + Vec2(0, -70),
                                 "noEatConfirm", [this] { noEatConfirmBtnCallback(); });

    // The greyed confirm picture lies over the dialog on a layer of its own.
    Node* overlay = context_.addLayer(context_.scene, "barOverlayLayer", engine::Size(l.W, l.H),
                                      Vec2::ZERO, kZDialog);
    // Takes its place from the confirm button, which therefore has to exist by now. It is switched
    // by opacity: 0 when the price can be paid, kGreyedShown when it cannot.
    greyedConfirm_ =
        context_.addSprite(overlay, "greyedConfirm", context_.localised("turupwr_eff3_none.png"),
                           barConfirm_->getPosition(), kZGreyed);
    greyedConfirm_->setOpacity(0);

    // The two items are switched apart from the dialog node, because the confirm depends on the
    // balance while the cancel is there each time the dialog opens.
    barDialog_->setVisible(false);
    showItem(barCancel_, false);
    showItem(barConfirm_, false);
}

void FoodBarring::buildReleaseDialog() {
    const RecordSceneLayout& l = context_.layout;
    const Vec2 C = l.C;
    releaseDialog_ = context_.addLayer(context_.scene, "releaseDialog", engine::Size(l.W, l.H),
                                       Vec2::ZERO, kZDialog);
    // Kept in a member, unlike the bar dialog's blocker, because toggleEatBtnCallback() switches
    // it on again at each opening.
    releaseBlocker_ = addTouchBlocker(releaseDialog_, 30, l.W, l.H);
    addDim(releaseDialog_, 31);
    context_.addSprite(releaseDialog_, "releasePanelPicture",
                       context_.localised("turupower/turupwr_bg.png"), C, kZDialog);
    context_.addLabel(releaseDialog_, "eatConfirmText", LocalizedString("EAT_CONFIRM_DIALOG"), 28,
                      kBlack, Vec2::ANCHOR_MIDDLE, C + kTitleOffset, kZDialog);
    context_
        .addLabel(releaseDialog_, "eatConfirmCostText", LocalizedString("EAT_CONFIRM_COST_DIALOG"),
                  26, kBlack, Vec2::ANCHOR_MIDDLE, C + kTextOffset, kZDialog)
        ->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    context_.addSprite(releaseDialog_, "balancePicture",
                       context_.localised("turupower/turupwr_bg_point.png"), C + Vec2(165, 145),
                       kZDialog);
    releaseBalance_ = context_.addLabel(releaseDialog_, "releaseBalance", "0", 30, kBlack,
                                        Vec2::ANCHOR_BOTTOM_LEFT, C + kBalanceOffset, kZDialog);
    releaseMenu_ = addPanelMenu(releaseDialog_, "releaseMenu", kZDialog);
    addFrameButton(releaseMenu_, context_.localised("turupower/btn_cancel_off.png"),
                   context_.localised("turupower/btn_cancel_on.png"), C + Vec2(0, -180),
                   "eatConfirmCancel", [this] { eatConfirmCancelBtnCallback(); });
    addFrameButton(releaseMenu_, context_.localised("btn_show_off.png"),
                   context_.localised("btn_show_on.png"), C + Vec2(0, -70), "eatConfirm",
                   [this] { eatConfirmBtnCallback(); });
    releaseDialog_->setVisible(false);
    showMenu(releaseMenu_, false);
}

// --- The page ---------------------------------------------------------------------------------

void FoodBarring::open(const FoodInfo& food, Collection* entry) {
    // Not owned, and read again by the confirm callbacks, so the entry must stay valid as long as
    // the page can be used. A null entry counts as not barred: the bar panel shows, but confirming
    // does nothing.
    entry_ = entry;
    const bool barred = entry != nullptr && entry->toggledNoEat();
    barPanel_->setVisible(!barred);
    releasePanel_->setVisible(barred);
    if (priceOf(food.foodCategory) > 0) {
        shownCost_ = priceOf(food.foodCategory);
    }
    // Panel and dialog are written together, since opening the dialog later does not touch its
    // price. A food of category 5 puts 80 in both.
    panelPrice_->setString(priceText(shownCost_));
    dialogPrice_->setString(priceText(shownCost_));
}

void FoodBarring::close() {
    // The panels, the entry and the price are left as they are until the next open() replaces
    // them.
    showItem(barConfirm_, false);
}

void FoodBarring::showBalance(int balance) {
    // Written even while the dialogs are hidden: opening one does not refresh its number, so this
    // has to be called after each change of the balance.
    barBalance_->setString(std::to_string(balance));
    releaseBalance_->setString(std::to_string(balance));
}

int FoodBarring::balance() const {
    // Without a player the balance reads as 0, so any price above 0 is out of reach.
    return context_.player != nullptr ? context_.player->anotherFoodCount : 0;
}

void FoodBarring::setBalance(long long balance) {
    if (context_.player == nullptr) {
        return;
    }
    // The parameter is wider than int so that a refund can be summed without overflow before
    // storedBalance() turns it into the value to keep. That same kept value is what gets saved.
    context_.player->anotherFoodCount = storedBalance(balance);
    DataManager::getInstance()->saveData(kAnotherFoodLeftKey, context_.player->anotherFoodCount,
                                         true);
}

// --- Barring ----------------------------------------------------------------------------------

void FoodBarring::toggleNoEatBtnCallback() {
    playSound(kSoundEffButton);
    // A balance equal to the price is enough. With 60 against a price of 70 the confirm item goes
    // and the greyed picture takes its place; with 70 it is the other way round.
    const bool affordable = balance() >= shownCost_;
    showItem(barConfirm_, affordable);
    greyedConfirm_->setOpacity(affordable ? 0 : kGreyedShown);
    barDialog_->setVisible(true);
    showItem(barCancel_, true);
}

void FoodBarring::noEatConfirmCancelBtnCallback() {
    playSound(kSoundNoButton);
    showItem(barConfirm_, false);
    // The greyed picture lives on its own layer, not under barDialog_, so hiding the dialog would
    // leave it on the screen.
    greyedConfirm_->setOpacity(0);
    barDialog_->setVisible(false);
    showItem(barCancel_, false);
}

void FoodBarring::noEatConfirmBtnCallback() {
    // The confirm item is gone when the balance is short; a call that slips through anyway
    // must not take the balance below 0.
    if (entry_ == nullptr || balance() < shownCost_) {
        return;
    }
    playSound(kSoundCloseFoodButton);
    // This is the sign the entry holds, which may be null. The page's own sign is a child of the
    // release panel and appears with it below.
    if (Node* sign = entry_->getBarredSign()) {
        sign->setVisible(true);
    }
    {
        // Paid and barred together, or neither.
        DataManager::Transaction purchase;
        // The check above keeps this at 0 or more: 120 less a price of 70 leaves 50. The inner
        // block ends the transaction before the labels are refreshed.
        setBalance(balance() - shownCost_);
        entry_->setNoEat(true);
    }
    // Every balance label at once: the release dialog may be opened next, on this page.
    if (refreshBalance_) {
        refreshBalance_();
    }
    // The greyed picture needs no reset here, because the confirm item is only switched on
    // together with opacity 0.
    barDialog_->setVisible(false);
    showItem(barCancel_, false);
    showItem(barConfirm_, false);
    // Swapped in place, so the food can be released at once without reopening the page.
    barPanel_->setVisible(false);
    releasePanel_->setVisible(true);
}

// --- Releasing --------------------------------------------------------------------------------

void FoodBarring::toggleEatBtnCallback() {
    // No balance check, unlike barring: releasing pays out, so the confirm button is offered
    // whatever the balance.
    playSound(kSoundEffButton);
    showMenu(releaseBlocker_, true);
    releaseDialog_->setVisible(true);
    showMenu(releaseMenu_, true);
}

void FoodBarring::eatConfirmCancelBtnCallback() {
    playSound(kSoundNoButton);
    // Dialog and menu are switched as a pair, here and in the confirm, to match the way
    // toggleEatBtnCallback() turns them on.
    releaseDialog_->setVisible(false);
    showMenu(releaseMenu_, false);
}

void FoodBarring::eatConfirmBtnCallback() {
    // Only an entry that is barred right now is refunded; without this test a stray call would add
    // Turu power for nothing.
    if (entry_ == nullptr || !entry_->toggledNoEat()) {
        return;
    }
    playSound(kSoundCloseFoodButton);
    if (Node* sign = entry_->getBarredSign()) {
        sign->setVisible(false);
    }
    {
        DataManager::Transaction refund;
        // Widened before the addition, so a balance near the top of int does not overflow. With 50
        // left and a price of 70 the new balance is 120.
        setBalance(static_cast<long long>(balance()) + shownCost_);
        entry_->setNoEat(false);
    }
    if (refreshBalance_) {
        refreshBalance_();
    }
    releaseDialog_->setVisible(false);
    showMenu(releaseMenu_, false);
    // The reverse of the swap made when barring: the food can be barred again straight away, at
    // the price still stored.
    releasePanel_->setVisible(false);
    barPanel_->setVisible(true);
}

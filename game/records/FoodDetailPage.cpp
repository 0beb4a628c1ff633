/*
 * Lays out one reusable page for a food's picture, name, counts and up to three causes of death,
 * and refills it for each food. The constructor places the rows from the picture downwards, each
 * measured from the one above, and then adds the barring panels, which need the picture's height
 * for their sign. fill() changes texts, picture and visibility but moves nothing, and hands the
 * food on to the barring part. Showing and hiding the page is left to its owner.
 */
#include "game/records/FoodDetailPage.h"

#include <cctype>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/PanelParts.h"
#include "game/records/Collection.h"
#include "game/records/RecordSceneParts.h"

using engine::Label;
using engine::Vec2;
using record_scene::kBlack;

namespace {

constexpr int kZTab = 2;
constexpr float kMargin = 20;
// Gaps between the rows of the page, top to bottom.
constexpr float kNameGap = 28;
constexpr float kEatenGap = 38;
constexpr float kKilledGap = 35;
constexpr float kCausesGap = 40;
constexpr float kCauseRowGap = 35;
constexpr float kSignHalfWidth = 110;
constexpr float kSignRise = 20;

// "死因1"; a word of a Latin script keeps a space before its number ("Cause 1").
std::string heading(int number) {
    // The empty test must come first, as back() needs a character. The cast matters too: isalpha()
    // is undefined for negative values, which the bytes of a Japanese tag can be where char is
    // signed.
    const std::string tag = LocalizedString("DEATH_REASON_TAG");
    const bool latin = !tag.empty() && std::isalpha(static_cast<unsigned char>(tag.back()));
    return tag + (latin ? " " : "") + std::to_string(number);
}

std::string unknownCause() {
    return LocalizedString("UNKNOWN_DEATH_REASON", FoodDetailPage::kUnknownCause);
}

}  // namespace

FoodDetailPage::FoodDetailPage(const RecordSceneContext& context, std::function<void()> onClose,
                               std::function<void()> refreshBalance) {
    const RecordSceneLayout& l = context.layout;
    layer_ =
        context.addLayer(context.paper, "detailLayer", l.tabLayerSize, l.tabLayerOrigin, kZTab);
    const float W = l.tabLayerSize.width;
    const float H = l.tabLayerSize.height;

    picture_ = context.addSprite(layer_, "foodPicture", "food01_001.png", Vec2(W / 2, H + 30), 0,
                                 Vec2::ANCHOR_MIDDLE_TOP);
    picture_->setTag(100);
    // Measured once, from the first picture; fill() swaps the picture without moving the rows.
    // With H 800 and a height of 200 the name stands at 830 - 228 = 602, the counts at 564 and
    // 529, the first heading at 489 and its cause at 454.
    const float pictureHeight = picture_->getContentSize().height;
    name_ = context.addLabel(layer_, "foodName", "", 46, kBlack, Vec2::ANCHOR_MIDDLE,
                             Vec2(W / 2, H + 30 - (pictureHeight + kNameGap)));
    name_->setTag(101);

    // The name stands at W / 2, so this comes to kMargin, 20.
    const float left = name_->getPositionX() - (W / 2 - kMargin);
    const float eatenY = name_->getPositionY() - kEatenGap;
    context.addLabel(layer_, "eatNumTag", LocalizedString("EAT_NUM_TAG"), 28, kBlack,
                     Vec2::ANCHOR_MIDDLE_LEFT, Vec2(left, eatenY));
    eaten_ = context.addLabel(layer_, "eatCount", "0", 28, kBlack, Vec2::ANCHOR_MIDDLE_RIGHT,
                              Vec2(W - kMargin, eatenY));
    eaten_->setTag(102);
    const float killedY = eatenY - kKilledGap;
    context.addLabel(layer_, "dieNumTag", LocalizedString("DIE_NUM_TAG"), 28, kBlack,
                     Vec2::ANCHOR_MIDDLE_LEFT, Vec2(left, killedY));
    killed_ = context.addLabel(layer_, "deathCount", "0", 28, kBlack, Vec2::ANCHOR_MIDDLE_RIGHT,
                               Vec2(W - kMargin, killedY));
    killed_->setTag(103);

    float y = killedY - kCausesGap;
    for (int k = 0; k < 3; ++k) {
        headings_[k] =
            context.addLabel(layer_, "causeHeading" + std::to_string(k + 1), heading(k + 1), 28,
                             kBlack, Vec2::ANCHOR_MIDDLE_LEFT, Vec2(left, y));
        // Headings take the tags 104, 106 and 108 and causes 105, 107 and 109, following 103
        // above; the price labels of FoodBarring go on with 110 and 111.
        headings_[k]->setTag(104 + 2 * k);
        y -= kCauseRowGap;
        causes_[k] = context.addLabel(layer_, "cause" + std::to_string(k + 1), unknownCause(), 22,
                                      kBlack, Vec2::ANCHOR_MIDDLE_LEFT, Vec2(left, y));
        causes_[k]->setTag(105 + 2 * k);
        y -= kCauseRowGap;
    }

    engine::Menu* menu = addPanelMenu(layer_, "detailMenu", 2);
    // The button only runs onClose and hides nothing by itself.
    addFrameButton(menu, context.localised("btn_back_off.png"),
                   context.localised("btn_back_on.png"), Vec2(W - 30, 5), "foodClose",
                   [close = std::move(onClose)] { close(); })
        ->setAnchorPoint(Vec2::ANCHOR_BOTTOM_RIGHT);

    // A barred food's sign is stamped across the lower half of its picture (our pictures
    // are smaller than the page's top, so a place counted from the counts would miss it).
    const Vec2 signCorner(W / 2 + kSignHalfWidth, H + 30 - pictureHeight / 2 + kSignRise);
    // Held by pointer, so its address stays fixed for the callbacks that capture it.
    barring_ =
        std::make_unique<FoodBarring>(context, layer_, signCorner, std::move(refreshBalance));
    layer_->setVisible(false);
}

// A null entry is allowed: both counts read 0, the causes stay unknown and the food counts as not
// barred.
void FoodDetailPage::fill(FoodInfo& food, Collection* entry) {
    picture_->setSpriteFrame(FoodManager::foodPictureName(food.type, food.id));
    name_->setString(food.name);
    eaten_->setString(std::to_string(entry != nullptr ? entry->getEat() : 0));
    killed_->setString(std::to_string(entry != nullptr ? entry->getDeath() : 0));
    barring_->open(food, entry);

    // An empty list, or a 0 in its first place, marks a food without causes of death.
    const bool canKill = !food.deathImages.empty() && food.deathImages[0] != 0;
    if (canKill) {
        // Written anew each time, because a food without causes leaves its own sentence in this
        // label.
        headings_[0]->setString(heading(1));
        for (int k = 0; k < 3; ++k) {
            const bool seen = entry != nullptr && entry->isUnlockDeathCause(k);
            const bool known = k < static_cast<int>(food.causesOfDeath.size());
            // A cause shows only if it is unlocked and the food has one at that place, which also
            // guards the index. With two causes, the third row keeps the unknown text.
            causes_[k]->setString(seen && known ? food.causesOfDeath[k] : unknownCause());
            headings_[k]->setVisible(true);
            causes_[k]->setVisible(true);
        }
    } else {
        // The first heading doubles as the sentence saying there is no cause. Both branches set
        // the visibility of all the heading and cause labels, so nothing is left over from the
        // food shown before.
        headings_[0]->setString(LocalizedString("NO_DEATH_REASON"));
        headings_[0]->setVisible(true);
        for (int k = 0; k < 3; ++k) {
            causes_[k]->setVisible(false);
            if (k > 0) {
                headings_[k]->setVisible(false);
            }
        }
    }
}

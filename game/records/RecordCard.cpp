#include "game/records/RecordCard.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/records/Record.h"
#include "game/records/RecordSceneParts.h"

using engine::Vec2;

namespace {

constexpr int kCauseSize = 22;
constexpr int kCauseBytesPerSize = 54;

// Places on the card's picture (520 x 100, its frame 5 to 97 high): the days in the circle at
// its left, the name and the cause in the column up to the death picture at its right.
const Vec2 kCircleCentre(40, 51);
constexpr float kDaysSize = 48;
// Two digits at 48 would run past the circle's ring: wider numbers are written smaller.
constexpr float kDaysWidth = 46;
// Digits stand a little below the middle of their line: their middle goes on the circle's.
constexpr float kDaysRaise = 3;
constexpr float kTextLeft = 85;
constexpr float kTextWidth = 340;
constexpr float kNameSize = 30;
// The name over a one-line cause, and over a cause of two lines.
constexpr float kNameY = 64;
constexpr float kNameYOverTwoLines = 76;
constexpr float kCauseY = 28;
constexpr float kCauseYTwoLines = 35;
// The cause's lines close up so that two of them fit under the name.
constexpr float kCauseLineHeight = 1.1f;

// A one-line label that writes itself smaller rather than run past width.
void fitWidth(engine::Label* label, float width) {
    label->setDimensions(width, 0);
    // Without this a long text could break into further lines instead of shrinking on one.
    label->enableWrap(false);
    label->setOverflow(engine::Label::Overflow::SHRINK);
}

}  // namespace

// Negative types read as hunger and need no catalogue. A regular type is looked up; type 0, a
// higher type or a failed lookup falls through to the stored texts, which a reference record
// leaves empty.
RecordCard::Texts RecordCard::textsOf(const Record& record, FoodManager* catalogue) {
    if (record.foodType < 0) {
        return {LocalizedString("HUNGRY_DIE"), ""};
    }
    if (record.foodType >= 1 && record.foodType <= FoodManager::kRegularGroupCount &&
        catalogue != nullptr) {
        if (FoodInfo* food = catalogue->getFood(record.foodType, record.foodId)) {
            // A cause index of -1 or past the food's list gives the name with an empty cause.
            const bool known = record.causeIndex >= 0 &&
                               record.causeIndex < static_cast<int>(food->causesOfDeath.size());
            return {food->name, known ? food->causesOfDeath[record.causeIndex] : ""};
        }
    }
    return {record.reason, record.description};
}

// Counts bytes, not characters: in UTF-8 a kana takes three, so 18 of them reach the limit of 54.
// The division rounds down, so 60 bytes give 19.
int RecordCard::causeFontSize(const std::string& cause) {
    const int bytes = static_cast<int>(cause.size());
    // Keeps an empty cause from dividing by zero.
    if (bytes == 0) {
        return kCauseSize;
    }
    // 22 / (L / 54): texts longer than 54 bytes shrink in proportion (108 bytes give 11).
    const int size = (kCauseSize * kCauseBytesPerSize) / bytes;
    // A cause too long for any readable size still gets a drawable one.
    return std::clamp(size, 1, kCauseSize);
}

std::string RecordCard::pictureOf(int deathIndex) {
    char name[32];
    // Two digits are a minimum, so 7 gives "07" and 123 stays "123"; the buffer holds the longest
    // int.
    std::snprintf(name, sizeof name, "rec_death_%02d.png", std::max(0, deathIndex));
    return name;
}

std::unique_ptr<engine::Sprite> RecordCard::create(const Record& record,
                                                   const RecordSceneContext& context) {
    using record_scene::kBlack;
    using record_scene::kRed;
    auto card = engine::Sprite::createWithSpriteFrameName(pictureOf(record.deathIndex));
    card->setName("recordCard");
    const Texts texts = textsOf(record, context.catalogue);
    engine::Label* days =
        context.addLabel(card.get(), "daysLabel", std::to_string(record.days), kDaysSize, kBlack,
                         Vec2::ANCHOR_MIDDLE, kCircleCentre + Vec2(0, kDaysRaise));
    fitWidth(days, kDaysWidth);
    days->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    engine::Label* name = context.addLabel(card.get(), "nameLabel", texts.name, kNameSize, kBlack,
                                           Vec2::ANCHOR_MIDDLE_LEFT, Vec2(kTextLeft, kNameY));
    fitWidth(name, kTextWidth);
    // The cause keeps the size its length gives it; a line too long for the column goes on
    // to a second one.
    const float causeSize = static_cast<float>(causeFontSize(texts.cause));
    engine::Label* cause = context.addLabel(card.get(), "causeLabel", texts.cause, causeSize, kRed,
                                            Vec2::ANCHOR_MIDDLE_LEFT, Vec2(kTextLeft, kCauseY));
    cause->setLineHeight(causeSize * kCauseLineHeight);
    cause->setDimensions(kTextWidth, 0);
    cause->enableWrap(true);
    if (cause->getStringNumLines() > 1) {
        name->setPositionY(kNameYOverTwoLines);
        cause->setPositionY(kCauseYTwoLines);
    }
    return card;
}

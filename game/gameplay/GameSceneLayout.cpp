#include "game/gameplay/GameSceneLayout.h"

#include <algorithm>
#include <tuple>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Menu.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/GameScene.h"
#include "game/shell/Game.h"
#include "game/shell/SceneFrame.h"

using engine::Color3B;
using engine::Label;
using engine::Menu;
using engine::MenuItem;
using engine::Sprite;
using engine::Vec2;
using namespace gamescene;

namespace {

// Stacking order.
constexpr int kZBackground = 0;
constexpr int kZPaper = 1;
constexpr int kZFood = 2;
constexpr int kZMenus = 5;
constexpr int kZBonusSign = 6;
constexpr int kZCharacter = 10;
constexpr int kZLabels = 20;
constexpr int kZRank = 21;
// Over the scene's pictures and buttons, yet under the panels (22) and the dialogs (50), whose
// dimming covers it with the rest of the screen.
constexpr int kZTitleLogo = 19;

constexpr float kTuruCountWidth = 40.0f;

// The name line and the gauge captions under it: the line sits this far under P (tablets this
// much higher than T - 420), the captions 79 under P (4 lower than T - 460 on tablets).
constexpr float kNameLineDrop = 20.0f;
constexpr float kNameLineRaise = 13.0f;
constexpr float kGaugeTagDrop = 79.0f;
constexpr float kGaugeTagLower = 4.0f;
constexpr float kRiskRight = 288.0f;
// A name too wide for one line at 62 gets up to two lines at this size, then shrinks.
constexpr float kWideNameSize = 36.0f;
constexpr float kWideNameLineHeight = 38.0f;
constexpr int kWideNameLines = 2;
// Two lines reach lower than one: their block stands a little higher on the name line.
constexpr float kWideNameRaise = 6.0f;
// Width of the risk text when it is built.
constexpr float kStartRiskTextWidth = 570.0f;

// Tablets show the character a little smaller, so that it stands clear of the food's name
// and of the result's title below it.
constexpr float kTabletCharacterScale = 0.8f;
// On phones the character stands this far above P, its feet and shadow clear of the name line
// below (the food stays at P + 111 beside it).
constexpr float kPhoneCharacterRise = 120.0f;

// The death screen's points: the number earned in front of its caption, the balance left on
// the line below, both centred left of the share button.
constexpr float kEarnedSize = 40.0f;
constexpr float kEarnedSlot = 88.0f;  // room for four digits, right-aligned
constexpr float kEarnedCaptionSize = 22.0f;
constexpr float kRemainSize = 24.0f;
constexpr float kRemainSlot = 64.0f;
constexpr float kPointsGap = 8.0f;
constexpr float kPointsLineRaise = 4.0f;
constexpr float kRemainLineRaise = -8.0f;
// With the right edge below, this gives a room 422 units wide whose middle lies 89 units left of
// the screen's centre.
constexpr float kPointsGroupLeft = -300.0f;  // from the centre
constexpr float kPointsGroupRight = 122.0f;  // the share button's left edge, less a margin

// The caption of the points earned starts with spaces where the number once stood; the number
// now has a slot of its own in front of it.
std::string withoutLeadingSpace(const std::string& text) {
    static const std::string kIdeographicSpace = "\u3000";
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
        } else if (text.compare(at, kIdeographicSpace.size(), kIdeographicSpace) == 0) {
            at += kIdeographicSpace.size();
        } else {
            break;
        }
    }
    return text.substr(at);
}

}  // namespace

// Sets the text colour rather than the node's own colour. The texts in the result menu depend on
// this: their items are disabled with a white tint, and the colour seen is the one set here.
void gamescene::setLabelColor(Label* label, const Color3B& color) {
    label->setTextColor(engine::Color4B(color));
}

// Takes a snapshot of the screen's measures; a layout keeps the one from its construction. P, 143
// above the centre, is the middle of the paper on phones and the reference point for most of what
// lies on or below it.
GameSceneLayout::Metrics GameSceneLayout::Metrics::current(bool tablet) {
    Metrics m;
    m.C = Game::SCREEN_CENTER;
    m.P = m.C + Vec2(0, 143);
    m.T = Game::SCREEN_SAFE_TOP;
    m.B = Game::SCREEN_SAFE_BOTTOM;
    m.W = Game::SCREEN_SIZE.width;
    m.H = Game::SCREEN_SIZE.height;
    m.tablet = tablet;
    return m;
}

std::string GameSceneLayout::shapeAtlas(const Metrics& m) {
    return sceneframe::shapeAtlas(m.tablet, engine::Size(m.W, m.H));
}

GameSceneLayout::GameSceneLayout(GameScene* scene, const PanelStyle& style, bool tablet)
    : scene_(scene), style_(style), m_(Metrics::current(tablet)) {}

std::unique_ptr<Sprite> GameSceneLayout::frameSprite(const std::string& name) const {
    return Sprite::createWithSpriteFrameName(name);
}

// The caller owns the new label until it passes it on to addChild() or to a menu item.
std::unique_ptr<Label> GameSceneLayout::makeLabel(const std::string& content, float size,
                                                  const Color3B& color, const Vec2& anchor) const {
    auto label = Label::createWithTTF(content, style_.fontFile, size);
    setLabelColor(label.get(), color);
    label->setAnchorPoint(anchor);
    // Texts that run over several lines keep each line centred.
    label->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    return label;
}

Menu* GameSceneLayout::addMenu(const std::string& name, int z) {
    return addPanelMenu(scene_, name, z);
}

// Starts from an empty set of nodes, which also brings back the default picture names that
// buildBackdrop() then adjusts. buildHeader() must come after buildBackdrop(), as it measures the
// background.
GameSceneNodes GameSceneLayout::build() {
    n_ = GameSceneNodes{};
    buildBackdrop();
    buildDayLabels();
    buildDayButtons();
    buildResultMenu();
    buildBonus();
    buildHeader();
    return n_;
}

// Background, paper, food and character.
void GameSceneLayout::buildBackdrop() {
    const Vec2& C = m_.C;
    const Vec2& P = m_.P;
    const float T = m_.T;
    GameScenePictures& pictures = n_.pictures;
    const std::string shape = shapeAtlas(m_);
    // Loaded with the scene's atlases; a screen that changed its shape since loads it now.
    sceneframe::loadShapeAtlas(m_.tablet);
    if (m_.tablet) {
        pictures.paper = "tablet/bg_paper_normal.png";
        pictures.deadPaper = "tablet/bg_paper_dead.png";
    } else if (!shape.empty()) {
        pictures.background = "tall/bg_home.png";
        pictures.deadBackground = "tall/bg_die.png";
    }
    n_.background = scene_->addChild(frameSprite(pictures.background), kZBackground);
    n_.background->setName("background");
    n_.background->setAnchorPoint(m_.tablet ? Vec2::ANCHOR_MIDDLE_TOP : Vec2::ANCHOR_MIDDLE);
    n_.background->setPosition(m_.at(C, Vec2(C.x, T)));
    // A screen wider or taller than the picture (tablets, tall phones) would show bare bands
    // beside it: the background is scaled evenly until it covers the whole screen.
    sceneframe::coverScreen(n_.background);

    n_.paper = scene_->addChild(frameSprite(pictures.paper), kZPaper);
    n_.paper->setName("paper");
    n_.paper->setAnchorPoint(m_.tablet ? Vec2::ANCHOR_MIDDLE_TOP : Vec2::ANCHOR_MIDDLE);
    n_.paper->setPosition(m_.at(P, Vec2(C.x, T - 120)));

    n_.foodImage = scene_->addChild(Sprite::create(), kZFood);
    n_.foodImage->setName("foodImage");
    n_.foodImage->setPosition(m_.at(Vec2(C.x, P.y + 111), Vec2(C.x, T - 275)));

    n_.character = scene_->addChild(frameSprite("human_1.png"), kZCharacter);
    n_.character->setName("character");
    n_.character->setAnchorPoint(m_.tablet ? Vec2::ANCHOR_MIDDLE_TOP : Vec2::ANCHOR_MIDDLE);
    n_.characterPosition = m_.at(Vec2(C.x, P.y + kPhoneCharacterRise), Vec2(C.x, T - 180));
    n_.character->setPosition(n_.characterPosition);
    if (m_.tablet) {
        n_.character->setScale(kTabletCharacterScale);
    }
}

// The day's texts: name, death chance, gauges, changes, result and death texts.
void GameSceneLayout::buildDayLabels() {
    const Vec2& C = m_.C;
    const Vec2& P = m_.P;
    const float T = m_.T;
    struct LabelRow {
        Label** target;
        const char* name;
        std::string content;
        float size;
        Color3B color;
        Vec2 anchor;
        int z;
        Vec2 phone;
        Vec2 tablet;
    };
    const LabelRow rows[] = {
        {&n_.dayLabel, "dayLabel", "", 36, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x, P.y + 282), Vec2(C.x, T - 143)},
        // The name line stands a little higher than the gauges' old spacing put it, so that a
        // big name's descenders clear the gauge captions; the death chance keeps the same margin
        // from the card's right edge as the name from its left.
        {&n_.foodNameLabel, "foodNameLabel", "壽司", 62, kBlack, Vec2::ANCHOR_MIDDLE_LEFT, kZLabels,
         Vec2(C.x - 288, P.y - kNameLineDrop), Vec2(C.x - 288, T - 420 + kNameLineRaise)},
        {&n_.foodNameWideLabel, "foodNameWideLabel", "壽司", kWideNameSize, kBlack,
         Vec2::ANCHOR_MIDDLE_LEFT, kZLabels, Vec2(C.x - 288, P.y - kNameLineDrop + kWideNameRaise),
         Vec2(C.x - 288, T - 420 + kNameLineRaise + kWideNameRaise)},
        {&n_.riskTagLabel, "riskTagLabel", LocalizedString("RISK_TAG") + ":", 24, kBlack,
         Vec2::ANCHOR_MIDDLE_LEFT, kZLabels, Vec2(C.x + 50, P.y - kNameLineDrop),
         Vec2(C.x + 50, T - 420 + kNameLineRaise)},
        {&n_.riskPercentLabel, "riskPercentLabel", "100%", 62, kRed, Vec2::ANCHOR_MIDDLE_RIGHT,
         kZLabels, Vec2(C.x + kRiskRight, P.y - kNameLineDrop),
         Vec2(C.x + kRiskRight, T - 420 + kNameLineRaise)},
        {&n_.stomachTagLabel, "stomachTagLabel", LocalizedString("STOMACH_TAG"), 28, kRed,
         Vec2::ANCHOR_MIDDLE, kZLabels, Vec2(C.x - 170, P.y - kGaugeTagDrop),
         Vec2(C.x - 170, T - 460 - kGaugeTagLower)},
        {&n_.stomachValueLabel, "stomachValueLabel", "50", 48, kRed, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x - 170, P.y - 115), Vec2(C.x - 170, T - 500)},
        {&n_.staminaTagLabel, "staminaTagLabel", LocalizedString("STAMINA_TAG"), 28, kBlack,
         Vec2::ANCHOR_MIDDLE, kZLabels, Vec2(C.x + 150, P.y - kGaugeTagDrop),
         Vec2(C.x + 150, T - 460 - kGaugeTagLower)},
        {&n_.staminaValueLabel, "staminaValueLabel", "100", 48, kBlack, Vec2::ANCHOR_MIDDLE,
         kZLabels, Vec2(C.x + 150, P.y - 115), Vec2(C.x + 150, T - 500)},
        {&n_.stomachDeltaLabel, "stomachDeltaLabel", "+", 36, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x - 170, P.y - 155), Vec2(C.x - 170, T - 543)},
        {&n_.staminaDeltaLabel, "staminaDeltaLabel", "+", 36, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x + 150, P.y - 155), Vec2(C.x + 150, T - 543)},
        {&n_.riskTextLabel, "riskTextLabel", "", 36, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x, P.y - 190), Vec2(C.x, T - 565)},
        {&n_.deadTagLabel, "deadTagLabel", LocalizedString("DEAD_TAG"), 60, kWhite,
         Vec2::ANCHOR_MIDDLE, kZLabels, Vec2(C.x, P.y - 90), Vec2(C.x, T - 465)},
        {&n_.resultTitleLabel, "resultTitleLabel", LocalizedString("EAT"), kResultTitleSize, kBlack,
         Vec2::ANCHOR_MIDDLE, kZLabels, Vec2(C.x, P.y - 30), Vec2(C.x, T - 415)},
        {&n_.resultTextLabel, "resultTextLabel", "", 36, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x, P.y - 238), Vec2(C.x, T - 615)},
        {&n_.hungerWarningLabel, "hungerWarningLabel", "", 30, kRed, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x, P.y - 255), Vec2(C.x, T - 623)},
    };
    for (const LabelRow& row : rows) {
        Label* label =
            scene_->addChild(makeLabel(row.content, row.size, row.color, row.anchor), row.z);
        label->setName(row.name);
        label->setPosition(m_.at(row.phone, row.tablet));
        *row.target = label;
    }
    // A long name takes two lines of the name's room before it is written any smaller.
    n_.foodNameWideLabel->setLineHeight(kWideNameLineHeight);
    n_.foodNameWideLabel->setDimensions(kNameWidthLimit, kWideNameLines * kWideNameLineHeight);
    n_.foodNameWideLabel->enableWrap(true);
    n_.foodNameWideLabel->setOverflow(Label::Overflow::SHRINK);
    n_.foodNameWideLabel->setVerticalAlignment(engine::TextVAlignment::CENTER);
    // Both name labels start at the same left edge, whichever is in use.
    n_.foodNameWideLabel->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    n_.foodNameLabel->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    n_.riskTextLabel->setDimensions(kStartRiskTextWidth, 0);
    n_.riskTextLabel->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    n_.deadTagLabel->setDimensions(kNameWidthLimit, 0);
    n_.deadTagLabel->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    n_.resultTextLabel->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    n_.hungerWarningLabel->setHorizontalAlignment(engine::TextHAlignment::CENTER);

    n_.rankLabel = scene_->addChild(makeLabel("", 36, kYellow, Vec2::ANCHOR_MIDDLE), kZRank);
    n_.rankLabel->setName("rankLabel");
    n_.rankLabel->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    n_.rankLabel->setPosition(n_.riskTextLabel->getPosition() + Vec2(0, -57));
    n_.rankLabel->setVisible(false);
}

// The buttons of each phase.
void GameSceneLayout::buildDayButtons() {
    const Vec2& C = m_.C;
    const Vec2& P = m_.P;
    const float T = m_.T;
    const float B = m_.B;
    n_.choiceMenu = addMenu("choiceMenu", kZMenus);
    // The button callbacks capture the scene's pointer and not this: the layout object is a local
    // of GameScene::init() and is long gone when a button is tapped, while the scene owns the
    // buttons and outlives them. On tablets, adding B raises the lower buttons by the height of
    // the safe bottom edge.
    addFrameButton(n_.choiceMenu, localised("btn_eat_off.png"), localised("btn_eat_on.png"),
                   m_.at(Vec2(C.x - 130, P.y - 336), Vec2(C.x - 130, T + B - 729)), "eat",
                   [s = scene_] { s->eatBtnCallback(); });
    addFrameButton(n_.choiceMenu, localised("btn_dont_eat_off.png"),
                   localised("btn_dont_eat_on.png"),
                   m_.at(Vec2(C.x + 130, P.y - 336), Vec2(C.x + 130, T + B - 729)), "notEat",
                   [s = scene_] { s->notEatBtnCallback(); });

    n_.turuMenu = addMenu("turuMenu", kZMenus);
    // Shared by the button, the sign that replaces it and the balance beside them, so moving this
    // one value keeps the three together.
    const Vec2 turuPosition = m_.at(Vec2(C.x, P.y - 466), Vec2(C.x, T + B - 829));
    addFrameButton(n_.turuMenu, localised("turupwr_off.png"), localised("turupwr_on.png"),
                   turuPosition, "turuPower", [s = scene_] { s->turuPowerBtnCallback(); });

    // A plain sprite with no callback. It lies exactly over the button's place and is shown by its
    // opacity when the run does not allow the power.
    n_.turuOffSign = scene_->addChild(frameSprite(localised("turupwr_none.png")), kZMenus);
    n_.turuOffSign->setName("turuOffSign");
    n_.turuOffSign->setPosition(turuPosition);

    n_.turuCountLabel =
        scene_->addChild(makeLabel("", 30, kBlack, Vec2::ANCHOR_MIDDLE_LEFT), kZLabels);
    n_.turuCountLabel->setName("turuCountLabel");
    n_.turuCountLabel->setPosition(Vec2(C.x + 150, turuPosition.y - (m_.tablet ? 3 : 2)));
    // The balance sits in the button's small slot, which ends 40 units on: a balance of three
    // digits or more is written smaller rather than over the slot's edge.
    n_.turuCountLabel->setDimensions(kTuruCountWidth, 0);
    n_.turuCountLabel->enableWrap(false);
    n_.turuCountLabel->setOverflow(Label::Overflow::SHRINK);
    n_.turuCountLabel->setHorizontalAlignment(engine::TextHAlignment::LEFT);

    // On phones this button sits at C.y - 264, partly where the choice buttons are, which lie at
    // P.y - 336 or C.y - 193. The phases share the area, so only the menu of the current phase
    // should be enabled.
    n_.nextDayMenu = addMenu("nextDayMenu", kZMenus);
    addFrameButton(n_.nextDayMenu, localised("btn_next_off.png"), localised("btn_next_on.png"),
                   m_.at(Vec2(C.x, C.y - 264), Vec2(C.x, T - 764)), "nextDay",
                   [s = scene_] { s->nextDayBtnCallback(); });
    n_.nextDayMenu->setEnabled(false);

    n_.shareMenu = addMenu("shareMenu", kZMenus);
    addFrameButton(n_.shareMenu, localised("btn_twitter_off.png"), localised("btn_twitter_on.png"),
                   m_.at(Vec2(C.x + 200, C.y - 295), Vec2(C.x + 200, T - 794)), "twitter",
                   [s = scene_] { s->twitterBtnCallback(); });
    // Belongs to the death screen, so it takes no taps during the days.
    n_.shareMenu->setEnabled(false);
}

void GameSceneLayout::buildBonus() {
    const Vec2& C = m_.C;
    const float T = m_.T;
    n_.bonusMenu = addMenu("bonusMenu", kZMenus);
    // Mirrors the record button of the result menu, which stands at the same height 250 units left
    // of the centre.
    const Vec2 bonusPosition = m_.at(Vec2(C.x + 250, C.y - 197), Vec2(C.x + 250, T - 694));
    addFrameButton(n_.bonusMenu, localised(GameScene::kBonusButtonFrame),
                   localised(GameScene::kBonusButtonFrame), bonusPosition, "bonus",
                   [s = scene_] { s->bonusBtnCallback(); });
    n_.bonusMenu->setEnabled(false);

    n_.bonusSign = scene_->addChild(frameSprite(localised("turupwr_sign_result.png")), kZBonusSign);
    n_.bonusSign->setName("bonusSign");
    // Kept apart from the node as the sign's fixed base, since its current position changes while
    // it bounces. It lies 50 units above the button.
    n_.bonusSignPosition = bonusPosition + Vec2(0, 50);
    n_.bonusSign->setPosition(n_.bonusSignPosition);
    // Invisible until a bonus is offered; hideBonusOffer() returns it to this state.
    n_.bonusSign->setOpacity(0);
}

// The header: home and the sound switch on the background's top edge, the title logo hanging
// from it.
void GameSceneLayout::buildHeader() {
    const Vec2& C = m_.C;
    const float T = m_.T;
    // A background taller than the safe area (tall phones) keeps the header inside it.
    const float headerY = m_.tablet ? T : sceneframe::headerTop(n_.background);
    n_.headerMenu = addMenu("headerMenu", kZFood);
    MenuItem* home =
        addFrameButton(n_.headerMenu, "btn_header_home.png", "btn_header_home.png",
                       Vec2(C.x - 314, headerY), "home", [s = scene_] { s->homeBtnCallback(); });
    home->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    const char* soundFrame = AudioManager::getInstance()->getAudio() ? "btn_header_sound_on.png"
                                                                     : "btn_header_sound_off.png";
    n_.soundItem = addFrameButton(n_.headerMenu, soundFrame, soundFrame, Vec2(C.x + 314, headerY),
                                  "mySound", [s = scene_] { s->mySoundBtnCallback(); });
    n_.soundItem->setAnchorPoint(Vec2::ANCHOR_TOP_RIGHT);

    n_.titleLogo =
        scene_->addChild(frameSprite(localised(GameScene::kTitleLogoFrame)), kZTitleLogo);
    n_.titleLogo->setName("titleLogo");
    n_.titleLogo->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    n_.titleLogo->setPosition(
        Vec2(n_.background->getPositionX(), sceneframe::headerTop(n_.background)));
}

// Builds the death screen's buttons and its two lines of points. The texts are added as items of
// the menu itself, so they belong to it together with the retry and record buttons.
void GameSceneLayout::buildResultMenu() {
    const Vec2& C = m_.C;
    const Vec2& P = m_.P;
    const float T = m_.T;

    n_.resultMenu = addMenu("resultMenu", kZMenus);
    addFrameButton(n_.resultMenu, localised("btn_retry_off.png"), localised("btn_retry_on.png"),
                   m_.at(Vec2(C.x, C.y - 202), Vec2(C.x, T - 694)), "retry",
                   [s = scene_] { s->retryBtnCallback(); });
    addFrameButton(n_.resultMenu, localised("btn_record_g.png"), localised("btn_record_g.png"),
                   m_.at(Vec2(C.x - 250, C.y - 197), Vec2(C.x - 250, T - 694)), "record",
                   [s = scene_] { s->recordBtnCallback(); });

    // Wraps a label in a menu item and returns the label, so that its text can still be changed.
    // The plain pointer is taken before the move and stays good because the item then owns the
    // label. The item is also the label's parent, which the slot loop and arrangePointsGroup()
    // rely on.
    auto addText = [&](std::unique_ptr<Label> label, const char* name, float y) {
        label->setName(name);
        Label* raw = label.get();
        // The item gets the label's anchor, so that positioning the item by its left or right edge
        // does the same for the text.
        const Vec2 anchor = label->getAnchorPoint();
        auto item = engine::MenuItemLabel::create(std::move(label));
        item->setAnchorPoint(anchor);
        item->setPosition(Vec2(C.x, y));
        // These items only show text: they take no touches, and keep their own colours
        // instead of the greyed look of a disabled item.
        item->setDisabledColor(engine::Color3B::WHITE);
        item->setEnabled(false);
        n_.resultMenu->addChild(std::move(item), kZLabels);
        return raw;
    };
    // Only the height is wanted here, so the x values are 0. The raises widen the gap between the
    // lines from 30 to 36 units: P.y - 416 and P.y - 452 on phones, T - 775 and T - 811 on
    // tablets.
    const float pointsY = m_.at(Vec2(0, P.y - 420), Vec2(0, T - 779)).y + kPointsLineRaise;
    const float remainY = m_.at(Vec2(0, P.y - 450), Vec2(0, T - 809)).y + kRemainLineRaise;
    Label* caption = addText(makeLabel(withoutLeadingSpace(LocalizedString("TURU_POWER_GOT")),
                                       kEarnedCaptionSize, kWhite, Vec2::ANCHOR_MIDDLE_LEFT),
                             "turuPowerGotLabel", pointsY);
    n_.earnedPointsLabel = addText(makeLabel("0", kEarnedSize, kRed, Vec2::ANCHOR_MIDDLE_RIGHT),
                                   "earnedPointsLabel", pointsY);
    Label* remainTag = addText(makeLabel(LocalizedString("REMAIN_TAG") + ":", kRemainSize, kWhite,
                                         Vec2::ANCHOR_MIDDLE_RIGHT),
                               "remainTagLabel", remainY);
    n_.remainingPointsLabel = addText(makeLabel("0", kRemainSize, kWhite, Vec2::ANCHOR_MIDDLE_LEFT),
                                      "remainingPointsLabel", remainY);
    // The numbers change after the items are made: each is written in a slot of fixed width,
    // the earned points against its right end, the balance from its left end.
    for (auto [label, slot, alignment] :
         {std::tuple{n_.earnedPointsLabel, kEarnedSlot, engine::TextHAlignment::RIGHT},
          std::tuple{n_.remainingPointsLabel, kRemainSlot, engine::TextHAlignment::LEFT}}) {
        label->setDimensions(slot, 0);
        label->enableWrap(false);
        label->setOverflow(Label::Overflow::SHRINK);
        label->setHorizontalAlignment(alignment);
        // The item was sized for the "0" it was made with. It has to take on the size of the slot,
        // or its anchor would place the text by the old width.
        label->getParent()->setContentSize(label->getContentSize());
    }
    // Comes last because it needs the items made above: it replaces the centre x that addText()
    // gave them.
    arrangePointsGroup(caption, remainTag);
    // Enabled only with the death menus. onGameCenterRankRetrieved() reads this state to decide
    // whether a rank may be shown, so enabling it early would also let the rank through.
    n_.resultMenu->setEnabled(false);
}

// The number earned grows leftwards from the end of its slot, the balance rightwards from its
// caption, so the group keeps its place whatever the numbers.
void GameSceneLayout::arrangePointsGroup(Label* caption, Label* remainTag) {
    // Both lines are centred on this x, 89 units left of the screen's centre.
    const float centre = m_.C.x + (kPointsGroupLeft + kPointsGroupRight) / 2;
    const float room = kPointsGroupRight - kPointsGroupLeft;
    // The items are what gets moved, not the labels: a label's own position is relative to its
    // item.
    auto item = [](Label* label) { return label->getParent(); };
    // A caption too long for the room is written smaller.
    const float captionRoom = room - kEarnedSlot - kPointsGap;
    if (caption->getContentSize().width > captionRoom) {
        caption->setDimensions(captionRoom, 0);
        caption->enableWrap(false);
        caption->setOverflow(Label::Overflow::SHRINK);
        caption->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    }
    // A caption 200 wide gives a line of 88 + 8 + 200 = 296 units, starting 148 left of the
    // middle. At the full 326 the line is 422 wide and fills the room from end to end.
    const float lineWidth =
        kEarnedSlot + kPointsGap + std::min(caption->getContentSize().width, captionRoom);
    const float lineLeft = centre - lineWidth / 2;
    // The number is anchored at its right, so it is given the end of its slot; the caption is
    // anchored at its left and starts one gap further on.
    item(n_.earnedPointsLabel)->setPositionX(lineLeft + kEarnedSlot);
    item(caption)->setPositionX(lineLeft + kEarnedSlot + kPointsGap);

    // The second line is centred in the same way by its own width. A tag 100 wide makes 172 units:
    // it ends 14 right of the middle, and the balance starts at 22, after the gap.
    const float tagWidth = remainTag->getContentSize().width;
    const float remainLeft = centre - (tagWidth + kPointsGap + kRemainSlot) / 2;
    item(remainTag)->setPositionX(remainLeft + tagWidth);
    item(n_.remainingPointsLabel)->setPositionX(remainLeft + tagWidth + kPointsGap);
}

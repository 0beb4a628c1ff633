#include "game/gameplay/GameScene.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/PanelParts.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/TuruPowerLayer.h"
#include "game/gameplay/TuruRebornLayer.h"
#include "game/platform/CommonFunction.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"
#include "game/records/RecordManager.h"
#include "game/shell/Game.h"

using engine::Color3B;
using engine::Color4B;
using engine::Label;
using engine::Menu;
using engine::MenuItem;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

GameScene* GameScene::instance_ = nullptr;

namespace {

// Stored keys this scene reads and writes (all protected).
constexpr const char* kBalanceKey = "ANOTHER_FOOD_LEFT";
constexpr int kBalanceDefault = 20;
constexpr const char* kSentFoodCountKey = "SENT_FOOD_COUNT";
constexpr const char* kDieCountKey = "KEY_DIE_COUNT";
constexpr const char* kMovieCountKey = "MOVIE_COUNT_KEY";
constexpr const char* kRebornTimeKey = "KEY_REBORN_TIME";
constexpr const char* kReviewedKey = "KEY_REVIEWED";

// Sounds.
constexpr const char* kSoundButton = "sound_eff_button";
constexpr const char* kSoundYes = "sound_yes_button";
constexpr const char* kSoundNo = "sound_no_button";
constexpr const char* kSoundTuru = "sound_turu_button";
constexpr const char* kSoundSuccess = "sound_success_button";
constexpr const char* kSoundAfterNotEat = "sound_after_not_eat_button";
constexpr const char* kSoundDie = "sound_die_button";
constexpr const char* kGameMusic = "sound_game_bgm";

// Colours.
constexpr Color3B kBlack{0, 0, 0};
constexpr Color3B kWhite{255, 255, 255};
constexpr Color3B kRed{255, 0, 0};
constexpr Color3B kYellow{255, 255, 0};
constexpr Color3B kGainGreen{37, 137, 6};
constexpr Color3B kRichGreen{23, 109, 0};

// Stacking order.
constexpr int kZBackground = 0;
constexpr int kZPaper = 1;
constexpr int kZFood = 2;
constexpr int kZMenus = 5;
constexpr int kZBonusSign = 6;
constexpr int kZCharacter = 10;
constexpr int kZLabels = 20;
constexpr int kZRank = 21;
constexpr int kZPanels = 20;
constexpr int kZDialogs = 50;
constexpr int kZReview = 10000;
constexpr int kZTitleLogo = 2000;

constexpr float kNameWidthLimit = 300.0f;
constexpr float kTuruCountWidth = 40.0f;
constexpr float kStartRiskTextWidth = 570.0f;
constexpr float kResultTitleSize = 55.0f;
constexpr float kNoFoodTitleSizeChinese = 40.0f;

constexpr uint8_t kOpaque = 255;
constexpr uint8_t kShowingOpacity = 199;  // a menu above this counts as showing

bool isChinese(int language) {
    return language == LocaleManager::kTraditionalChinese ||
           language == LocaleManager::kSimplifiedChinese;
}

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

void setLabelColor(Label* label, const Color3B& color) {
    label->setTextColor(Color4B(color));
}

}  // namespace

// --- Creation -------------------------------------------------------------------------------

void GameScene::loadAtlases() {
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    std::vector<std::string> atlases = {"Death-1", "Home", "Review"};
    for (int i = 1; i <= 8; ++i) {
        atlases.push_back("Food-" + std::to_string(i));
    }
    for (int i = 1; i <= 5; ++i) {
        atlases.push_back("Game-" + std::to_string(i));
    }
    // Decoded together on worker threads, uploaded here as each is ready.
    std::vector<std::string> plists;
    for (const std::string& atlas : atlases) {
        plists.push_back("artworks/" + atlas + ".plist");
    }
    frames.addSpriteFramesWithFiles(plists);
}

std::unique_ptr<engine::Scene> GameScene::scene() {
    // The splash scene loads every atlas; a run started some other way loads what it needs.
    loadAtlases();
    auto scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

std::unique_ptr<GameScene> GameScene::create() {
    auto layer = std::make_unique<GameScene>();
    if (!layer->init()) {
        return nullptr;
    }
    return layer;
}

GameScene* GameScene::getInstance() {
    return instance_;
}

GameScene::GameScene() {
    setName("GameScene");
}

GameScene::~GameScene() {
    if (instance_ == this) {
        instance_ = nullptr;
    }
}

bool GameScene::init() {
    Game* game = Game::getInstance();
    languageDirectory_ = game->languageDirectory;
    fontFile_ = game->fontFile;
    language_ = LocaleManager::getInstance()->getLanguage();
    tablet_ = CommonFunction::getInstance()->isTablet();
    instance_ = this;
    day_ = 1;
    continuedLife_ = false;

    foodManager_ = game->foodManager;
    collection_ = game->getCollectionManager();
    if (foodManager_ == nullptr || game->getPlayer() == nullptr ||
        game->getRecordManager() == nullptr) {
        engine::log("GameScene: the game context is not ready");
        return false;
    }
    currentFood_ = drawFood(1);
    distinctEatenCount_ = collection_ != nullptr ? collection_->getFoodAteCount() : 0;
    candidateFoods_[0] = drawFood(1);
    candidateFoods_[1] = drawFood(1);

    player_ = game->getPlayer();
    records_ = game->getRecordManager();
    busy_ = false;
    player_->reset();
    rank_ = 0;
    bonusKind_ = BonusKind::Points;

    buildScreen();
    hideAllContent();
    updateFoodLabel();
    startDay();
    catchUpMilestones();
    return true;
}

// A day's offer. The catalogue's draw can land on a group with nothing for the day yet and
// come back empty; drawing again soon finds a food (every group offers some from day 1), and
// the nothing-to-eat entry stands in should the data ever have none at all.
FoodInfo* GameScene::drawFood(int day) {
    constexpr int kAttempts = 64;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (FoodInfo* food = foodManager_->getRandomFood(day, -1)) {
            return food;
        }
    }
    engine::log("GameScene: no food could be drawn for day %d", day);
    return foodManager_->getNothingToEatFood();
}

// --- Entering and leaving -------------------------------------------------------------------

void GameScene::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    if (AudioManager::getInstance()->getAudio()) {
        AudioManager::getInstance()->playBgm(kGameMusic, 0.0f, 0.0f);
    }
    Game::getInstance()->setGameCenterListener(this);
    Game::getInstance()->setSocialShareListener(this);
}

void GameScene::onExitTransitionDidStart() {
    Layer::onExitTransitionDidStart();
    AudioManager::getInstance()->stopAll();
    Game* game = Game::getInstance();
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

// --- The screen -----------------------------------------------------------------------------
//
// Positions hang on the screen metrics of the context: C the centre, T and B the safe top and
// bottom, P the paper sheet's centre on phones. Tablets hang most nodes on T instead.

struct GameScene::Metrics {
    Vec2 C;
    Vec2 P;
    float T = 0;
    float B = 0;
    float W = 0;
    float H = 0;
    bool tablet = false;

    Vec2 at(const Vec2& phone, const Vec2& tabletPosition) const {
        return tablet ? tabletPosition : phone;
    }
};

GameScene::Metrics GameScene::screenMetrics(bool tablet) {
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

std::string GameScene::localisedFrame(const std::string& name) const {
    return languageDirectory_ + name;
}

std::unique_ptr<Sprite> GameScene::frameSprite(const std::string& name) const {
    return Sprite::createWithSpriteFrameName(name);
}

std::unique_ptr<Label> GameScene::makeLabel(const std::string& content, float size,
                                            const Color3B& color, const Vec2& anchor) const {
    auto label = Label::createWithTTF(content, fontFile_, size);
    setLabelColor(label.get(), color);
    label->setAnchorPoint(anchor);
    // Texts that run over several lines keep each line centred.
    label->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    return label;
}

Menu* GameScene::addMenu(const std::string& name, int z, Node* parent) {
    return addPanelMenu(parent != nullptr ? parent : this, name, z);
}

void GameScene::buildScreen() {
    const Metrics m = screenMetrics(tablet_);
    const Vec2& C = m.C;
    const Vec2& P = m.P;
    const float T = m.T;
    const float B = m.B;

    // Background, paper, food and character.
    background_ = addChild(frameSprite("bg_home.png"), kZBackground);
    background_->setName("background");
    background_->setAnchorPoint(m.tablet ? Vec2::ANCHOR_MIDDLE_TOP : Vec2::ANCHOR_MIDDLE);
    background_->setPosition(m.at(C, Vec2(C.x, T)));
    // A screen wider or taller than the picture (tablets, tall phones) would show bare bands
    // beside it: the background is scaled evenly until it covers the whole screen.
    const engine::Size picture = background_->getContentSize();
    if (picture.width > 0 && picture.height > 0) {
        background_->setScale(std::max({1.0f, m.W / picture.width, m.H / picture.height}));
    }

    paper_ = addChild(frameSprite("bg_paper_normal.png"), kZPaper);
    paper_->setName("paper");
    paper_->setAnchorPoint(m.tablet ? Vec2::ANCHOR_MIDDLE_TOP : Vec2::ANCHOR_MIDDLE);
    paper_->setPosition(m.at(P, Vec2(C.x, T - 120)));

    foodImage_ = addChild(Sprite::create(), kZFood);
    foodImage_->setName("foodImage");
    foodImage_->setPosition(m.at(Vec2(C.x, P.y + 111), Vec2(C.x, T - 275)));

    character_ = addChild(frameSprite("human_1.png"), kZCharacter);
    character_->setName("character");
    character_->setAnchorPoint(m.tablet ? Vec2::ANCHOR_MIDDLE_TOP : Vec2::ANCHOR_MIDDLE);
    characterPosition_ = m.at(Vec2(C.x, P.y + 96), Vec2(C.x, T - 180));
    character_->setPosition(characterPosition_);

    // The day's texts: name, death chance, gauges, changes, result and death texts.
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
        {&dayLabel_, "dayLabel", "", 36, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x, P.y + 282), Vec2(C.x, T - 143)},
        {&foodNameLabel_, "foodNameLabel", "壽司", 62, kBlack, Vec2::ANCHOR_MIDDLE_LEFT, kZLabels,
         Vec2(C.x - 288, P.y - 33), Vec2(C.x - 288, T - 420)},
        {&foodNameWideLabel_, "foodNameWideLabel", "壽司", 38, kBlack, Vec2::ANCHOR_MIDDLE_LEFT,
         kZLabels, Vec2(C.x - 288, P.y - 33), Vec2(C.x - 288, T - 420)},
        {&riskTagLabel_, "riskTagLabel", text("RISK_TAG") + ":", 24, kBlack,
         Vec2::ANCHOR_MIDDLE_LEFT, kZLabels, Vec2(C.x + 50, P.y - 33), Vec2(C.x + 50, T - 420)},
        {&riskPercentLabel_, "riskPercentLabel", "100%", 62, kRed, Vec2::ANCHOR_MIDDLE_RIGHT,
         kZLabels, Vec2(C.x + 300, P.y - 33), Vec2(C.x + 300, T - 420)},
        {&stomachTagLabel_, "stomachTagLabel", text("STOMACH_TAG"), 28, kRed, Vec2::ANCHOR_MIDDLE,
         kZLabels, Vec2(C.x - 170, P.y - 75), Vec2(C.x - 170, T - 460)},
        {&stomachValueLabel_, "stomachValueLabel", "50", 48, kRed, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x - 170, P.y - 115), Vec2(C.x - 170, T - 500)},
        {&staminaTagLabel_, "staminaTagLabel", text("STAMINA_TAG"), 28, kBlack, Vec2::ANCHOR_MIDDLE,
         kZLabels, Vec2(C.x + 150, P.y - 75), Vec2(C.x + 150, T - 460)},
        {&staminaValueLabel_, "staminaValueLabel", "100", 48, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x + 150, P.y - 115), Vec2(C.x + 150, T - 500)},
        {&stomachDeltaLabel_, "stomachDeltaLabel", "+", 36, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x - 170, P.y - 155), Vec2(C.x - 170, T - 543)},
        {&staminaDeltaLabel_, "staminaDeltaLabel", "+", 36, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x + 150, P.y - 155), Vec2(C.x + 150, T - 543)},
        {&riskTextLabel_, "riskTextLabel", "", 36, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x, P.y - 190), Vec2(C.x, T - 565)},
        {&deadTagLabel_, "deadTagLabel", text("DEAD_TAG"), 60, kWhite, Vec2::ANCHOR_MIDDLE,
         kZLabels, Vec2(C.x, P.y - 90), Vec2(C.x, T - 465)},
        {&resultTitleLabel_, "resultTitleLabel", text("EAT"), kResultTitleSize, kBlack,
         Vec2::ANCHOR_MIDDLE, kZLabels, Vec2(C.x, P.y - 30), Vec2(C.x, T - 415)},
        {&resultTextLabel_, "resultTextLabel", "", 36, kBlack, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x, P.y - 238), Vec2(C.x, T - 615)},
        {&hungerWarningLabel_, "hungerWarningLabel", "", 30, kRed, Vec2::ANCHOR_MIDDLE, kZLabels,
         Vec2(C.x, P.y - 255), Vec2(C.x, T - 623)},
    };
    for (const LabelRow& row : rows) {
        Label* label = addChild(makeLabel(row.content, row.size, row.color, row.anchor), row.z);
        label->setName(row.name);
        label->setPosition(m.at(row.phone, row.tablet));
        *row.target = label;
    }
    foodNameWideLabel_->setDimensions(kNameWidthLimit, 0);
    foodNameWideLabel_->enableWrap(false);
    foodNameWideLabel_->setOverflow(Label::Overflow::SHRINK);
    // Both name labels start at the same left edge, whichever is in use.
    foodNameWideLabel_->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    foodNameLabel_->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    riskTextLabel_->setDimensions(kStartRiskTextWidth, 0);
    riskTextLabel_->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    deadTagLabel_->setDimensions(kNameWidthLimit, 0);
    deadTagLabel_->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    resultTextLabel_->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    hungerWarningLabel_->setHorizontalAlignment(engine::TextHAlignment::CENTER);

    rankLabel_ = addChild(makeLabel("", 36, kYellow, Vec2::ANCHOR_MIDDLE), kZRank);
    rankLabel_->setName("rankLabel");
    rankLabel_->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    rankLabel_->setPosition(riskTextLabel_->getPosition() + Vec2(0, -57));
    rankLabel_->setVisible(false);

    // The buttons of each phase.
    choiceMenu_ = addMenu("choiceMenu", kZMenus);
    addFrameButton(choiceMenu_, localisedFrame("btn_eat_off.png"), localisedFrame("btn_eat_on.png"),
                   m.at(Vec2(C.x - 130, P.y - 336), Vec2(C.x - 130, T + B - 729)), "eat",
                   [this] { eatBtnCallback(); });
    addFrameButton(choiceMenu_, localisedFrame("btn_dont_eat_off.png"),
                   localisedFrame("btn_dont_eat_on.png"),
                   m.at(Vec2(C.x + 130, P.y - 336), Vec2(C.x + 130, T + B - 729)), "notEat",
                   [this] { notEatBtnCallback(); });

    turuMenu_ = addMenu("turuMenu", kZMenus);
    const Vec2 turuPosition = m.at(Vec2(C.x, P.y - 466), Vec2(C.x, T + B - 829));
    addFrameButton(turuMenu_, localisedFrame("turupwr_off.png"), localisedFrame("turupwr_on.png"),
                   turuPosition, "turuPower", [this] { turuPowerBtnCallback(); });

    turuOffSign_ = addChild(frameSprite(localisedFrame("turupwr_none.png")), kZMenus);
    turuOffSign_->setName("turuOffSign");
    turuOffSign_->setPosition(turuPosition);

    turuCountLabel_ = addChild(makeLabel("", 30, kBlack, Vec2::ANCHOR_MIDDLE_LEFT), kZLabels);
    turuCountLabel_->setName("turuCountLabel");
    turuCountLabel_->setPosition(Vec2(C.x + 150, turuPosition.y - (m.tablet ? 3 : 2)));
    // The balance sits in the button's small slot, which ends 40 units on: a balance of three
    // digits or more is written smaller rather than over the slot's edge.
    turuCountLabel_->setDimensions(kTuruCountWidth, 0);
    turuCountLabel_->enableWrap(false);
    turuCountLabel_->setOverflow(Label::Overflow::SHRINK);
    turuCountLabel_->setHorizontalAlignment(engine::TextHAlignment::LEFT);

    nextDayMenu_ = addMenu("nextDayMenu", kZMenus);
    addFrameButton(nextDayMenu_, localisedFrame("btn_next_off.png"),
                   localisedFrame("btn_next_on.png"),
                   m.at(Vec2(C.x, C.y - 264), Vec2(C.x, T - 764)), "nextDay",
                   [this] { nextDayBtnCallback(); });
    nextDayMenu_->setEnabled(false);

    shareMenu_ = addMenu("shareMenu", kZMenus);
    addFrameButton(shareMenu_, localisedFrame("btn_twitter_off.png"),
                   localisedFrame("btn_twitter_on.png"),
                   m.at(Vec2(C.x + 200, C.y - 295), Vec2(C.x + 200, T - 794)), "twitter",
                   [this] { twitterBtnCallback(); });
    shareMenu_->setEnabled(false);

    buildResultMenu(m);

    bonusMenu_ = addMenu("bonusMenu", kZMenus);
    const Vec2 bonusPosition = m.at(Vec2(C.x + 250, C.y - 197), Vec2(C.x + 250, T - 694));
    addFrameButton(bonusMenu_, localisedFrame(kBonusButtonFrame), localisedFrame(kBonusButtonFrame),
                   bonusPosition, "bonus", [this] { bonusBtnCallback(); });
    bonusMenu_->setEnabled(false);

    bonusSign_ = addChild(frameSprite(localisedFrame("turupwr_sign_result.png")), kZBonusSign);
    bonusSign_->setName("bonusSign");
    bonusSignPosition_ = bonusPosition + Vec2(0, 50);
    bonusSign_->setPosition(bonusSignPosition_);
    bonusSign_->setOpacity(0);

    // The header: home and the sound switch on the background's top edge, the title logo
    // hanging from it.
    const float backgroundTop = background_->getPositionY() +
                                (1.0f - background_->getAnchorPoint().y) *
                                    background_->getContentSize().height * background_->getScaleY();
    const float headerY = m.tablet ? T : backgroundTop;
    headerMenu_ = addMenu("headerMenu", kZFood);
    MenuItem* home =
        addFrameButton(headerMenu_, "btn_header_home.png", "btn_header_home.png",
                       Vec2(C.x - 314, headerY), "home", [this] { homeBtnCallback(); });
    home->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    const char* soundFrame = AudioManager::getInstance()->getAudio() ? "btn_header_sound_on.png"
                                                                     : "btn_header_sound_off.png";
    soundItem_ = addFrameButton(headerMenu_, soundFrame, soundFrame, Vec2(C.x + 314, headerY),
                                "mySound", [this] { mySoundBtnCallback(); });
    soundItem_->setAnchorPoint(Vec2::ANCHOR_TOP_RIGHT);

    titleLogo_ = addChild(frameSprite(localisedFrame(kTitleLogoFrame)), kZTitleLogo);
    titleLogo_->setName("titleLogo");
    titleLogo_->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    titleLogo_->setPosition(Vec2(background_->getPositionX(), backgroundTop));

    buildRewardDialog(m);
    buildBonusConfirmDialog(m);
    buildReviewDialog(m);
    buildPanels();
}

void GameScene::buildResultMenu(const Metrics& m) {
    const Vec2& C = m.C;
    const Vec2& P = m.P;
    const float T = m.T;
    const bool chinese = isChinese(language_);
    const float k1 = chinese ? 170 : 125;
    const float k2 = chinese ? 205 : 128;
    const float k3 = language_ == LocaleManager::kJapanese ? 0 : 10;

    resultMenu_ = addMenu("resultMenu", kZMenus);
    addFrameButton(
        resultMenu_, localisedFrame("btn_retry_off.png"), localisedFrame("btn_retry_on.png"),
        m.at(Vec2(C.x, C.y - 202), Vec2(C.x, T - 694)), "retry", [this] { retryBtnCallback(); });
    addFrameButton(resultMenu_, localisedFrame("btn_record_g.png"),
                   localisedFrame("btn_record_g.png"),
                   m.at(Vec2(C.x - 250, C.y - 197), Vec2(C.x - 250, T - 694)), "record",
                   [this] { recordBtnCallback(); });

    auto addText = [&](std::unique_ptr<Label> label, const char* name, const Vec2& position) {
        label->setName(name);
        Label* raw = label.get();
        const Vec2 anchor = label->getAnchorPoint();
        auto item = engine::MenuItemLabel::create(std::move(label));
        item->setAnchorPoint(anchor);
        item->setPosition(position);
        // These items only show text: they take no touches, and keep their own colours
        // instead of the greyed look of a disabled item.
        item->setDisabledColor(engine::Color3B::WHITE);
        item->setEnabled(false);
        resultMenu_->addChild(std::move(item), kZLabels);
        return raw;
    };
    addText(makeLabel(text("TURU_POWER_GOT"), 20, kWhite, Vec2::ANCHOR_BOTTOM_LEFT),
            "turuPowerGotLabel", m.at(Vec2(C.x - k1, P.y - 420), Vec2(C.x - k1, T - 779)));
    earnedPointsLabel_ = addText(makeLabel("0", 24, kRed, Vec2::ANCHOR_MIDDLE), "earnedPointsLabel",
                                 m.at(Vec2(C.x - k2, P.y - 407), Vec2(C.x - k2, T - 766)));
    addText(makeLabel(text("REMAIN_TAG") + ":", 18, kWhite, Vec2::ANCHOR_BOTTOM_LEFT),
            "remainTagLabel", m.at(Vec2(C.x - 255 - k3, P.y - 450), Vec2(C.x - 255 - k3, T - 809)));
    remainingPointsLabel_ =
        addText(makeLabel("0", 18, kWhite, Vec2::ANCHOR_BOTTOM_LEFT), "remainingPointsLabel",
                m.at(Vec2(C.x - 200 - k3, P.y - 450), Vec2(C.x - 200 - k3, T - 808)));
    resultMenu_->setEnabled(false);
}

// --- Dialogs --------------------------------------------------------------------------------

Node* GameScene::addDialog(const std::string& name, int z, int coverZ, uint8_t dimOpacity,
                           const Metrics& m) {
    auto made = Node::create();
    made->setName(name);
    Node* dialog = addChild(std::move(made), z);
    dialog->setVisible(false);

    addTouchBlocker(dialog, coverZ, m.W, m.H);
    auto dim = screenCover("black.png", m.W, m.H);
    dim->setPosition(m.C);
    dim->setOpacity(dimOpacity);
    dialog->addChild(std::move(dim), coverZ);
    return dialog;
}

void GameScene::buildRewardDialog(const Metrics& m) {
    const Vec2& C = m.C;
    rewardDialog_ = addDialog("rewardDialog", kZDialogs, 0, 200, m);

    Sprite* panel =
        rewardDialog_->addChild(frameSprite(localisedFrame("turupower/turupwr_bg.png")), 1);
    panel->setName("rewardPanel");
    panel->setPosition(C);

    Label* title = rewardDialog_->addChild(
        makeLabel(text("REWARD_POINT_DIALOG"), 28, kBlack, Vec2::ANCHOR_MIDDLE), kZLabels);
    title->setName("rewardTitle");
    title->setPosition(Vec2(C.x, panel->getPositionY() + 20));

    rewardText_ = rewardDialog_->addChild(makeLabel("", 40, kBlack, Vec2::ANCHOR_MIDDLE), kZLabels);
    rewardText_->setName("rewardText");
    rewardText_->setPosition(Vec2(C.x, panel->getPositionY() - 80));

    rewardOkMenu_ = addMenu("rewardOkMenu", kZMenus, rewardDialog_);
    addFrameButton(rewardOkMenu_, localisedFrame("turupower/btn_ok_off.png"),
                   localisedFrame("turupower/btn_ok_on.png"), Vec2(C.x, C.y - 170), "rewardOk",
                   [this] { rewardOkBtnCallback(); });
    showMenu(rewardOkMenu_, false);
}

void GameScene::buildBonusConfirmDialog(const Metrics& m) {
    const Vec2& C = m.C;
    bonusConfirmDialog_ = addDialog("bonusConfirmDialog", kZDialogs, 0, 200, m);

    Sprite* panel =
        bonusConfirmDialog_->addChild(frameSprite(localisedFrame("turupower/turupwr_bg.png")), 1);
    panel->setName("bonusConfirmPanel");
    panel->setPosition(C);
    const float panelY = panel->getPositionY();

    Label* description = bonusConfirmDialog_->addChild(
        makeLabel(text("MOVIE_REWARD_DESC"), 28, kBlack, Vec2::ANCHOR_MIDDLE), kZLabels);
    description->setName("bonusConfirmText");
    description->setPosition(Vec2(C.x, panelY + 30));

    bonusConfirmMenu_ = addMenu("bonusConfirmMenu", 1, bonusConfirmDialog_);
    addFrameButton(bonusConfirmMenu_, localisedFrame("btn_yame_off.png"),
                   localisedFrame("btn_yame_on.png"), Vec2(C.x, panelY - 180), "bonusCancel",
                   [this] { bonusCancelBtnCallback(); });
    addFrameButton(bonusConfirmMenu_, localisedFrame("turupower/btn_watch_off.png"),
                   localisedFrame("turupower/btn_watch_on.png"), Vec2(C.x, panelY - 80),
                   "bonusAccept", [this] { bonusAcceptBtnCallback(); });
    showMenu(bonusConfirmMenu_, false);
}

void GameScene::buildReviewDialog(const Metrics& m) {
    const Vec2& C = m.C;
    reviewDialog_ = addDialog("reviewDialog", kZReview, 1, 170, m);

    Sprite* panel = reviewDialog_->addChild(frameSprite(localisedFrame("bg_review.png")), 2);
    panel->setName("reviewPanel");
    panel->setPosition(C);
    const float half = panel->getContentSize().width / 2;

    Label* message = panel->addChild(makeLabel(text("REVIEW"), 18, kBlack, Vec2::ANCHOR_MIDDLE));
    message->setName("reviewText");
    message->setLineHeight(28);
    message->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    message->setPosition(Vec2(half, 355));
    const int firstRed = isChinese(language_) ? 33 : 35;
    const int lastRed = isChinese(language_) ? 36 : 44;
    for (int i = firstRed; i <= lastRed; ++i) {
        if (Sprite* letter = message->getLetter(i)) {
            letter->setColor(kRed);
        }
    }

    Menu* buttons = addMenu("reviewMenu", 0, panel);
    addFrameButton(buttons, localisedFrame("btn_review_off.png"),
                   localisedFrame("btn_review_on.png"), Vec2(half, 145), "reviewDialogReview",
                   [this] { reviewDialogReviewBtnCallback(); });
    addFrameButton(buttons, localisedFrame("btn_no_off.png"), localisedFrame("btn_no_on.png"),
                   Vec2(half, 55), "reviewDialogCancel",
                   [this] { reviewDialogCancelBtnCallback(); });
}

void GameScene::buildPanels() {
    auto turuRoot = Node::create();
    turuRoot->setName("turuPowerLayer");
    Node* turu = addChild(std::move(turuRoot), kZPanels);
    turuPowerLayer_ = std::make_unique<TuruPowerLayer>(turu, this);
    turuPowerLayer_->hide();

    auto rebornRoot = Node::create();
    rebornRoot->setName("turuRebornLayer");
    Node* reborn = addChild(std::move(rebornRoot), kZPanels);
    turuRebornLayer_ = std::make_unique<TuruRebornLayer>(reborn, this);
    turuRebornLayer_->hide();
}

// --- Refreshing the screen ------------------------------------------------------------------

Color3B GameScene::getStringColor(int value) {
    if (value <= 50) {
        return kRed;
    }
    if (value <= 100) {
        return kBlack;
    }
    return kRichGreen;
}

std::string GameScene::characterFrameFor(int stomach, int draw) {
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

bool GameScene::skippingWouldKill(int stamina, int stomach) {
    return stomach == 0 ? stamina <= Player::kEmptyStomachSkipStaminaCost
                        : stamina <= Player::kSkipCost;
}

std::string GameScene::deltaText(int value) {
    return value < 0 ? "-" + decimal(-static_cast<long long>(value)) : "+" + decimal(value);
}

std::string GameScene::formatLocalised(const std::string& format, long long number,
                                       const std::string& textArgument) {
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
            if (conversion == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

Label* GameScene::foodNameInUse() const {
    return wideNameInUse_ ? foodNameWideLabel_ : foodNameLabel_;
}

void GameScene::setRiskTextWidth() {
    riskTextLabel_->setDimensions(paper_->getContentSize().width - 2, 0);
}

void GameScene::updateFoodLabel() {
    dayLabel_->setString(formatLocalised(text("DAY_TAG"), day_, decimal(day_)));

    if (currentFood_->type > FoodManager::kRegularGroupCount) {
        foodImage_->setOpacity(0);
    } else {
        foodImage_->setSpriteFrame(
            FoodManager::foodPictureName(currentFood_->type, currentFood_->id));
    }

    foodNameLabel_->setString(currentFood_->name);
    foodNameWideLabel_->setString(currentFood_->name);
    wideNameInUse_ = foodNameLabel_->getContentSize().width > kNameWidthLimit;
    (wideNameInUse_ ? foodNameLabel_ : foodNameWideLabel_)->setOpacity(0);

    riskPercentLabel_->setString(decimal(currentFood_->currentRisk) + "%");

    const bool dead = player_->isDead;
    stomachValueLabel_->setString(decimal(player_->stomach));
    setLabelColor(stomachValueLabel_, getStringColor(player_->stomach));
    setLabelColor(stomachTagLabel_, dead ? kWhite : getStringColor(player_->stomach));
    staminaValueLabel_->setString(decimal(player_->stamina));
    setLabelColor(staminaValueLabel_, getStringColor(player_->stamina));
    setLabelColor(staminaTagLabel_, dead ? kWhite : getStringColor(player_->stamina));

    riskTextLabel_->setString(foodManager_->getRandomRiskText(currentFood_->currentRisk));
    setRiskTextWidth();
    hungerWarningLabel_->setString(text("NOT_EAT_WILL_DIE"));
}

void GameScene::updateFoodCountLabel() {
    saveBalance();
    showBalance();
    earnedPointsLabel_->setString(decimal(shownEarnedPoints_));
}

void GameScene::saveBalance() {
    DataManager::getInstance()->saveData(kBalanceKey, player_->getAnotherFoodCount(), true);
}

void GameScene::showBalance() {
    const std::string balance = decimal(player_->getAnotherFoodCount());
    turuCountLabel_->setString(balance);
    remainingPointsLabel_->setString(balance);
}

void GameScene::changeBalance(int delta) {
    player_->anotherFoodCount += delta;
    saveBalance();
}

void GameScene::refreshBalanceSoon() {
    runAction(
        engine::Sequence::create(engine::DelayTime::create(kBalanceRefreshDelay),
                                 engine::CallFunc::create([this] { updateFoodCountLabel(); })));
}

void GameScene::showMenu(Menu* menu, bool shown) {
    menu->setVisible(true);
    menu->setOpacity(shown ? kOpaque : 0);
    menu->setEnabled(shown);
}

void GameScene::hideAllContent() {
    for (Node* node : std::initializer_list<Node*>{
             foodImage_, foodNameLabel_, foodNameWideLabel_, riskTagLabel_, riskPercentLabel_,
             stomachTagLabel_, stomachValueLabel_, staminaTagLabel_, staminaValueLabel_,
             stomachDeltaLabel_, staminaDeltaLabel_, riskTextLabel_, hungerWarningLabel_,
             deadTagLabel_, resultTitleLabel_, resultTextLabel_, turuCountLabel_, turuOffSign_}) {
        node->stopAllActions();
        node->setOpacity(0);
    }
    for (Menu* menu : {choiceMenu_, turuMenu_, nextDayMenu_, resultMenu_, bonusMenu_, shareMenu_}) {
        menu->stopAllActions();
        showMenu(menu, false);
    }
    character_->stopAllActions();
    character_->setVisible(false);
}

void GameScene::setCharacterByStomach() {
    character_->setSpriteFrame(characterFrameFor(player_->stomach, GameRandom::next()));
    character_->setPosition(characterPosition_);
    character_->setVisible(true);
}

// --- The sequences --------------------------------------------------------------------------

void GameScene::startDay() {
    if (currentFood_->isNothingToEat()) {
        playNoFoodTransitionAnimation();
    } else {
        playTransitionAnimation();
    }
}

void GameScene::playTransitionAnimation() {
    hideAllContent();
    saveBalance();
    turuCountLabel_->setString(decimal(player_->getAnotherFoodCount()));

    paper_->setSpriteFrame("bg_paper_normal.png");
    busy_ = true;
    setCharacterByStomach();

    fadeInAt(foodImage_, 0.0f, kFoodFadeSeconds);
    foodNameLabel_->setOpacity(0);
    foodNameWideLabel_->setOpacity(0);
    for (Node* node :
         std::initializer_list<Node*>{foodNameInUse(), riskTagLabel_, riskPercentLabel_}) {
        appear(node, kFoodNameAt);
    }
    for (Node* node : std::initializer_list<Node*>{staminaTagLabel_, staminaValueLabel_,
                                                   stomachTagLabel_, stomachValueLabel_}) {
        appear(node, kGaugesAt);
    }
    appear(riskTextLabel_, kRiskTextAt);
    if (skippingWouldKill(player_->stamina, player_->stomach)) {
        appear(hungerWarningLabel_, kRiskTextAt);
    } else {
        hungerWarningLabel_->setOpacity(0);
    }

    for (Label* label : {dayLabel_, foodNameInUse(), riskTagLabel_, riskPercentLabel_}) {
        setLabelColor(label, kBlack);
    }
    setLabelColor(staminaTagLabel_, getStringColor(player_->stamina));
    setLabelColor(stomachTagLabel_, getStringColor(player_->stomach));

    runAction(
        engine::Sequence::create(engine::DelayTime::create(kDayStartSeconds),
                                 engine::CallFunc::create([this] { showDaysAnimationEnd(); })));
}

void GameScene::showDaysAnimationEnd() {
    showMenu(choiceMenu_, true);
    if (player_->getAnotherFoodCount() >= kTuruPowerCost) {
        showMenu(turuMenu_, true);
        turuOffSign_->setOpacity(0);
    } else {
        showMenu(turuMenu_, false);
        turuOffSign_->setOpacity(kOpaque);
    }
    turuCountLabel_->setOpacity(kOpaque);
    busy_ = false;
}

void GameScene::playEatResultAnimation(bool ate) {
    busy_ = true;
    for (Node* node : std::initializer_list<Node*>{foodNameLabel_, foodNameWideLabel_,
                                                   riskTagLabel_, riskPercentLabel_}) {
        node->setOpacity(0);
    }

    if (ate) {
        stomachDeltaLabel_->setString(deltaText(currentFood_->stomach));
        staminaDeltaLabel_->setString(deltaText(currentFood_->stamina));
        setLabelColor(stomachDeltaLabel_, kGainGreen);
        setLabelColor(staminaDeltaLabel_, kGainGreen);
        runTuruPoints_ += currentFood_->turuPowerPoint;
        resultTextLabel_->setString(
            foodManager_->getRandomEatDoneString(foodManager_->getType(currentFood_->eatTxt)));
        resultTitleLabel_->setString(text("EAT"));
    } else {
        stomachDeltaLabel_->setString(deltaText(-Player::kSkipCost));
        staminaDeltaLabel_->setString(deltaText(
            -(stomachWasEmpty_ ? Player::kEmptyStomachSkipStaminaCost : Player::kSkipCost)));
        setLabelColor(stomachDeltaLabel_, kRed);
        setLabelColor(staminaDeltaLabel_, kRed);
        resultTextLabel_->setString(foodManager_->getStatusText(player_->stomach));
        resultTitleLabel_->setString(text("DID_NOT_EAT"));
    }
    resultTitleLabel_->setFontSize(kResultTitleSize);
    resultTextLabel_->setPositionX(screenMetrics(tablet_).C.x);

    character_->setVisible(true);
    foodImage_->setOpacity(kOpaque);
    revealDayResult([this] { updateFoodLabel(); });
}

void GameScene::playNoFoodTransitionAnimation() {
    busy_ = true;
    for (Node* node : std::initializer_list<Node*>{foodNameLabel_, foodNameWideLabel_,
                                                   riskTagLabel_, riskPercentLabel_, foodImage_}) {
        node->setOpacity(0);
    }
    setCharacterByStomach();
    stomachDeltaLabel_->setString("-0");
    staminaDeltaLabel_->setString("-0");
    setLabelColor(stomachDeltaLabel_, kRed);
    setLabelColor(staminaDeltaLabel_, kRed);

    stomachWasEmpty_ = player_->stomach == 0;
    if (!player_->noFood()) {
        hideAllContent();
        die();
        return;
    }
    AudioManager::getInstance()->playSfx(kSoundAfterNotEat, false);

    resultTextLabel_->setString(foodManager_->getStatusText(player_->stomach));
    resultTitleLabel_->setString(text("NO_FOOD_TO_EAT"));
    if (isChinese(language_)) {
        resultTitleLabel_->setFontSize(kNoFoodTitleSizeChinese);
    }
    resultTextLabel_->setPositionX(screenMetrics(tablet_).C.x);

    revealDayResult({});
}

void GameScene::revealDayResult(std::function<void()> afterStomachDelta) {
    const std::initializer_list<Node*> gauges{staminaTagLabel_, staminaValueLabel_,
                                              stomachTagLabel_, stomachValueLabel_};
    for (Node* node : gauges) {
        node->setOpacity(0);
    }
    appear(resultTitleLabel_, kResultTextsAt);
    appear(resultTextLabel_, kResultTextsAt);
    for (Node* node : gauges) {
        appear(node, kResultTextsAt);
    }
    appear(stomachDeltaLabel_, kResultDeltasAt, std::move(afterStomachDelta));
    appear(staminaDeltaLabel_, kResultDeltasAt);
    appear(nextDayMenu_, kResultSeconds, [this] { eatSuccessAnimationEnd(); });
}

void GameScene::eatSuccessAnimationEnd() {
    busy_ = false;
    nextDayMenu_->setEnabled(true);
}

void GameScene::playEatDieAnimation(bool offerBonus) {
    const Metrics m = screenMetrics(tablet_);
    earnedPointsLabel_->setString(decimal(runTuruPoints_));
    remainingPointsLabel_->setString(decimal(player_->getAnotherFoodCount()));

    setDeathLook();
    busy_ = true;
    choiceMenu_->setEnabled(false);
    turuMenu_->setEnabled(false);

    setLabelColor(dayLabel_, kWhite);
    // The nothing-to-eat entry has no picture: the frame left from an earlier day stays hidden.
    foodImage_->setOpacity(currentFood_->type > FoodManager::kRegularGroupCount ? 0 : kOpaque);
    foodNameLabel_->setOpacity(0);
    foodNameWideLabel_->setOpacity(0);
    setLabelColor(foodNameInUse(), kWhite);
    for (Label* label : {riskTagLabel_, riskPercentLabel_, staminaTagLabel_, stomachTagLabel_}) {
        label->setOpacity(0);
        setLabelColor(label, kWhite);
    }
    stomachValueLabel_->setString(decimal(player_->stomach));
    setLabelColor(stomachValueLabel_, getStringColor(player_->stomach));
    stomachValueLabel_->setOpacity(0);
    staminaValueLabel_->setString(decimal(player_->stamina));
    setLabelColor(staminaValueLabel_, getStringColor(player_->stamina));
    staminaValueLabel_->setOpacity(0);
    remainingPointsLabel_->setOpacity(kOpaque);
    setLabelColor(riskTextLabel_, kWhite);
    setRiskTextWidth();

    character_->setVisible(true);
    character_->setPosition(Vec2(m.W + m.C.x, characterPosition_.y));
    character_->runAction(
        engine::MoveTo::create(kDeathSlideSeconds, Vec2(m.C.x, characterPosition_.y)));

    appear(deadTagLabel_, kDeadTagAt);
    fadeInAt(riskTextLabel_, kDeathReasonAt, kDeathReasonFadeSeconds);

    bonusSign_->stopAllActions();
    bonusSign_->setPosition(bonusSignPosition_);
    bonusSign_->setOpacity(0);
    bonusMenu_->setEnabled(false);
    bonusMenu_->setOpacity(0);
    if (offerBonus) {
        std::vector<std::unique_ptr<engine::FiniteTimeAction>> steps;
        steps.push_back(engine::FadeOut::create(0.0f));
        steps.push_back(engine::DelayTime::create(kDeathMenusAt));
        steps.push_back(engine::FadeIn::create(kDeathMenusFadeSeconds));
        for (int i = 0; i < kBonusBounceSteps; ++i) {
            const float dy = i % 2 == 0 ? kBonusBounceHeight : -kBonusBounceHeight;
            steps.push_back(engine::MoveBy::create(kBonusBounceStepSeconds, Vec2(0, dy)));
        }
        steps.push_back(
            engine::MoveBy::create(kBonusBounceLastSeconds, Vec2(0, kBonusBounceHeight)));
        bonusSign_->runAction(engine::Sequence::create(std::move(steps)));
        fadeInAt(bonusMenu_, kDeathMenusAt, kDeathMenusFadeSeconds);
        bonusMenu_->setEnabled(true);
    }

    fadeInAt(shareMenu_, kDeathMenusAt, kDeathMenusFadeSeconds);
    fadeInAt(resultMenu_, kDeathMenusAt, kDeathMenusFadeSeconds, [this] { eatFailAnimationEnd(); });
}

void GameScene::eatFailAnimationEnd() {
    busy_ = false;
    shareMenu_->setEnabled(true);
    resultMenu_->setEnabled(true);
    if (gameCanReborn()) {
        turuRebornLayer_->show();
    }
}

void GameScene::playRebornAnimation() {
    const std::initializer_list<Label*> gauges{staminaTagLabel_, staminaValueLabel_,
                                               stomachTagLabel_, stomachValueLabel_};
    for (Label* label : gauges) {
        label->setOpacity(kOpaque);
        setLabelColor(label, kRed);
    }
    appear(staminaTagLabel_, kRebornTagsAt);
    appear(stomachTagLabel_, kRebornTagsAt);
    appear(staminaValueLabel_, kRebornTagsAt);
    staminaValueLabel_->runAction(
        engine::Sequence::create(engine::DelayTime::create(kRebornValuesAt),
                                 engine::CallFunc::create([this] { updateFoodLabel(); })));
    appear(stomachValueLabel_, kRebornValuesAt);
    appear(nextDayMenu_, kRebornSeconds, [this] { eatSuccessAnimationEnd(); });
    AudioManager::getInstance()->resumeAll();
}

void GameScene::setDeathLook() {
    paper_->setSpriteFrame("bg_paper_dead.png");
    background_->setSpriteFrame("bg_die.png");
}

void GameScene::setLivingLook() {
    paper_->setSpriteFrame("bg_paper_normal.png");
    background_->setSpriteFrame("bg_home.png");
}

// --- The day loop ---------------------------------------------------------------------------

bool GameScene::beginChoice(const char* sound) {
    AudioManager::getInstance()->playSfx(sound, false);
    if (busy_) {
        return false;
    }
    if (currentFood_->isNothingToEat()) {
        playNoFoodTransitionAnimation();
        return false;
    }
    hideAllContent();
    stomachWasEmpty_ = player_->stomach == 0;
    return true;
}

void GameScene::endChoice(bool ate, bool survived) {
    if (survived) {
        AudioManager::getInstance()->playSfx(ate ? kSoundSuccess : kSoundAfterNotEat, false);
        playEatResultAnimation(ate);
    } else {
        hideAllContent();
        die();
    }
}

void GameScene::eatBtnCallback() {
    if (!beginChoice(kSoundYes)) {
        return;
    }
    const bool survived = player_->eatFood(currentFood_);
    recordEating();
    endChoice(true, survived);
}

void GameScene::notEatBtnCallback() {
    if (!beginChoice(kSoundNo)) {
        return;
    }
    endChoice(false, player_->notEatFood());
}

void GameScene::nextDayBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    hideAllContent();
    ++day_;
    currentFood_ = drawFood(day_);
    candidateFoods_[0] = drawFood(day_);
    candidateFoods_[1] = drawFood(day_);
    updateFoodLabel();
    startDay();
}

// The collection entry of the food just eaten, whatever the outcome, and the analytics
// milestone of distinct foods eaten.
Collection* GameScene::currentFoodEntry() const {
    if (collection_ == nullptr) {
        return nullptr;
    }
    return collection_->findCollection(currentFood_->type - 1, currentFood_->id - 1);
}

void GameScene::recordEating() {
    Collection* entry = currentFoodEntry();
    if (entry == nullptr) {
        return;
    }
    if (!entry->isUnlock()) {
        entry->unlock();
        entry->setNew(true);
    }
    entry->addEat();
    if (entry->getEat() == 1) {
        ++distinctEatenCount_;
    }
    checkMilestone();
}

void GameScene::logMilestone(int value) {
    DataManager::getInstance()->saveData(kSentFoodCountKey, value, true);
    Game::getInstance()->appsFlyerLogEvent("eat" + decimal(value));
}

void GameScene::checkMilestone() {
    const int sent = DataManager::getInstance()->loadData(kSentFoodCountKey, 0, true);
    const int next = std::max(sent, 0) + kMilestoneStep;
    if (distinctEatenCount_ >= next) {
        logMilestone(next);
    }
}

std::vector<int> GameScene::milestonesDue(int sent, int distinctEaten) {
    std::vector<int> due;
    // A damaged value reads as -1: count from nothing rather than from below it.
    for (int next = std::max(sent, 0) + kMilestoneStep; next <= distinctEaten;
         next += kMilestoneStep) {
        due.push_back(next);
    }
    return due;
}

void GameScene::catchUpMilestones() {
    const int sent = DataManager::getInstance()->loadData(kSentFoodCountKey, 0, true);
    for (int milestone : milestonesDue(sent, distinctEatenCount_)) {
        logMilestone(milestone);
    }
}

void GameScene::die() {
    AudioManager::getInstance()->stopAll();
    AudioManager::getInstance()->playSfx(kSoundDie, false);
    runOver_ = true;
    updateFoodLabel();
    updateFoodCountLabel();

    // The run's points go to the balance at every death of the run.
    changeBalance(runTuruPoints_);
    shownEarnedPoints_ = runTuruPoints_;
    earnedPointsLabel_->setString(decimal(runTuruPoints_));
    showBalance();

    const bool byHunger = player_->diedOfHunger;
    const std::string reason =
        byHunger ? text("HUNGRY_DIE") : currentFood_->getRandomCauseOfDeathString();
    riskTextLabel_->setString(text("DEATH_REASON_TAG") + ":" + reason);

    const std::string date = RecordManager::dateTextNow();
    const int deathImage = byHunger ? 0 : currentFood_->currentDeathImage;
    char deathFrame[32];
    std::snprintf(deathFrame, sizeof deathFrame, "death_%02d.png",
                  deathImage == 0 ? 1 : deathImage);
    character_->setSpriteFrame(deathFrame);

    if (byHunger) {
        if (continuedLife_) {
            records_->updateLastRecord(-1, -1, -1, date, day_, deathImage);
        } else {
            records_->addRecord(-1, -1, -1, date, day_, deathImage);
        }
    } else if (continuedLife_) {
        records_->updateLastRecord(currentFood_->type, currentFood_->id,
                                   currentFood_->deadCauseIndex, date, day_, deathImage);
    } else {
        records_->addRecord(currentFood_->type, currentFood_->id, currentFood_->deadCauseIndex,
                            date, day_, deathImage);
    }

    reviewPromptAfterDeath();
    const bool offer = offerPointsBonus();
    playEatDieAnimation(offer);
    Game::getInstance()->postLeaderboardScore(kLeaderboard, day_);
    if (!byHunger) {
        recordDeath();
    }
}

void GameScene::recordDeath() {
    Collection* entry = currentFoodEntry();
    if (entry == nullptr) {
        return;
    }
    const int cause = currentFood_->deadCauseIndex;
    if (!entry->isUnlockDeathCause(cause)) {
        entry->unlockDeathCause(cause);
        entry->setNew(true);
    }
    entry->addDeath();
}

void GameScene::reviewPromptAfterDeath() {
    Game* game = Game::getInstance();
    game->dieCount += 1;
    if (!game->reviewed && game->dieCount % kReviewEveryDeaths == 0) {
        game->dieCount = 0;
        reviewDialog_->setVisible(true);
    }
    DataManager::getInstance()->saveData(kDieCountKey, game->dieCount, true);
}

GameScene::BonusOffer GameScene::pointsBonusOffer(int count, int draw) {
    if (count < 2) {
        return {false, count + 1};
    }
    if (count == 5 || count == draw % 3 + 3) {
        return {true, 0};
    }
    return {false, count + 1};
}

bool GameScene::offerPointsBonus() {
    const int count = DataManager::getInstance()->loadData(kMovieCountKey, 0, true);
    // A count past the last death that could offer (or damaged) offers at once.
    const BonusOffer offer =
        pointsBonusOffer(count < 0 || count > 5 ? 5 : count, GameRandom::next());
    DataManager::getInstance()->saveData(kMovieCountKey, offer.nextCount, true);
    return offer.offered;
}

int GameScene::pointsBonusExtra(int runTuruPoints) {
    const int boosted = static_cast<int>(runTuruPoints * 1.5);
    return boosted - runTuruPoints;
}

// --- Points bonus ---------------------------------------------------------------------------

void GameScene::bonusBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    rewardText_->setString(text("MOVIE_REWARD_CONTENT"));
    bonusConfirmDialog_->setVisible(true);
    showMenu(bonusConfirmMenu_, true);
}

void GameScene::bonusCancelBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundNo, false);
    bonusConfirmDialog_->setVisible(false);
    showMenu(bonusConfirmMenu_, false);
}

void GameScene::bonusAcceptBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    AudioManager::getInstance()->stopBgm(0.0f);
    bonusConfirmDialog_->setVisible(false);
    showMenu(bonusConfirmMenu_, false);
    bonusKind_ = BonusKind::Points;
    grantBonus();
}

void GameScene::grantBonus() {
    if (bonusKind_ == BonusKind::Points) {
        const int extra = pointsBonusExtra(runTuruPoints_);
        shownEarnedPoints_ += extra;
        changeBalance(extra);
        refreshBalanceSoon();
        bonusSign_->stopAllActions();
        bonusSign_->setOpacity(0);
        showMenu(bonusMenu_, false);
        Game::getInstance()->appsFlyerLogBonus("movTuruPoint1.5");
        rewardDialog_->setVisible(true);
        showMenu(rewardOkMenu_, true);
        return;
    }

    // The revive: the death screen goes, the panel tells of the bad dream.
    hideAllContent();
    setLabelColor(dayLabel_, kBlack);
    setLivingLook();
    setLabelColor(riskTextLabel_, kBlack);
    bonusSign_->stopAllActions();
    bonusSign_->setOpacity(0);
    showMenu(bonusMenu_, false);
    rankLabel_->setVisible(false);
    character_->setVisible(false);
    turuRebornLayer_->bonusReward();
    continuedLife_ = true;
    runOver_ = false;
    Game::getInstance()->appsFlyerLogBonus("movReborn");
}

void GameScene::rewardOkBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    rewardDialog_->setVisible(false);
    showMenu(rewardOkMenu_, false);
}

// --- Share for points -----------------------------------------------------------------------

void GameScene::twitterBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    rewardText_->setString(text("TWITTER_REWARD_CONTENT"));
    const std::string path = engine::FileUtils::getInstance().getWritablePath() + "screenshot.png";
    const bool captured = engine::Director::getInstance().captureScreen(path);
    screenshotCallback(captured, path);
}

void GameScene::screenshotCallback(bool succeeded, const std::string& path) {
    if (!succeeded) {
        return;
    }
    setGameShareInfo(path);
}

void GameScene::setGameShareInfo(const std::string& imagePath) {
    const std::string message = formatLocalised(text("SHARE_RESULT"), day_,
                                                currentFood_ != nullptr ? currentFood_->name : "");
    CommonFunction* bridge = CommonFunction::getInstance();
    bridge->setGameShareInfo(message, text("URL_SHARE_ANDROID"), text("SHARE_TAG"), imagePath);
    sharePending_ = true;
    bridge->showGameShare();
}

void GameScene::onSocialShareSuccess() {
    // One reward per share this death screen started.
    if (!sharePending_) {
        return;
    }
    sharePending_ = false;
    rewardDialog_->setVisible(true);
    showMenu(rewardOkMenu_, true);
    showMenu(shareMenu_, false);
    changeBalance(kShareReward);
    shownEarnedPoints_ += kShareReward;
    refreshBalanceSoon();
}

void GameScene::onSocialShareFailed() {
    sharePending_ = false;
}

// --- Review prompt --------------------------------------------------------------------------

void GameScene::reviewDialogReviewBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    reviewDialog_->setVisible(false);
    Game* game = Game::getInstance();
    game->review();
    game->reviewed = true;
    DataManager::getInstance()->saveData(kReviewedKey, true, true);
}

void GameScene::reviewDialogCancelBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    reviewDialog_->setVisible(false);
}

// --- Navigation and header ------------------------------------------------------------------

void GameScene::goToFreshRun() {
    if (auto next = scene()) {
        engine::Director::getInstance().replaceSceneWithFade(std::move(next));
    }
}

void GameScene::retryBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    goToFreshRun();
}

// The record and home scenes come with later work; until then both begin a fresh run.
void GameScene::recordBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    goToFreshRun();
}

void GameScene::homeBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    goToFreshRun();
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
        audio->playSfx(kSoundButton, false);
        if (!runOver_) {
            audio->playBgm(kGameMusic, 0.0f, 0.0f);
        }
    }
}

void GameScene::onGameCenterRankRetrieved(const std::string& leaderboard, long rank) {
    (void)leaderboard;
    rank_ = rank;
    if (!resultMenu_->isEnabled()) {
        return;
    }
    rankLabel_->setString("全国ランキング：" + Game::getInstance()->getDecimalString(rank) + "位");
    rankLabel_->setVisible(true);
}

// --- Turu power -----------------------------------------------------------------------------

void GameScene::turuPowerBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundTuru, false);
    saveBalance();
    turuCountLabel_->setString(decimal(player_->getAnotherFoodCount()));
    turuPowerLayer_->show();
    if (player_->getAnotherFoodCount() >= kTuruPowerCost) {
        showMenu(turuMenu_, true);
        turuOffSign_->setOpacity(0);
    } else {
        showMenu(turuMenu_, false);
        turuOffSign_->setOpacity(kOpaque);
    }
}

void GameScene::takeCandidate(int which) {
    AudioManager::getInstance()->playSfx(kSoundTuru, false);
    saveBalance();
    currentFood_ = getFood(which);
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
    AudioManager::getInstance()->playSfx(kSoundTuru, false);
    currentFood_->currentRisk = std::max(currentFood_->currentRisk - reduction, 0);
    updateFoodLabel();
    playTransitionAnimation();
}

void GameScene::turuAnotherFoodBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundTuru, false);
}

void GameScene::turuCancelBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundNo, false);
    showBalance();
    saveBalance();
    showMenu(turuMenu_, true);
    turuOffSign_->setOpacity(0);
}

void GameScene::randomFood() {
    candidateFoods_[0] = drawFood(day_);
    candidateFoods_[1] = drawFood(day_);
}

FoodInfo* GameScene::getFood(int which) const {
    return which == 1 ? candidateFoods_[0] : candidateFoods_[1];
}

// --- The revive -----------------------------------------------------------------------------

bool GameScene::gameCanReborn() const {
    const int last = DataManager::getInstance()->loadData(kRebornTimeKey, 0, true);
    const int64_t now = engine::Clock::current().nowSeconds();
    const bool rested = last == 0 || now - last >= kReviveCooldownSeconds;
    return rested && player_->canReborn() && day_ > kReviveAfterDay;
}

void GameScene::turuRebornBonusBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    bonusKind_ = BonusKind::Revive;
    grantBonus();
}

void GameScene::turuRebornOKBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundTuru, false);
    player_->rebornAndLittleAlive();
    AudioManager::getInstance()->playBgm(kGameMusic, 0.0f, 0.0f);
    hideAllContent();
    playRebornAnimation();
    reviewDialog_->setVisible(false);
    bonusKind_ = BonusKind::Points;
    const int now = static_cast<int>(static_cast<uint32_t>(engine::Clock::current().nowSeconds()));
    DataManager::getInstance()->saveData(kRebornTimeKey, now, true);
}

void GameScene::turuRebornCancelBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundButton, false);
    turuRebornLayer_->hide();
    shareMenu_->setEnabled(true);
    if (bonusMenu_->getOpacity() > kShowingOpacity) {
        bonusMenu_->setEnabled(true);
    }
    bonusKind_ = BonusKind::Points;
}

void GameScene::setSoundItemFrame(const std::string& frame) {
    auto* item = static_cast<engine::MenuItemSprite*>(soundItem_);
    item->setNormalImage(frameSprite(frame));
    item->setSelectedImage(frameSprite(frame));
}

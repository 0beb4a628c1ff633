#include "game/shell/StartScene.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/SmartButton.h"
#include "game/foundation/StoredKeys.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/Game.h"
#include "game/shell/GameScenes.h"
#include "game/shell/SceneFrame.h"

using engine::Vec2;

namespace {

constexpr const char* kBackground = "language/bg_language.png";
// Tall phones: the game's tall background (the header band, the wall, the table) with the card
// on it, between the band and the table: the point the buttons hang from sits this far above
// the background's centre, and this far down the card's picture (anchor).
constexpr const char* kTallBackground = "tall/bg_home.png";
constexpr const char* kTallCard = "language/card_language.png";
constexpr float kTallCardRaise = 83.0f;
const Vec2 kTallCardAnchor(0.5f, 1.0f - 404.0f / 860.0f);
// Shown before any language is chosen, so it asks in all four and uses the font that has
// both Chinese scripts and the Japanese kana.
constexpr const char* kPromptFont = "fonts/GenYoGothicTW-Medium.ttf";
constexpr const char* kPrompt = "言語を選択してください\n请选择语言\n請選擇語言\nChoose a language";
// Four lines in the background's speech bubble, centred on it.
constexpr float kPromptSize = 20.0f;
const Vec2 kPromptOffset(80.0f, 119.0f);

// The back button stands where the home scene's home button does.
constexpr const char* kBackOff = "language/btn_back_off.png";
constexpr const char* kBackOn = "language/btn_back_on.png";
const Vec2 kBackOffset(-314.0f, -10.0f);  // from (centre x, safe top)

constexpr const char* kFirstStartAfterUpdateKey = "FIRST_START_AFTER_UPDATE";
constexpr const char* kLeaveKey = "start-leave";

}  // namespace

std::unique_ptr<engine::Scene> StartScene::scene() {
    auto scene = engine::Scene::create();
    scene->setName("start");
    // The layer is null when its init() fails; the scene is then returned without it.
    if (auto layer = create())
        scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<StartScene> StartScene::create() {
    auto layer = std::make_unique<StartScene>();
    if (!layer->init())
        return nullptr;
    return layer;
}

bool StartScene::init() {
    setName("StartScene");
    atlases_ = scenes::holdAllAtlases();
    const Vec2 C = Game::SCREEN_CENTER;
    const bool tablet = CommonFunction::getInstance()->isTablet();
    // Where the card's contents hang from: the centre of the card's wall picture, or on tall
    // phones the card's own point on the tall background.
    Vec2 origin = C;
    if (sceneframe::isTallPhone(tablet)) {
        sceneframe::loadShapeAtlas(tablet);
        auto picture = engine::Sprite::createWithSpriteFrameName(kTallBackground);
        engine::Sprite* wall = addChild(picture ? std::move(picture) : engine::Sprite::create(), 0);
        wall->setName("background");
        wall->setPosition(C);
        sceneframe::coverScreen(wall);
        origin = C + Vec2(0, kTallCardRaise * wall->getScaleY());
        engine::Sprite* card = addChild(engine::Sprite::create(kTallCard), 0);
        card->setName("card");
        card->setAnchorPoint(kTallCardAnchor);
        card->setPosition(origin);
    } else {
        engine::Sprite* background = addChild(engine::Sprite::create(kBackground), 0);
        background->setName("background");
        background->setPosition(C);
    }

    auto prompt = engine::Label::createWithTTF(kPrompt, kPromptFont, kPromptSize,
                                               engine::Size::ZERO, engine::TextHAlignment::CENTER);
    prompt->setName("prompt");
    prompt->setTextColor(engine::Color4B::BLACK);
    prompt->setPosition(origin + kPromptOffset);
    addChild(std::move(prompt), 0);

    SmartButton* japanese =
        addLanguageButton("language/btn_select_jp_off.png", "language/btn_select_jp_on.png",
                          LocaleManager::kJapanese);
    SmartButton* simplified =
        addLanguageButton("language/btn_select_cn1_off.png", "language/btn_select_cn1_on.png",
                          LocaleManager::kSimplifiedChinese);
    SmartButton* traditional =
        addLanguageButton("language/btn_select_cn2_off.png", "language/btn_select_cn2_on.png",
                          LocaleManager::kTraditionalChinese);
    SmartButton* english = addLanguageButton(
        "language/btn_select_en_off.png", "language/btn_select_en_on.png", LocaleManager::kEnglish);
    japanese->setPosition(origin);
    const float step = simplified->getContentSize().height + kButtonGap;
    simplified->setPosition(japanese->getPosition() - Vec2(0, step));
    traditional->setPosition(simplified->getPosition() - Vec2(0, step));
    // English comes last in either order.
    english->setPosition(traditional->getPosition() - Vec2(0, step));

    if (CommonFunction::getInstance()->isChinaRelease()) {
        // Top to bottom: Simplified, Traditional, Japanese.
        const Vec2 first = japanese->getPosition();
        const Vec2 second = simplified->getPosition();
        const Vec2 third = traditional->getPosition();
        simplified->setPosition(first);
        traditional->setPosition(second);
        japanese->setPosition(third);
    }

    // A first start has no home to go back to.
    if (!DataManager::getInstance()->loadData(kFirstStartGameKey, true, true)) {
        auto back = SmartButton::create(kBackOff, kBackOn);
        back->setName("back");
        back->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        back->setPosition(Vec2(Game::SCREEN_CENTER.x, Game::SCREEN_SAFE_TOP) + kBackOffset);
        back->addClickEventListener([this](engine::Node*) { backBtnCallback(); });
        backButton_ = addChild(std::move(back), 0);
    }
    return true;
}

SmartButton* StartScene::addLanguageButton(const char* normal, const char* pressed, int code) {
    auto button = SmartButton::create(normal, pressed);
    button->setName("changeLanguage" + std::to_string(code));
    // The listener captures the layer itself, so the button must not outlive it; as a child of the
    // layer it is owned by it.
    button->addClickEventListener([this, code](engine::Node*) { changeLanguageCallback(code); });
    SmartButton* raw = addChild(std::move(button), 0);
    // The raw pointer is a lookup entry for getLanguageButton() and owns nothing; it is valid only
    // while the button stays a child.
    buttons_.push_back({code, raw});
    return raw;
}

SmartButton* StartScene::getLanguageButton(int code) const {
    for (const LanguageButton& entry : buttons_) {
        if (entry.code == code)
            return entry.button;
    }
    return nullptr;
}

void StartScene::changeLanguageCallback(int code) {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    // The first choice that works is the one: later taps would only fade twice.
    if (chosen_)
        return;
    if (!Game::getInstance()->setLanguage(code))
        return;
    chosen_ = true;
    DataManager* data = DataManager::getInstance();
    DataManager::Transaction group(*data);
    data->saveData(kFirstStartAfterUpdateKey, false, true);
    data->saveData(kFirstStartGameKey, false, true);
    scheduleOnce([this](float dt) { gotoTitle(dt); }, kLeaveDelay, kLeaveKey);
}

void StartScene::backBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    if (chosen_)
        return;
    chosen_ = true;
    engine::Director::getInstance().replaceSceneWithFade(scenes::home());
}

void StartScene::gotoTitle(float) {
    engine::Director::getInstance().replaceSceneWithFade(scenes::home());
}

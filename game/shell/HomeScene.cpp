#include "game/shell/HomeScene.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Transition.h"
#include "engine/ui/Button.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/Game.h"
#include "game/shell/GameScenes.h"

using engine::Vec2;
using engine::ui::Button;

namespace {

constexpr const char* kSharePicture = "share.png";

constexpr const char* kSoundOnFrame = "btn_header_sound_on.png";
constexpr const char* kSoundOffFrame = "btn_header_sound_off.png";
constexpr const char* kLanguageFrame = "btn_header_language.png";

// Stacking order inside the menu node.
constexpr int kZBackground = 0;
constexpr int kZPaper = 1;
constexpr int kZCharacterBackdrop = 1;
constexpr int kZTitle = 2;
constexpr int kZDescription = 20;

constexpr float kDescriptionSize = 26.0f;
constexpr float kDescriptionLineHeight = 34.0f;
constexpr engine::Color4B kDescriptionColor(106, 15, 6, 255);

// The header buttons sit this far left and right of the centre.
constexpr float kHeaderOffset = 314.0f;
// From one header button's right edge to the next one's: a 64-unit button and a gap.
constexpr float kHeaderButtonStep = 74.0f;

// The context's stored flag, always written as true alongside the field (the record scene reads
// the field; the stored value only says the home scene has been left once).
void setFromJumpButton(bool value) {
    Game::getInstance()->fromJumpButton = value;
    DataManager::getInstance()->saveData(kFromJumpButtonKey, true, true);
}

float topOf(const engine::Node* node) {
    return node->getPositionY() +
           (1.0f - node->getAnchorPoint().y) * node->getContentSize().height * node->getScaleY();
}

}  // namespace

std::unique_ptr<engine::Scene> HomeScene::scene() {
    auto scene = engine::Scene::create();
    scene->setTag(kSceneTag);
    scene->setName("home");
    if (auto layer = create())
        scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<HomeScene> HomeScene::create() {
    auto layer = std::make_unique<HomeScene>();
    if (!layer->init())
        return nullptr;
    return layer;
}

bool HomeScene::init() {
    setName("HomeScene");
    startPressed_ = false;
    recordPressed_ = false;
    languagePressed_ = false;
    setFromJumpButton(false);
    soundOn_ = AudioManager::getInstance()->getAudio();
    tablet_ = CommonFunction::getInstance()->isTablet();
    languageDirectory_ = Game::getInstance()->languageDirectory;
    setupMainMenuNode();
    return true;
}

std::unique_ptr<engine::Sprite> HomeScene::frameSprite(const std::string& name) const {
    auto sprite = engine::Sprite::createWithSpriteFrameName(name);
    if (!sprite)
        sprite = engine::Sprite::create();
    return sprite;
}

Button* HomeScene::addButton(engine::Node* parent, const std::string& normal,
                             const std::string& pressed, const std::string& name,
                             const Vec2& position, void (HomeScene::*handler)()) {
    auto button = Button::create(normal, pressed, "", engine::ui::TextureResType::PLIST);
    button->setName(name);
    button->setPosition(position);
    button->addClickEventListener([this, handler](engine::Node*) { (this->*handler)(); });
    return parent->addChild(std::move(button), kZButtons);
}

HomeScene::Frame HomeScene::addPaper() {
    const Vec2 C = Game::SCREEN_CENTER;
    const float T = Game::SCREEN_SAFE_TOP;
    const engine::Size screen = Game::SCREEN_SIZE;
    auto pick = [this](const Vec2& phone, const Vec2& tablet) { return tablet_ ? tablet : phone; };
    const Vec2 anchor = tablet_ ? Vec2::ANCHOR_MIDDLE_TOP : Vec2::ANCHOR_MIDDLE;

    // The background covers tall and wide screens alike, scaled evenly.
    engine::Sprite* background = addChild(frameSprite("bg_home.png"), kZBackground);
    background->setName("background");
    background->setAnchorPoint(anchor);
    background->setPosition(pick(C, Vec2(C.x, T)));
    const engine::Size picture = background->getContentSize();
    if (picture.width > 0 && picture.height > 0) {
        background->setScale(
            std::max({1.0f, screen.width / picture.width, screen.height / picture.height}));
    }

    engine::Sprite* paper = addChild(frameSprite("paper_home.png"), kZPaper);
    paper->setName("paper");
    paper->setAnchorPoint(anchor);
    paper->setPosition(pick(C, Vec2(C.x, T - 120)));
    Frame frame{background->getPositionX(), topOf(background), paper->getPositionY(),
                paper->getContentSize().height / 2};

    engine::Sprite* backdrop = addChild(frameSprite("humanbg.png"), kZCharacterBackdrop);
    backdrop->setName("characterBackdrop");
    backdrop->setAnchorPoint(anchor);
    backdrop->setPosition(pick(Vec2(C.x - 80, frame.paperY - 30), Vec2(C.x - 73, T + 67)));

    auto description = engine::Label::createWithTTF(
        LocalizedString("TITLE_DESC"), Game::getInstance()->fontFile, kDescriptionSize,
        engine::Size::ZERO, engine::TextHAlignment::CENTER);
    description->setName("description");
    description->setTextColor(kDescriptionColor);
    description->setLineHeight(kDescriptionLineHeight);
    description->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    description->setPosition(
        pick(Vec2(C.x, frame.phonePaperTop() - 208), Vec2(C.x, frame.paperY - 134)));
    addChild(std::move(description), kZDescription);

    engine::Sprite* title = addChild(frameSprite(localised("title.png")), kZTitle);
    title->setName("title");
    title->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    title->setPosition(pick(Vec2(C.x, frame.phonePaperTop() - 350), Vec2(C.x, frame.paperY - 280)));
    return frame;
}

void HomeScene::setupMainMenuNode() {
    const Frame frame = addPaper();
    const Vec2 C = Game::SCREEN_CENTER;
    const float T = Game::SCREEN_SAFE_TOP;
    const float paperY = frame.paperY;
    const float headerY = tablet_ ? T : frame.backgroundTop;

    // The buttons and the logo sit on the menu node, over everything; the sound switch is the
    // one button beside it, on the layer.
    menu_ = addChild(engine::Node::create(), kZMenu);
    menu_->setName("menu");

    struct ButtonRow {
        Button** slot;
        const char* name;
        std::string normal, pressed;
        Vec2 phone, tablet;
        void (HomeScene::*handler)();
    };
    const ButtonRow rows[] = {
        {&startButton_, "start", localised("btn_start_off.png"), localised("btn_start_on.png"),
         Vec2(C.x - 12, paperY - 107), Vec2(C.x - 18, C.y - 85), &HomeScene::startBtnCallback},
        {&homeButton_, "home", "btn_header_home.png", "btn_header_home.png",
         Vec2(C.x - kHeaderOffset, headerY), Vec2(C.x - kHeaderOffset, headerY),
         &HomeScene::homeBtnCallback},
        {&jumpButton_, "noEatFeatures", localised("btn_jump_clct_off.png"),
         localised("btn_jump_clct_on.png"), Vec2(C.x + 105, frame.phonePaperTop() - 108),
         Vec2(C.x + 120, C.y - 195), &HomeScene::noEatFeaturesBtnCallback},
        // The row of three: records, share, more apps.
        {&recordButton_, "record", localised("btn_record.png"), localised("btn_record.png"),
         Vec2(C.x - 200, paperY - 318), Vec2(C.x - 200, C.y - 310), &HomeScene::recordBtnCallback},
        {&shareButton_, "share", localised("btn_share.png"), localised("btn_share.png"),
         Vec2(C.x - 10, paperY - 318), Vec2(C.x - 10, C.y - 310), &HomeScene::shareBtnCallback},
        {&moreAppsButton_, "moreApps", localised("btn_app.png"), localised("btn_app.png"),
         Vec2(C.x + 190, paperY - 318), Vec2(C.x + 190, C.y - 310),
         &HomeScene::moreAppsBtnCallback},
    };
    for (const ButtonRow& row : rows) {
        *row.slot = addButton(menu_, row.normal, row.pressed, row.name,
                              tablet_ ? row.tablet : row.phone, row.handler);
    }
    homeButton_->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);

    soundButton_ = addButton(this, kSoundOnFrame, kSoundOffFrame, "sound",
                             Vec2(C.x + kHeaderOffset, headerY), &HomeScene::soundBtnCallback);
    soundButton_->setAnchorPoint(Vec2::ANCHOR_TOP_RIGHT);
    showSoundImages(soundOn_);
    // The language switch sits just left of the sound switch.
    languageButton_ = addButton(this, kLanguageFrame, kLanguageFrame, "language",
                                Vec2(C.x + kHeaderOffset - kHeaderButtonStep, headerY),
                                &HomeScene::languageBtnCallback);
    languageButton_->setAnchorPoint(Vec2::ANCHOR_TOP_RIGHT);

    engine::Sprite* logo = menu_->addChild(frameSprite(localised("title_logo.png")), kZButtons);
    logo->setName("titleLogo");
    logo->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    logo->setPosition(Vec2(frame.backgroundX, frame.backgroundTop));
}

void HomeScene::showSoundImages(bool on) {
    if (on) {
        soundButton_->loadTextures(kSoundOnFrame, kSoundOffFrame, "",
                                   engine::ui::TextureResType::PLIST);
    } else {
        soundButton_->loadTextures(kSoundOffFrame, kSoundOnFrame, "",
                                   engine::ui::TextureResType::PLIST);
    }
}

// --- Framework hooks ----------------------------------------------------------------------------

void HomeScene::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    AudioManager* audio = AudioManager::getInstance();
    if (audio->getAudio())
        audio->playBgm(kSoundHomeBgm, 0.0f, 0.0f);
}

void HomeScene::onExitTransitionDidStart() {
    Layer::onExitTransitionDidStart();
    AudioManager* audio = AudioManager::getInstance();
    audio->pauseBgm();
    audio->stopBgm(0.0f);
}

void HomeScene::onExit() {
    Layer::onExit();
    engine::TextureCache::getInstance().removeUnusedTextures();
}

// --- Handlers -----------------------------------------------------------------------------------

void HomeScene::startBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundYesButton, false);
    if (startPressed_)
        return;
    startPressed_ = true;
    engine::TextureCache::getInstance().removeUnusedTextures();
    engine::Director::getInstance().replaceSceneWithFade(scenes::game());
}

void HomeScene::homeBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    engine::Director::getInstance().replaceSceneWithFade(scenes::home());
}

void HomeScene::languageBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    if (languagePressed_)
        return;
    languagePressed_ = true;
    engine::Director::getInstance().replaceSceneWithFade(scenes::start());
}

void HomeScene::soundBtnCallback() {
    AudioManager* audio = AudioManager::getInstance();
    audio->playSfx(kSoundEffButton, false);
    if (audio->getAudio()) {
        audio->pauseBgm();
        audio->stopBgm(0.0f);
        showSoundImages(false);
        audio->setAudio(false);
    } else {
        showSoundImages(true);
        audio->setAudio(true);
        audio->playSfx(kSoundEffButton, false);
        audio->playBgm(kSoundHomeBgm, 0.0f, 0.0f);
    }
}

bool HomeScene::gotoRecordScene() {
    // The record scene opens on the tab the context's fromJumpButton names, set by the caller.
    std::unique_ptr<engine::Scene> records = scenes::records();
    if (!records) {
        engine::log("HomeScene: no record scene to open");
        return false;
    }
    engine::Director::getInstance().replaceSceneWithFade(std::move(records));
    return true;
}

void HomeScene::noEatFeaturesBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    jumpButton_->setEnabled(false);
    setFromJumpButton(true);
    if (!gotoRecordScene()) {
        // Nothing to jump to in this build: the button stays usable.
        jumpButton_->setEnabled(true);
    }
}

void HomeScene::recordBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundYesButton, false);
    if (recordPressed_)
        return;
    recordPressed_ = true;
    setFromJumpButton(false);
    if (!gotoRecordScene())
        recordPressed_ = false;
}

std::string HomeScene::sharePicturePath() {
    return engine::FileUtils::getInstance().getWritablePath() + kSharePicture;
}

void HomeScene::shareBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    std::string imagePath = LocalizedString("IMAGE_SHARE");
    const std::string link = LocalizedString("URL_SHARE_ANDROID");

    engine::Image picture;
    const std::string saved = sharePicturePath();
    if (picture.initWithImageFile(imagePath) && picture.saveToFile(saved)) {
        imagePath = saved;
    } else {
        engine::log("HomeScene: cannot save the share picture %s as %s", imagePath.c_str(),
                    saved.c_str());
    }
    CommonFunction* java = CommonFunction::getInstance();
    java->setGameShareInfo(LocalizedString("SHARE_HOME"), link, LocalizedString("SHARE_TAG"),
                           imagePath);
    java->showGameShare();
}

void HomeScene::moreAppsBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    engine::Director::getInstance().pushScene(
        engine::TransitionMoveInB::create(kMoreAppsSlideSeconds, scenes::moreApps()));
}

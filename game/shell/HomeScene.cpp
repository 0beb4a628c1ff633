#include "game/shell/HomeScene.h"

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
#include "game/shell/SceneFrame.h"

using engine::Vec2;
using engine::ui::Button;

namespace {

constexpr const char* kSharePicture = "share.png";

// The two sound frames trade places: the one that is not the normal picture serves as the pressed
// one, so a held button previews the state the tap leads to.
constexpr const char* kSoundOnFrame = "btn_header_sound_on.png";
constexpr const char* kSoundOffFrame = "btn_header_sound_off.png";
constexpr const char* kLanguageFrame = "btn_header_language.png";

// Stacking order inside the menu node.
constexpr int kZBackground = 0;
constexpr int kZPaper = 1;
// Same value as the paper's, so z alone does not order these two; addPaper() adds the paper first
// and the backdrop after it.
constexpr int kZCharacterBackdrop = 1;
constexpr int kZTitle = 2;
constexpr int kZDescription = 20;

constexpr float kDescriptionSize = 26.0f;
constexpr float kDescriptionLineHeight = 34.0f;
constexpr engine::Color4B kDescriptionColor(106, 15, 6, 255);

constexpr const char* kBackground = "bg_home.png";
constexpr const char* kTallBackground = "tall/bg_home.png";
// The tall background's wall between its header band (161 deep) and its table (287 high) is
// centred this far above the picture's middle: the card stands there, clear of both.
constexpr float kTallPaperRaise = 63.0f;
// On tablets the card hangs this far under the safe top, below the header band.
constexpr float kTabletPaperBelowTop = 120.0f;
constexpr float kDescriptionBelowTop = 208.0f;
// The collection button stands 8 higher than the phone layout's 108 so that it keeps clear of
// the tagline's three lines below it.
constexpr float kJumpBelowTop = 100.0f;

// The row under Start: records, share and more apps, from the centre.
constexpr float kRecordX = -200.0f;
constexpr float kShareX = -10.0f;
constexpr float kMoreAppsX = 190.0f;
constexpr float kRowCentre = (kRecordX + kMoreAppsX) / 2;

// The header buttons sit this far left and right of the centre.
constexpr float kHeaderOffset = 314.0f;
// From one header button's right edge to the next one's: a 64-unit button and a gap.
constexpr float kHeaderButtonStep = 74.0f;

// The context's stored flag, always written as true alongside the field (the record scene reads
// the field; the stored value only says the home scene has been left once).
void setFromJumpButton(bool value) {
    Game::getInstance()->fromJumpButton = value;
    // init() comes through here as well, so building a home layer is enough to write the stored
    // value.
    DataManager::getInstance()->saveData(kFromJumpButtonKey, true, true);
}

}  // namespace

std::unique_ptr<engine::Scene> HomeScene::scene() {
    auto scene = engine::Scene::create();
    scene->setTag(kSceneTag);
    scene->setName("home");
    // If the layer cannot be built, the scene is still returned, tagged but empty, rather than
    // null.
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

std::vector<std::string> HomeScene::atlasNames() {
    // The title, its buttons and the header (Home), and the background where the screen is not
    // a tall phone's (Game-1; a tall phone's is in the atlas of its shape).
    if (sceneframe::isTallPhone(CommonFunction::getInstance()->isTablet()))
        return {"Home"};
    return {"Home", "Game-1"};
}

std::vector<std::string> HomeScene::shapePlists() {
    const bool tablet = CommonFunction::getInstance()->isTablet();
    if (!sceneframe::isTallPhone(tablet))
        return {};
    return {sceneframe::shapeAtlas(tablet)};
}

bool HomeScene::init() {
    setName("HomeScene");
    atlases_ = atlaspages::Hold(atlasNames(), shapePlists());
    gameAtlases_ = scenes::holdAllAtlases(false);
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

// A name without a frame gives an empty sprite instead of null, so callers can name, anchor and
// place the result without a test. Its size may then be zero, which addPaper() checks before
// dividing.
std::unique_ptr<engine::Sprite> HomeScene::frameSprite(const std::string& name) const {
    auto sprite = engine::Sprite::createWithSpriteFrameName(name);
    if (!sprite)
        sprite = engine::Sprite::create();
    return sprite;
}

// PLIST makes the names atlas frames rather than image files. The listener holds the layer as a
// raw pointer, which works because the button sits in the layer's own tree and goes with it. The
// parent takes ownership; the pointer returned is for access only.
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
    const bool tall = sceneframe::isTallPhone(tablet_);
    sceneframe::loadShapeAtlas(tablet_);

    // Tall phones show the game scene's tall background: the header band deep enough for the
    // safe area, the table under the card.
    engine::Sprite* background =
        addChild(frameSprite(tall ? kTallBackground : kBackground), kZBackground);
    background->setName("background");
    background->setAnchorPoint(tablet_ ? Vec2::ANCHOR_MIDDLE_TOP : Vec2::ANCHOR_MIDDLE);
    background->setPosition(tablet_ ? Vec2(C.x, T) : C);
    sceneframe::coverScreen(background);

    // Phones centre the card (tall phones between the header band and the table); tablets hang
    // it under the header.
    engine::Sprite* paper = addChild(frameSprite("paper_home.png"), kZPaper);
    paper->setName("paper");
    const float halfHeight = paper->getContentSize().height / 2;
    float paperY = C.y;
    if (tablet_) {
        paperY = T - kTabletPaperBelowTop - halfHeight;
    } else if (tall) {
        paperY = background->getPositionY() + kTallPaperRaise * background->getScaleY();
    }
    paper->setPosition(Vec2(C.x, paperY));
    Frame frame{background, paperY, halfHeight};

    // What is printed on the card keeps its place on the card on every screen: the character
    // and its backdrop beside Start, the tagline and the title above them.
    engine::Sprite* backdrop = addChild(frameSprite("humanbg.png"), kZCharacterBackdrop);
    backdrop->setName("characterBackdrop");
    backdrop->setPosition(Vec2(C.x - 80, frame.paperY - 30));

    auto description = engine::Label::createWithTTF(
        LocalizedString("TITLE_DESC"), Game::getInstance()->fontFile, kDescriptionSize,
        engine::Size::ZERO, engine::TextHAlignment::CENTER);
    description->setName("description");
    description->setTextColor(kDescriptionColor);
    description->setLineHeight(kDescriptionLineHeight);
    description->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    description->setPosition(Vec2(C.x, frame.paperTop() - kDescriptionBelowTop));
    addChild(std::move(description), kZDescription);

    engine::Sprite* title = addChild(frameSprite(localised("title.png")), kZTitle);
    title->setName("title");
    title->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    title->setPosition(Vec2(C.x, frame.paperTop() - 350));
    return frame;
}

void HomeScene::setupMainMenuNode() {
    const Frame frame = addPaper();
    const Vec2 C = Game::SCREEN_CENTER;
    const float paperY = frame.paperY;
    // The header hangs from the background's top edge, never inside the unsafe top inset.
    const float headerY = sceneframe::headerTop(frame.background);

    // The buttons and the logo sit on the menu node, over everything; the sound switch is the
    // one button beside it, on the layer.
    menu_ = addChild(engine::Node::create(), kZMenu);
    menu_->setName("menu");

    struct ButtonRow {
        Button** slot;
        const char* name;
        std::string normal, pressed;
        Vec2 position;
        void (HomeScene::*handler)();
    };
    const ButtonRow rows[] = {
        {&startButton_, "start", localised("btn_start_off.png"), localised("btn_start_on.png"),
         Vec2(C.x - 12, paperY - 107), &HomeScene::startBtnCallback},
        {&homeButton_, "home", "btn_header_home.png", "btn_header_home.png",
         Vec2(C.x - kHeaderOffset, headerY), &HomeScene::homeBtnCallback},
        {&jumpButton_, "noEatFeatures", localised("btn_jump_clct_off.png"),
         localised("btn_jump_clct_on.png"), Vec2(C.x + 105, frame.paperTop() - kJumpBelowTop),
         &HomeScene::noEatFeaturesBtnCallback},
    };
    for (const ButtonRow& row : rows) {
        *row.slot = addButton(menu_, row.normal, row.pressed, row.name, row.position, row.handler);
    }
    homeButton_->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    addBottomRow(paperY - 318);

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
    logo->setPosition(Vec2(frame.background->getPositionX(), headerY));
}

void HomeScene::addBottomRow(float y) {
    const float cx = Game::SCREEN_CENTER.x;
    // Records, share and more apps; without a catalogue page to open there is no more-apps
    // button, and the two left keep their spacing, centred where the three were.
    const bool withMoreApps = !Game::moreAppsPage().empty();
    const float shift = withMoreApps ? 0.0f : kRowCentre - (kRecordX + kShareX) / 2;
    recordButton_ =
        addButton(menu_, localised("btn_record.png"), localised("btn_record.png"), "record",
                  Vec2(cx + kRecordX + shift, y), &HomeScene::recordBtnCallback);
    shareButton_ = addButton(menu_, localised("btn_share.png"), localised("btn_share.png"), "share",
                             Vec2(cx + kShareX + shift, y), &HomeScene::shareBtnCallback);
    if (withMoreApps) {
        moreAppsButton_ =
            addButton(menu_, localised("btn_app.png"), localised("btn_app.png"), "moreApps",
                      Vec2(cx + kMoreAppsX, y), &HomeScene::moreAppsBtnCallback);
    }
}

// Changes the pictures only, not the setting. It uses soundButton_ without a test, so the button
// must exist first.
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
    gameAtlases_.loadMissing();
    AudioManager* audio = AudioManager::getInstance();
    if (audio->getAudio())
        audio->playBgm(kSoundHomeBgm, 0.0f, 0.0f);
}

void HomeScene::onExitTransitionDidStart() {
    Layer::onExitTransitionDidStart();
    AudioManager* audio = AudioManager::getInstance();
    // Stops without looking at the setting, so no home music can carry over into the next scene.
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
    // The order around setAudio() differs on purpose: turning off stops the music before the
    // setting changes, while turning on changes the setting before anything is asked to play.
    if (audio->getAudio()) {
        audio->pauseBgm();
        audio->stopBgm(0.0f);
        showSoundImages(false);
        audio->setAudio(false);
    } else {
        showSoundImages(true);
        audio->setAudio(true);
        // The click above was requested while the setting was still off, so it is requested again
        // now that sound is allowed.
        audio->playSfx(kSoundEffButton, false);
        audio->playBgm(kSoundHomeBgm, 0.0f, 0.0f);
    }
}

bool HomeScene::gotoRecordScene() {
    // The game's pictures that the record scene does not show go before it loads its own.
    gameAtlases_.forget();
    // The record scene opens on the tab the context's fromJumpButton names, set by the caller.
    std::unique_ptr<engine::Scene> records = scenes::records();
    if (!records) {
        engine::log("HomeScene: no record scene to open");
        gameAtlases_ = scenes::holdAllAtlases();
        return false;
    }
    engine::Director::getInstance().replaceSceneWithFade(std::move(records));
    return true;
}

void HomeScene::noEatFeaturesBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    // The disabled button is the guard here, in place of a flag. It is switched off before the
    // record scene is built and stays off when the change succeeds.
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
    // Needed even though init() cleared it: a jump that found no record scene leaves the field
    // true on this same layer.
    setFromJumpButton(false);
    if (!gotoRecordScene())
        recordPressed_ = false;
}

std::string HomeScene::sharePicturePath() {
    // The name is appended directly, so the writable path has to end with its separator.
    return engine::FileUtils::getInstance().getWritablePath() + kSharePicture;
}

void HomeScene::shareBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    std::string imagePath = LocalizedString("IMAGE_SHARE");
    const std::string link = LocalizedString("URL_SHARE_ANDROID");

    engine::Image picture;
    const std::string saved = sharePicturePath();
    // The share uses the copy in the writable directory when the picture can be both read and
    // written. If either step fails, the text from IMAGE_SHARE is passed on as it is and the share
    // still opens.
    if (picture.initWithImageFile(imagePath) && picture.saveToFile(saved)) {
        imagePath = saved;
    } else {
        engine::log("HomeScene: cannot save the share picture %s as %s", imagePath.c_str(),
                    saved.c_str());
    }
    CommonFunction* java = CommonFunction::getInstance();
    // Must come before showGameShare(), which takes no arguments and depends on what was set here.
    java->setGameShareInfo(LocalizedString("SHARE_HOME"), link, LocalizedString("SHARE_TAG"),
                           imagePath);
    java->showGameShare();
}

void HomeScene::moreAppsBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    engine::Director::getInstance().pushScene(
        engine::TransitionMoveInB::create(kMoreAppsSlideSeconds, scenes::moreApps()));
}

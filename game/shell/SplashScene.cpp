/*
 * Prepares the game context and atlases, then leads through permission and consent to the first
 * playable scene. The constructor does the loading; onEnter settles consent and schedules
 * startGame, which schedules gotoStart or gotoTitle. The static functions build their lists from
 * atlasNames, so prefetching, loading and holding cover the same set.
 */
#include "game/shell/SplashScene.h"

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/AtlasPages.h"
#include "game/shell/ConsentManager.h"
#include "game/shell/Game.h"
#include "game/shell/GameScenes.h"
#include "game/shell/NotificationManager.h"
#include "game/shell/SceneFrame.h"

namespace {

constexpr const char* kStartGameKey = "splash-start-game";
constexpr const char* kLeaveKey = "splash-leave";

}  // namespace

std::unique_ptr<SplashScene> SplashScene::create() {
    return std::make_unique<SplashScene>();
}

SplashScene::SplashScene() {
    setName("splash");
    // The context comes first, because the choice of the shape atlas reads Game::SCREEN_SIZE.
    // Unused textures are cleared last, once the hold keeps the needed ones loaded.
    Game::getInstance()->initInstance();
    atlases_ = holdAtlases();
    engine::TextureCache::getInstance().removeUnusedTextures();
}

std::vector<std::string> SplashScene::atlasNames() {
    // Fifteen names in all: these three, Food-1 to Food-7 and Game-1 to Game-5.
    std::vector<std::string> names = {"Death-1", "Home", "Review"};
    for (int i = 1; i <= 7; ++i)
        names.push_back("Food-" + std::to_string(i));
    for (int i = 1; i <= 5; ++i)
        names.push_back("Game-" + std::to_string(i));
    return names;
}

std::vector<std::string> SplashScene::atlasFiles(const std::string& languageFolder) {
    std::vector<std::string> list = atlaspages::plists(atlasNames(), languageFolder);
    const std::string shape = sceneframe::shapeAtlas(CommonFunction::getInstance()->isTablet());
    if (!shape.empty())
        list.push_back(shape);
    return list;
}

std::vector<std::string> SplashScene::atlasFiles() {
    return atlasFiles(atlaspages::currentLanguageFolder());
}

namespace {

// Turns the empty name for a common shape into an empty list, so that no blank file name reaches
// the loader.
std::vector<std::string> shapePlists() {
    const std::string plist = sceneframe::shapeAtlas(CommonFunction::getInstance()->isTablet());
    if (plist.empty())
        return {};
    return {plist};
}

}  // namespace

int SplashScene::loadAtlases(const std::function<bool()>& whileWaiting) {
    return atlaspages::load(atlasNames(), shapePlists(), whileWaiting);
}

atlaspages::Hold SplashScene::holdAtlases(bool loadNow) {
    return atlaspages::Hold(atlasNames(), shapePlists(), loadNow);
}

void SplashScene::prefetchCommonAtlases() {
    engine::SpriteFrameCache::getInstance().prefetchPictures(
        atlaspages::commonPlists(atlasNames()));
}

void SplashScene::prefetchLanguageAtlases() {
    // The folder comes from the start language rather than from currentLanguageFolder, since this
    // runs before the context exists.
    const std::string folder = atlaspages::languageFolder(Game::startLanguageDirectory());
    engine::SpriteFrameCache::getInstance().prefetchPictures(
        atlaspages::plists(atlasNames(), folder));
}

void SplashScene::onEnter() {
    Scene::onEnter();
    ConsentManager* consent = ConsentManager::getInstance();
    // On this platform the tracking permission is granted at once, inside this call.
    consent->grantAppTrackingPermission([this, consent](bool) {
        NotificationManager::getInstance()->grantPermission();
        // While consent is needed nothing is scheduled here. Popping the consent scene runs
        // onEnter again, and the start goes ahead once this returns false.
        if (consent->requestUserConsent()) {
            // The dialog speaks the device's language, whatever the game's is.
            LocaleManager::getInstance()->setLanguage(LocaleManager::getDeviceLanguage());
            engine::Director::getInstance().pushScene(scenes::consent());
            return;
        }
        // The two delays add up: startGame runs one second after this, and the fade begins one
        // second later still.
        scheduleOnce([this](float dt) { startGame(dt); }, kStartGameDelay, kStartGameKey);
    });
}

void SplashScene::startGame(float) {
    Game::getInstance()->initComponent();
    // A missing entry reads as true, so a fresh install goes to the language choice. StartScene
    // stores false once a language has been set, and later launches go to the home scene.
    const bool firstStart = DataManager::getInstance()->loadData(kFirstStartGameKey, true, true);
    if (firstStart) {
        scheduleOnce([this](float dt) { gotoStart(dt); }, kLeaveDelay, kLeaveKey);
    } else {
        scheduleOnce([this](float dt) { gotoTitle(dt); }, kLeaveDelay, kLeaveKey);
    }
}

void SplashScene::gotoStart(float) {
    engine::Director::getInstance().replaceSceneWithFade(scenes::start());
}

void SplashScene::gotoTitle(float) {
    engine::Director::getInstance().replaceSceneWithFade(scenes::home());
}

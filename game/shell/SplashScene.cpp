#include "game/shell/SplashScene.h"

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/platform/CommonFunction.h"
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
    Game::getInstance()->initInstance();
    loadAtlases();
    engine::TextureCache::getInstance().removeUnusedTextures();
}

std::vector<std::string> SplashScene::atlasFiles() {
    std::vector<std::string> list = {"artworks/Death-1.plist", "artworks/Home.plist",
                                     "artworks/Review.plist"};
    for (int i = 1; i <= 8; ++i)
        list.push_back("artworks/Food-" + std::to_string(i) + ".plist");
    for (int i = 1; i <= 5; ++i)
        list.push_back("artworks/Game-" + std::to_string(i) + ".plist");
    for (int i = 1; i <= 4; ++i)
        list.push_back("artworks/Record-" + std::to_string(i) + ".plist");
    const std::string shape = sceneframe::shapeAtlas(CommonFunction::getInstance()->isTablet());
    if (!shape.empty())
        list.push_back(shape);
    return list;
}

int SplashScene::loadAtlases() {
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    std::vector<std::string> missing;
    for (const std::string& file : atlasFiles()) {
        if (!frames.isSpriteFramesWithFileLoaded(file))
            missing.push_back(file);
    }
    frames.addSpriteFramesWithFiles(missing);
    int loaded = 0;
    for (const std::string& file : missing) {
        if (frames.isSpriteFramesWithFileLoaded(file))
            ++loaded;
    }
    return loaded;
}

void SplashScene::onEnter() {
    Scene::onEnter();
    ConsentManager* consent = ConsentManager::getInstance();
    // On this platform the tracking permission is granted at once, inside this call.
    consent->grantAppTrackingPermission([this, consent](bool) {
        NotificationManager::getInstance()->grantPermission();
        if (consent->requestUserConsent()) {
            // The dialog speaks the device's language, whatever the game's is.
            LocaleManager::getInstance()->setLanguage(LocaleManager::getDeviceLanguage());
            engine::Director::getInstance().pushScene(scenes::consent());
            return;
        }
        scheduleOnce([this](float dt) { startGame(dt); }, kStartGameDelay, kStartGameKey);
    });
}

void SplashScene::startGame(float) {
    Game::getInstance()->initComponent();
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

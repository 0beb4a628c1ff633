#include "game/shell/GameScenes.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "engine/scene/Transition.h"
#include "game/gameplay/GameScene.h"
#include "game/records/RecordScene.h"
#include "game/shell/ConsentScene.h"
#include "game/shell/HomeScene.h"
#include "game/shell/MoreAppScene.h"
#include "game/shell/SplashScene.h"
#include "game/shell/StartScene.h"

namespace {

constexpr const char* kGameSceneName = "game";
constexpr const char* kRecordSceneName = "record";
// The record scene's tag, which names it when it carries no name of its own.
constexpr int kRecordSceneTag = 999;

}  // namespace

namespace scenes {

std::unique_ptr<engine::Scene> splash() {
    return SplashScene::create();
}

std::unique_ptr<engine::Scene> consent() {
    return ConsentScene::create();
}

std::unique_ptr<engine::Scene> start() {
    return StartScene::scene();
}

std::unique_ptr<engine::Scene> home() {
    return HomeScene::scene();
}

std::unique_ptr<engine::Scene> moreApps() {
    return MoreAppScene::scene();
}

std::unique_ptr<engine::Scene> game() {
    return GameScene::scene();
}

std::unique_ptr<engine::Scene> records() {
    return RecordScene::scene();
}

std::unique_ptr<engine::Scene> recordsOnRecordsTab() {
    return RecordScene::sceneOnRecordsTab();
}

std::unique_ptr<engine::Scene> recordsOnCollectionTab() {
    return RecordScene::sceneOnCollectionTab();
}

int loadAllAtlases(const std::function<bool()>& whileWaiting) {
    return SplashScene::loadAtlases(whileWaiting);
}

atlaspages::Hold holdAllAtlases(bool loadNow) {
    return SplashScene::holdAtlases(loadNow);
}

}  // namespace scenes

void registerGameScenes() {
    engine::SceneRegistry& registry = engine::SceneRegistry::getInstance();
    registry.registerScene("splash", scenes::splash);
    registry.registerScene("consent", scenes::consent);
    registry.registerScene("start", scenes::start);
    registry.registerScene("home", scenes::home);
    registry.registerScene("moreApps", scenes::moreApps);
    registry.registerScene(kGameSceneName, scenes::game);
    registry.registerScene(kRecordSceneName, scenes::recordsOnRecordsTab);
    registry.registerScene("collection", scenes::recordsOnCollectionTab);
}

std::string gameSceneName(const engine::Scene* scene) {
    if (const auto* transition = dynamic_cast<const engine::TransitionScene*>(scene))
        scene = transition->getInScene();
    if (scene == nullptr)
        return {};
    if (!scene->getName().empty())
        return scene->getName();
    if (scene->getTag() == kRecordSceneTag)
        return kRecordSceneName;
    for (const engine::Node* child : scene->getChildren()) {
        if (dynamic_cast<const GameScene*>(child) != nullptr)
            return kGameSceneName;
    }
    return {};
}

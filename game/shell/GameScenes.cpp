/*
 * Links scenes and registry names in both directions: one function registers a factory under each
 * name, the other works out the name of a live scene. Both use the same constants for the game and
 * record scenes, so the name worked out matches the one registered.
 */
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

void registerGameScenes() {
    engine::SceneRegistry& scenes = engine::SceneRegistry::getInstance();
    scenes.registerScene("splash", [] { return SplashScene::create(); });
    scenes.registerScene("consent", [] { return ConsentScene::create(); });
    scenes.registerScene("start", [] { return StartScene::scene(); });
    scenes.registerScene("home", [] { return HomeScene::scene(); });
    scenes.registerScene("moreApps", [] { return MoreAppScene::scene(); });
    scenes.registerScene(kGameSceneName, [] { return GameScene::scene(); });
    scenes.registerScene(kRecordSceneName, [] { return RecordScene::sceneOnRecordsTab(); });
    scenes.registerScene("collection", [] { return RecordScene::sceneOnCollectionTab(); });
}

std::string gameSceneName(const engine::Scene* scene) {
    // Unwrapped first, so that the checks below look at the incoming scene; the null check after
    // it covers both a null argument and a transition that has no incoming scene.
    if (const auto* transition = dynamic_cast<const engine::TransitionScene*>(scene))
        scene = transition->getInScene();
    if (scene == nullptr)
        return {};
    if (!scene->getName().empty())
        return scene->getName();
    // An unnamed scene with tag 999 gives "record" whichever tab it shows.
    if (scene->getTag() == kRecordSceneTag)
        return kRecordSceneName;
    // Only direct children are searched; a GameScene nested deeper is not found.
    for (const engine::Node* child : scene->getChildren()) {
        if (dynamic_cast<const GameScene*>(child) != nullptr)
            return kGameSceneName;
    }
    return {};
}

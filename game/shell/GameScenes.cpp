#include "game/shell/GameScenes.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "game/gameplay/GameScene.h"

void registerGameScenes() {
    engine::SceneRegistry& scenes = engine::SceneRegistry::getInstance();
    scenes.registerScene("game", [] { return GameScene::scene(); });
}

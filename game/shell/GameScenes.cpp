#include "game/shell/GameScenes.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "game/gameplay/GameScene.h"
#include "game/records/RecordScene.h"

void registerGameScenes() {
    engine::SceneRegistry& scenes = engine::SceneRegistry::getInstance();
    scenes.registerScene("game", [] { return GameScene::scene(); });
    scenes.registerScene("record", [] { return RecordScene::sceneOnRecordsTab(); });
    scenes.registerScene("collection", [] { return RecordScene::sceneOnCollectionTab(); });
}

#include "game/shell/GameScenes.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "engine/scene/Transition.h"
#include "game/gameplay/GameScene.h"
#include "game/records/RecordScene.h"
#include "game/shell/AtlasPages.h"
#include "game/shell/ConsentScene.h"
#include "game/shell/HomeScene.h"
#include "game/shell/MoreAppScene.h"
#include "game/shell/PackWaitScene.h"
#include "game/shell/SplashScene.h"
#include "game/shell/StartScene.h"

namespace {

constexpr const char* kGameSceneName = "game";
constexpr const char* kRecordSceneName = "record";
// The record scene's tag, which names it when it carries no name of its own.
constexpr int kRecordSceneTag = 999;

// The packs of the assets a web page fetches after the game has started (host/web/make_site.py
// lays them out): the death pictures and the game's music, the record scene's pictures and
// music, the traditional Chinese font, and the pages of each language's pictures ("lang-ja",
// "lang-en", ...).
constexpr const char* kGamePack = "game";
constexpr const char* kRecordsPack = "records";
constexpr const char* kTraditionalFontPack = "font-tc";
constexpr const char* kLanguagePackPrefix = "lang-";

// What the play language's screens need: its pictures' pages, and its font.
std::vector<std::string> languagePacks() {
    std::string folder = atlaspages::currentLanguageFolder();  // "ja/", "zh/", ...
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    std::vector<std::string> packs = {kLanguagePackPrefix + folder};
    if (folder == "zh" || folder == "sh")
        packs.push_back(kTraditionalFontPack);
    return packs;
}

// The scene `make` builds once the play language's packs and `more` are on hand; until then
// a scene that waits for them.
std::unique_ptr<engine::Scene> afterPacks(std::vector<std::string> more,
                                          std::function<std::unique_ptr<engine::Scene>()> make) {
    std::vector<std::string> packs = languagePacks();
    packs.insert(packs.end(), more.begin(), more.end());
    // Made once they are in, the scene's atlas holds load the pages that came since the splash
    // loaded its own (the play language's).
    return PackWaitScene::when(std::move(packs), std::move(make), HomeScene::scene);
}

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
    return afterPacks({}, HomeScene::scene);
}

std::unique_ptr<engine::Scene> moreApps() {
    return afterPacks({}, MoreAppScene::scene);
}

std::unique_ptr<engine::Scene> game() {
    return afterPacks({kGamePack}, GameScene::scene);
}

std::unique_ptr<engine::Scene> records() {
    return afterPacks({kRecordsPack}, RecordScene::scene);
}

std::unique_ptr<engine::Scene> recordsOnRecordsTab() {
    return afterPacks({kRecordsPack}, RecordScene::sceneOnRecordsTab);
}

std::unique_ptr<engine::Scene> recordsOnCollectionTab() {
    return afterPacks({kRecordsPack}, RecordScene::sceneOnCollectionTab);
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

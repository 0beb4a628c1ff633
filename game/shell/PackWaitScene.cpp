/*
 * Delays the making of a scene until its asset packs are ready. when() either makes the scene at
 * once or returns a waiting scene holding both makers, whose update then polls the packs each
 * frame and swaps itself out.
 */
#include "game/shell/PackWaitScene.h"

#include <utility>

#include "engine/platform/AssetPacks.h"
#include "engine/scene/Director.h"

namespace {

constexpr const char* kSceneName = "loading";

}  // namespace

std::unique_ptr<engine::Scene> PackWaitScene::when(std::vector<std::string> packs, Maker make,
                                                   Maker fallback) {
    if (engine::AssetPacks::ready(packs)) {
        std::unique_ptr<engine::Scene> made = make();
        // The fallback's result is passed on unchecked, so it has to make a scene itself.
        return made ? std::move(made) : fallback();
    }
    return std::make_unique<PackWaitScene>(std::move(packs), std::move(make), std::move(fallback));
}

PackWaitScene::PackWaitScene(std::vector<std::string> packs, Maker make, Maker fallback)
    : packs_(std::move(packs)), make_(std::move(make)), fallback_(std::move(fallback)) {
    setName(kSceneName);
}

void PackWaitScene::onEnter() {
    Scene::onEnter();
    engine::AssetPacks::setWaiting(true);
    scheduleUpdate();
}

// Mirrors onEnter in reverse, so the waiting flag is cleared however the scene leaves.
void PackWaitScene::onExit() {
    unscheduleUpdate();
    engine::AssetPacks::setWaiting(false);
    Scene::onExit();
}

void PackWaitScene::update(float) {
    engine::Director& director = engine::Director::getInstance();
    // Not while the fade into this scene runs: the scene is replaced once it is the one shown.
    if (replaced_ || director.getRunningScene() != this || !engine::AssetPacks::ready(packs_)) {
        return;
    }
    // Set before the maker runs, so that a further update cannot make a second scene.
    replaced_ = true;
    std::unique_ptr<engine::Scene> made = make_();
    director.replaceScene(made ? std::move(made) : fallback_());
}

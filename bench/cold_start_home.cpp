// A returning player's cold start, headless: from the splash scene's creation (the game context,
// every atlas, the consent check, the SDKs) to the first frame in which the home scene is on
// screen and takes touches, beside the time the same atlases take to load alone in the same
// run. The designed pauses of the splash scene (1 s, 1 s) and the 0.3 s fade are stepped over
// in a few long frames: the figure is the work, not the waiting. Counters: atlas_ms (the
// atlases alone) and ratio (cold start / atlases); decode_once_ms (the same PNG files decoded
// once, one after the other on this thread) and ratio_decode_once (cold start / that).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/render/Image.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/UserStore.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/shell/ConsentManager.h"
#include "game/shell/Game.h"
#include "game/shell/GameScenes.h"
#include "game/shell/SplashScene.h"

namespace {

#ifdef OMB_BUILD_ASSET_DIR
constexpr const char* kAssetDir = OMB_BUILD_ASSET_DIR;
#else
constexpr const char* kAssetDir = "build/assets";
#endif

// Long frames that step over the splash scene's pauses and the fade.
constexpr float kLongFrame = 0.35f;
constexpr int kFrameLimit = 100;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void dropEverythingLoaded() {
    engine::Director::getInstance().reset();
    engine::MainThreadQueue::shared().clear();
    Game::destroyInstance();
    ConsentManager::destroyInstance();
    AudioManager::destroyInstance();
    LocaleManager::replaceInstance(nullptr);
    engine::SpriteFrameCache::getInstance().removeSpriteFrames();
    engine::TextureCache::getInstance().removeAllTextures();
}

// Decoding the PNG files of the splash scene's atlases once, one after the other on this thread.
double decodeOnceMilliseconds() {
    Clock::time_point start = Clock::now();
    for (const std::string& plist : SplashScene::atlasFiles()) {
        const std::filesystem::path png = std::filesystem::path(kAssetDir) /
                                          std::filesystem::path(plist).replace_extension(".png");
        engine::Image image;
        image.initWithImageFile(png.string());
        benchmark::DoNotOptimize(image.getData());
    }
    return millisecondsSince(start);
}

bool homeIsInteractive() {
    engine::Scene* running = engine::Director::getInstance().getRunningScene();
    return running != nullptr && running->getName() == "home";
}

void BM_ColdStartToHome(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("omb-bench-cold-start-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::UserStore::shared().open((dir / "store.db").string());
    engine::FileUtils& files = engine::FileUtils::getInstance();
    files.setAssetRoot(kAssetDir);
    files.setSearchPaths({"", "artworks"});
    files.setWritablePath(dir.string() + "/");
    engine::AudioEngine::useNullBackend();
    registerGameScenes();

    engine::View view;
    view.setFrameSize(640, 960);
    view.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    auto renderer = engine::SdlRenderer::createOffscreen(640, 960);
    engine::Director& director = engine::Director::getInstance();
    director.setView(&view);
    director.setRenderer(renderer.get());

    // A returning player: the language chosen, the consent known.
    DataManager::getInstance()->saveData("FIRST_START_GAME_KEY", false, true);
    engine::UserStore::shared().setIntegerForKey(ConsentManager::kConsentKey, 1);

    double atlasTotal = 0, coldTotal = 0, decodeTotal = 0;
    int frames = 0;
    for (auto _ : state) {
        dropEverythingLoaded();
        Clock::time_point start = Clock::now();
        SplashScene::loadAtlases();
        const double atlas = millisecondsSince(start);

        dropEverythingLoaded();
        start = Clock::now();
        director.runWithScene(SplashScene::create());
        frames = 0;
        while (!homeIsInteractive() && frames < kFrameLimit) {
            director.mainLoop(kLongFrame);
            ++frames;
        }
        director.setNeedsRedraw();
        director.mainLoop(engine::Director::kDefaultDt);
        const double cold = millisecondsSince(start);
        if (!homeIsInteractive()) {
            state.SkipWithError("the home scene never came: build the assets first");
            break;
        }
        state.SetIterationTime(cold / 1000.0);
        state.PauseTiming();
        decodeTotal += decodeOnceMilliseconds();
        state.ResumeTiming();
        atlasTotal += atlas;
        coldTotal += cold;
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["atlas_ms"] = atlasTotal / n;
        state.counters["ratio"] = coldTotal / atlasTotal;
        state.counters["decode_once_ms"] = decodeTotal / n;
        state.counters["ratio_decode_once"] = coldTotal / decodeTotal;
    }
    state.counters["frames"] = frames + 1;

    dropEverythingLoaded();
    director.setRenderer(nullptr);
    director.setView(nullptr);
    engine::UserStore::shared().close();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_ColdStartToHome)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

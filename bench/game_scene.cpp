// One frame of the game scene while the day-start sequence runs: actions and callbacks stepped
// by 1/60 s and the whole screen drawn with the offscreen renderer at 640 x 960.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/OffscreenStage.h"
#include "engine/core/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/UserStore.h"
#include "game/gameplay/GameScene.h"
#include "game/shell/Game.h"

namespace {

#ifdef OMB_BUILD_ASSET_DIR
constexpr const char* kAssetDir = OMB_BUILD_ASSET_DIR;
#else
// Relative to the working directory, so without the macro the benchmark must be started from the
// directory that contains build.
constexpr const char* kAssetDir = "build/assets";
#endif

// A game context on the built assets and a throw-away store, with the scene on screen.
class GameSceneBench {
public:
    // stage_ is a member and therefore complete before this body runs, so the scene is built with
    // a view and a renderer in place. The store and the asset paths are set up before the game
    // context, and the context before the scene. The closing frame keeps first-time work out of
    // the measurement.
    GameSceneBench() {
        storeDir_ = std::filesystem::temp_directory_path() /
                    ("omb-bench-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(storeDir_);
        engine::UserStore::shared().open((storeDir_ / "store.db").string());

        engine::FileUtils& files = engine::FileUtils::getInstance();
        files.setAssetRoot(kAssetDir);
        files.addSearchPath("artworks");
        engine::Director& director = engine::Director::getInstance();
        Game::getInstance()->initInstance();
        director.runWithScene(GameScene::scene());
        director.mainLoop(engine::Director::kDefaultDt);
    }
    // Runs before stage_ is destroyed, so the scene is released while its renderer still exists.
    // The store is closed only after the game context is gone, and its directory is deleted last.
    ~GameSceneBench() {
        engine::Director& director = engine::Director::getInstance();
        director.reset();
        director.setRenderer(nullptr);
        director.setView(nullptr);
        Game::destroyInstance();
        engine::UserStore::shared().close();
        std::error_code ignored;
        std::filesystem::remove_all(storeDir_, ignored);
    }

    // Looked up on each call and not cached; null when no scene runs or the running one has no
    // child of that name.
    GameScene* scene() const {
        engine::Scene* running = engine::Director::getInstance().getRunningScene();
        return running != nullptr ? running->getChildByName<GameScene>("GameScene") : nullptr;
    }
    bool ready() const { return stage_.ready() && scene() != nullptr; }

    // Starts the day-start sequence again (as a Turu power choice does).
    void replayDayStart() {
        // The result of scene() is not checked here, so ready() must have returned true
        // beforehand.
        scene()->turuSameFoodBtnCallback(0);
        elapsed_ = 0.0;
    }
    // The margin of 0.05 s is three frames of 1/60 s: the sequence is started again shortly before
    // it would end, so the loop does not measure what follows it.
    bool dayStartRunning() const { return elapsed_ < GameScene::kDayStartSeconds - 0.05; }

    void frame() {
        engine::Director& director = engine::Director::getInstance();
        // Without this request a frame in which nothing changed could skip its drawing and pull
        // the average down.
        director.setNeedsRedraw();
        director.mainLoop(engine::Director::kDefaultDt);
        // Counts simulated time, not wall-clock time, so the sequence restarts after the same
        // number of frames on a fast or a slow machine.
        elapsed_ += engine::Director::kDefaultDt;
    }

private:
    std::filesystem::path storeDir_;
    bench::OffscreenStage stage_;
    double elapsed_ = 0.0;
};

void BM_GameSceneDayStartFrame(benchmark::State& state) {
    GameSceneBench bench;
    if (!bench.ready()) {
        state.SkipWithError("the game scene could not be built (assets missing?)");
        return;
    }
    bench.replayDayStart();
    for (auto _ : state) {
        if (!bench.dayStartRunning()) {
            // Restarting the sequence is not part of a frame, so the clock is stopped around it.
            state.PauseTiming();
            bench.replayDayStart();
            state.ResumeTiming();
        }
        bench.frame();
    }
}
BENCHMARK(BM_GameSceneDayStartFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

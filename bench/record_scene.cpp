// The record scene on a store of 1,000 lives and the full catalogue (two foods in three met,
// so the grid holds buttons, marks and signs): building the whole scene, and one frame of the
// collection tab while a finger scrolls the grid, drawn with the offscreen renderer at
// 640 x 960.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/OffscreenStage.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/UserStore.h"
#include "engine/ui/ScrollView.h"
#include "game/gameplay/FoodManager.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"
#include "game/records/CollectionTab.h"
#include "game/records/RecordManager.h"
#include "game/records/RecordScene.h"
#include "game/shell/Game.h"

namespace {

namespace fs = std::filesystem;

#ifdef OMB_BUILD_ASSET_DIR
constexpr const char* kAssetDir = OMB_BUILD_ASSET_DIR;
#else
constexpr const char* kAssetDir = "build/assets";
#endif
constexpr int kLives = 1000;

// A game context on the built assets and a store of 1,000 lives in a scratch directory (on
// the memory file system where there is one: building it is one durable write per key).
class RecordSceneBench {
public:
    RecordSceneBench() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "omb-bench-record-scene-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        engine::UserStore::shared().open((dir_ / "store.db").string());

        engine::FileUtils& files = engine::FileUtils::getInstance();
        files.setAssetRoot(kAssetDir);
        files.addSearchPath("artworks");

        engine::setLogSink([](const std::string&) {});
        Game* game = Game::getInstance();
        game->initInstance();
        for (int i = 0; i < kLives; ++i) {
            game->getRecordManager()->addRecord(1 + i % 6, 1 + i % 20, i % 3, "2026/12/1  12:00",
                                                1 + i % 90, 1 + i % 40);
        }
        int n = 0;
        for (const FoodGroup& group : game->foodManager->getAllFoods()) {
            for (FoodInfo* food : group) {
                if (n++ % 3 == 2) {
                    continue;
                }
                Collection* entry =
                    game->getCollectionManager()->getCollection(food->type - 1, food->id - 1);
                entry->unlock();
                entry->setNew(n % 2 == 0);
                entry->addEat();
            }
        }
        engine::setLogSink({});
        game->firstStart = false;
        RecordScene::loadAtlases();
    }
    ~RecordSceneBench() {
        engine::Director& director = engine::Director::getInstance();
        director.reset();
        director.setRenderer(nullptr);
        director.setView(nullptr);
        Game::destroyInstance();
        engine::UserStore::shared().close();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    bool ready() const { return stage_.ready(); }

private:
    fs::path dir_;
    bench::OffscreenStage stage_;
};

void BM_RecordSceneBuild(benchmark::State& state) {
    RecordSceneBench bench;
    if (!bench.ready()) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    for (auto _ : state) {
        auto scene = RecordScene::sceneOnCollectionTab();
        benchmark::DoNotOptimize(scene.get());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordSceneBuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CollectionScrollFrame(benchmark::State& state) {
    RecordSceneBench bench;
    engine::Director& director = engine::Director::getInstance();
    director.runWithScene(RecordScene::sceneOnCollectionTab());
    director.mainLoop(engine::Director::kDefaultDt);
    RecordScene* scene = RecordScene::getInstance();
    if (!bench.ready() || scene == nullptr) {
        state.SkipWithError("the record scene could not be built (assets missing?)");
        return;
    }
    engine::ui::ScrollView* grid = scene->collectionTab().grid();
    const engine::Vec2 start = grid->convertToWorldSpace(engine::Vec2(250, 100));
    // The finger goes up and down the grid, 6 units a frame, without ever lifting.
    director.injectTouchBegan(0, start);
    float offset = 0;
    float stepUnits = 6;
    for (auto _ : state) {
        offset += stepUnits;
        if (offset > 480 || offset < 0) {
            stepUnits = -stepUnits;
        }
        director.injectTouchMoved(0, start + engine::Vec2(0, offset));
        director.setNeedsRedraw();
        director.mainLoop(engine::Director::kDefaultDt);
    }
    director.injectTouchEnded(0, start + engine::Vec2(0, offset));
}
BENCHMARK(BM_CollectionScrollFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

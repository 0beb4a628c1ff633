// The day's draw on the shipped catalogue: one weighted position in a group, and the whole
// offer (group, food, barred foods skipped, death chance), over the days of a long life. The
// balance simulator spends most of its time here.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Log.h"
#include "game/foundation/GameRandom.h"
#include "game/gameplay/DataRes.h"
#include "game/gameplay/FoodManager.h"

namespace {

constexpr int kLongLife = 60;

// The source tree's catalogue.
struct ShippedCatalogue {
    ShippedCatalogue() {
        engine::setLogSink([](const std::string&) {});
        reader.loadXML(OMB_SOURCE_ASSET_DIR "/data/food_data.xml");
        engine::setLogSink({});
        GameRandom::seed(1);
    }
    FoodManager* foods() { return reader.getFoodManager(); }
    DataRes reader;
};

void BM_GetRandomFoodId(benchmark::State& state) {
    ShippedCatalogue catalogue;
    FoodManager* foods = catalogue.foods();
    if (foods == nullptr) {
        state.SkipWithError("no shipped catalogue");
        return;
    }
    int day = 0;
    for (auto _ : state) {
        day = day % kLongLife + 1;
        benchmark::DoNotOptimize(
            foods->getRandomFoodId(day % FoodManager::kRegularGroupCount, day));
    }
}
BENCHMARK(BM_GetRandomFoodId);

void BM_GetRandomFood(benchmark::State& state) {
    ShippedCatalogue catalogue;
    FoodManager* foods = catalogue.foods();
    if (foods == nullptr) {
        state.SkipWithError("no shipped catalogue");
        return;
    }
    int day = 0;
    for (auto _ : state) {
        day = day % kLongLife + 1;
        benchmark::DoNotOptimize(foods->getRandomFood(day, -1));
    }
}
BENCHMARK(BM_GetRandomFood);

}  // namespace

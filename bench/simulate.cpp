// Runs per second of the balance simulator on the shipped catalogue: each strategy plays whole
// lives through the game's own life model (LifeRun), as `onemorebite-simulate` does.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Log.h"
#include "game/foundation/GameRandom.h"
#include "game/gameplay/DataRes.h"
#include "tools/simulate/Simulation.h"

namespace {

void BM_SimulatorRuns(benchmark::State& state, simulate::Strategy strategy) {
    engine::setLogSink([](const std::string&) {});
    DataRes reader;
    if (!reader.loadXML(std::string(OMB_SOURCE_ASSET_DIR) + "/" + DataRes::foodDataPath(""))) {
        engine::setLogSink({});
        state.SkipWithError("the shipped food data could not be read");
        return;
    }
    GameRandom::seed(1);
    simulate::Simulator simulator(reader.getFoodManager(), simulate::Options{});
    for (auto _ : state) {
        benchmark::DoNotOptimize(simulator.playRun(strategy));
    }
    state.counters["runs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    engine::setLogSink({});
}
BENCHMARK_CAPTURE(BM_SimulatorRuns, always, simulate::Strategy::AlwaysEat)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_SimulatorRuns, careful, simulate::Strategy::Careful)->MinTime(1.0);

}  // namespace

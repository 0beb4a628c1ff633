// Protected storage: typed saves and loads through DataManager on a store file, the decryption
// alone, and a plain store read for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "GameSettings.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataEncryptor.h"
#include "game/foundation/DataManager.h"

namespace {

// One store file per benchmark, removed afterwards.
class BenchStore {
public:
    // The process id keeps two runs at the same time out of each other's directory. Benchmarks
    // within one run reuse the name, which works because each removes the directory before the
    // next one starts.
    BenchStore() {
        dir_ = std::filesystem::temp_directory_path() /
               ("omb-bench-data-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        store.open((dir_ / "store.db").string());
    }
    // The store is closed before its directory is deleted. The error_code overload reports a
    // failed removal without throwing, which a destructor must not do.
    ~BenchStore() {
        store.close();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // DataManager is given this store's address, so a benchmark declares its BenchStore first:
    // locals are destroyed in reverse order, and the store outlives the manager.
    engine::UserStore store;

private:
    std::filesystem::path dir_;
};

void BM_SaveProtectedInt(benchmark::State& state) {
    BenchStore bench;
    DataManager data(&bench.store);
    int value = 0;
    // The value grows with each pass, so no save repeats the one before it.
    for (auto _ : state)
        data.saveData("ANOTHER_FOOD_LEFT", ++value, true);
}
BENCHMARK(BM_SaveProtectedInt);

void BM_LoadProtectedInt(benchmark::State& state) {
    BenchStore bench;
    DataManager data(&bench.store);
    // Saved once outside the timing, so that the loop reads a stored entry and not the default of
    // 20.
    data.saveData("ANOTHER_FOOD_LEFT", 1234, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(data.loadData("ANOTHER_FOOD_LEFT", 20, true));
}
BENCHMARK(BM_LoadProtectedInt);

void BM_SaveProtectedText(benchmark::State& state) {
    BenchStore bench;
    DataManager data(&bench.store);
    const std::string text = "20261223154501";
    for (auto _ : state)
        data.saveData("KEY_LAST_CLOUD_SAVE_TIME", text, true);
}
BENCHMARK(BM_SaveProtectedText);

void BM_LoadProtectedText(benchmark::State& state) {
    BenchStore bench;
    DataManager data(&bench.store);
    // The explicit std::string settles the type: in overload resolution a bare literal converts to
    // bool before it converts to std::string.
    data.saveData("RECORD_REASON_1", std::string("choked on a rice ball that was far too big"),
                  true);
    for (auto _ : state)
        benchmark::DoNotOptimize(data.loadData("RECORD_REASON_1", "", true));
}
BENCHMARK(BM_LoadProtectedText);

void BM_LoadPlainStoreText(benchmark::State& state) {
    BenchStore bench;
    // The same digits as in BM_LoadProtectedInt, written straight to the store, so the gap between
    // the two results is what DataManager adds to a read.
    bench.store.setStringForKey("ANOTHER_FOOD_LEFT", "1234");
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.store.getStringForKey("ANOTHER_FOOD_LEFT", "20"));
}
BENCHMARK(BM_LoadPlainStoreText);

void BM_DecryptInt(benchmark::State& state) {
    const std::string stored = DataEncryptor::getInstance()->encrypt("1234", OMB_STORE_KEY);
    for (auto _ : state)
        benchmark::DoNotOptimize(DataEncryptor::getInstance()->decrypt(stored, OMB_STORE_KEY));
}
BENCHMARK(BM_DecryptInt);

void BM_DecryptText(benchmark::State& state) {
    // The sentence of BM_LoadProtectedText, encrypted once before the loop; with no store
    // involved, the result is the share of that load spent on decryption.
    const std::string stored = DataEncryptor::getInstance()->encrypt(
        "choked on a rice ball that was far too big", OMB_STORE_KEY);
    for (auto _ : state)
        benchmark::DoNotOptimize(DataEncryptor::getInstance()->decrypt(stored, OMB_STORE_KEY));
}
BENCHMARK(BM_DecryptText);

}  // namespace

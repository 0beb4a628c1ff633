// A start that does not grow with the lives played: the host started headless on a store of
// 0, 100,000 and 1,000,000 stored lives until the first frame of the game, home and record
// scenes (wall time of the whole process) and its peak memory, each beside the same start on
// the empty store measured in the same run. Aims: within 1.2x the empty store's time and
// within 16 MiB of its peak memory. Run pinned (taskset -c 0-3) for figures on so many cores.
//
// The stores are made once in build/bench-lives/ (the entries exactly as the game stores
// them, written in one transaction) and started once before measuring, so that every measured
// start finds the store as a clean shutdown of the game leaves it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/HostProcess.h"
#include "engine/core/Log.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/records/RecordManager.h"

namespace {

#ifndef OMB_BUILD_DIR
#define OMB_BUILD_DIR "build"
#endif

namespace fs = std::filesystem;

const std::string kHost = std::string(OMB_BUILD_DIR) + "/bin/onemorebite";
const fs::path kStores = fs::path(OMB_BUILD_DIR) / "bench-lives";

using Run = HostRun;

Run runHost(const fs::path& dataDir, const std::string& scene) {
    return runHostProcess(kHost, {"--headless", "--data-dir", dataDir.string(), "--device-language",
                                  "en", "--scene", scene, "--frames", "1"});
}

void writeStore(const fs::path& file, int lives);

// The data directory of a store holding `lives` stored lives, made once.
fs::path storeWithLives(int lives) {
    const fs::path dir = kStores / std::to_string(lives);
    const fs::path file = dir / "UserStore.sqlite";
    if (fs::exists(dir / "ready")) {
        return dir;
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Made in a child process, so that this one stays small: a started host's peak memory
    // counts that of the process that starts it.
    const pid_t maker = ::fork();
    if (maker == 0) {
        writeStore(file, lives);
        std::_Exit(0);
    }
    int status = 0;
    if (maker < 0 || ::waitpid(maker, &status, 0) != maker || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return {};
    }
    // One start and clean exit, as before any start the player makes.
    if (!runHost(dir, "home").ok) {
        return {};
    }
    std::FILE* ready = std::fopen((dir / "ready").c_str(), "w");
    if (ready != nullptr) {
        std::fclose(ready);
    }
    return dir;
}

// The store file of `lives` stored lives. The entries as the game writes them go into the
// in-memory store first (no syncing), the summary made by one load as a returning player's
// start would, and are then copied into the file in one transaction, with the store's table.
void writeStore(const fs::path& file, int lives) {
    engine::setLogSink([](const std::string&) {});
    engine::UserStore& memory = engine::UserStore::shared();
    memory.close();
    DataManager* data = DataManager::getInstance();
    for (int i = 0; i < lives; ++i) {
        const std::string n = std::to_string(i);
        data->saveData("RECORD_DAYS_" + n, 1 + (i * 7919) % 400, true);
        data->saveData("RECORD_FOODTYPE_" + n, 1 + i % 6, true);
        data->saveData("RECORD_FOODID_" + n, 1 + i % 20, true);
        data->saveData("RECORD_CAUSEINDEX_" + n, i % 3, true);
        data->saveData("RECORD_DATE_" + n, "2024/6/1  12:00", true);
        data->saveData("DEATH_INDEX_" + n, 1 + i % 40, true);
    }
    if (lives > 0) {
        data->saveData("MY_TOTAL_SAVED_RECORD", lives, true);
        RecordManager load(16, nullptr, [](const std::string& key) { return key; });
    }
    engine::setLogSink({});
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                 "value) WITHOUT ROWID; BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO entries VALUES (?1, 1, ?2)", -1, &insert, nullptr);
    memory.forEachStringWithPrefix("", [&](std::string_view key, std::string_view text) {
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    });
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The best of the runs so far: the figure of the work, not of a neighbour's noise.
void keepBest(Run& best, const Run& run) {
    if (!run.ok) {
        best.ok = false;
        return;
    }
    if (best.seconds == 0 || run.seconds < best.seconds) {
        best.seconds = run.seconds;
    }
    if (best.cpuSeconds == 0 || run.cpuSeconds < best.cpuSeconds) {
        best.cpuSeconds = run.cpuSeconds;
    }
    best.maxRssKb = std::max(best.maxRssKb, run.maxRssKb);
}

void BM_StartWithStoredLives(benchmark::State& state, const std::string& scene) {
    if (!fs::exists(kHost)) {
        state.SkipWithError("the host is not built");
        return;
    }
    const int lives = static_cast<int>(state.range(0));
    const fs::path empty = storeWithLives(0);
    const fs::path full = storeWithLives(lives);
    if (empty.empty() || full.empty()) {
        state.SkipWithError("the host failed on a store");
        return;
    }
    Run ours, reference;
    ours.ok = reference.ok = true;
    for (auto _ : state) {
        // Taken in turns, so that both see the same machine.
        for (int k = 0; k < 7; ++k) {
            keepBest(reference, runHost(empty, scene));
            keepBest(ours, runHost(full, scene));
        }
        if (!ours.ok || !reference.ok) {
            state.SkipWithError("the host failed");
            return;
        }
    }
    state.counters["start_ms"] = ours.seconds * 1000;
    state.counters["empty_store_ms"] = reference.seconds * 1000;
    state.counters["ratio"] = ours.seconds / reference.seconds;
    state.counters["cpu_ms"] = ours.cpuSeconds * 1000;
    state.counters["empty_store_cpu_ms"] = reference.cpuSeconds * 1000;
    state.counters["cpu_ratio"] = ours.cpuSeconds / reference.cpuSeconds;
    state.counters["peak_MiB"] = static_cast<double>(ours.maxRssKb) / 1024.0;
    state.counters["empty_store_peak_MiB"] = static_cast<double>(reference.maxRssKb) / 1024.0;
    state.counters["peak_above_MiB"] =
        static_cast<double>(ours.maxRssKb - reference.maxRssKb) / 1024.0;
}

BENCHMARK_CAPTURE(BM_StartWithStoredLives, game, std::string("game"))
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StartWithStoredLives, home, std::string("home"))
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// 20 lives too: what showing the rows costs, whatever the number of lives behind them.
BENCHMARK_CAPTURE(BM_StartWithStoredLives, record, std::string("record"))
    ->Arg(20)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

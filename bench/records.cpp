// Loading the life records and the food collection from the store, against reading the same
// entries from the store alone (one bare SQLite scan of the whole file, the key-value reads one
// by one, and those reads with the protection undone), so the stores' own cost shows as the
// ratio between them. The goal for the records: a load within twice the bare scan.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/gameplay/DataRes.h"
#include "game/records/CollectionManager.h"
#include "game/records/RecordManager.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory, on the memory file system where there is one so that building the
// large stores (one durable write per key) does not take minutes. Removed at exit, before
// the shared store itself goes away.
std::string scratchDirectory() {
    // Never destroyed, so that the exit handler still knows it.
    static const std::string* dir = [] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "omb-bench-records-XXXXXX").string();
        engine::UserStore::shared();
        std::atexit([] {
            engine::UserStore::shared().close();
            std::error_code ignored;
            fs::remove_all(scratchDirectory(), ignored);
        });
        return new std::string(mkdtemp(pattern.data()));
    }();
    return *dir;
}

// Opens the shared store on the file holding `records` stored lives, building it once.
void openRecordStore(int records) {
    const std::string path = scratchDirectory() + "/records-" + std::to_string(records) + ".db";
    const bool exists = fs::exists(path);
    engine::UserStore::shared().close();
    engine::UserStore::shared().open(path);
    if (!exists) {
        engine::setLogSink([](const std::string&) {});
        RecordManager manager(16, nullptr, [](const std::string& key) { return key; });
        for (int i = 0; i < records; ++i) {
            manager.addRecord(1 + i % 6, 1 + i % 25, i % 3, "2024/6/1  12:00", 1 + i % 90,
                              1 + i % 40);
        }
        engine::setLogSink({});
        // Closing folds the write-ahead log into the file, so every benchmark reads the file
        // in the state a later start of the game finds it.
        engine::UserStore::shared().close();
        engine::UserStore::shared().open(path);
    }
}

// The keys a load reads for each entry.
std::vector<std::string> recordKeys(int records) {
    const char* prefixes[] = {"RECORD_DAYS_",   "RECORD_REASON_",    "RECORD_DESC_",
                              "RECORD_DATE_",   "DEATH_INDEX_",      "RECORD_FOODTYPE_",
                              "RECORD_FOODID_", "RECORD_CAUSEINDEX_"};
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(records) * 8 + 1);
    keys.push_back("MY_TOTAL_SAVED_RECORD");
    for (int i = 0; i < records; ++i) {
        for (const char* prefix : prefixes) {
            keys.push_back(prefix + std::to_string(i));
        }
    }
    return keys;
}

void BM_RecordManagerLoad(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    openRecordStore(records);
    for (auto _ : state) {
        RecordManager manager(16, nullptr, [](const std::string& key) { return key; });
        benchmark::DoNotOptimize(manager.getTotalRecords());
    }
    state.SetItemsProcessed(state.iterations() * records);
}

void BM_StoreReadRecordKeys(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    openRecordStore(records);
    const auto keys = recordKeys(records);
    auto& store = engine::UserStore::shared();
    for (auto _ : state) {
        for (const auto& key : keys) {
            benchmark::DoNotOptimize(store.getStringForKey(key, "missing"));
        }
    }
    state.SetItemsProcessed(state.iterations() * records);
}

void BM_DataManagerReadRecordKeys(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    openRecordStore(records);
    const auto keys = recordKeys(records);
    DataManager* data = DataManager::getInstance();
    for (auto _ : state) {
        for (const auto& key : keys) {
            benchmark::DoNotOptimize(data->loadDataLocal(key, "missing", true));
        }
    }
    state.SetItemsProcessed(state.iterations() * records);
}

// The reference: every entry of the same file read by SQLite alone, in one pass, each key and
// value column touched, as any load of the whole store must at least do.
void BM_SqliteScanRecordStore(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    openRecordStore(records);
    const std::string path = engine::UserStore::shared().path();
    // The store keeps its file locked; hand it over to the bare reader for the run.
    engine::UserStore::shared().close();
    sqlite3* db = nullptr;
    sqlite3_stmt* scan = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT key, type, value FROM entries", -1, &scan, nullptr) !=
            SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
    } else {
        for (auto _ : state) {
            size_t bytes = 0;
            while (sqlite3_step(scan) == SQLITE_ROW) {
                bytes += static_cast<size_t>(sqlite3_column_bytes(scan, 0)) +
                         static_cast<size_t>(sqlite3_column_int(scan, 1)) +
                         static_cast<size_t>(sqlite3_column_bytes(scan, 2));
                benchmark::DoNotOptimize(sqlite3_column_text(scan, 0));
                benchmark::DoNotOptimize(sqlite3_column_text(scan, 2));
            }
            sqlite3_reset(scan);
            benchmark::DoNotOptimize(bytes);
        }
    }
    sqlite3_finalize(scan);
    sqlite3_close(db);
    engine::UserStore::shared().open(path);
    state.SetItemsProcessed(state.iterations() * records);
}

// The keys a load reads, through the store's prefix read, protection left on.
void BM_StoreScanRecordKeys(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    openRecordStore(records);
    auto& store = engine::UserStore::shared();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const char* prefix : {"RECORD_", "DEATH_INDEX_"}) {
            store.forEachStringWithPrefix(prefix, [&](std::string_view key, std::string_view text) {
                bytes += key.size() + text.size();
            });
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * records);
}

// Wall-clock time: the load undoes the protection on several threads.
BENCHMARK(BM_RecordManagerLoad)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SqliteScanRecordStore)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StoreScanRecordKeys)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreReadRecordKeys)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataManagerReadRecordKeys)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The full shipped catalogue, every food eaten and barred once so all keys exist.
struct CollectionFixture {
    CollectionFixture() {
        engine::setLogSink([](const std::string&) {});
        reader.loadXML(OMB_SOURCE_ASSET_DIR "/data/food_data.xml");
        engine::setLogSink({});
        const std::string path = scratchDirectory() + "/collection.db";
        const bool exists = fs::exists(path);
        engine::UserStore::shared().close();
        engine::UserStore::shared().open(path);
        if (!exists && foods() != nullptr) {
            CollectionManager collection(foods());
            for (const auto& row : collection.getAllCollection()) {
                for (Collection* entry : row) {
                    entry->unlock();
                    entry->setNew(true);
                    entry->setNoEat(false);
                    entry->addEat();
                    entry->addDeath();
                    for (int k = 0; k < 3; ++k) {
                        entry->unlockDeathCause(k);
                    }
                }
            }
        }
    }
    const FoodManager* foods() const { return reader.getFoodManager(); }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        const auto groups = foods()->getAllFoods();
        for (size_t i = 0; i < groups.size(); ++i) {
            for (size_t j = 0; j < groups[i].size(); ++j) {
                const int t = static_cast<int>(i);
                const int f = static_cast<int>(j);
                for (const std::string& key :
                     {Collection::unlockKey(t, f), Collection::newKey(t, f),
                      Collection::noEatKey(t, f), Collection::eatCountKey(t, f),
                      Collection::deathCountKey(t, f), Collection::deathCauseKey(0, t, f),
                      Collection::deathCauseKey(1, t, f), Collection::deathCauseKey(2, t, f)}) {
                    out.push_back(key);
                }
            }
        }
        return out;
    }
    DataRes reader;
};

void BM_CollectionManagerLoad(benchmark::State& state) {
    CollectionFixture fixture;
    if (fixture.foods() == nullptr) {
        state.SkipWithError("no shipped catalogue");
        return;
    }
    size_t foods = 0;
    for (const auto& group : fixture.foods()->getAllFoods()) {
        foods += group.size();
    }
    for (auto _ : state) {
        CollectionManager collection(fixture.foods());
        benchmark::DoNotOptimize(collection.getFoodAteCount());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(foods));
}

void BM_StoreReadCollectionKeys(benchmark::State& state) {
    CollectionFixture fixture;
    if (fixture.foods() == nullptr) {
        state.SkipWithError("no shipped catalogue");
        return;
    }
    const auto keys = fixture.keys();
    auto& store = engine::UserStore::shared();
    for (auto _ : state) {
        for (const auto& key : keys) {
            benchmark::DoNotOptimize(store.getStringForKey(key, "missing"));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size() / 8));
}

BENCHMARK(BM_CollectionManagerLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreReadCollectionKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

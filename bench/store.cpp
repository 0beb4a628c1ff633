// The user store against bare SQLite doing the same work in the same durability mode
// (write-ahead log, synchronous=FULL, exclusive locking, one transaction per write), so the
// cost of the store's own layer shows as the ratio between the two.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/UserStore.h"

namespace {

namespace fs = std::filesystem;

// Also the multiplier in SetItemsProcessed, so the 10,000-key benchmarks report a rate per key,
// not per pass. manyKeys splits each index by 100, giving 100 groups of 100 keys.
constexpr int kManyKeys = 10000;

// A fresh directory on the temporary file system, removed at the end.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X characters, so it needs this writable string.
        // It returns a pointer into the same buffer, which path_ copies before pattern goes away.
        std::string pattern = (fs::temp_directory_path() / "omb-bench-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    // Each benchmark declares its TempDir first, so it is destroyed last: the database object is
    // gone before its files are removed.
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<std::string> manyKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kManyKeys; ++i) {
        // Index 1234 gives COLLECTION_EAT_COUNT_12_34. Quotient and remainder together determine
        // the index, so no key repeats and a first pass over an empty table only inserts.
        keys.push_back("COLLECTION_EAT_COUNT_" + std::to_string(i / 100) + "_" +
                       std::to_string(i % 100));
    }
    return keys;
}

// Bare SQLite: one table, prepared upsert and select, the store's pragmas.
class BareSqlite {
public:
    explicit BareSqlite(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        // The locking mode is set before WAL is entered, which lets SQLite keep the WAL index in
        // heap memory instead of a shared-memory file. The table must exist before the statements
        // below are prepared, since preparing checks them against the schema.
        sqlite3_exec(db_,
                     "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL;"
                     "PRAGMA synchronous = FULL;"
                     "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value) WITHOUT ROWID",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_,
                           "INSERT INTO kv (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                           -1, &upsert_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT value FROM kv WHERE key = ?1", -1, &select_, nullptr);
    }
    // Statements are finalized first because sqlite3_close refuses to close a connection that
    // still has prepared ones.
    ~BareSqlite() {
        sqlite3_finalize(upsert_);
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }
    // No BEGIN surrounds the step, so SQLite commits each put as its own transaction.
    // SQLITE_STATIC means the key's bytes are not copied; they need to stay valid only through the
    // step, and the next call binds anew before stepping.
    void put(const std::string& key, int64_t value) {
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(upsert_, 2, value);
        sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
    }
    int64_t get(const std::string& key) {
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        // A missing key yields 0, the same as a stored 0. The column is read before the reset,
        // which would invalidate it.
        int64_t value = sqlite3_step(select_) == SQLITE_ROW ? sqlite3_column_int64(select_, 0) : 0;
        // Ends the read and makes the statement ready for the next bind, which SQLite rejects on a
        // statement still in progress.
        sqlite3_reset(select_);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

void BM_StoreWriteOneKey(benchmark::State& state) {
    TempDir dir;
    engine::UserStore store;
    store.open(dir.file("store.db"));
    int64_t i = 0;
    for (auto _ : state) {
        store.setIntegerForKey("ANOTHER_FOOD_LEFT", ++i);
        // Flushing inside the timed loop charges every write with its own flush, the counterpart
        // of the commit in each BareSqlite::put.
        store.flush();
    }
}
BENCHMARK(BM_StoreWriteOneKey)->Unit(benchmark::kMicrosecond);

void BM_SqliteWriteOneKey(benchmark::State& state) {
    TempDir dir;
    BareSqlite db(dir.file("bare.db"));
    int64_t i = 0;
    for (auto _ : state) {
        db.put("ANOTHER_FOOD_LEFT", ++i);
    }
}
BENCHMARK(BM_SqliteWriteOneKey)->Unit(benchmark::kMicrosecond);

void BM_StoreReadOneKey(benchmark::State& state) {
    TempDir dir;
    engine::UserStore store;
    store.open(dir.file("store.db"));
    store.setIntegerForKey("ANOTHER_FOOD_LEFT", 20);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.getIntegerForKey("ANOTHER_FOOD_LEFT"));
    }
}
BENCHMARK(BM_StoreReadOneKey);

void BM_SqliteReadOneKey(benchmark::State& state) {
    TempDir dir;
    BareSqlite db(dir.file("bare.db"));
    db.put("ANOTHER_FOOD_LEFT", 20);
    for (auto _ : state) {
        // DoNotOptimize keeps the otherwise unused result alive. Building the std::string key from
        // the literal is part of the timed work.
        benchmark::DoNotOptimize(db.get("ANOTHER_FOOD_LEFT"));
    }
}
BENCHMARK(BM_SqliteReadOneKey);

// 10,000 keys written one by one, each its own durable transaction, as a list is saved.
void BM_StoreWrite10000Keys(benchmark::State& state) {
    TempDir dir;
    engine::UserStore store;
    store.open(dir.file("store.db"));
    auto keys = manyKeys();
    int64_t round = 0;
    for (auto _ : state) {
        ++round;
        for (const auto& key : keys) {
            store.setIntegerForKey(key, round);
            store.flush();
        }
    }
    state.SetItemsProcessed(state.iterations() * kManyKeys);
}
BENCHMARK(BM_StoreWrite10000Keys)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SqliteWrite10000Keys(benchmark::State& state) {
    TempDir dir;
    BareSqlite db(dir.file("bare.db"));
    auto keys = manyKeys();
    int64_t round = 0;
    for (auto _ : state) {
        // With two iterations, round 1 inserts every row and round 2 takes the upsert's conflict
        // branch, so the reported time averages inserts and updates.
        ++round;
        for (const auto& key : keys) {
            db.put(key, round);
        }
    }
    state.SetItemsProcessed(state.iterations() * kManyKeys);
}
BENCHMARK(BM_SqliteWrite10000Keys)->Unit(benchmark::kMillisecond)->Iterations(2);

// 10,000 keys read back from a store that holds them.
void BM_StoreRead10000Keys(benchmark::State& state) {
    TempDir dir;
    engine::UserStore store;
    store.open(dir.file("store.db"));
    auto keys = manyKeys();
    // Filling happens before the timed loop and is not measured, though it runs again whenever the
    // library calls the function anew to settle its iteration count.
    for (const auto& key : keys) {
        store.setIntegerForKey(key, 7);
    }
    for (auto _ : state) {
        for (const auto& key : keys) {
            benchmark::DoNotOptimize(store.getIntegerForKey(key));
        }
    }
    state.SetItemsProcessed(state.iterations() * kManyKeys);
}
BENCHMARK(BM_StoreRead10000Keys)->Unit(benchmark::kMillisecond);

void BM_SqliteRead10000Keys(benchmark::State& state) {
    TempDir dir;
    BareSqlite db(dir.file("bare.db"));
    auto keys = manyKeys();
    for (const auto& key : keys) {
        db.put(key, 7);
    }
    for (auto _ : state) {
        for (const auto& key : keys) {
            benchmark::DoNotOptimize(db.get(key));
        }
    }
    state.SetItemsProcessed(state.iterations() * kManyKeys);
}
BENCHMARK(BM_SqliteRead10000Keys)->Unit(benchmark::kMillisecond);

}  // namespace

#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <string>

#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"

// Points the game's shared store at a fresh database file in a temporary directory for the
// length of one test, so every test starts on an empty installation.
class TestStore {
public:
    TestStore() {
        static std::atomic<int> serial{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("omb-rules-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(dir_);
        reopen();
    }
    ~TestStore() {
        engine::UserStore::shared().close();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Closes and opens the file again, as a restart of the game would.
    void reopen() {
        engine::UserStore::shared().close();
        EXPECT_TRUE(engine::UserStore::shared().open((dir_ / "store.db").string()));
    }

    DataManager* data() const { return DataManager::getInstance(); }
    engine::UserStore& store() const { return engine::UserStore::shared(); }

private:
    std::filesystem::path dir_;
};

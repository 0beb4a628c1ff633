#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"

// Points the game's shared store at a fresh database file in a temporary directory for the
// length of one test, so every test starts on an empty installation.
class TestStore {
public:
    TestStore() {
        // A directory no other test can have: a name made of the process id alone may be one
        // that a killed test left behind under the same id.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "omb-rules-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        dir_ = made != nullptr ? made : pattern;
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

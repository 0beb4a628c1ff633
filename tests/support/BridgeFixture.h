#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/platform/CommonFunction.h"
#include "tests/support/RecordingBridge.h"

// A fresh installation for each test: the shared store on a new file in a temporary
// directory and the recording bridge in place of the Java part.
class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("omb-extras-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(dir_);
        reopenStore();
        auto recording = std::make_unique<RecordingBridge>();
        bridge = recording.get();
        CommonFunction::getInstance()->setBridge(std::move(recording));
        engine::MainThreadQueue::shared().clear();
    }

    void TearDown() override {
        engine::MainThreadQueue::shared().clear();
        CommonFunction::getInstance()->setBridge(nullptr);
        engine::UserStore::shared().close();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Closes and opens the store file again, as the next launch would.
    void reopenStore() {
        engine::UserStore::shared().close();
        ASSERT_TRUE(engine::UserStore::shared().open((dir_ / "store.db").string()));
    }

    const std::filesystem::path& dir() const { return dir_; }
    DataManager* data() { return DataManager::getInstance(); }
    engine::UserStore& store() { return engine::UserStore::shared(); }

    RecordingBridge* bridge = nullptr;

private:
    std::filesystem::path dir_;
};

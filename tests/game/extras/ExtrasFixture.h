/*
 * Gives a test a new store file and a bridge that records calls, so that what the game asks of the
 * platform can be compared as a list of strings. SetUp opens the store and then hands the bridge
 * to CommonFunction, while the fixture keeps a plain pointer for setting answers and reading the
 * record. TearDown empties the main thread queue and takes the bridge away before it closes the
 * store and deletes the directory. The store, the queue and CommonFunction are reached through
 * shared instances, so whatever one test leaves in them would meet the next.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/platform/CommonFunction.h"

// Stands in for the Java part: answers the device facts a test sets and records every
// feedback, notification and store call as one line, in order.
class ExtrasBridge : public Bridge {
public:
    std::string packageName = "com.example.bite";
    std::string packageVersion = "1.2.3";
    std::string osVersion = "14";
    std::string modelName = "Pixel 9";
    std::string adid = "38400000-8cf0-11bd-b23e-10b96e40000d";
    std::string savedData = "{}";
    // When set, answers getSavedDataJsonString instead of savedData (the store as it is then).
    std::function<std::string()> savedDataSource;
    bool chinaRelease = false;

    // Returns a copy made under the lock, so a test can compare it while another thread is still
    // recording.
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void clearCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

    std::string getPackageName() override { return packageName; }
    std::string getPackageVersion() override { return packageVersion; }
    std::string getOSVersion() override { return osVersion; }
    std::string getModelName() override { return modelName; }
    std::string getADID() override { return adid; }
    std::string getSavedDataJsonString() override {
        // A set function is called anew for each request, so the answer follows the store as the
        // test changes it; savedData is a fixed text.
        return savedDataSource ? savedDataSource() : savedData;
    }
    bool isChinaRelease() override { return chinaRelease; }

    void scheduleNotification(const std::string& text, const std::string& identifier, int delay,
                              int reserved, bool repeats, int interval) override {
        // Joins the values in parameter order, with the bool as 1 or 0: "Day 3", "DAY_3", 4320, 0,
        // false, 0 becomes "schedule(Day 3|DAY_3|4320|0|0|0)".
        record("schedule(" + text + "|" + identifier + "|" + std::to_string(delay) + "|" +
               std::to_string(reserved) + "|" + (repeats ? "1" : "0") + "|" +
               std::to_string(interval) + ")");
    }
    void cancelAllNotifications() override { record("cancelAll"); }

    void initHapticFeedback() override { record("initHaptic"); }
    void createHapticFeedbackImpact(int style) override {
        record("createImpact(" + std::to_string(style) + ")");
    }
    void generateHapticFeedbackImpact() override { record("generateImpact"); }
    void destroyHapticFeedbackImpact() override { record("destroyImpact"); }
    void createHapticFeedbackNotification() override { record("createNotification"); }
    void generateHapticFeedbackNotification(int type) override {
        record("generateNotification(" + std::to_string(type) + ")");
    }
    void destroyHapticFeedbackNotification() override { record("destroyNotification"); }
    void createHapticFeedbackSelection() override { record("createSelection"); }
    void generateHapticFeedbackSelection() override { record("generateSelection"); }
    void destroyHapticFeedbackSelection() override { record("destroySelection"); }

private:
    void record(std::string call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Mutable because calls() is const and still has to lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// A fresh installation for each test: the shared store on a new file in a temporary
// directory and the recording bridge in place of the Java part.
class ExtrasFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, and the counter keeps the
        // tests of one process apart: the names end in -0, -1 and so on.
        static std::atomic<int> serial{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("omb-extras-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(dir_);
        reopenStore();
        auto recording = std::make_unique<ExtrasBridge>();
        // The pointer has to be taken before the move, which leaves the unique_ptr empty.
        bridge = recording.get();
        CommonFunction::getInstance()->setBridge(std::move(recording));
        engine::MainThreadQueue::shared().clear();
    }

    void TearDown() override {
        engine::MainThreadQueue::shared().clear();
        CommonFunction::getInstance()->setBridge(nullptr);
        engine::UserStore::shared().close();
        std::error_code ignored;
        // The overload with an error code reports a failed removal there instead of throwing, so
        // leftover files do not fail a test.
        std::filesystem::remove_all(dir_, ignored);
    }

    // Closes and opens the store file again, as the next launch would.
    void reopenStore() {
        // SetUp comes through here too, so a store still open from elsewhere is closed before this
        // test's file is opened.
        engine::UserStore::shared().close();
        ASSERT_TRUE(engine::UserStore::shared().open((dir_ / "store.db").string()));
    }

    const std::filesystem::path& dir() const { return dir_; }
    DataManager* data() { return DataManager::getInstance(); }
    engine::UserStore& store() { return engine::UserStore::shared(); }

    // Does not own the bridge; usable from the end of SetUp until TearDown replaces it with null.
    ExtrasBridge* bridge = nullptr;

private:
    std::filesystem::path dir_;
};

/*
 * Gives each test its own temporary directory with a store file and a small asset tree, and points
 * the process-wide singletons at it. SetUp() writes the assets and installs the bridge before it
 * drops the locale and game instances, so that whatever is built afterwards works from this test's
 * files. TearDown() drops those instances before it closes the store and deletes the directory.
 * Because the singletons are shared by the whole process, these tests cannot run side by side in
 * threads.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/MainThreadQueue.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/Game.h"
#include "tests/support/RecordingBridge.h"

// A fresh installation for each test of the application shell: the shared store on a new file,
// an asset root with a tiny food catalogue and string tables for the three played languages,
// a recording bridge in place of the Java part, and fresh context and localisation singletons.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts up over the tests of one process. Together with the process id it gives names
        // such as omb-shell-4242-0 and omb-shell-4242-1, so test processes running in parallel do
        // not share a directory.
        static std::atomic<int> serial{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("omb-shell-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(dir_ / "assets");
        ASSERT_TRUE(engine::UserStore::shared().open((dir_ / "store.db").string()));
        engine::FileUtils& files = engine::FileUtils::getInstance();
        // Has to be read before the root is changed, as TearDown() puts it back.
        previousRoot_ = files.getAssetRoot();
        files.setAssetRoot((dir_ / "assets").string());
        // The catalogue for Japanese has no suffix, whereas its string table below is named "ja".
        for (const char* suffix : {"", "_zh", "_sh", "_en"}) {
            writeAsset(std::string("data/food_data") + suffix + ".xml", foodData(suffix));
        }
        for (const char* table : {"ja", "zh", "sh", "en"})
            writeAsset(std::string("locale/localized_") + table + ".json", strings(table));
        engine::Device::setDeviceLanguage("ja-JP");
        auto recording = std::make_unique<RecordingBridge>();
        // Taken before the ownership moves to CommonFunction. The pointer stays usable until the
        // bridge is replaced in TearDown().
        bridge = recording.get();
        CommonFunction::getInstance()->setBridge(std::move(recording));
        LocaleManager::replaceInstance(nullptr);
        Game::destroyInstance();
        // Tasks left over from an earlier test must not run in this one.
        engine::MainThreadQueue::shared().clear();
    }

    void TearDown() override {
        // Waiting tasks are dropped first, since they could refer to objects destroyed in the next
        // lines.
        engine::MainThreadQueue::shared().clear();
        Game::destroyInstance();
        LocaleManager::replaceInstance(nullptr);
        CommonFunction::getInstance()->setBridge(nullptr);
        engine::Device::resetFromEnvironment();
        engine::FileUtils::getInstance().setAssetRoot(previousRoot_);
        engine::UserStore::shared().close();
        // With an error code the removal does not throw, so a leftover directory does not fail the
        // test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void writeAsset(const std::string& name, const std::string& contents) {
        const auto path = dir_ / "assets" / name;
        // Names such as "data/food_data.xml" contain a directory that may not exist yet.
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before anything reads it.
        std::ofstream(path, std::ios::binary) << contents;
    }
    // Removing a file that does not exist is no error.
    void removeAsset(const std::string& name) { std::filesystem::remove(dir_ / "assets" / name); }

    // A table whose "TEXT_TABLE" names it, with the three text pools the catalogue needs.
    static std::string strings(const std::string& name) {
        // The name appears in two texts, so a test can tell from either which table was loaded.
        return "{\"TEXT_TABLE\": \"" + name +
               "\", \"STATUS\": [[\"s\"]], \"RISK\": [[\"r\"]], \"EAT_DONE\": [[\"e\"]],"
               " \"TEXT_NOTIFICATION_DAY_3\": \"day 3 " +
               name +
               "\", \"TEXT_NOTIFICATION_DAY_5\": \"day 5\","
               " \"TEXT_NOTIFICATION_DAILY_2100\": \"daily\"}";
    }

    // One food in group 1 named after the file, and the nothing-to-eat entry.
    static std::string foodData(const std::string& suffix) {
        // The suffix becomes part of the food's name: "_zh" gives "food_zh", and the empty one
        // gives "food".
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n<FoodArray1><Food>"
            "<foodCategory>1</foodCategory><eatTxt>A</eatTxt><Id>1</Id><name>food" +
            suffix +
            "</name><risk>10</risk><riskRange>5</riskRange><stomach>20</stomach>"
            "<stamina>10</stamina><incidence>middle</incidence><daysToAppeared>1</daysToAppeared>"
            "<causeOfDeath1>a</causeOfDeath1><causeOfDeath2>b</causeOfDeath2>"
            "<causeOfDeath3>c</causeOfDeath3><deathimage1>1</deathimage1>"
            "<deathimage2>2</deathimage2><deathimage3>3</deathimage3>"
            "<turupowerpoint>1</turupowerpoint><costToClose>100</costToClose></Food></"
            "FoodArray1>\n";
        // Groups 2 to 6 are present but empty.
        for (int g = 2; g <= 6; ++g)
            xml += "<FoodArray" + std::to_string(g) + "></FoodArray" + std::to_string(g) + ">\n";
        xml +=
            "<FoodArray7><Food><foodCategory>1</foodCategory><eatTxt>A</eatTxt><Id>1</"
            "Id><name>nothing</name>"
            "<risk>0</risk><riskRange>0</riskRange><stomach>0</stomach><stamina>0</stamina>"
            "<incidence>middle</incidence><daysToAppeared>99</daysToAppeared><causeOfDeath1>x</"
            "causeOfDeath1>"
            "<causeOfDeath2>x</causeOfDeath2><causeOfDeath3>x</causeOfDeath3><deathimage1>0</"
            "deathimage1>"
            "<deathimage2>0</deathimage2><deathimage3>0</deathimage3><turupowerpoint>0</"
            "turupowerpoint>"
            "<costToClose>0</costToClose></Food></FoodArray7>\n</data>\n";
        return xml;
    }

    DataManager* data() { return DataManager::getInstance(); }
    engine::UserStore& store() { return engine::UserStore::shared(); }

    // Not owned. Tests set its answers and read its recorded calls through this pointer.
    RecordingBridge* bridge = nullptr;

private:
    std::filesystem::path dir_;
    std::string previousRoot_;
};

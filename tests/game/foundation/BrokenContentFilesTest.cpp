/*
 * Gives the same malformed files to LocaleManager and AudioManager and checks that both fall back
 * to their defaults and log one line with the file's name and the reason. The fixture builds a
 * temporary asset tree, points the shared FileUtils at it and puts the former root and search
 * paths back in TearDown, since other tests use the same instance. Each case gets its own store
 * and manager, so nothing carries over from the case before.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scheduler.h"
#include "engine/store/UserStore.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "tests/game/gameplay/LogCapture.h"

namespace {

namespace fs = std::filesystem;

// Broken string tables and sound catalogues: each gives its defaults and one log line that
// names the file and says what is wrong.
struct Broken {
    const char* what;
    std::string text;
    // Part of the expected log line, found by search, so the wording around it may vary.
    const char* reason;
};

const std::vector<Broken>& brokenFiles() {
    static const std::vector<Broken> cases = {
        {"nested 200,000 deep", std::string(200000, '['), "nested deeper than"},
        {"cut short", "{\"TEXT_HELLO\": \"hi", "not well-formed JSON at byte"},
        {"an array", "[\"TEXT_HELLO\"]", "is not a JSON object"},
        {"empty", "", "not well-formed JSON at byte 0"},
    };
    return cases;
}

class BrokenContentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("omb-broken-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "locale");
        fs::create_directories(root_ / "config");
        engine::FileUtils& files = engine::FileUtils::getInstance();
        // Has to be read before the setters below replace it.
        savedRoot_ = files.getAssetRoot();
        savedPaths_ = files.getSearchPaths();
        files.setAssetRoot(root_.string());
        files.setSearchPaths({""});
    }
    void TearDown() override {
        engine::FileUtils& files = engine::FileUtils::getInstance();
        files.setAssetRoot(savedRoot_);
        files.setSearchPaths(savedPaths_);
        fs::remove_all(root_);
    }
    void write(const std::string& name, const std::string& text) {
        // Binary mode writes the text unchanged, and the temporary stream closes at the end of the
        // statement, so the file is complete before it is loaded.
        std::ofstream(root_ / name, std::ios::binary) << text;
    }

    fs::path root_;

private:
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

TEST_F(BrokenContentFilesTest, StringTableGivesDefaultsAndOneLineNamingIt) {
    for (const Broken& c : brokenFiles()) {
        SCOPED_TRACE(c.what);
        write("locale/localized_ja.json", c.text);
        engine::UserStore store;
        DataManager data(&store);
        // Created before the manager, so a line logged while it is being built is counted too.
        LogCapture log;
        LocaleManager locale(&data, 10);
        EXPECT_EQ(locale.getString("TEXT_HELLO", "fallback"), "fallback");
        EXPECT_EQ(locale.getStringArraySize("TEXT_HELLO"), 0);
        // Covers the construction and both lookups, so a lookup that logged its own miss would
        // break the count.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("locale/localized_ja.json"), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
    }
}

TEST_F(BrokenContentFilesTest, SoundCatalogueGivesNoSoundsAndOneLineNamingIt) {
    engine::AudioEngine::useNullBackend();
    for (const Broken& c : brokenFiles()) {
        SCOPED_TRACE(c.what);
        write("config/config_sound.json", c.text);
        engine::Scheduler scheduler;
        engine::UserStore store;
        AudioManager manager(scheduler, store);
        // Starts after the manager is built, so only lines from the load count.
        LogCapture log;
        // The relative path is found under the asset root that SetUp set.
        EXPECT_FALSE(manager.loadConfigFile("config/config_sound.json"));
        EXPECT_TRUE(manager.getBgmInfos().empty());
        EXPECT_TRUE(manager.getSfxInfos().empty());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("config/config_sound.json"), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
    }
}

}  // namespace

#include "host/DesktopPreferences.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/PreferenceFile.h"
#include "engine/store/UserStore.h"

namespace {

namespace fs = std::filesystem;

// A store as an earlier version left it, with the settings among the saves, and a config
// folder of the test's own.
class PreferenceMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "omb-prefmove-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        ASSERT_FALSE(dir_.empty());
        engine::setLogSink([this](const std::string& line) { logLines_.push_back(line); });
        ASSERT_TRUE(store_.open(dir_ + "/UserStore.sqlite"));
        store_.setBoolForKey("KEY_AUDIO", false);
        store_.setBoolForKey("KEY_HAPTIC", false);
        store_.setFloatForKey("KEY_AUDIO_BGM_VOLUME", 0.25f);
        store_.setIntegerForKey("KEY_USER_CONSENT", 1);
        store_.setStringForKey("ANOTHER_FOOD_LEFT", "protected text");
    }
    void TearDown() override {
        store_.close();
        engine::setLogSink({});
        fs::remove_all(dir_);
    }
    std::string config() const { return dir_ + "/config/onemorebite"; }
    std::string file() const { return config() + "/" + desktop_preferences::kFileName; }
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool logged(const std::string& part) const {
        for (const std::string& line : logLines_) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // The game's view of the settings after a start.
    void expectOldSettings(engine::SettingsStore& settings) {
        EXPECT_FALSE(settings.getBoolForKey("KEY_AUDIO", true));
        EXPECT_FALSE(settings.getBoolForKey("KEY_HAPTIC", true));
        EXPECT_EQ(settings.getFloatForKey("KEY_AUDIO_BGM_VOLUME", 1.0f), 0.25f);
        // What was never set keeps its default.
        EXPECT_TRUE(settings.getBoolForKey("KEY_NOTIF", true));
        EXPECT_EQ(settings.getFloatForKey("KEY_AUDIO_VOLUME", 1.0f), 1.0f);
    }

    std::string dir_;
    std::vector<std::string> logLines_;
    engine::UserStore store_;
};

// The first start moves the player's old choices into the file and out of the saves; the
// consent and the game's own entries stay. A second start finds nothing to move, and a change
// made since is not undone.
TEST_F(PreferenceMoveTest, OldSettingsMoveOnceAndWinOverTheDefaults) {
    engine::PreferenceFile first;
    desktop_preferences::open(first, config(), store_);
    expectOldSettings(first);
    const std::string text = read();
    EXPECT_NE(text.find("\nKEY_AUDIO=false\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nKEY_AUDIO_BGM_VOLUME=0.25\n"), std::string::npos) << text;
    for (const char* key : {"KEY_AUDIO", "KEY_HAPTIC", "KEY_AUDIO_BGM_VOLUME"}) {
        EXPECT_FALSE(store_.hasKey(key)) << key << " is still in the saves";
    }
    EXPECT_EQ(store_.getIntegerForKey("KEY_USER_CONSENT", -1), 1);
    EXPECT_EQ(store_.getStringForKey("ANOTHER_FOOD_LEFT"), "protected text");
    EXPECT_EQ(text.find("CONSENT"), std::string::npos) << "the consent stays with the saves";

    ASSERT_TRUE(first.setBoolForKey("KEY_AUDIO", true));
    engine::PreferenceFile second;
    desktop_preferences::open(second, config(), store_);
    EXPECT_TRUE(second.getBoolForKey("KEY_AUDIO", false));
    EXPECT_NE(read().find("\nKEY_AUDIO=true\n"), std::string::npos) << read();
    EXPECT_EQ(desktop_preferences::moveFromStore(store_, second), 0);
}

// A setting the file already holds is newer than the saves' copy (an earlier version was
// played again since): the file's stays, and the old copy still leaves the saves.
TEST_F(PreferenceMoveTest, TheFilesValueWinsOverAnOlderCopyInTheSaves) {
    fs::create_directories(config());
    std::ofstream(file()) << "KEY_AUDIO=true\n";
    engine::PreferenceFile preferences;
    ASSERT_TRUE(preferences.load(file()));
    EXPECT_EQ(desktop_preferences::moveFromStore(store_, preferences), 2);
    EXPECT_TRUE(preferences.getBoolForKey("KEY_AUDIO", false));
    EXPECT_FALSE(preferences.getBoolForKey("KEY_HAPTIC", true));
    EXPECT_FALSE(store_.hasKey("KEY_AUDIO"));
    EXPECT_FALSE(store_.hasKey("KEY_HAPTIC"));
}

// A config folder that cannot be written: the game runs with the old choices in memory, the
// log says why, and the saves keep them, so the next start (with a writable folder) still
// finds and moves them. Nothing is lost.
TEST_F(PreferenceMoveTest, AnUnwritableConfigFolderLosesNothing) {
    // A plain file where the folder should be: no one, root included, can make it.
    std::ofstream(dir_ + "/config") << "in the way";
    engine::PreferenceFile blocked;
    desktop_preferences::open(blocked, config(), store_);
    expectOldSettings(blocked);
    EXPECT_TRUE(logged("cannot write " + file())) << "the reason is logged";
    EXPECT_TRUE(logged("stay in the saves"));
    EXPECT_FALSE(store_.getBoolForKey("KEY_AUDIO", true));
    EXPECT_EQ(store_.getFloatForKey("KEY_AUDIO_BGM_VOLUME", 1.0f), 0.25f);
    // A change made meanwhile is kept for this run.
    EXPECT_FALSE(blocked.setBoolForKey("KEY_NOTIF", false));
    EXPECT_FALSE(blocked.getBoolForKey("KEY_NOTIF", true));

    fs::remove(dir_ + "/config");
    engine::PreferenceFile next;
    desktop_preferences::open(next, config(), store_);
    expectOldSettings(next);
    EXPECT_FALSE(store_.hasKey("KEY_AUDIO"));
}

// A saves' entry of the wrong kind (a text where a switch belongs) carries no choice: it is
// dropped with a log line, and the setting keeps its default.
TEST_F(PreferenceMoveTest, AnEntryOfTheWrongKindIsDropped) {
    store_.setStringForKey("KEY_NOTIF", "sometimes");
    store_.setStringForKey("KEY_AUDIO_VOLUME", "loud");
    engine::PreferenceFile preferences;
    desktop_preferences::open(preferences, config(), store_);
    EXPECT_TRUE(logged("KEY_NOTIF is not true or false"));
    EXPECT_TRUE(logged("KEY_AUDIO_VOLUME is not a number"));
    EXPECT_TRUE(preferences.getBoolForKey("KEY_NOTIF", true));
    EXPECT_FALSE(preferences.hasKey("KEY_AUDIO_VOLUME"));
    EXPECT_FALSE(store_.hasKey("KEY_NOTIF"));
    EXPECT_FALSE(store_.hasKey("KEY_AUDIO_VOLUME"));
    expectOldSettings(preferences);
}

}  // namespace

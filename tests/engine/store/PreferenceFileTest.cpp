#include "engine/store/PreferenceFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, and the log lines the file wrote.
class PreferenceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "omb-prefs-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        ASSERT_FALSE(dir_.empty());
        setLogSink([this](const std::string& line) { logLines_.push_back(line); });
    }
    void TearDown() override {
        setLogSink({});
        fs::remove_all(dir_);
    }
    std::string path() const { return dir_ + "/config/preferences.txt"; }
    void write(const std::string& text) const {
        fs::create_directories(fs::path(path()).parent_path());
        std::ofstream(path(), std::ios::binary) << text;
    }
    std::string read() const {
        std::ifstream in(path(), std::ios::binary);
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

    std::string dir_;
    std::vector<std::string> logLines_;
};

// What is written comes back on the next start, in a file a person can read, in a folder the
// first write makes.
TEST_F(PreferenceFileTest, WritesComeBackFromAReadableFile) {
    PreferenceFile file;
    ASSERT_TRUE(file.load(path()));
    EXPECT_TRUE(file.getBoolForKey("KEY_AUDIO", true));
    EXPECT_FALSE(fs::exists(path())) << "reading makes no file";
    EXPECT_TRUE(file.setBoolForKey("KEY_AUDIO", false));
    EXPECT_TRUE(file.setFloatForKey("KEY_AUDIO_VOLUME", 0.35f));
    EXPECT_TRUE(file.setFloatForKey("KEY_AUDIO_BGM_VOLUME", 1.0f));
    EXPECT_TRUE(file.isSaved());

    const std::string text = read();
    EXPECT_NE(text.find("\nKEY_AUDIO=false\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nKEY_AUDIO_BGM_VOLUME=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nKEY_AUDIO_VOLUME=0.35\n"), std::string::npos) << text;

    PreferenceFile again;
    ASSERT_TRUE(again.load(path()));
    EXPECT_FALSE(again.getBoolForKey("KEY_AUDIO", true));
    EXPECT_EQ(again.getFloatForKey("KEY_AUDIO_VOLUME", 1.0f), 0.35f);
    EXPECT_EQ(again.getFloatForKey("KEY_AUDIO_BGM_VOLUME", 0.0f), 1.0f);
    EXPECT_TRUE(again.hasKey("KEY_AUDIO"));
    EXPECT_FALSE(again.hasKey("KEY_HAPTIC"));
    EXPECT_TRUE(logLines_.empty());
    // Nothing but the file is left in the folder (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path()).parent_path()),
                            fs::directory_iterator()),
              1);
}

// A person may edit the file: spaces, comments and blank lines are fine. A line or a value
// that does not read gives way to the default, with a log line naming it, and the other
// settings are read as usual; on the next write the good entries, and the names the game does
// not know, are all still there.
TEST_F(PreferenceFileTest, DamagedLinesGiveTheDefaultAndLoseNothingElse) {
    write(
        "# edited by hand\n"
        "  KEY_AUDIO = false  \r\n"
        "\n"
        "this line is no setting\n"
        "=true\n"
        "KEY_AUDIO_SFX=maybe\n"
        "KEY_AUDIO_VOLUME=loud\n"
        "KEY_AUDIO_BGM_VOLUME=nan\n"
        "KEY_AUDIO_SFX_VOLUME=0.25\n"
        "KEY_FROM_A_NEWER_VERSION=7\n"
        "KEY_HAPTIC=true");
    PreferenceFile file;
    ASSERT_TRUE(file.load(path()));
    EXPECT_TRUE(logged("line 4 is not NAME=value")) << "the stray line";
    EXPECT_TRUE(logged("line 5 is not NAME=value")) << "a line without a name";

    struct Case {
        const char* key;
        bool isBool;
        float expected;  // bools: 1 true, 0 false
        bool damaged;
    } cases[] = {
        {"KEY_AUDIO", true, 0, false},           {"KEY_HAPTIC", true, 1, false},
        {"KEY_AUDIO_SFX", true, 1, true},        {"KEY_AUDIO_SFX_VOLUME", false, 0.25f, false},
        {"KEY_AUDIO_VOLUME", false, 1.0f, true}, {"KEY_AUDIO_BGM_VOLUME", false, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        logLines_.clear();
        if (c.isBool) {
            EXPECT_EQ(file.getBoolForKey(c.key, true), c.expected != 0);
        } else {
            EXPECT_EQ(file.getFloatForKey(c.key, 1.0f), c.expected);
        }
        EXPECT_EQ(logged(c.key), c.damaged);
    }

    ASSERT_TRUE(file.setBoolForKey("KEY_NOTIF", false));
    PreferenceFile again;
    ASSERT_TRUE(again.load(path()));
    EXPECT_FALSE(again.getBoolForKey("KEY_AUDIO", true));
    EXPECT_FALSE(again.getBoolForKey("KEY_NOTIF", true));
    EXPECT_EQ(again.getFloatForKey("KEY_AUDIO_SFX_VOLUME", 1.0f), 0.25f);
    EXPECT_TRUE(again.hasKey("KEY_FROM_A_NEWER_VERSION"));
    // A damaged value is replaced by the next write of its setting.
    ASSERT_TRUE(again.setBoolForKey("KEY_AUDIO_SFX", false));
    EXPECT_NE(read().find("\nKEY_AUDIO_SFX=false\n"), std::string::npos) << read();
}

// A file that cannot be read at all: every setting has its default, the log says why, and
// the next write replaces it with a good one.
TEST_F(PreferenceFileTest, AnUnreadableFileGivesTheDefaults) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        const char* reason;
    } cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directories(p); }, "not a plain file"},
        {"too large",
         [](const std::string& p) {
             std::ofstream(p) << std::string(PreferenceFile::kLargestFile + 1, '#');
         },
         "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::path(path()).parent_path());
        fs::create_directories(fs::path(path()).parent_path());
        c.make(path());
        logLines_.clear();
        PreferenceFile file;
        EXPECT_FALSE(file.load(path()));
        EXPECT_TRUE(logged(c.reason));
        EXPECT_TRUE(file.getBoolForKey("KEY_AUDIO", true));
        if (fs::is_regular_file(path())) {
            EXPECT_TRUE(file.setBoolForKey("KEY_AUDIO", false));
            PreferenceFile again;
            EXPECT_TRUE(again.load(path()));
            EXPECT_FALSE(again.getBoolForKey("KEY_AUDIO", true));
        }
    }
}

// A folder that cannot be written: the game plays on with what the player chose, the log says
// why once, not on every change, and once the folder can be written the next write or flush
// stores every change kept.
TEST_F(PreferenceFileTest, AnUnwritableFolderKeepsTheSettingsInMemory) {
    // A plain file where the folder should be: no one, root included, can make it.
    std::ofstream(dir_ + "/config") << "in the way";
    PreferenceFile file;
    file.load(path());
    logLines_.clear();
    EXPECT_FALSE(file.setBoolForKey("KEY_AUDIO", false));
    EXPECT_FALSE(file.setFloatForKey("KEY_AUDIO_VOLUME", 0.5f));
    file.flush();
    EXPECT_FALSE(file.isSaved());
    EXPECT_FALSE(file.getBoolForKey("KEY_AUDIO", true));
    EXPECT_EQ(file.getFloatForKey("KEY_AUDIO_VOLUME", 1.0f), 0.5f);
    ASSERT_EQ(logLines_.size(), 1u);
    EXPECT_NE(logLines_[0].find("cannot write " + path()), std::string::npos) << logLines_[0];

    fs::remove(dir_ + "/config");
    file.flush();
    EXPECT_TRUE(file.isSaved());
    EXPECT_TRUE(logged("written again"));
    PreferenceFile again;
    ASSERT_TRUE(again.load(path()));
    EXPECT_FALSE(again.getBoolForKey("KEY_AUDIO", true));
    EXPECT_EQ(again.getFloatForKey("KEY_AUDIO_VOLUME", 1.0f), 0.5f);
}

// A link planted under the file's name is replaced by the file, never written through.
TEST_F(PreferenceFileTest, APlantedLinkIsReplaced) {
    const std::string target = dir_ + "/elsewhere.txt";
    std::ofstream(target) << "KEY_AUDIO=false\n";
    fs::create_directories(fs::path(path()).parent_path());
    fs::create_symlink(target, path());
    PreferenceFile file;
    EXPECT_FALSE(file.load(path()));
    EXPECT_TRUE(file.getBoolForKey("KEY_AUDIO", true)) << "the link is not read";
    ASSERT_TRUE(file.setBoolForKey("KEY_HAPTIC", false));
    EXPECT_FALSE(fs::is_symlink(path()));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "KEY_AUDIO=false\n");
}

}  // namespace
}  // namespace engine

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/UserStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The store's file name reaches SQLite as a plain path, however it looks, and a path SQLite
// cannot take is refused with a reason that says so.
class UserStorePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "omb-store-path-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        ASSERT_FALSE(dir_.empty());
        setLogSink([](const std::string&) {});
    }
    void TearDown() override {
        setLogSink({});
        fs::remove_all(dir_);
    }

    std::string dir_;
};

// Where SQLite reads "file:" names as URIs, a relative "file::memory:?..." would be a store in
// memory, lost at exit. Each of these names is a file that keeps what was written.
TEST_F(UserStorePathTest, NamesThatLookLikeUrisAreFiles) {
    const std::string previous = fs::current_path().string();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    const std::string names[] = {
        "file::memory:?/.local/share/onemorebite/UserStore.sqlite",
        "file:store.db?mode=memory",
        "file:store.db",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        {
            UserStore store;
            ASSERT_TRUE(store.open(name)) << store.lastOpenReason();
            EXPECT_EQ(store.path(), dir_ + "/" + name);
            store.setIntegerForKey("KEPT", 7);
            store.close();
        }
        ASSERT_TRUE(fs::is_regular_file(dir_ + "/" + name));
        EXPECT_GT(fs::file_size(dir_ + "/" + name), 0u);
        UserStore again;
        ASSERT_TRUE(again.open(dir_ + "/" + name));
        EXPECT_EQ(again.getIntegerForKey("KEPT", 0), 7);
    }
    ASSERT_EQ(::chdir(previous.c_str()), 0);
}

TEST_F(UserStorePathTest, APathTooLongForSqliteSaysSo) {
    // Folders of 100 characters, to a path of about 600: fine for the file system, too long
    // for SQLite.
    std::string folder = dir_;
    while (folder.size() < 600) {
        folder += "/" + std::string(99, 'd');
    }
    fs::create_directories(folder);
    const std::string path = folder + "/UserStore.sqlite";
    UserStore store;
    EXPECT_FALSE(store.open(path));
    EXPECT_EQ(store.lastOpenError(), UserStore::OpenError::Unusable);
    EXPECT_NE(store.lastOpenReason().find("SQLite opens paths of at most"), std::string::npos)
        << store.lastOpenReason();
    EXPECT_NE(store.lastOpenReason().find(std::to_string(path.size())), std::string::npos)
        << store.lastOpenReason();
    EXPECT_FALSE(fs::exists(path)) << "nothing is made for a store that cannot open";
    EXPECT_FALSE(store.isOpen());

    // The longest path the reason names still opens.
    const std::string& reason = store.lastOpenReason();
    const size_t longest = std::stoul(reason.substr(reason.find("at most ") + 8));
    std::string fits = dir_ + "/";
    while (fits.size() + 100 < longest) {
        fits += std::string(99, 'f') + "/";
    }
    fs::create_directories(fits);
    fits += std::string(longest - fits.size(), 's');
    ASSERT_EQ(fits.size(), longest);
    UserStore fitting;
    EXPECT_TRUE(fitting.open(fits)) << fitting.lastOpenReason();
}

}  // namespace
}  // namespace engine

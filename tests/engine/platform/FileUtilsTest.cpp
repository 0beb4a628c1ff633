#include "engine/platform/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;
using engine::FileUtils;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writePlain(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The mode bits new files lose (the umask can only be read by setting it).
unsigned currentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The files a folder holds, by name.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SafeWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("omb-safewrite-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(SafeWriteTest, ReplacesTheFileAndLeavesNothingElse) {
    const fs::path file = dir_ / "window.txt";
    writePlain(file, "old contents that are longer");
    std::string reason;
    ASSERT_TRUE(FileUtils::writeFileAtomically(file.string(), "new", &reason)) << reason;
    EXPECT_EQ(readAll(file), "new");
    EXPECT_EQ(listing(dir_), std::vector<std::string>{"window.txt"});
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the game's files are the player's alone";

    ASSERT_TRUE(FileUtils::writeFileAtomically(file.string(), ""));
    EXPECT_EQ(readAll(file), "") << "an empty file is a file like another";
}

// A link planted under the name is replaced by the file; what it pointed at is untouched,
// whether it exists or not.
TEST_F(SafeWriteTest, APlantedLinkIsNotFollowed) {
    const fs::path victim = dir_ / "victim";
    writePlain(victim, "precious");
    const fs::path file = dir_ / "notifications.json";
    for (const fs::path& target : {victim, dir_ / "missing"}) {
        SCOPED_TRACE(target.string());
        fs::remove(file);
        fs::create_symlink(target, file);
        ASSERT_TRUE(FileUtils::writeFileAtomically(file.string(), "{}"));
        EXPECT_FALSE(fs::is_symlink(file));
        EXPECT_EQ(readAll(file), "{}");
        EXPECT_EQ(readAll(victim), "precious");
        EXPECT_FALSE(fs::exists(dir_ / "missing"));
    }
}

// A write that cannot finish (a full disk, a size limit, a missing folder, a folder in the
// way) reports why and leaves the old file whole; no empty or partial file takes its place
// and no temporary file is left behind.
TEST_F(SafeWriteTest, AFailedWriteKeepsTheOldFile) {
    const fs::path file = dir_ / "leaderboard.json";
    const std::string good = "[{\"score\":12}]";
    writePlain(file, good);
    const std::string large(64 * 1024, 'x');
    {
        FileSizeLimit limit(4096);
        std::string reason;
        EXPECT_FALSE(FileUtils::writeFileAtomically(file.string(), large, &reason));
        EXPECT_FALSE(reason.empty());
    }
    EXPECT_EQ(readAll(file), good);
    EXPECT_EQ(listing(dir_), std::vector<std::string>{"leaderboard.json"});

    std::string reason;
    EXPECT_FALSE(
        FileUtils::writeFileAtomically((dir_ / "no-such-folder" / "x").string(), "x", &reason));
    EXPECT_FALSE(reason.empty());
    fs::create_directory(dir_ / "folder");
    EXPECT_FALSE(FileUtils::writeFileAtomically((dir_ / "folder").string(), "x", &reason));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_EQ(listing(dir_), (std::vector<std::string>{"folder", "leaderboard.json"}));
}

// A new file never takes the place of something already there, file or link (even one that
// points nowhere, which an exclusive create would otherwise make its target).
TEST_F(SafeWriteTest, ANewFileReplacesNothing) {
    const fs::path victim = dir_ / "victim";
    writePlain(victim, "precious");
    const fs::path link = dir_ / "shared-link.png";
    fs::create_symlink(victim, link);
    const fs::path dangling = dir_ / "shared-dangling.png";
    fs::create_symlink(dir_ / "nowhere", dangling);
    for (const fs::path& taken : {victim, link, dangling}) {
        SCOPED_TRACE(taken.string());
        std::string reason;
        EXPECT_FALSE(FileUtils::createFileAtomically(taken.string(), "PNG", &reason));
        EXPECT_NE(reason.find("exists"), std::string::npos) << reason;
    }
    EXPECT_EQ(readAll(victim), "precious");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

    const fs::path fresh = dir_ / "shared.png";
    ASSERT_TRUE(FileUtils::createFileAtomically(fresh.string(), "PNG"));
    EXPECT_EQ(readAll(fresh), "PNG");
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u & ~currentUmask())
        << "a shared picture is for the user's other programs";
    EXPECT_EQ(listing(dir_), (std::vector<std::string>{"shared-dangling.png", "shared-link.png",
                                                       "shared.png", "victim"}));
}

TEST_F(SafeWriteTest, AppendsRefuseLinksAndOddFiles) {
    const fs::path log = dir_ / "attribution.jsonl";
    ASSERT_TRUE(FileUtils::appendToFile(log.string(), "one\n"));
    ASSERT_TRUE(FileUtils::appendToFile(log.string(), "two\n"));
    EXPECT_EQ(readAll(log), "one\ntwo\n");

    const fs::path victim = dir_ / "victim";
    writePlain(victim, "precious");
    const fs::path link = dir_ / "linked.jsonl";
    fs::create_symlink(victim, link);
    std::string reason;
    EXPECT_FALSE(FileUtils::appendToFile(link.string(), "line\n", &reason));
    EXPECT_NE(reason.find("link"), std::string::npos) << reason;
    EXPECT_EQ(readAll(victim), "precious");

    // A pipe with no reader would hold a blocking open for ever.
    const fs::path pipe = dir_ / "pipe.jsonl";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(FileUtils::appendToFile(pipe.string(), "line\n", &reason));
    fs::create_directory(dir_ / "folder.jsonl");
    EXPECT_FALSE(FileUtils::appendToFile((dir_ / "folder.jsonl").string(), "line\n", &reason));
}

// A line that does not fit is not left half written: the file ends as it did.
TEST_F(SafeWriteTest, AFailedAppendIsCutBack) {
    const fs::path log = dir_ / "attribution.jsonl";
    writePlain(log, std::string(3000, 'a'));
    {
        FileSizeLimit limit(4096);
        std::string reason;
        EXPECT_FALSE(FileUtils::appendToFile(log.string(), std::string(2000, 'b'), &reason));
        EXPECT_FALSE(reason.empty());
    }
    EXPECT_EQ(readAll(log), std::string(3000, 'a'));
}

// A file the user names is written where the user pointed: through the user's own link, into
// a device (never replacing the device itself), never into a folder or a folder not there.
TEST_F(SafeWriteTest, OutputFilesGoWhereTheUserPointed) {
    const fs::path shot = dir_ / "shot.png";
    writePlain(shot, "old");
    const fs::path link = dir_ / "latest.png";
    fs::create_symlink(shot, link);
    ASSERT_TRUE(FileUtils::writeOutputFile(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readAll(shot), "new");

    ASSERT_TRUE(FileUtils::writeOutputFile("/dev/null", "bytes"));
    EXPECT_TRUE(fs::is_character_file("/dev/null")) << "the device is written into, not replaced";
    std::string reason;
    EXPECT_FALSE(FileUtils::writeOutputFile("/dev/full", "bytes", &reason));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_NE(reason.find("space"), std::string::npos) << reason;

    EXPECT_FALSE(FileUtils::writeOutputFile(dir_.string(), "bytes", &reason));
    EXPECT_NE(reason.find("directory"), std::string::npos) << reason;
    EXPECT_FALSE(FileUtils::writeOutputFile((dir_ / "missing" / "x.png").string(), "x", &reason));
    EXPECT_NE(reason.find("folder does not exist"), std::string::npos) << reason;
    EXPECT_FALSE(fs::exists(dir_ / "missing"));

    ASSERT_TRUE(FileUtils::writeOutputFile((dir_ / "names.txt").string(), "scene\n"));
    struct stat info {};
    ASSERT_EQ(::stat((dir_ / "names.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u & ~currentUmask());
}

// The game's own files are read only as plain files of a sane size: a link, a pipe or a
// device planted under the name is refused at once (never followed, never waited on).
TEST_F(SafeWriteTest, SideFilesAreReadOnlyAsPlainFiles) {
    const fs::path file = dir_ / "notifications.json";
    writePlain(file, "{}");
    std::string text, reason;
    ASSERT_TRUE(FileUtils::readSideFile(file.string(), 100, text, reason)) << reason;
    EXPECT_EQ(text, "{}");

    EXPECT_FALSE(FileUtils::readSideFile((dir_ / "missing").string(), 100, text, reason));
    EXPECT_TRUE(reason.empty()) << "no file is no fault: " << reason;

    const fs::path pipe = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path toZero = dir_ / "zero";
    fs::create_symlink("/dev/zero", toZero);
    const fs::path toFile = dir_ / "linked";
    fs::create_symlink(file, toFile);
    struct Case {
        fs::path path;
        size_t limit;
        const char* reason;
    } cases[] = {
        {pipe, 100, "not a plain file"}, {toZero, 100, "symbolic link"},
        {toFile, 100, "symbolic link"},  {"/dev/zero", 100, "not a plain file"},
        {dir_, 100, "not a plain file"}, {file, 1, "larger than 1 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        text = "stale";
        EXPECT_FALSE(FileUtils::readSideFile(c.path.string(), c.limit, text, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(text.empty());
    }
}

}  // namespace

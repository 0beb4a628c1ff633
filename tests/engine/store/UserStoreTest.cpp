/*
 * Exercises a key-value store kept in an SQLite file: typed values and their conversions, the JSON
 * dump, recovery from damage, refused opens and use from two threads. Each test works in its own
 * temporary directory and collects the store's log lines, so it can check both the files left on
 * disk and what was reported. Many tests write in an inner scope and let the store's destructor
 * close the file, then open it again to see what really reached the disk. When an open is refused,
 * the store goes on in memory, and the tests check that the files beside it stay as they were.
 * Damage is made by overwriting bytes at page offsets of a closed or copied file.
 */
#include "engine/store/UserStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, and the log lines the store wrote.
class UserStoreTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X's inside the pattern itself, hence the writable string. The log sink
    // keeps a pointer to this fixture, so TearDown has to take it off again.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "omb-store-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        ASSERT_FALSE(dir_.empty());
        setLogSink([this](const std::string& line) { logLines_.push_back(line); });
    }
    // The sink and the current clock are global, while the fixture and a test's clock are not, so
    // both are reset before the next test can log or ask for the time.
    void TearDown() override {
        setLogSink({});
        Clock::setCurrent(nullptr);
        fs::remove_all(dir_);
    }
    std::string file(const std::string& name = "store.db") const { return dir_ + "/" + name; }

    // Gives the whole file as bytes, and an empty string when it cannot be opened.
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
    std::vector<std::string> logLines_;
};

TEST_F(UserStoreTest, EveryTypeRoundTripsInMemoryAndAcrossReopening) {
    {
        // There is no close() here: the end of the scope destroys the store, and the values must
        // be in the file by then.
        UserStore store;
        ASSERT_TRUE(store.open(file()));
        store.setStringForKey("TEXT", "hello");
        store.setBoolForKey("YES", true);
        store.setBoolForKey("NO", false);
        // The two ends of the 64-bit range would not both survive a detour through a double, which
        // holds only 53 bits of precision.
        store.setIntegerForKey("MAX", std::numeric_limits<int64_t>::max());
        store.setIntegerForKey("MIN", std::numeric_limits<int64_t>::min());
        store.setFloatForKey("FLOAT", 0.1f);
        store.setDoubleForKey("DOUBLE", 0.1);
        store.setDoubleForKey("HUGE", -1e300);
        store.setFloatForKey("NAN", std::nanf(""));
        EXPECT_EQ(store.getStringForKey("TEXT"), "hello");
        EXPECT_EQ(store.getFloatForKey("FLOAT"), 0.1f);
    }
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    EXPECT_EQ(store.getStringForKey("TEXT"), "hello");
    EXPECT_TRUE(store.getBoolForKey("YES", false));
    EXPECT_FALSE(store.getBoolForKey("NO", true));
    EXPECT_EQ(store.getIntegerForKey("MAX"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(store.getIntegerForKey("MIN"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(store.getFloatForKey("FLOAT"), 0.1f);
    EXPECT_EQ(store.getDoubleForKey("DOUBLE"), 0.1);
    EXPECT_EQ(store.getDoubleForKey("HUGE"), -1e300);
    // NaN is not equal even to itself, so it needs isnan. The default of 1 makes a lost value
    // show.
    EXPECT_TRUE(std::isnan(store.getFloatForKey("NAN", 1.0f)));
    EXPECT_TRUE(logLines_.empty());
}

TEST_F(UserStoreTest, MissingKeysGiveTheDefault) {
    // Never opened: the getters must work on the in-memory store as well.
    UserStore store;
    EXPECT_EQ(store.getStringForKey("NONE", "fallback"), "fallback");
    EXPECT_EQ(store.getStringForKey("NONE"), "");
    EXPECT_TRUE(store.getBoolForKey("NONE", true));
    EXPECT_EQ(store.getIntegerForKey("NONE", -7), -7);
    EXPECT_EQ(store.getFloatForKey("NONE", 2.5f), 2.5f);
    EXPECT_EQ(store.getDoubleForKey("NONE", 3.25), 3.25);
    EXPECT_FALSE(store.hasKey("NONE"));
}

TEST_F(UserStoreTest, OverwriteReplacesValueAndTypeAndDeleteRemoves) {
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    store.setIntegerForKey("K", 1);
    store.setIntegerForKey("K", 2);
    EXPECT_EQ(store.getIntegerForKey("K"), 2);
    store.setStringForKey("K", "now text");
    EXPECT_EQ(store.getStringForKey("K"), "now text");
    // The key now holds text that is no number, so the integer getter gives its default and not
    // the old 2.
    EXPECT_EQ(store.getIntegerForKey("K", 99), 99);
    store.deleteValueForKey("K");
    EXPECT_FALSE(store.hasKey("K"));
    EXPECT_EQ(store.getStringForKey("K", "gone"), "gone");
    // Removing a key that does not exist has to pass without harm to the store.
    store.deleteValueForKey("NEVER_SET");
    store.close();
    // The same object can be opened again after a close; a delete that had only changed memory
    // would bring the key back here.
    ASSERT_TRUE(store.open(file()));
    EXPECT_FALSE(store.hasKey("K"));
}

// A getter of another type reads what makes sense and otherwise gives the default.
TEST_F(UserStoreTest, GettersOfAnotherTypeConvertOrGiveTheDefault) {
    UserStore store;
    store.setIntegerForKey("INT", 12);
    store.setStringForKey("DIGITS", " 42 ");
    store.setStringForKey("WORDS", "12abc");
    store.setStringForKey("REAL", "2.5");
    store.setBoolForKey("BOOL", true);
    store.setFloatForKey("FLOAT", 3.75f);
    store.setDoubleForKey("BIG", 1e30);

    EXPECT_EQ(store.getStringForKey("INT"), "12");
    EXPECT_EQ(store.getDoubleForKey("INT"), 12.0);
    // Spaces around a number are accepted, but the whole text has to be an integer: "12abc" and
    // "2.5" both give the default, not 12 or 2.
    EXPECT_EQ(store.getIntegerForKey("DIGITS"), 42);
    EXPECT_EQ(store.getIntegerForKey("WORDS", -1), -1);
    EXPECT_EQ(store.getIntegerForKey("REAL", -1), -1);
    EXPECT_EQ(store.getFloatForKey("REAL"), 2.5f);
    EXPECT_FALSE(store.getBoolForKey("WORDS", false));
    EXPECT_EQ(store.getStringForKey("BOOL"), "true");
    EXPECT_EQ(store.getIntegerForKey("BOOL"), 1);
    EXPECT_EQ(store.getStringForKey("FLOAT"), "3.75");
    // The fraction is cut off, not rounded: 3.75 gives 3.
    EXPECT_EQ(store.getIntegerForKey("FLOAT"), 3);
    // 1e30 is far beyond the largest 64-bit integer, about 9.2e18, so the default comes back
    // instead of a wrapped or clamped number.
    EXPECT_EQ(store.getIntegerForKey("BIG", -1), -1);
}

TEST_F(UserStoreTest, KeysAndValuesWithAnyBytesRoundTrip) {
    // Quotes, an SQL fragment, control characters, multi-byte UTF-8, printf directives and a very
    // long text: each would break a store that pasted values into its SQL, its log formats or its
    // JSON without care.
    const std::vector<std::string> texts = {
        "",
        "\"quoted\" and 'single'",
        "'); DROP TABLE entries; --",
        "back\\slash\nnew line\ttab\x01\x1f",
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x8d\x99",  // 日本語 🍙
        "%s%n%d",
        std::string(100000, 'x') + "end",
    };
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    for (size_t i = 0; i < texts.size(); ++i) {
        // The text goes into the key too, so keys meet the same bytes as values; the index keeps
        // them distinct.
        std::string key = texts[i] + "#" + std::to_string(i);
        store.setStringForKey(key, texts[i]);
    }
    store.close();
    ASSERT_TRUE(store.open(file()));
    rapidjson::Document dump;
    std::string json = store.dumpJson();
    ASSERT_FALSE(dump.Parse(json.c_str(), json.size()).HasParseError());
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string key = texts[i] + "#" + std::to_string(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(store.getStringForKey(key, "missing"), texts[i]);
        ASSERT_TRUE(dump.HasMember(key.c_str()));
        // Looking the key up in the parsed dump shows that its escaping can be undone, not merely
        // that the output parses.
        const auto& value = dump[key.c_str()];
        ASSERT_TRUE(value.IsString());
        EXPECT_EQ(std::string(value.GetString(), value.GetStringLength()), texts[i]);
    }
}

TEST_F(UserStoreTest, DumpPrintsEveryEntryAsItsJsonType) {
    UserStore store;
    EXPECT_EQ(store.dumpJson(), "{}");
    store.setStringForKey("TEXT", "12");
    store.setBoolForKey("BOOL", false);
    store.setIntegerForKey("INT", -5);
    store.setFloatForKey("FLOAT", 0.1f);
    store.setDoubleForKey("DOUBLE", 1.0 / 3.0);
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape.
    store.setStringForKey("BAD_UTF8",
                          "a\xff"
                          "b");

    std::string json = store.dumpJson();
    rapidjson::Document dump;
    ASSERT_FALSE(dump.Parse(json.c_str()).HasParseError()) << json;
    ASSERT_TRUE(dump.IsObject());
    EXPECT_EQ(dump.MemberCount(), 6u);
    EXPECT_STREQ(dump["TEXT"].GetString(), "12");
    EXPECT_TRUE(dump["BOOL"].IsFalse());
    EXPECT_EQ(dump["INT"].GetInt64(), -5);
    EXPECT_EQ(dump["FLOAT"].GetDouble(), 0.1);  // printed as the float's shortest form
    EXPECT_EQ(dump["DOUBLE"].GetDouble(), 1.0 / 3.0);
    // The byte that is not valid UTF-8 comes out as the replacement character U+FFFD, three bytes
    // in UTF-8, and its neighbours stay.
    EXPECT_STREQ(dump["BAD_UTF8"].GetString(),
                 "a\xef\xbf\xbd"
                 "b");
}

TEST_F(UserStoreTest, FileIsReadableByItsOwnerOnly) {
    UserStore store;
    // Neither folder exists yet, so the open has to make them.
    ASSERT_TRUE(store.open(file("sub/dir/store.db")));
    store.setIntegerForKey("K", 1);
    struct stat info {};
    ASSERT_EQ(stat(file("sub/dir/store.db").c_str(), &info), 0);
    // The mask keeps only the permission bits: read and write for the owner, nothing for group and
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(store.path(), file("sub/dir/store.db"));
}

// Files that are not a usable database: each is moved aside under a time stamp, a fresh store
// starts, and one line says so.
TEST_F(UserStoreTest, DamagedFileIsSetAsideAndAFreshStoreStarted) {
    // The damage functions capture nothing, so they fit a plain function pointer; they return
    // void, which ASSERT_TRUE inside them requires.
    struct Case {
        const char* name;
        void (*damage)(const std::string& path);
    };
    const Case cases[] = {
        {"garbage",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << std::string(5000, '\x5a');
         }},
        {"torn pages",
         [](const std::string& path) {
             {
                 // The inner scope closes the store first, so its entries are in the main file
                 // when the bytes are overwritten.
                 UserStore store;
                 ASSERT_TRUE(store.open(path));
                 for (int i = 0; i < 400; ++i) {
                     store.setStringForKey("KEY_" + std::to_string(i), std::string(300, 'v'));
                 }
             }
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             // Starts 10 bytes into the second 4096-byte page and writes 12288 bytes, up to offset
             // 16394. The first page with the SQLite header stays whole, so the file still looks
             // like a database.
             f.seekp(4096 + 10);
             f << std::string(3 * 4096, '\x07');
         }},
    };
    // A fixed time makes the name predictable: 4 March 2026, 05:06:07 becomes the suffix
    // 20260304-050607.
    TestClock clock;
    clock.setLocal(2026, 3, 4, 5, 6, 7);
    Clock::setCurrent(&clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file(std::string(c.name) + ".db");
        c.damage(path);
        // Making the damage may itself open a store, and the count below is for the recovery
        // alone.
        logLines_.clear();
        UserStore store;
        ASSERT_TRUE(store.open(path));
        EXPECT_TRUE(store.isOpen());
        EXPECT_EQ(store.setAsidePath(), path + ".damaged-20260304-050607");
        EXPECT_TRUE(fs::exists(store.setAsidePath()));
        EXPECT_EQ(store.dumpJson(), "{}");
        ASSERT_EQ(logLines_.size(), 1u);
        EXPECT_NE(logLines_[0].find(store.setAsidePath()), std::string::npos);
        // The fresh store must be a real file and not the in-memory fallback, so a value is
        // written, closed and read back.
        store.setIntegerForKey("AFTER", 3);
        store.close();
        ASSERT_TRUE(store.open(path));
        EXPECT_EQ(store.getIntegerForKey("AFTER"), 3);
        // The path describes the latest open only; this one found a good file and clears it.
        EXPECT_TRUE(store.setAsidePath().empty());
    }
}

// The pass over every page runs only when the file may have changed since a clean close: a
// change of any kind, even in the instant after the close, or a log beside it. A file exactly
// as the close left it opens without the pass (shown here by damage the pass would find,
// hidden by putting the time the close gave the file back).
TEST_F(UserStoreTest, TheFullCheckRunsWhenTheFileIsNotAsItsCleanCloseLeftIt) {
    // Under faketime with its file-time faking on, a time read back with stat() and set again
    // is not the time the file had, so "put the close's time back" cannot be done here.
    const char* preload = std::getenv("LD_PRELOAD");
    const bool fakedFileTimes = preload != nullptr &&
                                std::string(preload).find("faketime") != std::string::npos &&
                                std::getenv("NO_FAKE_STAT") == nullptr;
    // restoreStamp puts the file's times back after the damage, logBeside adds a file under the
    // log's name, and checked says whether the damage should be found.
    struct Case {
        const char* name;
        bool restoreStamp;
        bool logBeside;
        bool checked;
    };
    const Case cases[] = {
        {"changed after the close", false, false, true},
        {"as the close left it", true, false, false},
        {"a log beside it", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.restoreStamp && fakedFileTimes) {
            std::printf("skipped \"%s\": file times are faked (run with NO_FAKE_STAT=1)\n", c.name);
            continue;
        }
        const std::string path = file(std::string(c.name) + ".db");
        {
            UserStore store;
            ASSERT_TRUE(store.open(path));
            // 400 values of 300 bytes are about 120000 bytes, some 30 pages, so the offset damaged
            // below lies well inside the data.
            for (int i = 0; i < 400; ++i) {
                store.setStringForKey("KEY_" + std::to_string(i), std::string(300, 'v'));
            }
        }
        // The destructor's clean close leaves this note beside the store; the next open decides by
        // it whether the full pass is needed.
        ASSERT_TRUE(fs::exists(path + "-closed"));
        // Taken before the damage, since writing to the file changes its times.
        struct stat closed {};
        ASSERT_EQ(::stat(path.c_str(), &closed), 0);
        {
            // Pages in the middle of the table, which opening and one read never touch.
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            // Offset 81930, 10 bytes into the page after the first twenty. Overwriting in place
            // keeps the file's size, so only the times give the change away.
            f.seekp(4096 * 20 + 10);
            f << std::string(4096, '\x07');
        }
        if (c.restoreStamp) {
            // utimensat takes nanoseconds; a coarser call would lose part of the time, and the
            // file would no longer match its note.
            const struct timespec times[2] = {closed.st_atim, closed.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        if (c.logBeside) {
            // The content is no real log: its presence alone has to bring the full check back,
            // even with the times restored.
            std::ofstream(path + "-wal", std::ios::binary) << std::string(100, '\0');
        }
        UserStore store;
        ASSERT_TRUE(store.open(path));
        // The damage is out of reach of a plain open, so a file set aside means the full pass ran,
        // and an empty path means it did not.
        EXPECT_EQ(!store.setAsidePath().empty(), c.checked);
        EXPECT_FALSE(fs::exists(path + "-closed")) << "a note speaks for one start only";
    }
}

// The note of a clean close is never written through a planted link.
TEST_F(UserStoreTest, TheNoteOfACleanCloseIsNotWrittenThroughALink) {
    std::ofstream(file("target.txt")) << "keep me";
    {
        UserStore store;
        ASSERT_TRUE(store.open(file()));
        store.setIntegerForKey("A", 1);
        // Planted while the store is open, so it is in place when the destructor comes to write
        // its note at the end of the scope.
        fs::create_symlink(file("target.txt"), file() + "-closed");
    }
    EXPECT_EQ(slurp(file("target.txt")), "keep me");
    // The store must open and keep its data even though the close could not leave its usual note.
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    EXPECT_EQ(store.getIntegerForKey("A"), 1);
}

// A damaged file left with its write-ahead log by a crash: nothing of either reaches the fresh
// store.
TEST_F(UserStoreTest, DamagedFileWithItsLogLeavesNothingInTheFreshStore) {
    {
        UserStore running;
        ASSERT_TRUE(running.open(file("live.db")));
        for (int i = 0; i < 200; ++i) {
            running.setStringForKey("OLD_" + std::to_string(i), std::string(300, 'o'));
        }
        // Closing moves the 200 entries into the main file; after the reopen, "NEW" goes to a new
        // log. The copies then hold old data in the file and new data in the log.
        running.close();
        ASSERT_TRUE(running.open(file("live.db")));
        running.setStringForKey("NEW", "in the log only");
        // What a crash leaves behind: the file and its log, as they are while running.
        fs::copy_file(file("live.db"), file("store.db"));
        // Copied while the store is still open, because a clean close would fold the log into the
        // file and remove it.
        fs::copy_file(file("live.db-wal"), file("store.db-wal"));
    }
    {
        std::fstream f(file("store.db"), std::ios::in | std::ios::out | std::ios::binary);
        // Leaves the first two pages and overwrites the next three, offsets 8192 to 20479.
        f.seekp(4096 * 2);
        f << std::string(4096 * 3, '\x07');
    }
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    ASSERT_FALSE(store.setAsidePath().empty());
    EXPECT_TRUE(fs::exists(store.setAsidePath()));
    // Neither the OLD_ entries nor "NEW" may appear: a log left under the store's name could
    // otherwise be replayed into the fresh file.
    EXPECT_EQ(store.dumpJson(), "{}");
}

TEST_F(UserStoreTest, TwoRecoveriesInOneSecondKeepBothDamagedFiles) {
    // The test does not move this clock between the two rounds, so both recoveries ask for the
    // same time-stamped name and the second has to find another.
    TestClock clock;
    Clock::setCurrent(&clock);
    std::string first, second;
    for (std::string* aside : {&first, &second}) {
        // The string is still empty when it is written in either round, so both damaged files have
        // the same content and only their names can tell them apart.
        std::ofstream(file(), std::ios::binary) << "not a database, not at all, no" << *aside;
        UserStore store;
        ASSERT_TRUE(store.open(file()));
        *aside = store.setAsidePath();
    }
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
}

TEST_F(UserStoreTest, StoreHeldByAnotherCopyIsReportedAndNotTouched) {
    UserStore first;
    ASSERT_TRUE(first.open(file()));
    first.setIntegerForKey("OWNER", 1);

    UserStore second;
    // The lock has to hold between two stores of one process too, which is how this test stands in
    // for a second running copy.
    EXPECT_FALSE(second.open(file()));
    EXPECT_EQ(second.lastOpenError(), UserStore::OpenError::Locked);
    EXPECT_FALSE(second.isOpen());
    ASSERT_EQ(logLines_.size(), 1u);
    EXPECT_NE(logLines_[0].find("another running copy"), std::string::npos);
    EXPECT_TRUE(second.setAsidePath().empty());
    // The second copy still works, in memory, and the first keeps its file.
    second.setIntegerForKey("OWNER", 2);
    EXPECT_EQ(second.getIntegerForKey("OWNER"), 2);
    // The refused open must not have cost the first store its lock or its ability to write.
    first.setIntegerForKey("MORE", 5);
    EXPECT_EQ(first.getIntegerForKey("OWNER"), 1);

    first.close();
    // Once the owner has closed, the same object can open the file. It then shows the file's OWNER
    // of 1; the 2 written in memory is not carried over.
    ASSERT_TRUE(second.open(file()));
    EXPECT_EQ(second.getIntegerForKey("OWNER"), 1);
    EXPECT_EQ(second.getIntegerForKey("MORE"), 5);
}

TEST_F(UserStoreTest, UnusablePlaceFailsAndKeepsAWorkingStoreInMemory) {
    // A plain file used as a folder: no directory can be made below it, whoever runs the test.
    std::ofstream(file("plain")) << "x";
    UserStore store;
    EXPECT_FALSE(store.open(file("plain") + "/store.db"));
    EXPECT_EQ(store.lastOpenError(), UserStore::OpenError::Unusable);
    EXPECT_EQ(logLines_.size(), 1u);
    store.setStringForKey("K", "v");
    EXPECT_EQ(store.getStringForKey("K"), "v");
}

// Files that cannot be used but are not shown to be damaged: the open fails with the reason,
// nothing is moved or changed, and the store carries on in memory.
TEST_F(UserStoreTest, StoreThatCannotBeOpenedIsNeverSetAside) {
    struct Case {
        const char* name;
        void (*arrange)(const std::string& path, const std::string& dir);
        const char* reason;
    };
    const Case cases[] = {
        {"a directory in place of the store",
         [](const std::string& path, const std::string&) { fs::create_directory(path); },
         "directory"},
        {"a directory in place of its log",
         [](const std::string& path, const std::string&) {
             {
                 // Closed before the directory takes the log's name, so the store's own data is
                 // complete and only the way to it is blocked.
                 UserStore healthy;
                 ASSERT_TRUE(healthy.open(path));
                 healthy.setIntegerForKey("KEPT", 7);
             }
             fs::create_directory(path + "-wal");
         },
         ""},
        {"a symbolic link to another file",
         [](const std::string& path, const std::string& dir) {
             std::ofstream(dir + "/other.txt") << "someone else's file";
             // The store gives its own files mode 0600, so a 0644 target that changes shows that
             // permissions were set through the link.
             fs::permissions(dir + "/other.txt", fs::perms(0644));
             fs::create_symlink(dir + "/other.txt", path);
         },
         "symbolic link"},
        {"a symbolic link to a healthy store",
         [](const std::string& path, const std::string& dir) {
             {
                 UserStore healthy;
                 ASSERT_TRUE(healthy.open(dir + "/real.db"));
                 healthy.setIntegerForKey("KEPT", 7);
             }
             fs::permissions(dir + "/real.db", fs::perms(0644));
             fs::create_symlink(dir + "/real.db", path);
         },
         "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same store name, so leftovers of the previous one have to go first.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const std::string path = file();
        c.arrange(path, dir_);
        std::vector<std::string> before;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            before.push_back(entry.path().filename().string());
        }
        // Some arrangements open healthy stores of their own; the single line expected below must
        // come from the refused open.
        logLines_.clear();
        UserStore store;
        EXPECT_FALSE(store.open(path));
        EXPECT_EQ(store.lastOpenError(), UserStore::OpenError::Unusable);
        EXPECT_NE(store.lastOpenReason().find(c.reason), std::string::npos)
            << store.lastOpenReason();
        EXPECT_TRUE(store.setAsidePath().empty());
        ASSERT_EQ(logLines_.size(), 1u);
        EXPECT_NE(logLines_[0].find(path), std::string::npos) << logLines_[0];
        std::vector<std::string> after;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            after.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so both lists are sorted. Equal names mean
        // that nothing was moved away and no log or note was added.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        for (const char* other : {"other.txt", "real.db"}) {
            struct stat info {};
            // Only the link cases make these files; in the others stat fails and there is nothing
            // to compare.
            if (::stat(file(other).c_str(), &info) == 0) {
                EXPECT_EQ(info.st_mode & 0777, 0644u) << other;
            }
        }
        store.setIntegerForKey("MEMORY", 1);
        EXPECT_EQ(store.getIntegerForKey("MEMORY"), 1);
    }
    // The healthy store behind the log's directory still holds its entry once the way is clear.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    {
        UserStore healthy;
        ASSERT_TRUE(healthy.open(file()));
        healthy.setIntegerForKey("KEPT", 7);
    }
    fs::create_directory(file() + "-wal");
    {
        UserStore blocked;
        EXPECT_FALSE(blocked.open(file()));
    }
    // fs::remove also takes away an empty directory, which is all that blocks the log here.
    fs::remove(file() + "-wal");
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    EXPECT_EQ(store.getIntegerForKey("KEPT"), 7);
}

// A store file the player may not read or write (another user's file): refused with the
// reason, not moved. Root may open any file, so as root the open runs in a child process that
// has become the unprivileged user "nobody"; otherwise the file's mode takes the access away.
TEST_F(UserStoreTest, StoreOfAnotherUserIsNeverSetAside) {
    {
        UserStore healthy;
        ASSERT_TRUE(healthy.open(file()));
        healthy.setIntegerForKey("KEPT", 7);
    }
    const bool root = ::geteuid() == 0;
    if (root) {
        // mkdtemp makes the directory for its owner alone. Opening it up lets "nobody" reach the
        // store file, so the refusal comes from the file's own 0600 mode.
        fs::permissions(dir_, fs::perms(0755));
    } else {
        fs::permissions(file(), fs::perms::none);
    }
    // True only if the open failed as Unusable, named the denied permission and set nothing aside.
    // The first letter is left out of the search so that either case matches.
    auto attempt = [this] {
        UserStore store;
        bool refused = !store.open(file()) &&
                       store.lastOpenError() == UserStore::OpenError::Unusable &&
                       store.lastOpenReason().find("ermission denied") != std::string::npos &&
                       store.setAsidePath().empty();
        return refused;
    };
    if (root) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr uid_t kNobody = 65534;
            // The group has to change first: after setuid the process no longer has the right to
            // change it.
            bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
            // _Exit ends the child at once, without the fixture's TearDown or exit handlers, which
            // belong to the parent. The code carries the result: 0 refused as expected, 1 not, 2
            // could not change user.
            std::_Exit(!dropped ? 2 : attempt() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "2: cannot become nobody; 1: not refused";
    } else {
        EXPECT_TRUE(attempt());
        // Gives the owner access again, or the reopening below would be refused too.
        fs::permissions(file(), fs::perms(0600));
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
    }
    // The note of the healthy store's clean close stays: the refused open touched nothing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"store.db", "store.db-closed"}));
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    EXPECT_EQ(store.getIntegerForKey("KEPT"), 7);
}

// A restore from the cloud writes from the SDK's thread while scenes write on the main one.
TEST_F(UserStoreTest, WritesFromTwoThreadsAllLand) {
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    // Runs on both threads against one store. Each reads its value back straight after writing, so
    // a write lost or mixed up between them shows at once.
    auto writeMany = [&store](const std::string& prefix) {
        for (int i = 0; i < 100; ++i) {
            store.setIntegerForKey(prefix + std::to_string(i), i);
            EXPECT_EQ(store.getIntegerForKey(prefix + std::to_string(i)), i);
        }
    };
    std::thread other(writeMany, "OTHER_");
    writeMany("MAIN_");
    // The dump waits for the other thread. Different prefixes keep the keys apart, so 2 x 100
    // writes must leave 200 entries.
    other.join();
    rapidjson::Document dump;
    dump.Parse(store.dumpJson().c_str());
    EXPECT_EQ(dump.MemberCount(), 200u);
}

TEST_F(UserStoreTest, SharedStoreWorksInMemoryBeforeTheHostOpensAFile) {
    UserStore& shared = UserStore::shared();
    // Holds as long as nothing in this test process has opened the shared store on a file.
    EXPECT_FALSE(shared.isOpen());
    shared.setBoolForKey("omb_test_shared", true);
    EXPECT_TRUE(shared.getBoolForKey("omb_test_shared"));
    // The shared store outlives the test, so the key is removed for whatever uses the store next.
    shared.deleteValueForKey("omb_test_shared");
}

}  // namespace
}  // namespace engine

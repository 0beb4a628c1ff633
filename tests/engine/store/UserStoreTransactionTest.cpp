/*
 * Checks that grouped writes to a store file land whole or not at all: after a SIGKILL at a chosen
 * write, with nested groups, on a simulated full disk and with a second thread writing. The kill
 * tests write in a forked child and read the file back in the parent through a new store, so the
 * values compared come from disk and not from the writer's memory. Tests that stay in one process
 * watch the store through its write observer, its count of pending writes and the log lines kept
 * by the fixture.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/UserStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, the store's log lines, and a disk that is never left full.
class UserStoreTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "omb-group-XXXXXX").string();
        // mkdtemp replaces the six X's in the buffer it is given, so the pattern has to be a
        // writable string.
        dir_ = mkdtemp(pattern.data());
        ASSERT_FALSE(dir_.empty());
        setLogSink([this](const std::string& line) { logLines_.push_back(line); });
    }
    void TearDown() override {
        // The switch is static and outlives any one store. A test that stops at a failed ASSERT
        // while the disk counts as full would otherwise hand that state to the next test.
        UserStore::simulateFullDisk(false);
        // The sink captures this fixture, so it has to go before the fixture is destroyed.
        setLogSink({});
        fs::remove_all(dir_);
    }
    std::string file() const { return dir_ + "/store.db"; }

    // Runs `body` on the store file in a child process, which must die by SIGKILL.
    void runAndKill(const std::function<void(UserStore&)>& body, const char* killAfter) {
        // The child works on a copy of the parent's memory. The environment variable and a
        // simulated full disk set there never reach the parent, whose own stores go on working
        // normally.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (killAfter != nullptr) {
                ::setenv("OMB_STORE_KILL_AFTER_WRITES", killAfter, 1);
            }
            UserStore store;
            if (!store.open(file())) {
                // _Exit skips exit handlers and the rest of the test, which belong to the parent.
                // The code 3 shows up in the parent's failure message as "exit 3".
                std::_Exit(3);
            }
            body(store);
            // Not killed where expected: the transaction is left open, as a kill would.
            ::kill(::getpid(), SIGKILL);
            std::_Exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A failed ASSERT returns from this helper only, so the calling test still goes on to
        // compare the file.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
    }

    // Reads the file with a new store. A key that is absent stays out of the map, so "never
    // written" can't be mistaken for a stored 0. Bools come back as 1 or 0.
    std::map<std::string, int64_t> storedNumbers(const std::vector<std::string>& keys) {
        UserStore store;
        EXPECT_TRUE(store.open(file()));
        std::map<std::string, int64_t> numbers;
        for (const std::string& key : keys) {
            if (store.hasKey(key)) {
                numbers[key] = store.getIntegerForKey(key);
            }
        }
        return numbers;
    }

    std::string dir_;
    std::vector<std::string> logLines_;
};

// A purchase: the balance and what it bought, killed at every write of the group.
void purchase(UserStore& store) {
    // Stands outside the group, so it is write 1 and is stored on its own. The group makes writes
    // 2 to 4 and AFTER is write 5; the cases of the first test count on this order.
    store.setIntegerForKey("BEFORE", 1);
    UserStore::Transaction group(store);
    store.setIntegerForKey("BALANCE", 80);
    store.setBoolForKey("BARRED", true);
    store.setIntegerForKey("SPENT", 20);
    group.commit();
    store.setIntegerForKey("AFTER", 1);
}

TEST_F(UserStoreTransactionTest, AKillAtAnyWriteLeavesTheGroupWholeOrAbsent) {
    const std::vector<std::string> keys = {"BEFORE", "BALANCE", "BARRED", "SPENT", "AFTER"};
    struct Case {
        const char* killAfter;
        std::map<std::string, int64_t> stored;
    };
    const std::map<std::string, int64_t> before = {{"BEFORE", 1}};
    const std::map<std::string, int64_t> bought = {
        {"BEFORE", 1}, {"BALANCE", 80}, {"BARRED", 1}, {"SPENT", 20}};
    // The state with the group stored but not AFTER matches none of the numbered kills; the kill
    // by hand further down covers it.
    std::map<std::string, int64_t> after = bought;
    after["AFTER"] = 1;
    // A kill after write 4 comes when SPENT is written but commit() has not run, so only BEFORE
    // survives. A kill after write 5 finds the commit done and AFTER stored as well.
    const Case cases[] = {
        {"1", before}, {"2", before}, {"3", before}, {"4", before}, {"5", after},
    };
    for (const Case& c : cases) {
        // Each case needs an empty store, or values stored by the case before would pass for its
        // own.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        runAndKill(purchase, c.killAfter);
        EXPECT_EQ(storedNumbers(keys), c.stored) << "killed after write " << c.killAfter;
    }
    // Killed by hand once the commit returned.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // With nullptr no write count is set, so the body runs to its end and the kill comes from
    // runAndKill.
    runAndKill(
        [](UserStore& store) {
            UserStore::Transaction group(store);
            store.setIntegerForKey("BALANCE", 80);
            store.setBoolForKey("BARRED", true);
            store.setIntegerForKey("SPENT", 20);
            group.commit();
        },
        nullptr);
    EXPECT_EQ(storedNumbers(keys),
              (std::map<std::string, int64_t>{{"BALANCE", 80}, {"BARRED", 1}, {"SPENT", 20}}));
}

TEST_F(UserStoreTransactionTest, AnInnerGroupJoinsTheOuterAndOnlyTheOuterCommits) {
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    std::vector<std::string> durable;
    // The observer hears of a key once its write is durable, so the contents of this list show
    // when the commit happened and in what order.
    store.setWriteObserver(
        [&](const std::string& key, const std::string&) { durable.push_back(key); });
    {
        UserStore::Transaction outer(store);
        EXPECT_TRUE(store.setIntegerForKey("A", 1));
        {
            UserStore::Transaction inner(store);
            EXPECT_TRUE(store.setIntegerForKey("B", 2));
            // True here means only that the inner group has joined the outer one; B is not on disk
            // yet.
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_TRUE(store.runInTransaction([&] { store.setIntegerForKey("C", 3); }));
        EXPECT_TRUE(durable.empty()) << "nothing is durable before the outer commit";
        // Inside the group the store answers with what it was given.
        EXPECT_EQ(store.getIntegerForKey("B"), 2);
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(durable, (std::vector<std::string>{"A", "B", "C"}));
    store.close();
    EXPECT_EQ(storedNumbers({"A", "B", "C"}),
              (std::map<std::string, int64_t>{{"A", 1}, {"B", 2}, {"C", 3}}));
}

TEST_F(UserStoreTransactionTest, AFullDiskKeepsTheWholeGroupUntilSavingWorksAgain) {
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    // These two are saved while there is room, so they are not among the pending writes counted
    // later.
    store.setIntegerForKey("BALANCE", 100);
    store.setBoolForKey("BARRED", false);

    UserStore::simulateFullDisk(true);
    bool stored = store.runInTransaction([&] {
        store.setIntegerForKey("BALANCE", 80);
        store.setBoolForKey("BARRED", true);
        store.setStringForKey("RECORD_DAYS_0", "12");
    });
    EXPECT_FALSE(stored);
    EXPECT_TRUE(store.hasPendingWrites());
    EXPECT_EQ(store.pendingWriteCount(), 3u);
    ASSERT_EQ(logLines_.size(), 1u) << "one line when saving starts to fail";
    // The game goes on with what it wrote.
    EXPECT_EQ(store.getIntegerForKey("BALANCE"), 80);
    EXPECT_TRUE(store.getBoolForKey("BARRED"));
    std::vector<std::string> visited;
    // The prefix walk and the JSON dump must show unsaved values too, just as the single getters
    // do.
    store.forEachStringWithPrefix("RECORD_", [&](std::string_view key, std::string_view text) {
        visited.push_back(std::string(key) + "=" + std::string(text));
    });
    EXPECT_EQ(visited, std::vector<std::string>{"RECORD_DAYS_0=12"});
    EXPECT_NE(store.dumpJson().find("\"RECORD_DAYS_0\": \"12\""), std::string::npos);

    // Still full: a later single write fails too, and a retry stores nothing.
    EXPECT_FALSE(store.setIntegerForKey("LATER", 1));
    EXPECT_FALSE(store.retryPendingWrites());
    // The three writes of the failed group plus LATER; the failed retry neither drops nor doubles
    // any of them.
    EXPECT_EQ(store.pendingWriteCount(), 4u);
    EXPECT_EQ(logLines_.size(), 1u) << "no line for every failing write";

    UserStore::simulateFullDisk(false);
    EXPECT_TRUE(store.retryPendingWrites());
    EXPECT_FALSE(store.hasPendingWrites());
    store.close();
    // RECORD_DAYS_0 was saved as the text "12" and reads back as the number 12. BALANCE is 80, so
    // the retry replaced the 100 saved earlier.
    EXPECT_EQ(storedNumbers({"BALANCE", "BARRED", "LATER", "RECORD_DAYS_0"}),
              (std::map<std::string, int64_t>{
                  {"BALANCE", 80}, {"BARRED", 1}, {"LATER", 1}, {"RECORD_DAYS_0", 12}}));
}

TEST_F(UserStoreTransactionTest, WhatAFullDiskKeptIsNeverStoredInPart) {
    // Kept writes go to the file with the next commit, in the same transaction: a kill in
    // that next group leaves the file without any of them.
    runAndKill(
        [](UserStore& store) {
            // Saved while there was room, so this 100 is what the file must still hold at the end.
            store.setIntegerForKey("BALANCE", 100);
            UserStore::simulateFullDisk(true);
            store.runInTransaction([&] {
                store.setIntegerForKey("BALANCE", 80);
                store.setBoolForKey("BARRED", true);
            });
            UserStore::simulateFullDisk(false);
            // The kept 80 and true would go out with this group's commit. The kill has to come
            // inside the body, because a group that goes out of scope without commit() is stored,
            // as the next test shows.
            UserStore::Transaction next(store);
            store.setIntegerForKey("OTHER", 1);
            ::kill(::getpid(), SIGKILL);
        },
        nullptr);
    EXPECT_EQ(storedNumbers({"BALANCE", "BARRED", "OTHER"}),
              (std::map<std::string, int64_t>{{"BALANCE", 100}}));
}

TEST_F(UserStoreTransactionTest, WritesOfAnotherThreadWaitForTheOpenGroup) {
    UserStore store;
    ASSERT_TRUE(store.open(file()));
    std::vector<std::string> durable;
    store.setWriteObserver(
        [&](const std::string& key, const std::string&) { durable.push_back(key); });
    // Declared outside the block so that it can be joined after the group has ended. Joining
    // inside would hang: the thread waits for the group and the group would wait for the thread.
    std::thread other;
    {
        UserStore::Transaction group(store);
        store.setIntegerForKey("A", 1);
        other = std::thread([&] { store.setIntegerForKey("FROM_THREAD", 2); });
        // Gives the thread time to reach its write while the group is open. If it is slower than
        // that, it writes later still, so the expected order holds either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // No commit() follows: the end of the scope stores the group and lets the other thread in.
        store.setIntegerForKey("B", 2);
    }
    other.join();
    EXPECT_EQ(durable, (std::vector<std::string>{"A", "B", "FROM_THREAD"}));
}

TEST_F(UserStoreTransactionTest, TheInMemoryStoreTakesGroupsToo) {
    // Never opened on a file, so it works in memory. Within the group the later delete of A wins
    // over its write.
    UserStore store;
    EXPECT_TRUE(store.runInTransaction([&] {
        store.setIntegerForKey("A", 1);
        store.deleteValueForKey("A");
        store.setIntegerForKey("B", 2);
    }));
    EXPECT_FALSE(store.hasKey("A"));
    EXPECT_EQ(store.getIntegerForKey("B"), 2);
}

}  // namespace
}  // namespace engine

/*
 * Checks three process-level services: the replaceable clock, the log with its sink and verbose
 * switch, and the queue that carries tasks from other threads to the one that drains it. The
 * clock, sink and verbosity are global, so each test puts back what it changed before it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

using namespace engine;

namespace {

TEST(ClockTest, TestClockSetsTheLocalDateInItsZone) {
    TestClock clock;
    // The offset is in seconds east of UTC, so local 00:00:01 is 15:00:01 UTC on the day before.
    clock.setZone(9 * 3600, "JST");
    clock.setLocal(2024, 2, 29, 23, 59, 30);
    Clock::setCurrent(&clock);
    std::tm t = Clock::current().localNow();
    EXPECT_EQ(t.tm_year + 1900, 2024);
    EXPECT_EQ(t.tm_mon + 1, 2);
    EXPECT_EQ(t.tm_mday, 29);
    EXPECT_EQ(t.tm_hour, 23);
    EXPECT_EQ(t.tm_min, 59);
    // 23:59:30 plus 31 s is 00:00:01 on 1 March, crossing minute, hour, day and month at once in a
    // leap year.
    clock.advanceSeconds(31);
    t = Clock::current().localNow();
    EXPECT_EQ(t.tm_mon + 1, 3);
    EXPECT_EQ(t.tm_mday, 1);
    EXPECT_EQ(t.tm_hour, 0);
    EXPECT_EQ(Clock::current().zoneName(), "JST");
    // 2024-03-01 00:00:01 JST is 2024-02-29 15:00:01 UTC.
    EXPECT_EQ(Clock::current().nowSeconds(), 1709218801);
    // The installed clock lives on this test's stack, so it must be taken out before the test
    // returns.
    Clock::setCurrent(nullptr);
    EXPECT_GT(Clock::current().nowSeconds(), 1700000000) << "back on the system clock";
}

TEST(LogTest, LinesGoToTheInstalledSinkFormatted) {
    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    log("foodvector:%ld", 7L);
    log("%s and %d", "text", 3);
    // The sink refers to the local vector and would dangle if it stayed installed.
    setLogSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"foodvector:7", "text and 3"}));
}

// A normal run prints warnings and errors only; development lines need verbose logging.
TEST(LogTest, DevelopmentLinesReachStandardErrorOnlyWhenVerbose) {
    testing::internal::CaptureStderr();
    log("warning %d", 1);
    logVerbose("foodvector:%ld", 7L);
    setVerboseLogging(true);
    logVerbose("eatdonetext %s", "yum");
    setVerboseLogging(false);
    logVerbose("hidden again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning 1\neatdonetext yum\n");

    // A sink (a test looking at what the code said) sees them whatever the setting.
    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    logVerbose("foodvector:%ld", 6L);
    setLogSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"foodvector:6"}));
}

TEST(MainThreadQueueTest, ManyThreadsPostAndEveryTaskRunsOnceInPostingOrderPerThread) {
    MainThreadQueue queue;
    constexpr int kThreads = 4, kTasks = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTasks; ++i) {
                // Copies t and i, which change or vanish before the task runs. Tasks run inside
                // drain on this thread, so seen needs no lock.
                queue.post([&seen, t, i] { seen[t].push_back(i); });
            }
        });
    }
    size_t ran = 0;
    // Drain while the threads post: nothing is lost or run twice.
    while (ran < static_cast<size_t>(kThreads * kTasks)) {
        ran += queue.drain();
    }
    for (auto& th : threads) {
        th.join();
    }
    // Picks up anything left after the posters finished; a task queued twice would push the total
    // past 2000.
    ran += queue.drain();
    EXPECT_EQ(ran, static_cast<size_t>(kThreads * kTasks));
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kTasks));
        // Order is promised per posting thread; how the threads interleave is left open.
        for (int i = 0; i < kTasks; ++i) {
            ASSERT_EQ(seen[t][i], i);
        }
    }
}

TEST(MainThreadQueueTest, EmptyTasksAreIgnored) {
    MainThreadQueue queue;
    queue.post(nullptr);
    EXPECT_EQ(queue.pending(), 0u);
}

}  // namespace

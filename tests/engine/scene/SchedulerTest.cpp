/*
 * Checks the timed callbacks that nodes schedule and the tasks posted to the main thread queue.
 * Both run from the frame loop, so a test sets counters through captured references, moves time on
 * and compares the counts. Callbacks are held per node under a key, which is what replaces,
 * unschedules or looks them up. Pausing or removing the node affects its callbacks too.
 */
#include <atomic>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

class SchedulerTest : public EngineTest {};

TEST_F(SchedulerTest, OnceFiresAfterItsDelayOnly) {
    Node* node = scene()->addChild(Node::create());
    int calls = 0;
    node->scheduleOnce([&](float) { ++calls; }, 1.0f, "once");
    // The callback is due on the sixtieth frame; after it has fired, the key must be free again.
    step(59.0 / 60.0);
    EXPECT_EQ(calls, 0);
    frame();
    EXPECT_EQ(calls, 1);
    step(2.0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(node->isScheduled("once"));
}

TEST_F(SchedulerTest, IntervalCallbacksKeepTheirRhythmWithoutDrift) {
    Node* node = scene()->addChild(Node::create());
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0.25f, "tick");
    step(10.0);
    // An interval of 0.25 s is 15 frames, so the fortieth call is due on the last of the 600
    // frames. Losing even one frame along the way would give 39.
    EXPECT_EQ(calls, 40);
}

TEST_F(SchedulerTest, RepeatAndDelayCountAsAsked) {
    Node* node = scene()->addChild(Node::create());
    int calls = 0;
    // First call after 1 s, then 2 more every 0.5 s.
    node->schedule([&](float) { ++calls; }, 0.5f, 2, 1.0f, "rep");
    step(59.0 / 60.0);
    EXPECT_EQ(calls, 0);
    frame();
    EXPECT_EQ(calls, 1);
    // The count of 2 is on top of the first call, so calls come at 1.0, 1.5 and 2.0 s and then
    // stop for good.
    step(5.0);
    EXPECT_EQ(calls, 3);
}

TEST_F(SchedulerTest, PerFrameCallbackGetsTheFrameTime) {
    Node* node = scene()->addChild(Node::create());
    float total = 0;
    int calls = 0;
    node->schedule(
        [&](float dt) {
            total += dt;
            ++calls;
        },
        "frame");
    step(0.5, 0.1f);
    EXPECT_EQ(calls, 5);
    EXPECT_NEAR(total, 0.5f, 1e-5);
}

TEST_F(SchedulerTest, SchedulingTheSameKeyReplacesTheCallback) {
    Node* node = scene()->addChild(Node::create());
    int first = 0, second = 0;
    node->scheduleOnce([&](float) { ++first; }, 0.5f, "k");
    // Both would be due at the same moment, so a first callback left in place would show up in its
    // counter.
    node->scheduleOnce([&](float) { ++second; }, 0.5f, "k");
    step(1.0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(SchedulerTest, PausedNodeHoldsItsCallbacksAndResumes) {
    Node* node = scene()->addChild(Node::create());
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0.1f, "tick");
    step(0.35);
    EXPECT_EQ(calls, 3);
    node->pause();
    step(1.0);
    EXPECT_EQ(calls, 3);
    node->resume();
    step(0.2);
    // Calls at 0.1, 0.2 and 0.3 s left 0.05 s over. Two more calls fit into the 0.2 s after
    // resuming, whether that rest is kept or dropped.
    EXPECT_EQ(calls, 5);
}

TEST_F(SchedulerTest, ACallbackMayUnscheduleItselfAndOthers) {
    Node* node = scene()->addChild(Node::create());
    int a = 0, b = 0;
    node->schedule(
        [&](float) {
            ++a;
            // Unscheduling "a" here drops the callback that is being run, and "b" goes before its
            // first call at 0.5 s, so the scheduler must allow its list to change while it goes
            // through it.
            node->unschedule("a");
            node->unschedule("b");
        },
        0.1f, "a");
    node->schedule([&](float) { ++b; }, 0.5f, "b");
    step(1.0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST_F(SchedulerTest, RemovedNodesCallbacksStop) {
    Node* node = scene()->addChild(Node::create());
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0.1f, "tick");
    step(0.25);
    scene()->removeChild(node);
    step(1.0);
    EXPECT_EQ(calls, 2);
}

TEST_F(SchedulerTest, TasksPostedFromAnotherThreadRunAtTheStartOfTheNextFrame) {
    std::atomic<int> ran{0};
    std::thread::id ranOn;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            // The tasks write ranOn without a lock, which relies on them running on the test's
            // thread; the last check confirms that they do.
            MainThreadQueue::shared().post([&] {
                ranOn = std::this_thread::get_id();
                ++ran;
            });
        }
    });
    // Joining first makes sure that all 100 tasks are in the queue before the frame that drains
    // it.
    worker.join();
    EXPECT_EQ(ran.load(), 0) << "nothing runs on the posting thread";
    frame();
    EXPECT_EQ(ran.load(), 100);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(SchedulerTest, ATaskPostedWhileDrainingWaitsForTheNextFrame) {
    int order = 0, outer = 0, inner = 0;
    MainThreadQueue::shared().post([&] {
        outer = ++order;
        // post is called from inside a running task, so the queue has to accept new tasks while
        // draining. The shared counter shows the order: outer takes 1 in the first frame, inner
        // takes 2 in the second.
        MainThreadQueue::shared().post([&] { inner = ++order; });
    });
    frame();
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 0);
    frame();
    EXPECT_EQ(inner, 2);
}

}  // namespace

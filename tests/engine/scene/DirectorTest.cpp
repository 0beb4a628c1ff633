/*
 * Checks how the director changes scenes and what each frame does for the running one. Scene
 * changes are requested first and carried out by a following frame, so the tests call frame or
 * step before looking at the result. Recorder scenes append their hooks and their destruction to
 * the fixture's log, which lets a test compare the whole order of events across two scenes. Other
 * tests cover what happens around scenes: touches during a fade, paused schedules, redrawing, the
 * main thread queue and frame listeners.
 */
#include "engine/core/MainThreadQueue.h"
#include "engine/render/Image.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"
#include "engine/scene/Transition.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

class DirectorTest : public EngineTest {
protected:
    // Outlives the scenes, which write into it until the fixture tears down.
    std::vector<std::string> log;
};

// A scene that writes its lifecycle hooks, with the time they came, into a shared log.
class Recorder : public Scene {
public:
    // The log is borrowed, not owned. It must stay alive until the scene is destroyed, because the
    // destructor writes to it as well.
    Recorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void onEnter() override {
        Scene::onEnter();
        add("enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        add("entered");
    }
    void onExitTransitionDidStart() override {
        Scene::onExitTransitionDidStart();
        add("leaving");
    }
    void onExit() override {
        Scene::onExit();
        add("exit");
    }
    // This entry shows when a scene is freed, which no hook reports; its absence from a log means
    // that the scene was kept.
    ~Recorder() override { log_->push_back(name_ + ".destroyed"); }

private:
    void add(const std::string& what) { log_->push_back(name_ + "." + what); }
    std::string name_;
    std::vector<std::string>* log_;
};

TEST_F(DirectorTest, ReplaceWithFadeTakesPointThreeSecondsAndCallsEveryHookOnce) {
    // The fixture already has a running scene, so the director is emptied before runWithScene
    // starts a recorder as the first one.
    director().reset();
    director().runWithScene(std::make_unique<Recorder>("a", &log));
    frame();
    // Drops the enter lines of "a", so the comparisons below hold just what the replacement
    // causes.
    log.clear();
    director().replaceSceneWithFade(std::make_unique<Recorder>("b", &log));
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a.leaving", "b.enter"}));
    EXPECT_NE(dynamic_cast<TransitionScene*>(director().getRunningScene()), nullptr);
    // A fade of 0.3 s is 18 frames. The frame above and these 16 make 17, so the transition scene
    // must still be running; two more frames take it past the end.
    step(0.3 - 2.0 / 60.0);
    EXPECT_NE(dynamic_cast<TransitionScene*>(director().getRunningScene()), nullptr)
        << "still fading just before 0.3 s";
    step(2.0 / 60.0);
    EXPECT_EQ(dynamic_cast<TransitionScene*>(director().getRunningScene()), nullptr);
    // The old scene exits and is destroyed before the new one hears that its transition has
    // finished.
    EXPECT_EQ(log, (std::vector<std::string>{"a.leaving", "b.enter", "a.exit", "a.destroyed",
                                             "b.entered"}));
    EXPECT_EQ(director().getSceneCount(), 1u);
}

TEST_F(DirectorTest, TouchesWaitWhileTheFadeRuns) {
    director().replaceSceneWithFade(Scene::create());
    frame();
    EXPECT_FALSE(director().getEventDispatcher()->isEnabled());
    // Longer than the 0.3 s fade, so touches must be back on by the end.
    step(0.4);
    EXPECT_TRUE(director().getEventDispatcher()->isEnabled());
}

TEST_F(DirectorTest, PushKeepsTheSceneBelowAndPopBringsItBack) {
    director().reset();
    director().runWithScene(std::make_unique<Recorder>("splash", &log));
    frame();
    log.clear();
    director().pushScene(std::make_unique<Recorder>("consent", &log));
    frame();
    EXPECT_EQ(director().getSceneCount(), 2u);
    // There is no "splash.destroyed" here: the scene below leaves the stage but stays alive, and
    // popping makes the same object enter again.
    EXPECT_EQ(log, (std::vector<std::string>{"splash.leaving", "splash.exit", "consent.enter",
                                             "consent.entered"}));
    log.clear();
    director().popScene();
    frame();
    EXPECT_EQ(director().getSceneCount(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"consent.leaving", "consent.exit", "consent.destroyed",
                                             "splash.enter", "splash.entered"}));
}

TEST_F(DirectorTest, PushWithSlideInKeepsTheSceneBelow) {
    director().reset();
    director().runWithScene(std::make_unique<Recorder>("home", &log));
    frame();
    director().pushScene(TransitionMoveInB::create(0.3f, std::make_unique<Recorder>("apps", &log)));
    // Outlasts the 0.3 s slide. The transition that wrapped the pushed scene must not remain as a
    // third entry on the stack.
    step(0.5);
    EXPECT_EQ(director().getSceneCount(), 2u);
    log.clear();
    director().popScene();
    frame();
    EXPECT_EQ(log.back(), "home.entered");
}

TEST_F(DirectorTest, ScheduledWorkOfAPushedDownScenePauses) {
    director().reset();
    auto below = Scene::create();
    Scene* raw = below.get();
    director().runWithScene(std::move(below));
    int calls = 0;
    raw->schedule([&](float) { ++calls; }, 0.1f, "tick");
    step(0.25);
    // Calls fall at 0.1 and 0.2 s, and 0.05 s towards the next one is left over.
    EXPECT_EQ(calls, 2);
    director().pushScene(Scene::create());
    step(1.0);
    EXPECT_EQ(calls, 2);
    director().popScene();
    step(0.25);
    // The bound is loose on purpose of the leftover: two calls come if the interval starts afresh
    // after the pop, three if the 0.05 s from before the push still counts.
    EXPECT_GE(calls, 4);
}

TEST_F(DirectorTest, AnIdleSceneIsNotRedrawn) {
    auto renderer = SdlRenderer::createOffscreen(64, 96);
    ASSERT_NE(renderer, nullptr);
    director().setRenderer(renderer.get());
    frame();
    // The first frame with the renderer may draw, so counting starts after it.
    uint64_t draws = director().getDrawCount();
    step(1.0);
    EXPECT_EQ(director().getDrawCount(), draws) << "nothing moved, nothing drawn";
    scene()->addChild(Node::create())->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
    step(0.5);
    // The move lasts 30 frames and must cause a draw on nearly each of them; afterwards one last
    // draw is allowed before the scene is idle again.
    EXPECT_GE(director().getDrawCount(), draws + 29);
    uint64_t afterMove = director().getDrawCount();
    step(1.0);
    EXPECT_LE(director().getDrawCount(), afterMove + 1);
    // The director was given a bare pointer, and the renderer is freed when the test returns, so
    // the director has to drop it before that.
    director().setRenderer(nullptr);
}

TEST_F(DirectorTest, ReplaceWithNoSceneIsIgnoredWithALogLine) {
    Scene* before = director().getRunningScene();
    director().replaceScene(nullptr);
    frame();
    EXPECT_EQ(director().getRunningScene(), before);
    EXPECT_TRUE(logged("no scene"));
}

TEST_F(DirectorTest, StoppedFrameLoopStillDrainsTheQueue) {
    int ran = 0, ticks = 0;
    scene()->schedule([&](float) { ++ticks; }, "tick");
    director().stopAnimation();
    MainThreadQueue::shared().post([&] { ++ran; });
    frame();
    EXPECT_EQ(ran, 1);
    // Stopping the animation holds back scheduled callbacks but not posted tasks, and the skipped
    // tick is not made up later: one frame after the restart gives exactly one.
    EXPECT_EQ(ticks, 0);
    director().startAnimation();
    frame();
    EXPECT_EQ(ticks, 1);
}

TEST_F(DirectorTest, FrameListenersRunEveryFrameWithDt) {
    float total = 0;
    int id = director().addFrameListener([&](float dt) { total += dt; });
    // Four frames of 0.25 s add up to exactly 1.0. The id returned above is what takes the
    // listener off again, after which the total stands still.
    step(1.0, 0.25f);
    EXPECT_FLOAT_EQ(total, 1.0f);
    director().removeFrameListener(id);
    step(1.0, 0.25f);
    EXPECT_FLOAT_EQ(total, 1.0f);
}

}  // namespace

/*
 * Runs actions on nodes by feeding the engine frames of known length, then checks the opacity,
 * position or callback count left at chosen moments. Most tests follow one path: a node joins the
 * fixture's running scene, runAction hands it an action, and step or frame moves time on. The time
 * sums matter, because many checks sit one frame before and exactly on the instant an action is
 * due. The later tests change the tree while actions are pending, by removing a node, adding it
 * late or swapping its whole scene.
 */
#include <cmath>

#include "engine/scene/Action.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Node.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

class ActionTimingTest : public EngineTest {};

// One timing to try: the node must show at `at` seconds when frames last `dt` seconds. Pick pairs
// where `at` is a whole number of frames, since the test counts frames.
struct AppearCase {
    double at;
    float dt;
};

class AppearAtTest : public EngineTest, public ::testing::WithParamInterface<AppearCase> {};

// "Appear at t": fade out over 0, wait t, fade in over 0. The node must vanish at once, stay
// hidden on every frame before t and show on the frame that reaches t.
TEST_P(AppearAtTest, NodeShowsExactlyAtT) {
    const AppearCase c = GetParam();
    Node* node = scene()->addChild(Node::create());
    node->runAction(Sequence::create(
        FadeOut::create(0), DelayTime::create(static_cast<float>(c.at)), FadeIn::create(0)));
    EXPECT_EQ(node->getOpacity(), 0) << "hidden at once";
    // Rounding is needed because the float dt is slightly off: 1.0f / 60 is a little above 1/60,
    // so 0.5 / dt gives about 29.999998, which a plain cast would cut to 29. lround gives 30,
    // leaving 29 hidden frames before the one that must show the node.
    const int framesBefore = static_cast<int>(std::lround(c.at / c.dt)) - 1;
    for (int i = 0; i < framesBefore; ++i) {
        frame(c.dt);
        ASSERT_EQ(node->getOpacity(), 0) << "shown early, after frame " << i + 1;
    }
    frame(c.dt);
    EXPECT_EQ(node->getOpacity(), 255);
}

INSTANTIATE_TEST_SUITE_P(Times, AppearAtTest,
                         ::testing::Values(AppearCase{0.5, 1.0f / 60}, AppearCase{1.0, 1.0f / 60},
                                           AppearCase{1.5, 1.0f / 60}, AppearCase{2.5, 1.0f / 60},
                                           AppearCase{2.0, 1.0f / 30}, AppearCase{0.1, 0.05f}));

TEST_F(ActionTimingTest, FadeInOverADurationStartsAtTAndEndsAtTPlusD) {
    Node* node = scene()->addChild(Node::create());
    node->runAction(
        Sequence::create(FadeOut::create(0), DelayTime::create(1.0f), FadeIn::create(0.5f)));
    // This uses up the delay exactly, so the fade-in has had no time yet and the opacity is still
    // 0.
    step(1.0);
    EXPECT_EQ(node->getOpacity(), 0);
    step(0.25);
    // Half of the 0.5 s fade gives 127.5. One frame of 1/60 s is worth 8.5, so a tolerance of 3
    // still catches a fade that is a frame early or late.
    EXPECT_NEAR(node->getOpacity(), 128, 3);
    step(0.25);
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(ActionTimingTest, LeftoverTimeCarriesIntoTheNextStep) {
    Node* node = scene()->addChild(Node::create());
    node->setPosition(0, 0);
    // One big frame runs past the first move: the rest of it belongs to the second.
    node->runAction(
        Sequence::create(MoveBy::create(1.0f, Vec2(10, 0)), MoveBy::create(1.0f, Vec2(0, 10))));
    // The first move takes 1.0 s of the 1.5 s, and the remaining 0.5 s brings the second halfway,
    // to y = 5.
    frame(1.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f);
    EXPECT_NEAR(node->getPositionY(), 5.0f, 1e-4);
}

TEST_F(ActionTimingTest, CallFunctionRunsWhenItsTurnComesAndOnlyOnce) {
    Node* node = scene()->addChild(Node::create());
    int calls = 0;
    node->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; })));
    // These 29 frames reach about 0.483 s, just short of the delay; the single frame after them
    // reaches 0.5 s.
    step(29.0 / 60.0);
    EXPECT_EQ(calls, 0);
    frame();
    EXPECT_EQ(calls, 1);
    step(1.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionTimingTest, RepeatRunsItsActionTheGivenNumberOfTimes) {
    Node* node = scene()->addChild(Node::create());
    int calls = 0;
    node->runAction(Repeat::create(
        Sequence::create(DelayTime::create(0.2f), CallFunc::create([&] { ++calls; })), 3));
    // The calls fall at 0.2, 0.4 and 0.6 s, so two have happened by 0.5 s. The long step that
    // follows leaves room for a fourth, which must not come.
    step(0.5);
    EXPECT_EQ(calls, 2);
    step(1.0);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimingTest, RepeatForeverKeepsGoingUntilStopped) {
    Node* node = scene()->addChild(Node::create());
    int calls = 0;
    Action* a = node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { ++calls; }))));
    step(2.0);
    // The eighth call is due at 2.0 s, on the last frame of the step, so a lag of one frame would
    // give 7.
    EXPECT_EQ(calls, 8);
    node->stopAction(a);
    step(1.0);
    EXPECT_EQ(calls, 8);
}

TEST_F(ActionTimingTest, MoveToEndsExactlyOnTarget) {
    Node* node = scene()->addChild(Node::create());
    node->setPosition(100, 0);
    node->runAction(MoveTo::create(1.0f, Vec2(0, 200)));
    step(0.5);
    // Halfway from 100 to 0 is 50. A frame moves x by about 1.67, so the tolerance is smaller than
    // one frame's travel.
    EXPECT_NEAR(node->getPositionX(), 50, 1.0);
    step(0.5);
    EXPECT_EQ(node->getPosition(), Vec2(0, 200));
}

TEST_F(ActionTimingTest, RemovingANodeStopsItsActions) {
    Node* node = scene()->addChild(Node::create());
    int calls = 0;
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; })));
    // The node pointer is not used after this; the check below asks the action manager instead,
    // which must have let go of the sequence too.
    scene()->removeChild(node);
    step(0.5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(director().getActionManager()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimingTest, ACallbackMayRemoveItsOwnNode) {
    Node* node = scene()->addChild(Node::create());
    int after = 0;
    // The first callback removes the node while that node's own sequence is being run, so the
    // engine has to cope with the action's target leaving in the middle of an update.
    node->runAction(Sequence::create(CallFunc::create([node] { node->removeFromParent(); }),
                                     CallFunc::create([&] { ++after; })));
    step(0.1);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    EXPECT_EQ(after, 0) << "nothing of the sequence runs after its node is gone";
}

TEST_F(ActionTimingTest, ActionsOfANodeOffStageWaitUntilItEnters) {
    auto owned = Node::create();
    Node* node = owned.get();
    node->runAction(FadeTo::create(1.0f, 0));
    // Twice the length of the fade passes off stage without effect. Once the node enters, the fade
    // still needs its full second, so the waiting time is not made up.
    step(2.0);
    EXPECT_EQ(node->getOpacity(), 255);
    scene()->addChild(std::move(owned));
    step(1.0);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ActionTimingTest, SpawnEndsWithItsLongestPart) {
    Node* node = scene()->addChild(Node::create());
    node->runAction(Spawn::create(MoveBy::create(1.0f, Vec2(10, 0)), FadeTo::create(2.0f, 0)));
    step(1.0);
    EXPECT_EQ(node->getPositionX(), 10.0f);
    // The move is done but the fade is only half through. Both parts count as one action on the
    // node, and it stays until the 2 s fade ends.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step(1.0);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimingTest, ClonedSequenceRunsLikeTheOriginal) {
    Node* a = scene()->addChild(Node::create());
    Node* b = scene()->addChild(Node::create());
    auto seq = Sequence::create(FadeOut::create(0), DelayTime::create(0.5f), FadeIn::create(0));
    // Clone first: the next line moves seq away, and it can't be cloned after that.
    b->runAction(seq->clone());
    a->runAction(std::move(seq));
    step(0.5);
    EXPECT_EQ(a->getOpacity(), 255);
    EXPECT_EQ(b->getOpacity(), 255);
}

}  // namespace

namespace {

class SceneEntryTest : public EngineTest {};

// A scene built with "appear at t" sequences and swapped in without a fade: its nodes must
// not flash visible in the frame the scene comes on.
TEST_F(SceneEntryTest, HiddenAtOnceAlsoHoldsForTheFrameASceneComesOn) {
    auto next = Scene::create();
    Node* node = next->addChild(Node::create());
    node->runAction(
        Sequence::create(FadeOut::create(0), DelayTime::create(1.0f), FadeIn::create(0)));
    EXPECT_EQ(node->getOpacity(), 255) << "off stage nothing has run yet";
    // The swap is carried out by the next frame, not by this call. next is empty from here on, so
    // the check below finds the scene through the node's parent.
    director().replaceScene(std::move(next));
    frame();
    EXPECT_EQ(director().getRunningScene(), node->getParent());
    EXPECT_EQ(node->getOpacity(), 0) << "hidden before the first frame with the scene is drawn";
    // The entry frame ran the fade-out but adds nothing to the delay: 59 more frames still leave
    // the node hidden, and the sixtieth completes the 1.0 s.
    step(1.0 - 1.0 / 60.0);
    EXPECT_EQ(node->getOpacity(), 0);
    frame();
    EXPECT_EQ(node->getOpacity(), 255);
}

}  // namespace

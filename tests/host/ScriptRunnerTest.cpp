/*
 * Runs short scripts through ScriptRunner on small scenes and checks what they tap, scroll, refuse
 * or count as failures. A script is parsed first; then each frame calls advance, which feeds the
 * commands that are due, and after it the Director's mainLoop, so input is there before the frame
 * that handles it. The fixtures reset the shared Director before and after each test and keep raw
 * pointers into the scene it runs. The parse tests need no scene and look at the accepted forms
 * and the line number in the error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "host/ScriptRunner.h"

namespace {

// Two panels of a scene both carry a "cancel" button; only one is on screen at a time.
class ScriptTapTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance().reset();
        auto scene = engine::Scene::create();
        // The panel to be hidden is added first, so a lookup that took the first "cancel" without
        // regard to visibility would tap the wrong button.
        hiddenPanel_ = scene->addChild(engine::Node::create());
        shownPanel_ = scene->addChild(engine::Node::create());
        addCancel(hiddenPanel_, hiddenTaps_, engine::Vec2(320, 200));
        addCancel(shownPanel_, shownTaps_, engine::Vec2(320, 700));
        hiddenPanel_->setVisible(false);
        engine::Director::getInstance().runWithScene(std::move(scene));
        engine::Director::getInstance().mainLoop(1.0f / 60.0f);
    }
    void TearDown() override { engine::Director::getInstance().reset(); }

    // The listener keeps a reference to taps, so the counter has to outlive the button. The
    // fixture's members do, because TearDown resets the Director before they go.
    void addCancel(engine::Node* panel, int& taps, const engine::Vec2& where) {
        auto* button = panel->addChild(engine::ui::Button::create(), 0, std::string("cancel"));
        button->setContentSize(engine::Size(120, 60));
        button->setPosition(where);
        button->addClickEventListener([&taps](engine::Node*) { ++taps; });
    }

    // Returns the number of failed commands. The limit of 120 frames is two seconds; a longer
    // script is cut off there without a failure of its own, so keep scripts shorter.
    int runScript(const std::string& text) {
        ScriptRunner runner;
        std::string error;
        EXPECT_TRUE(runner.parse(text, error)) << error;
        for (int i = 0; i < 120 && !runner.isDone(); ++i) {
            runner.advance(1.0f / 60.0f);
            engine::Director::getInstance().mainLoop(1.0f / 60.0f);
        }
        return runner.failures();
    }

    engine::Node* hiddenPanel_ = nullptr;
    engine::Node* shownPanel_ = nullptr;
    // The counters are not cleared between two scripts of one test.
    int hiddenTaps_ = 0;
    int shownTaps_ = 0;
};

TEST_F(ScriptTapTest, TapByNameHitsTheVisibleNodeOfThatName) {
    // The wait keeps about six more frames running, so that the click is complete before the
    // counters are read.
    EXPECT_EQ(runScript("tap cancel\nwait 0.1\n"), 0);
    EXPECT_EQ(shownTaps_, 1);
    EXPECT_EQ(hiddenTaps_, 0);

    hiddenPanel_->setVisible(true);
    shownPanel_->setVisible(false);
    EXPECT_EQ(runScript("tap cancel\nwait 0.1\n"), 0);
    EXPECT_EQ(hiddenTaps_, 1);
    // Still the one tap from the first script.
    EXPECT_EQ(shownTaps_, 1);
}

TEST_F(ScriptTapTest, TapOfAMissingNameCountsAsAFailure) {
    // The name is looked up when the line runs, so parsing succeeds and the miss shows up as a
    // failure.
    EXPECT_EQ(runScript("tap nowhere\n"), 1);
    EXPECT_EQ(shownTaps_ + hiddenTaps_, 0);
}

// A list of 2000 units in a 400-unit view at (100, 100), for the drag and wheel lines.
class ScriptScrollTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance().reset();
        auto scene = engine::Scene::create();
        auto view = engine::ui::ScrollView::create();
        view->setContentSize(engine::Size(300, 400));
        view->setPosition(engine::Vec2(100, 100));
        // Without inertia the list stays where the finger left it, which makes the distance
        // predictable.
        view->setInertiaScrollEnabled(false);
        view->setInnerContainerSize(engine::Size(300, 2000));
        // view is empty after the move, so the pointer kept is the one addChild returns.
        list_ = scene->addChild(std::move(view));
        engine::Director::getInstance().runWithScene(std::move(scene));
        engine::Director::getInstance().mainLoop(1.0f / 60.0f);
    }
    void TearDown() override { engine::Director::getInstance().reset(); }

    // Runs a script to its end (and a second more); the number of frames it took.
    int run(const std::string& text, int& failures) {
        ScriptRunner runner;
        std::string error;
        EXPECT_TRUE(runner.parse(text, error)) << error;
        int frames = 0;
        // The limit of 600 frames, ten seconds, ends a script that never gets done.
        while (!runner.isDone() && frames < 600) {
            runner.advance(1.0f / 60.0f);
            engine::Director::getInstance().mainLoop(1.0f / 60.0f);
            ++frames;
        }
        // Lets movement that is still under way settle before the position is read; this second is
        // not in the returned count.
        engine::Director::getInstance().stepSeconds(1.0);
        failures = runner.failures();
        return frames;
    }
    // How far the content has moved up from its top (0 at the top).
    float scrolled() const { return list_->getInnerContainerPosition().y + 1600; }

    // Owned by the scene. At the top the content sits at y = 400 - 2000 = -1600, which is why
    // scrolled() adds 1600.
    engine::ui::ScrollView* list_ = nullptr;
};

TEST_F(ScriptScrollTest, ADragMovesTheFingerOverItsSecondsAndScrollsTheList) {
    int failures = 0;
    const int frames = run("drag 250 150 250 450 0.5\n", failures);
    EXPECT_EQ(failures, 0);
    // Half a second at 60 frames a second is 30 frames, and the finger goes up 450 - 150 = 300
    // units, which the content follows.
    EXPECT_NEAR(frames, 30, 2);
    EXPECT_NEAR(scrolled(), 300, 20);
    EXPECT_FALSE(list_->isDragging());
}

TEST_F(ScriptScrollTest, AWheelLineScrollsTheListUnderThePointByNotches) {
    int failures = 0;
    run("wheel 250 300 2\n", failures);
    EXPECT_EQ(failures, 0);
    // Two notches give 120 units, so one is 60, and the single notch back below leaves 60.
    EXPECT_NEAR(scrolled(), 120, 1);
    run("wheel 250 300 -1\n", failures);
    EXPECT_NEAR(scrolled(), 60, 1);
    // Nothing scrolls out there.
    run("wheel 20 20 1\n", failures);
    // The point lies outside the view, which starts at (100, 100). The count is 1 because run
    // makes a new runner each time.
    EXPECT_EQ(failures, 1);
}

TEST(ScriptParseTest, DragAndWheelLinesNeedAllTheirNumbers) {
    // Each line lacks a number, has one too many, has a letter in place of one, or gives a drag of
    // zero seconds.
    for (const char* line : {"drag 1 2 3 4", "drag 1 2 3 4 0", "drag 1 2 3 x 1", "drag 1 2 3 4 1 5",
                             "wheel 1 2", "wheel 1 2 x", "wheel a 2 3"}) {
        ScriptRunner runner;
        std::string error;
        EXPECT_FALSE(runner.parse(line, error)) << line;
        EXPECT_NE(error.find("script line 1"), std::string::npos) << error;
    }
    ScriptRunner runner;
    std::string error;
    EXPECT_TRUE(runner.parse("drag 1 2 3 4 0.25\nwheel 10 20 -3\n", error)) << error;
}

TEST_F(ScriptTapTest, FramesWaitsWholeFramesExactly) {
    ScriptRunner runner;
    std::string error;
    ASSERT_TRUE(runner.parse("frames 3\ndown 320 700\nframes 1\nup 320 700\n", error)) << error;
    std::vector<int> taps;
    // Steps by hand to note the count after each frame. The first wait covers frames 0, 1 and 2,
    // so the press comes before frame 3; the second covers frame 3, so the release comes before
    // frame 4. Frame 5 shows that the tap is counted once.
    for (int frame = 0; frame < 6; ++frame) {
        runner.advance(1.0f / 60.0f);
        engine::Director::getInstance().mainLoop(1.0f / 60.0f);
        taps.push_back(shownTaps_);
    }
    // Down on frame 3, up (the tap) on frame 4.
    EXPECT_EQ(taps, (std::vector<int>{0, 0, 0, 0, 1, 1}));
    EXPECT_TRUE(runner.isDone());
}

TEST_F(ScriptTapTest, KeyAndPadLinesPressThroughTheKeyBindings) {
    // The scene has no table of keys: nothing is tapped, and nothing fails.
    EXPECT_EQ(runScript("key enter\nkey ctrl+q\npad a\n"), 0);
    EXPECT_EQ(shownTaps_, 0);
    // Quitting by ctrl+q does not depend on the scene's table of keys.
    EXPECT_TRUE(engine::Director::getInstance().isEnding());
}

TEST(ScriptParseTest, ReplayLinesAreCheckedWithTheirLineNumber) {
    // The line is counted from 1, and comments and valid lines before the bad one count too.
    struct Case {
        const char* text;
        int line;
    };
    // 4294967296 is 2^32, one more than a 32-bit seed can hold, and a second seed line is refused
    // even with the same value.
    const Case cases[] = {
        {"frames", 1},
        {"frames -1", 1},
        {"frames 1.5", 1},
        {"frames x", 1},
        {"frames 99999999999", 1},
        {"seed", 1},
        {"seed -3", 1},
        {"seed 4294967296", 1},
        {"seed 1\nframes 2\nseed 1", 3},
        {"down 1", 1},
        {"# a comment\ndown 1 2 3.5", 2},
        {"move 1 2 -1", 1},
        {"up a b", 1},
        {"up 1 2 3 4", 1},
        {"pad z", 1},
        {"pad", 1},
        {"key q", 1},
        {"key enter space", 1},
        {"frames 2\njump 1", 2},
    };
    for (const Case& c : cases) {
        ScriptRunner runner;
        std::string error;
        EXPECT_FALSE(runner.parse(c.text, error)) << c.text;
        EXPECT_NE(error.find("script line " + std::to_string(c.line) + ":"), std::string::npos)
            << c.text << " -> " << error;
    }
    ScriptRunner runner;
    std::string error;
    // The limits that still pass: the largest 32-bit seed, a wait of zero frames, fractional
    // points, move and up with a whole third number, and a key name with a capital.
    ASSERT_TRUE(
        runner.parse("seed 4294967295\nframes 0\nframes 12\ndown 1.5 2.25\nmove 3 4 "
                     "2\nup 3 4 2\nkey ctrl+q\nkey Esc\npad rightshoulder\n",
                     error))
        << error;
    ASSERT_TRUE(runner.seed().has_value());
    EXPECT_EQ(*runner.seed(), 4294967295u);
    ScriptRunner noSeed;
    ASSERT_TRUE(noSeed.parse("frames 1\n", error));
    // Without a seed line the value is absent rather than 0, so a caller can tell the two apart.
    EXPECT_FALSE(noSeed.seed().has_value());
}

}  // namespace

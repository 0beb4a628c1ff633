/*
 * Runs short scripts through ScriptRunner and checks what they do to a live scene and how bad ones
 * are refused. The two fixtures each build a small scene in the shared Director, and their helpers
 * step it frame by frame: advance() carries out the commands that are due, then mainLoop() lets
 * the scene react. The parse and load tests need no scene and look at the error text, which must
 * give the script line or the file path. Since the Director is one shared object, both fixtures
 * reset it before and after each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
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
        // The hidden panel is added first and carries the same button name, so a lookup that took
        // the first match without regard to visibility could pick the wrong button.
        hiddenPanel_ = scene->addChild(engine::Node::create());
        shownPanel_ = scene->addChild(engine::Node::create());
        addCancel(hiddenPanel_, hiddenTaps_, engine::Vec2(320, 200));
        addCancel(shownPanel_, shownTaps_, engine::Vec2(320, 700));
        hiddenPanel_->setVisible(false);
        engine::Director::getInstance().runWithScene(std::move(scene));
        // One frame is run here so that the scene is already in place when a script's first
        // command comes.
        engine::Director::getInstance().mainLoop(1.0f / 60.0f);
    }
    // The buttons' listeners hold references to this fixture's counters, so the scene has to go
    // before the fixture does.
    void TearDown() override { engine::Director::getInstance().reset(); }

    // Adds a button named "cancel" whose clicks count into `taps`. The reference is kept by the
    // listener, so pass a counter that outlives the panel, such as a member of the fixture.
    void addCancel(engine::Node* panel, int& taps, const engine::Vec2& where) {
        auto* button = panel->addChild(engine::ui::Button::create(), 0, std::string("cancel"));
        button->setContentSize(engine::Size(120, 60));
        button->setPosition(where);
        button->addClickEventListener([&taps](engine::Node*) { ++taps; });
    }

    // Plays a script and returns the number of commands that failed. It stops after 120 frames,
    // two seconds of game time, without reporting that the script was cut short, so longer scripts
    // need a higher limit.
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
    int hiddenTaps_ = 0;
    int shownTaps_ = 0;
};

TEST_F(ScriptTapTest, TapByNameHitsTheVisibleNodeOfThatName) {
    // The wait keeps the loop going for about six more frames after the tap, since runScript stops
    // as soon as the script is done.
    EXPECT_EQ(runScript("tap cancel\nwait 0.1\n"), 0);
    EXPECT_EQ(shownTaps_, 1);
    EXPECT_EQ(hiddenTaps_, 0);

    hiddenPanel_->setVisible(true);
    shownPanel_->setVisible(false);
    // The counters carry on from the first script: the hidden panel's button goes from 0 to 1
    // while the other stays at 1.
    EXPECT_EQ(runScript("tap cancel\nwait 0.1\n"), 0);
    EXPECT_EQ(hiddenTaps_, 1);
    EXPECT_EQ(shownTaps_, 1);
}

// An unknown name passes the parser, as names are looked up in the scene only when the command
// runs; it then shows in failures().
TEST_F(ScriptTapTest, TapOfAMissingNameCountsAsAFailure) {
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
        // Without inertia the list stops with the finger, so the distance scrolled can be compared
        // with the distance dragged.
        view->setInertiaScrollEnabled(false);
        view->setInnerContainerSize(engine::Size(300, 2000));
        list_ = scene->addChild(std::move(view));
        engine::Director::getInstance().runWithScene(std::move(scene));
        engine::Director::getInstance().mainLoop(1.0f / 60.0f);
    }
    void TearDown() override { engine::Director::getInstance().reset(); }

    // Runs a script to its end (and a second more); the number of frames it took.
    int run(const std::string& text, int& failures) {
        // The limit of 600 frames is ten seconds of game time. The extra second after the loop
        // lets any scrolling still under way settle before the position is read, and is not part
        // of the returned count.
        ScriptRunner runner;
        std::string error;
        EXPECT_TRUE(runner.parse(text, error)) << error;
        int frames = 0;
        while (!runner.isDone() && frames < 600) {
            runner.advance(1.0f / 60.0f);
            engine::Director::getInstance().mainLoop(1.0f / 60.0f);
            ++frames;
        }
        engine::Director::getInstance().stepSeconds(1.0);
        failures = runner.failures();
        return frames;
    }
    // How far the content has moved up from its top (0 at the top).
    float scrolled() const { return list_->getInnerContainerPosition().y + 1600; }

    engine::ui::ScrollView* list_ = nullptr;
};

// Half a second at 60 frames a second is 30 frames, and the finger goes from y 150 to 450, so the
// list should follow by 300 units. The tolerances leave room for the frames of press and release
// and for the movement before a drag begins.
TEST_F(ScriptScrollTest, ADragMovesTheFingerOverItsSecondsAndScrollsTheList) {
    int failures = 0;
    const int frames = run("drag 250 150 250 450 0.5\n", failures);
    EXPECT_EQ(failures, 0);
    EXPECT_NEAR(frames, 30, 2);
    EXPECT_NEAR(scrolled(), 300, 20);
    EXPECT_FALSE(list_->isDragging());
}

TEST_F(ScriptScrollTest, AWheelLineScrollsTheListUnderThePointByNotches) {
    int failures = 0;
    run("wheel 250 300 2\n", failures);
    EXPECT_EQ(failures, 0);
    // Two notches give 120 units, so one notch is 60. The next run starts from there, and one
    // notch back leaves 60.
    EXPECT_NEAR(scrolled(), 120, 1);
    run("wheel 250 300 -1\n", failures);
    EXPECT_NEAR(scrolled(), 60, 1);
    // Nothing scrolls out there.
    run("wheel 20 20 1\n", failures);
    EXPECT_EQ(failures, 1);
}

TEST(ScriptParseTest, DragAndWheelLinesNeedAllTheirNumbers) {
    // These lines lack a number, have one too many or hold a word in its place, except for the
    // drag of 0 seconds, which is refused for its duration.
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
    // The loop runs a fixed six frames instead of stopping at isDone(), so the last entry also
    // shows that the release is not counted twice. `frames 3` uses up indexes 0 to 2, and `frames
    // 1` holds the finger down for one frame.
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
    // Quitting needs nothing from the scene: the director is ending although no button was tapped.
    EXPECT_TRUE(engine::Director::getInstance().isEnding());
}

TEST(ScriptParseTest, ReplayLinesAreCheckedWithTheirLineNumber) {
    struct Case {
        const char* text;
        int line;
    };
    // Each text is paired with the line its error must name. Comment lines count, and a second
    // seed is refused even with the same value. 4294967296 is 2^32, one more than a 32-bit seed
    // can hold.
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
        {"answer dialog", 1},
        {"answer dialog 7", 1},
        {"answer clipboard -1", 1},
        {"answer share 1", 1},
        {"focus", 1},
        {"focus sideways", 1},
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
    // The accepted side of the same rules: the largest 32-bit seed, a wait of no frames,
    // fractional coordinates, an optional whole number after a point, and a key name with a
    // capital.
    ASSERT_TRUE(
        runner.parse("seed 4294967295\nframes 0\nframes 12\ndown 1.5 2.25\nmove 3 4 "
                     "2\nup 3 4 2\nkey ctrl+q\nkey Esc\npad rightshoulder\n",
                     error))
        << error;
    ASSERT_TRUE(runner.seed().has_value());
    EXPECT_EQ(*runner.seed(), 4294967295u);
    ScriptRunner noSeed;
    ASSERT_TRUE(noSeed.parse("frames 1\n", error));
    EXPECT_FALSE(noSeed.seed().has_value());
}

// A replay gives the session's answers again, in order, and goes to the background where the
// session did.
TEST(ScriptParseTest, AnswersAndFocusChangesOfARecordedSession) {
    ScriptRunner runner;
    std::string error;
    ASSERT_TRUE(
        runner.parse("seed 3\nframes 2\nanswer clipboard 1\nanswer dialog 0\nframes 1\n"
                     "focus out\nframes 1\nfocus in\nanswer dialog -2\n",
                     error))
        << error;
    // Answers are grouped by kind at parse time, in script order, so they can be read before the
    // first advance().
    EXPECT_EQ(runner.answers().at("clipboard"), (std::deque<std::string>{"1"}));
    EXPECT_EQ(runner.answers().at("dialog"), (std::deque<std::string>{"0", "-2"}));
    std::vector<std::string> focus;
    for (int frame = 0; frame < 6; ++frame) {
        runner.advance(1.0f / 60.0f);
        if (std::optional<bool> change = runner.takeFocusChange()) {
            focus.push_back(std::to_string(frame) + (*change ? " in" : " out"));
        }
    }
    // The waits of 2 and 1 use up frames 0 to 2, which puts "out" on frame 3 and "in" one frame
    // later; answer lines take no time. Each change is handed out once, so the other frames add
    // nothing.
    EXPECT_EQ(focus, (std::vector<std::string>{"3 out", "4 in"}));
}

// A number that is not finite, or far outside what its command can use, would hang the run
// (a wait of 1e300 seconds) or reach the game as nonsense; it is refused with its line.
TEST(ScriptParseTest, NumbersOutOfReachAreRefusedWithTheirLine) {
    // A number this long is refused even as "0.777…", whose value is small, so the value alone
    // does not decide.
    const std::string millionDigits(1000000, '7');
    const std::string cases[] = {
        "wait inf",
        "wait -inf",
        "wait nan",
        "wait 1e300",
        "wait 1e7",
        "wait -1",
        "wait " + millionDigits,
        "wait 0." + millionDigits,
        "drag 1 2 3 4 inf",
        "drag 1 2 3 4 nan",
        "drag inf 2 3 4 1",
        "drag 1 2 3 -1e300 1",
        "tap 1e300 5",
        "tap nan 5",
        "down 1 inf",
        "move 1e6 2",
        "up 1 2 inf",
        "wheel 1 2 inf",
        "wheel 1 2 1e9",
        "wheel nan 2 1",
    };
    for (const std::string& line : cases) {
        ScriptRunner runner;
        std::string error;
        EXPECT_FALSE(runner.parse("wait 1\n" + line + "\n", error)) << line.substr(0, 40);
        EXPECT_EQ(error.rfind("script line 2:", 0), 0u) << error.substr(0, 200);
        EXPECT_LT(error.size(), 400u) << "a long line is not quoted whole";
    }
    ScriptRunner runner;
    std::string error;
    // Large values that are still accepted, next to the refused ones above: a wait of 1000000
    // against 1e7, a coordinate of 100000 against 1e6. The script is only parsed, never run.
    EXPECT_TRUE(
        runner.parse("wait 1000000\ndrag -100000 0 100000 960 0.5\nwheel 1 2 -10000\n"
                     "tap 320.5 -40\nwait 0\n",
                     error))
        << error;
}

// What cannot be a script is refused with the reason before any of it is read in: a
// directory, a file past 16 MiB, a device that never ends.
TEST(ScriptLoadTest, DirectoriesAndEndlessOrHugeFilesAreRefused) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("omb-script-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path huge = dir / "huge.txt";
    {
        std::ofstream out(huge, std::ios::binary);
        const std::string line(1023, '#');
        // Each line is 1024 bytes with its newline, so 16 * 1024 + 1 of them are 16 MiB and one
        // line more. They are all comments, which leaves the size as the reason to refuse the
        // file.
        for (int i = 0; i < 16 * 1024 + 1; ++i) {
            out << line << '\n';
        }
    }
    const std::filesystem::path fits = dir / "fits.txt";
    std::ofstream(fits) << "wait 1\n";
    // /dev/zero reports no useful size and never ends, so it cannot be caught by its file size as
    // the huge file can.
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.string(), "is a directory"},
        {huge.string(), "larger than 16 MiB"},
        {"/dev/zero", "larger than 16 MiB"},
        {(dir / "missing.txt").string(), "No such file"},
    };
    for (const Case& c : cases) {
        ScriptRunner runner;
        std::string error;
        EXPECT_FALSE(runner.load(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    ScriptRunner runner;
    std::string error;
    EXPECT_TRUE(runner.load(fits.string(), error)) << error;
    std::filesystem::remove_all(dir);
}

// A names file that cannot be written fails its command; no folder is made for it.
TEST_F(ScriptTapTest, UnwritableNamesFilesFailTheirCommand) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("omb-script-names-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string written = (dir / "names.txt").string();
    const std::string missing = (dir / "missing" / "names.txt").string();
    // /dev/full can be opened but refuses the data, while the other bad path cannot be opened at
    // all. Both count as failures, and the third command still writes its file.
    EXPECT_EQ(runScript("names /dev/full\nnames " + missing + "\nnames " + written + "\n"), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::ifstream in(written);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(second, "cancel") << "the visible button is listed";
    std::filesystem::remove_all(dir);
}

}  // namespace

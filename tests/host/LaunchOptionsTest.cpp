/*
 * Checks how the desktop program turns its command line and environment into folders, window mode,
 * consent answers and help text, and what a script's names line writes. The folder tests set
 * environment variables for each case and compare the resulting path, so they change state of the
 * whole process and have to put it back. The consent tests drive a DesktopBridge with a substitute
 * dialog and collect what its callback receives. The names tests build a scene, hand it to the
 * shared Director, run one script line and read the file it wrote.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Menu.h"
#include "host/DesktopBridge.h"
#include "host/DesktopHost.h"
#include "host/HostOptions.h"
#include "host/ScriptRunner.h"
#include "tests/support/SavedEnvironment.h"
#include "tools/cli/HelpText.h"

namespace {

namespace fs = std::filesystem;

// Passes no scene names, unlike the calls to hostUsage below that give a list. The vector is a
// copy, so the program name put in front stays out of the caller's list.
ParseResult parse(std::vector<const char*> args, HostOptions& options, std::string& message) {
    args.insert(args.begin(), "onemorebite");
    return parseHostOptions(static_cast<int>(args.size()), args.data(), options, message);
}

// --- The data directory ---------------------------------------------------------------------

// Whatever the environment says, the data directory is a full path, so that the store's file
// name can never be read as anything but a file (a relative HOME of "file::memory:?" would
// otherwise keep the saves in memory).
TEST(DataDirectory, IsAlwaysAFullPath) {
    const char* savedHome = std::getenv("HOME");
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // The values are copied before the loop because a pointer from getenv may no longer be valid
    // once setenv or unsetenv has changed that variable.
    const std::string home = savedHome != nullptr ? savedHome : "";
    const std::string xdg = savedXdg != nullptr ? savedXdg : "";
    // Relative folders are expected under the directory the test runs in, so the expected paths
    // are built from it rather than written out.
    const std::string cwd = fs::current_path().string();
    struct Case {
        const char* home;
        const char* xdg;  // nullptr: unset
        const char* dataDir;
        std::string expected;
    } cases[] = {
        {"file::memory:?", nullptr, "", cwd + "/file::memory:?/.local/share/onemorebite"},
        {"relative/home", "not/absolute", "", cwd + "/relative/home/.local/share/onemorebite"},
        {"/home/player", nullptr, "", "/home/player/.local/share/onemorebite"},
        {"/home/player", "/xdg/data", "", "/xdg/data/onemorebite"},
        {"/home/player", nullptr, "file:saves", cwd + "/file:saves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        setenv("HOME", c.home, 1);
        // setenv needs a string, so nullptr has to go to unsetenv. An unset variable is also a
        // different case from an empty one.
        if (c.xdg != nullptr) {
            setenv("XDG_DATA_HOME", c.xdg, 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        HostOptions options;
        options.dataDir = c.dataDir;
        EXPECT_EQ(dataDirectoryFor(options), c.expected);
    }
    // A variable that was not there before is removed again, not left behind as an empty string.
    // The loop uses EXPECT rather than ASSERT, so a failed case does not return before this point.
    savedHome != nullptr ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
    savedXdg != nullptr ? setenv("XDG_DATA_HOME", xdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

// The XDG base directory rules: a variable holding an absolute path names the folder; unset,
// empty or relative, it is ignored and the folder under HOME is used.
TEST(XdgDirectory, TakesOnlyAnAbsoluteVariable) {
    const std::string cwd = fs::current_path().string();
    // Both variables are plain arguments here, with nullptr for unset, so this test leaves the
    // environment alone. A relative home is completed with the current directory, but a relative
    // xdg is dropped. With no usable xdg and an unset or empty home, the result is an empty
    // string.
    struct Case {
        const char* xdg;
        const char* home;
        const char* underHome;
        std::string expected;
    } cases[] = {
        {"/xdg/state", "/home/player", ".local/state", "/xdg/state/onemorebite"},
        {nullptr, "/home/player", ".local/state", "/home/player/.local/state/onemorebite"},
        {"", "/home/player", ".local/state", "/home/player/.local/state/onemorebite"},
        {"xdg/state", "/home/player", ".local/state", "/home/player/.local/state/onemorebite"},
        {"./state", "/home/player", ".local/share", "/home/player/.local/share/onemorebite"},
        {"/xdg/state", nullptr, ".local/state", "/xdg/state/onemorebite"},
        {nullptr, "relative/home", ".local/state", cwd + "/relative/home/.local/state/onemorebite"},
        {"relative", "", ".local/state", ""},
        {nullptr, nullptr, ".local/state", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg != nullptr ? c.xdg : "(unset)") + " / " +
                     (c.home != nullptr ? c.home : "(unset)"));
        EXPECT_EQ(xdgDirectory(c.xdg, c.home, c.underHome), c.expected);
    }
}

// The window's place goes to the state directory, apart from the saves, except that a run
// given --data-dir keeps everything in that folder.
TEST(StateDirectory, IsTheXdgStateFolderUnlessADataDirIsGiven) {
    // Names the three variables the loop changes. XDG_DATA_HOME is among them because one case
    // sets it beside XDG_STATE_HOME, to show that the data folder does not decide the state
    // folder.
    const SavedEnvironment saved({"HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"});
    const std::string cwd = fs::current_path().string();
    struct Case {
        const char* home;
        const char* state;  // nullptr: unset
        const char* data;   // nullptr: unset
        const char* dataDir;
        std::string expected;
    } cases[] = {
        {"/home/player", nullptr, nullptr, "", "/home/player/.local/state/onemorebite"},
        {"/home/player", "/xdg/state", "/xdg/data", "", "/xdg/state/onemorebite"},
        {"/home/player", "xdg/state", nullptr, "", "/home/player/.local/state/onemorebite"},
        {"/home/player", "/xdg/state", nullptr, "/tmp/fresh", "/tmp/fresh"},
        {"/home/player", nullptr, nullptr, "fresh", cwd + "/fresh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state != nullptr ? c.state : "(unset)") + " " + c.dataDir);
        setenv("HOME", c.home, 1);
        c.state != nullptr ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
        c.data != nullptr ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
        HostOptions options;
        options.dataDir = c.dataDir;
        EXPECT_EQ(stateDirectoryFor(options), c.expected);
        // With a data directory given, both functions must agree, also for the relative "fresh",
        // which each has to complete to the same full path.
        if (*c.dataDir != '\0') {
            EXPECT_EQ(stateDirectoryFor(options), dataDirectoryFor(options));
        }
    }
}

// The preferences go to the config folder, apart from the saves and the window's place,
// except that a run given --data-dir keeps them beside its saves.
TEST(ConfigDirectory, IsTheXdgConfigFolderUnlessADataDirIsGiven) {
    // XDG_DATA_HOME matters here beyond keeping folders apart: the last case has neither HOME nor
    // a usable config variable, and its expected path comes from the data folder.
    const SavedEnvironment saved({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"});
    const std::string cwd = fs::current_path().string();
    struct Case {
        const char* home;    // nullptr: unset
        const char* config;  // nullptr: unset
        const char* data;    // nullptr: unset
        const char* dataDir;
        std::string expected;
    } cases[] = {
        {"/home/player", nullptr, nullptr, "", "/home/player/.config/onemorebite"},
        {"/home/player", "", nullptr, "", "/home/player/.config/onemorebite"},
        {"/home/player", "/xdg/config", "/xdg/data", "", "/xdg/config/onemorebite"},
        {"/home/player", "xdg/config", nullptr, "", "/home/player/.config/onemorebite"},
        {"relative/home", nullptr, nullptr, "", cwd + "/relative/home/.config/onemorebite"},
        {"/home/player", "/xdg/config", nullptr, "/tmp/fresh", "/tmp/fresh"},
        {"/home/player", nullptr, nullptr, "fresh", cwd + "/fresh"},
        // Neither HOME nor an absolute XDG_CONFIG_HOME: beside the saves.
        {nullptr, "relative", "/xdg/data", "", "/xdg/data/onemorebite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home != nullptr ? c.home : "(unset)") + " " +
                     (c.config != nullptr ? c.config : "(unset)") + " " + c.dataDir);
        // HOME can be unset in this table, so it needs the same choice between setenv and unsetenv
        // as the other two.
        c.home != nullptr ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        c.config != nullptr ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.data != nullptr ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
        HostOptions options;
        options.dataDir = c.dataDir;
        EXPECT_EQ(configDirectoryFor(options), c.expected);
    }
}

// The empty command line is parsed as well, so the default is checked after a successful parse and
// not just on a fresh HostOptions.
TEST(FullScreenOption, StartsTheWindowFullScreenOnlyWhenGiven) {
    HostOptions plain;
    std::string message;
    ASSERT_EQ(parse({}, plain, message), ParseResult::Run);
    EXPECT_FALSE(plain.fullScreen);
    HostOptions full;
    ASSERT_EQ(parse({"--fullscreen"}, full, message), ParseResult::Run);
    EXPECT_TRUE(full.fullScreen);
    EXPECT_NE(hostUsage().find("--fullscreen"), std::string::npos);
    // Hyphens are escaped in manual page source, so the option is searched for as \-\-fullscreen
    // there, while the usage text has it plain.
    EXPECT_NE(hostManPage().find("\\-\\-fullscreen"), std::string::npos);
}

// --- The consent answer on the command line -----------------------------------------------------

TEST(ConsentAnswerOption, TakesYesNoOrNoneAndRefusesAnythingElse) {
    {
        // Without the option the answer is "yes", so a headless run does not need to name one.
        HostOptions options;
        std::string message;
        ASSERT_EQ(parse({"--headless"}, options, message), ParseResult::Run);
        EXPECT_EQ(options.consentAnswer, "yes");
    }
    for (const char* answer : {"yes", "no", "none"}) {
        HostOptions options;
        std::string message;
        ASSERT_EQ(parse({"--consent-answer", answer}, options, message), ParseResult::Run);
        EXPECT_EQ(options.consentAnswer, answer);
    }
    // Three ways to be refused: an unknown word, a known word in capitals, and no value at all.
    // They share one message, so the missing value must not fall through to the parser library's
    // own wording.
    for (std::vector<const char*> bad : {std::vector<const char*>{"--consent-answer", "maybe"},
                                         std::vector<const char*>{"--consent-answer=YES"},
                                         std::vector<const char*>{"--consent-answer"}}) {
        HostOptions options;
        std::string message;
        EXPECT_EQ(parse(bad, options, message), ParseResult::ExitFailure);
        EXPECT_NE(message.find("--consent-answer needs yes, no or none"), std::string::npos)
            << message;
    }
}

TEST(HostUsage, ListsTheSceneNames) {
    // The width of 400 leaves room for the list of scenes on one line. At a narrow width a line
    // break could fall inside "(home, splash, start)" and the search would miss it.
    const std::string usage = hostUsage({"home", "splash", "start"}, 400);
    EXPECT_NE(usage.find("(home, splash, start)"), std::string::npos) << usage;
    EXPECT_NE(usage.find("--consent-answer"), std::string::npos);
    EXPECT_NE(usage.find("names FILE"), std::string::npos);
}

// The tools' help shows what an option takes, not CLI11's type names.
TEST(HostUsage, ToolOptionsShowWhatTheyTake) {
    CLI::App app("a tool", "onemorebite-tool");
    // Each option covers one source of the shown value: the allowed words joined with a bar, N for
    // a number with its default in brackets, and a text set by hand, which must be left as it is.
    // plainValueTexts is called after the options are added, since it works on those the app
    // already has.
    std::string frame, out;
    int runs = 10;
    app.add_option("--frame", frame, "the screen")
        ->check(CLI::IsMember({"phone", "tall"}))
        ->required();
    app.add_option("--runs", runs, "runs")->capture_default_str();
    app.add_option("--out", out, "where")->option_text("DIR");
    help_text::plainValueTexts(app);
    const std::string help = app.help();
    EXPECT_NE(help.find("--frame phone|tall REQUIRED"), std::string::npos) << help;
    EXPECT_NE(help.find("--runs N [10]"), std::string::npos) << help;
    EXPECT_NE(help.find("--out DIR "), std::string::npos) << help;
    // TEXT and INT are what CLI11 prints for a string and an int. The whole help is searched, so
    // the descriptions above must not contain these words in capitals either.
    EXPECT_EQ(help.find("TEXT"), std::string::npos) << help;
    EXPECT_EQ(help.find("INT"), std::string::npos) << help;
}

// Every line of --help fits the terminal; a broken line goes on under its description.
TEST(HostUsage, FitsTheWidthGiven) {
    for (size_t width : {80u, 60u}) {
        const std::string usage = hostUsage({"collection", "consent", "game", "home"}, width);
        std::istringstream lines(usage);
        int continued = 0;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), width) << line;
            // rfind with position 0 matches at the start of the line only, so this counts lines
            // that begin with 30 spaces, meaning the continued descriptions. A change of the
            // description column in the help has to be followed here.
            continued += line.rfind(std::string(30, ' '), 0) == 0 ? 1 : 0;
        }
        // The width check alone would also pass for a text with no long descriptions. At least one
        // continued line shows that breaking really took place.
        EXPECT_GT(continued, 0) << "long descriptions go on in their column:\n" << usage;
        EXPECT_NE(usage.find("--dump-store"), std::string::npos);
    }
}

// The headless answers of the desktop's consent dialog, and a dialog closed without one.
class ConsentBridgeTest : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, and the static counter does
    // the same for fixtures within one process, as it lives on from one test to the next.
    void SetUp() override {
        static int serial = 0;
        dir = fs::temp_directory_path() /
              ("omb-consent-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The error_code form of remove_all reports a failure instead of throwing, so a folder
        // that cannot be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // What the bridge sends back for one dialog.
    std::vector<std::string> answers(const std::string& headless, int pressed) {
        // Builds a new bridge for each call, so a callback or dialog set for one answer does not
        // carry over to the next. The folder is shared by the calls of one test.
        DesktopBridge::Options options;
        options.dataDir = dir.string();
        options.dialogs = false;
        options.headlessConsent = headless;
        DesktopBridge bridge(options);
        std::mutex mutex;
        std::vector<std::string> sent;
        bridge.setCommonCallback([&](const std::string& command, const std::string& value) {
            std::lock_guard<std::mutex> lock(mutex);
            sent.push_back(command + "=" + value);
        });
        // Stands in for the real dialog: it ignores the four texts and returns the given result at
        // once, either a button's index or one of the bridge's special values.
        bridge.setDialog([pressed](const std::string&, const std::string&, const std::string&,
                                   const std::string&) { return pressed; });
        bridge.showUserConsentDialog("Notice", "why", "Yes", "No");
        // The wait must come before sent is read, or an answer still on its way would be missed.
        // It also protects the locals: bridge is declared before mutex and sent and so is
        // destroyed after them, and a late callback would write to objects that are gone.
        bridge.waitForCallbacks();
        std::lock_guard<std::mutex> lock(mutex);
        return sent;
    }
    fs::path dir;
};

TEST_F(ConsentBridgeTest, AnswersAsToldAndLeavesAClosedDialogUnanswered) {
    using Sent = std::vector<std::string>;
    // With kNoDialog the headless answer decides, and an empty one sends nothing at all.
    EXPECT_EQ(answers("1", DesktopBridge::kNoDialog), Sent{"UserConsent=1"});
    EXPECT_EQ(answers("0", DesktopBridge::kNoDialog), Sent{"UserConsent=0"});
    EXPECT_EQ(answers("", DesktopBridge::kNoDialog), Sent{});
    // From here on headless is "1" throughout, so the dialog's result alone makes the difference.
    // Dismissing it sends nothing, button 0 sends 1 and button 1 sends 0, against the headless
    // answer.
    EXPECT_EQ(answers("1", DesktopBridge::kDismissed), Sent{});
    EXPECT_EQ(answers("1", 0), Sent{"UserConsent=1"});
    EXPECT_EQ(answers("1", 1), Sent{"UserConsent=0"});
}

// --- The names line -----------------------------------------------------------------------------

class NamesLineTest : public ::testing::Test {
protected:
    // The Director is shared by the whole process, so it is reset before and after each test to
    // keep one test's scene out of the next.
    void SetUp() override {
        engine::Director::getInstance().reset();
        path = fs::temp_directory_path() / ("omb-names-" + std::to_string(::getpid()) + ".txt");
    }
    void TearDown() override {
        engine::Director::getInstance().reset();
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    // Gives each button the same size, so that in the tests below the buttons differ just in the
    // property that is changed on them.
    engine::ui::Button* addButton(engine::Node* parent, const std::string& name) {
        auto* button = parent->addChild(engine::ui::Button::create(), 0, name);
        button->setContentSize(engine::Size(100, 50));
        return button;
    }
    std::vector<std::string> runNames() {
        // Runs one frame between runWithScene and the script, so the director has had its turn
        // with the scene before the names are collected.
        engine::Director::getInstance().mainLoop(1.0f / 60.0f);
        ScriptRunner runner;
        std::string error;
        EXPECT_TRUE(runner.parse("names " + path.string(), error)) << error;
        // parse only takes the line in; advancing the runner carries it out and writes the file. A
        // problem at that stage shows in failures(), not in the error text.
        runner.advance(1.0f / 60.0f);
        EXPECT_EQ(runner.failures(), 0);
        std::ifstream in(path);
        std::vector<std::string> lines;
        // An empty line is kept as an empty string, which the test of the unnamed scene depends
        // on.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    fs::path path;
};

// Apart from "shown", the buttons placed directly in the scene each lack one thing a listed button
// needs: being enabled, visible, not fully transparent, touchable or named.
TEST_F(NamesLineTest, WritesTheSceneAndOnlyWhatATouchCanReach) {
    auto scene = engine::Scene::create();
    scene->setName("home");
    addButton(scene.get(), "shown");
    addButton(scene.get(), "disabled")->setEnabled(false);
    addButton(scene.get(), "hidden")->setVisible(false);
    addButton(scene.get(), "fadedOut")->setOpacity(0);
    addButton(scene.get(), "untouchable")->setTouchEnabled(false);
    addButton(scene.get(), "");
    // The button inside is itself visible and enabled; it is left out because of its parent. The
    // open panel beside it shows that being nested is not the reason.
    engine::Node* closedPanel = scene->addChild(engine::Node::create());
    closedPanel->setVisible(false);
    addButton(closedPanel, "insideClosedPanel");
    engine::Node* openPanel = scene->addChild(engine::Node::create());
    addButton(openPanel, "insideOpenPanel");
    auto* menu = scene->addChild(engine::Menu::create());
    menu->addChild(engine::MenuItemLabel::create(engine::Node::create()), 0,
                   std::string("menuItem"));
    // The same for menus: the item is not disabled itself, but its menu is, and that is enough to
    // leave it out.
    auto* closedMenu = scene->addChild(engine::Menu::create());
    closedMenu->setEnabled(false);
    closedMenu->addChild(engine::MenuItemLabel::create(engine::Node::create()), 0,
                         std::string("itemOfClosedMenu"));
    // The scene is given away here, so everything that uses the local variable has to come before.
    engine::Director::getInstance().runWithScene(std::move(scene));

    // The first entry is the scene's own name. The buttons and the menu item follow in the order
    // they were added.
    EXPECT_EQ(runNames(),
              (std::vector<std::string>{"home", "shown", "insideOpenPanel", "menuItem"}));
}

TEST_F(NamesLineTest, AnUnknownSceneLeavesTheFirstLineEmpty) {
    auto scene = engine::Scene::create();
    addButton(scene.get(), "ok");
    engine::Director::getInstance().runWithScene(std::move(scene));
    // The line for the scene is written even when there is no name for it, so a reader of the file
    // can count on the names starting at the second line.
    EXPECT_EQ(runNames(), (std::vector<std::string>{"", "ok"}));
}

// Covers too few and too many words. Both are refused by parse itself, before anything runs, so no
// scene or file is needed.
TEST(NamesLine, NeedsOneFileName) {
    ScriptRunner runner;
    std::string error;
    EXPECT_FALSE(runner.parse("names", error));
    EXPECT_NE(error.find("names needs a file name"), std::string::npos) << error;
    EXPECT_FALSE(runner.parse("names a b", error));
}

}  // namespace

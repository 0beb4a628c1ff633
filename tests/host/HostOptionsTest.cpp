/*
 * Passes command lines to the host's option parser and checks its outcomes: run with the fields
 * filled in, leave with a failure and a message saying why, or leave successfully with the help
 * text. The tests go through parse(), which completes the argument list and supplies two scene
 * names.
 */
#include "host/HostOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ParseResult parse(std::vector<const char*> args, HostOptions& options, std::string& message) {
    // Argument zero is the program name, as in main(), so the real options start at one. The list
    // is taken by value, so the caller's copy stays as it was.
    args.insert(args.begin(), "onemorebite");
    return parseHostOptions(static_cast<int>(args.size()), args.data(), options, message,
                            {"home", "game"});
}

TEST(HostOptionsTest, ValuesLandInTheirFields) {
    HostOptions o;
    std::string message;
    // Mixes both ways of giving a value: "--frames 12" as two arguments and "--seconds=2.5" as
    // one.
    ASSERT_EQ(parse({"--headless",  "--frames",          "12",           "--seconds=2.5",
                     "--seed",      "4294967295",        "--frame-size", "1080x2340",
                     "--tablet",    "--safe-insets",     "1,2,3,4",      "--country",
                     "DE",          "--device-language", "en-US",        "--scene",
                     "home",        "--consent-answer",  "none",         "--record",
                     "life.script", "--verbose",         "--data-dir",   "/tmp/x"},
                    o, message),
              ParseResult::Run)
        << message;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 12);
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    // The largest value of a 32-bit unsigned number, which would not fit a signed one.
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.frameWidth, 1080);
    EXPECT_EQ(o.frameHeight, 2340);
    EXPECT_TRUE(o.tablet);
    EXPECT_FLOAT_EQ(o.safeInsets[3], 4.0f);
    EXPECT_EQ(o.country, "DE");
    EXPECT_EQ(o.deviceLanguage, "en-US");
    EXPECT_EQ(o.scene, "home");
    EXPECT_EQ(o.consentAnswer, "none");
    EXPECT_EQ(o.record, "life.script");
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.dataDir, "/tmp/x");
}

TEST(HostOptionsTest, BadCommandLinesSayWhatIsWrong) {
    // says is only a fragment of the message, so the wording around it can change.
    struct Case {
        std::vector<const char*> args;
        const char* says;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--frames"}, "--frames needs a whole number of frames"},
        {{"--frames", "-3"}, "--frames needs a whole number"},
        {{"--consent-answer", "maybe"}, "--consent-answer needs yes, no or none"},
        {{"--script", "a", "--record", "b"}, "cannot be used together"},
        {{"--record", ""}, "--record needs a file name"},
        {{"--safe-insets", "1,2,3,4,5"}, "--safe-insets"},
    };
    for (const Case& c : cases) {
        // Fresh options for each row, so nothing carries over from the previous one.
        HostOptions o;
        std::string message;
        EXPECT_EQ(parse(c.args, o, message), ParseResult::ExitFailure) << c.args[0];
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// --help comes from the same definitions as the parser: every option, the scene names and
// the keys are in it.
TEST(HostOptionsTest, HelpListsOptionsScenesAndKeys) {
    HostOptions o;
    std::string message;
    ASSERT_EQ(parse({"--help"}, o, message), ParseResult::ExitSuccess);
    for (const char* part : {"--headless", "--record", "--consent-answer", "--verbose",
                             "home, game", "Ctrl+Q", "Backspace", "Game pad"}) {
        EXPECT_NE(message.find(part), std::string::npos) << part;
    }
}

}  // namespace

/*
 * Runs command lines through parseHostOptions and checks the outcome it returns, the fields it
 * fills and the message it writes. A small helper turns each list of words into an argument
 * vector, so the cases hold just the options under test. The clock cases call parseClockOption
 * directly and feed its result to formatClockOption, which ties the reading and the writing of a
 * time together.
 */
#include "host/HostOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes args by value, so putting the program name in front, where argv[0] belongs, leaves the
// caller's table of cases unchanged. The two scene names passed on are the ones the help test
// looks for.
ParseResult parse(std::vector<const char*> args, HostOptions& options, std::string& message) {
    args.insert(args.begin(), "onemorebite");
    return parseHostOptions(static_cast<int>(args.size()), args.data(), options, message,
                            {"home", "game"});
}

TEST(HostOptionsTest, ValuesLandInTheirFields) {
    HostOptions o;
    std::string message;
    // Mixes both spellings of a value, "--frames 12" and "--seconds=2.5". A failed parse stops the
    // test here, as the field checks below would mean nothing.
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
    // The largest 32-bit unsigned value, which a parse through a signed int could not hold.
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
        {{"--clock", "2027-02-29T10:00"}, "--clock needs a local time"},
        {{"--clock", "tomorrow"}, "--clock needs a local time"},
    };
    for (const Case& c : cases) {
        HostOptions o;
        std::string message;
        // The first word of the case labels a failure, so args must not be empty.
        EXPECT_EQ(parse(c.args, o, message), ParseResult::ExitFailure) << c.args[0];
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// The start of the game's clock: a local time with its zone, read back as it was written.
TEST(HostOptionsTest, ClockStartsAtTheLocalTimeGiven) {
    // epochSeconds is the local time less its offset: 23:45 at +09:00 is 1798933500 - 32400 =
    // 1798901100, while the same time without a zone counts as UTC and gives 1798933500.
    struct Case {
        const char* text;
        bool valid;
        int64_t epochSeconds;
        int offset;
        const char* written;
    } cases[] = {
        {"2027-01-02T23:45:00+09:00", true, 1798901100, 32400, "2027-01-02T23:45:00+09:00"},
        {"2027-01-02T23:45", true, 1798933500, 0, "2027-01-02T23:45:00+00:00"},
        {"2026-12-31 23:58:00Z", true, 1798761480, 0, "2026-12-31T23:58:00+00:00"},
        {"2028-02-29T00:00:00-10:00", true, 1835431200, -36000, "2028-02-29T00:00:00-10:00"},
        {"2027-02-29T00:00", false, 0, 0, ""},
        {"2027-01-02T24:00", false, 0, 0, ""},
        {"2027-01-02T12:00+15:00", false, 0, 0, ""},
        {"2027-01-02T12:00:00+0900", false, 0, 0, ""},
        {"2027-01-02", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // No valid case expects -1 in either value, so a parse that reports success without
        // writing its results is noticed, even where the offset should be 0.
        int64_t millis = -1;
        int offset = -1;
        ASSERT_EQ(parseClockOption(c.text, millis, offset), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(millis, c.epochSeconds * 1000) << c.text;
            EXPECT_EQ(offset, c.offset) << c.text;
            // The written form is complete whatever was typed: missing seconds become :00, a space
            // becomes T, and Z or no zone becomes +00:00.
            EXPECT_EQ(formatClockOption(millis, offset), c.written) << c.text;
        }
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

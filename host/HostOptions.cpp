/*
 * Turns the command line into a HostOptions and produces the help, the version line and the manual
 * page. Definitions describes the options to CLI11, which stores their values as plain text;
 * parseHostOptions then checks the values one after another and copies them over, stopping at the
 * first bad one. A failure returns a message, and options copied before it stay changed. hostUsage
 * and hostManPage build a Definitions of their own, so both take their wording from the same place
 * as the parser. The clock's text has its own pair of functions, one reading and one writing the
 * same form.
 */
#include "host/HostOptions.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>

#include <CLI/CLI.hpp>

#include "engine/core/Clock.h"

#ifndef OMB_VERSION
// Used when the build defines no version. The manual page's heading takes this macro even when the
// build information is present.
#define OMB_VERSION "0.0.0"
#endif
// The web page builds without the tools' build information.
#if __has_include("tools/cli/BuildInfo.h") && !defined(__EMSCRIPTEN__)
#include "tools/cli/BuildInfo.h"
#include "tools/cli/HelpText.h"
// Switches hostVersion to the build's version line and wrapHelp to real wrapping; without it both
// fall back to plain forms.
#define OMB_HAS_BUILD_INFO 1
#endif

namespace {

// Takes the text only when all of it is one decimal number within lo and hi, both included: "12"
// passes, "12x" stops at the x and fails. On failure out keeps its value.
bool parseInt(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtoll sets errno when the number overflows but does not clear it on success, so an older
    // error would otherwise make a good number fail.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || v < lo || v > hi) {
        return false;
    }
    out = v;
    return true;
}

bool parseDouble(const std::string& text, double& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // Written as !(v >= 0.0) because a NaN fails each ordered comparison and would slip past v <
    // 0.0. The upper limit also refuses infinity. An exponent is fine: "1e3" gives 1000.
    if (errno != 0 || end == nullptr || *end != '\0' || !(v >= 0.0) || v > 1e7) {
        return false;
    }
    out = v;
    return true;
}

// "640x960" splits at the first x into "640" and "960". A second x, as in "16x16x16", stays in the
// second part and fails there. w and h are set only when both parts are good.
bool parseFrameSize(const std::string& text, int& w, int& h) {
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    long long a = 0, b = 0;
    if (!parseInt(text.substr(0, x), 16, 8192, a) || !parseInt(text.substr(x + 1), 16, 8192, b)) {
        return false;
    }
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// Reads into a local array first, so the caller's insets stay untouched unless all four values
// pass.
bool parseInsets(const std::string& text, float (&insets)[4]) {
    double v[4] = {0, 0, 0, 0};
    size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        size_t comma = text.find(',', start);
        std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The first three values must be followed by a comma and the fourth must not, which makes
        // the count exactly four. "1,2,3" fails at its third value, "1,2,3,4,5" at its fourth, and
        // "1,2,3," because the last part is empty.
        if (!parseDouble(part, v[k]) ||
            (k == 3 ? comma != std::string::npos : comma == std::string::npos)) {
            return false;
        }
        // On the last pass comma is npos and this wraps to 0, which does no harm because the loop
        // ends there.
        start = comma + 1;
    }
    for (int k = 0; k < 4; ++k) {
        insets[k] = static_cast<float>(v[k]);
    }
    return true;
}

// Checks the form only, so two letters that name no country pass as well. The casts are needed
// because std::isalpha is undefined for a negative char.
bool isCountry(const std::string& s) {
    return s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) &&
           std::isalpha(static_cast<unsigned char>(s[1]));
}

// "zh-TW" splits into "zh" and "TW". A separator must be followed by exactly two letters, so "en-"
// and "zh-Hant-TW" both fail, while "en" alone passes.
bool isLanguageTag(const std::string& s) {
    size_t sep = s.find_first_of("-_");
    // Without a separator sep is npos, and substr then gives the whole text.
    std::string lang = s.substr(0, sep);
    if (lang.size() < 2 || lang.size() > 3) {
        return false;
    }
    for (char c : lang) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return sep == std::string::npos || isCountry(s.substr(sep + 1));
}

// A century is a leap year only when 400 divides it: 2000 is one, 2100 is not, 2024 is.
bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be from 1 to 12, since it indexes the table directly; parseClockOption tests the month
// before it calls this.
int daysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Reads exactly `width` digits at `pos` of `text`.
bool readDigits(const std::string& text, size_t& pos, size_t width, int& out) {
    // On failure pos and out stay as they were. Signs and spaces are not digits here, unlike with
    // strtoll: "07" read with width 2 gives 7, while "+7" fails.
    if (pos + width > text.size()) {
        return false;
    }
    int v = 0;
    for (size_t k = 0; k < width; ++k) {
        const char c = text[pos + k];
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    pos += width;
    out = v;
    return true;
}

// Steps forward only on a match, so a caller can try one character and then another at the same
// place, as the clock does with 'T' and a space.
bool readChar(const std::string& text, size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

}  // namespace

// Reads from left to right with pos as the only cursor, and sets both results only at the very
// end. "2024-03-01T09:30+09:00" has no seconds, so they stay 0, and its offset becomes 9 * 3600 =
// 32400.
bool parseClockOption(const std::string& text, int64_t& epochMillis, int& utcOffsetSeconds) {
    size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, pos, 4, year) || !readChar(text, pos, '-') ||
        !readDigits(text, pos, 2, month) || !readChar(text, pos, '-') ||
        !readDigits(text, pos, 2, day) || !(readChar(text, pos, 'T') || readChar(text, pos, ' ')) ||
        !readDigits(text, pos, 2, hour) || !readChar(text, pos, ':') ||
        !readDigits(text, pos, 2, minute)) {
        return false;
    }
    // The seconds may be left out, but a colon commits the text to them: "09:30:" fails.
    if (readChar(text, pos, ':') && !readDigits(text, pos, 2, second)) {
        return false;
    }
    int offset = 0;
    // Either a Z or the end of the text leaves the offset at 0. Anything after the Z is caught by
    // the length test below.
    if (!readChar(text, pos, 'Z') && pos < text.size()) {
        const char sign = text[pos];
        int offHours = 0, offMinutes = 0;
        // ++pos steps over the sign and passes pos itself on by reference, so the digits are read
        // from the next character. Hours stop at 14, but minutes up to 59 are taken with them.
        if ((sign != '+' && sign != '-') || !readDigits(text, ++pos, 2, offHours) ||
            !readChar(text, pos, ':') || !readDigits(text, pos, 2, offMinutes) || offHours > 14 ||
            offMinutes > 59) {
            return false;
        }
        // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600.
        offset = (sign == '-' ? -1 : 1) * (offHours * 3600 + offMinutes * 60);
    }
    // The order matters: the month is known to be in range before daysInMonth uses it.
    // "2023-02-29" is refused because that February has 28 days. A second of 60 is refused too.
    if (pos != text.size() || year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59) {
        return false;
    }
    // The engine's stepped clock already turns a local calendar time into a moment.
    engine::TestClock moment;
    moment.setZone(offset, "");
    moment.setLocal(year, month, day, hour, minute, second);
    epochMillis = moment.nowMillis();
    utcOffsetSeconds = offset;
    return true;
}

std::string formatClockOption(int64_t epochMillis, int utcOffsetSeconds) {
    // Adding the offset and then splitting the time as UTC gives the local calendar time without
    // the machine's own zone having a say. Moment 0 with offset 32400 becomes
    // "1970-01-01T09:00:00+09:00". Milliseconds are dropped.
    std::time_t local = static_cast<std::time_t>(epochMillis / 1000 + utcOffsetSeconds);
    std::tm t{};
    gmtime_r(&local, &t);
    // The sign is printed separately, so the hours and minutes must come from the absolute value:
    // -12600 gives 210 minutes, written as "-03:30".
    const int offsetMinutes = std::abs(utcOffsetSeconds) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  utcOffsetSeconds < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

namespace {

// What each option's value must be, for the messages of a missing or a bad value.
const std::map<std::string, std::string> kNeeds = {
    {"--frames", "a whole number of frames"},
    {"--seconds", "a number of seconds"},
    {"--screenshot", "a file name"},
    {"--script", "a file name"},
    {"--record", "a file name"},
    {"--data-dir", "a directory"},
    {"--seed", "a number from 0 to 4294967295"},
    {"--frame-size", "WIDTHxHEIGHT in pixels (16 to 8192)"},
    {"--safe-insets", "TOP,BOTTOM,LEFT,RIGHT in pixels"},
    {"--country", "a two-letter country code"},
    {"--device-language", "xx or xx-CC"},
    {"--scene", "a scene name"},
    {"--consent-answer", "yes, no or none"},
    {"--renderer", "gl, software or auto"},
    {"--clock", "a local time YYYY-MM-DDThh:mm[:ss], with Z or +hh:mm for its zone"},
};

// Every option of the command line, defined once for the parser and for --help. Values are
// read as text first and checked afterwards, so each bad value gets the message saying what
// the option needs.
struct Definitions {
    // The description also becomes the text of the manual page's NAME section.
    CLI::App app{"One More Bite: eat the day's food, or skip it, and see how long you last.",
                 "onemorebite"};
    // CLI11 writes into these members through references taken in the constructor, so they have to
    // live as long as app is used for parsing. An option that is not given leaves its text empty.
    std::string frames, seconds, screenshot, script, record, dataDir, seed, frameSize, insets,
        country, deviceLanguage, scene, consentAnswer, renderer, clock;
    bool headless = false, fullScreen = false, tablet = false, dumpStore = false, verbose = false,
         version = false, manPage = false;

    // The scene names go only into the help text of --scene; a name outside the list is not
    // refused here.
    explicit Definitions(const std::vector<std::string>& scenes) {
        // This flag has no member of its own: CLI11 reports it by throwing CallForHelp from parse.
        app.set_help_flag("-h,--help", "print this help and exit");
        app.add_flag("--headless", headless,
                     "no window: offscreen drawing, silent audio (runs 60 frames unless "
                     "--frames, --seconds or --script)");
        app.add_flag("--fullscreen", fullScreen,
                     "start the window full screen (F11 leaves it; a window left full screen "
                     "opens so again)");
        // option_text replaces the type name CLI11 would print in the help, and hostManPage reads
        // the same text for its argument names.
        app.add_option("--frames", frames, "stop after N frames")->option_text("N");
        app.add_option("--seconds", seconds, "stop after S seconds of game time")->option_text("S");
        app.add_option("--screenshot", screenshot, "write the last frame to FILE as PNG")
            ->option_text("FILE");
        app.add_option("--script", script,
                       "run a script, a command a line: wait S | tap NAME | tap X Y | drag X1 Y1 "
                       "X2 Y2 S | wheel X Y N | key NAME | pad NAME | down X Y [F] | move X Y [F] "
                       "| up X Y [F] | frames N | seed N | shot FILE | names FILE (see the README)")
            ->option_text("FILE");
        app.add_option("--record", record,
                       "write the session (its seed and every input with its time) as a script "
                       "that --script replays")
            ->option_text("FILE");
        app.add_option("--data-dir", dataDir,
                       "keep everything of the run in DIR (default: the saves in "
                       "$XDG_DATA_HOME/onemorebite or ~/.local/share/onemorebite, the "
                       "preferences in $XDG_CONFIG_HOME/onemorebite or ~/.config/onemorebite, "
                       "the window's place in $XDG_STATE_HOME/onemorebite or "
                       "~/.local/state/onemorebite)")
            ->option_text("DIR");
        app.add_option("--seed", seed, "seed of the game's random generator")->option_text("N");
        app.add_option("--frame-size", frameSize, "the device screen in pixels (default 640x960)")
            ->option_text("WxH");
        app.add_flag("--tablet", tablet, "report a tablet");
        app.add_option("--safe-insets", insets,
                       "unsafe margins of the frame in pixels (default 0,0,0,0)")
            ->option_text("T,B,L,R");
        app.add_option("--country", country, "the device country (two letters)")->option_text("CC");
        app.add_option("--device-language", deviceLanguage,
                       "the device language, e.g. ja, zh-TW, zh-CN, en")
            ->option_text("xx[-CC]");
        // Joins the names with commas, so "a" and "b" give " (a, b)" in the description. An empty
        // list leaves out the brackets as well.
        std::string names;
        for (const std::string& name : scenes) {
            names += (names.empty() ? "" : ", ") + name;
        }
        app.add_option("--scene", scene,
                       "start the named scene once the game is ready" +
                           (names.empty() ? std::string() : " (" + names + ")"))
            ->option_text("NAME");
        app.add_option("--consent-answer", consentAnswer,
                       "the consent dialog's answer with --headless (default yes; none leaves it "
                       "unanswered)")
            ->option_text("yes|no|none");
        app.add_option("--renderer", renderer,
                       "the window's renderer (default: OMB_RENDERER, else OpenGL where it can be "
                       "made, even on the CPU, and SDL's software one where it cannot)")
            ->option_text("gl|software|auto");
        app.add_option("--clock", clock,
                       "start the game's clock at this local time (zone Z or +hh:mm, UTC when "
                       "left out) and move it with the game's frames")
            ->option_text("TIME");
        app.add_flag("--dump-store", dumpStore, "print the store as JSON and exit");
        app.add_flag("--verbose", verbose, "also print the game's development lines");
        app.add_flag("-v,--version", version, "print the version (and the commit) and exit");
        // For the package's build; in neither --help nor the page itself.
        app.add_flag("--manual-page", manPage, "print the manual page")->group("");
        // The footer is part of app.help() only; the manual page asks hostKeyHelp for the keys
        // itself.
        app.footer(hostKeyHelp());
    }
};

}  // namespace

// Serves both the help's footer and the manual page. hostManPage splits it at the newlines, so a
// line break here is a line break in the page source too.
std::string hostKeyHelp() {
    return "Keys: Enter or Space eat, Backspace or N skip, Right arrow or Enter next day,\n"
           "T Turu power, Esc back (closes a panel or dialog), Ctrl+Q quit, F11 full screen.\n"
           "Tab, Shift+Tab and the arrows move a focus ring over the buttons; Enter or Space\n"
           "presses the one under it.\n"
           "Game pad: A eat / next day, X skip, Y Turu power, B back, Start next day,\n"
           "shoulder buttons skip (left) and Turu power (right); the d-pad and the left\n"
           "stick move the focus ring, A presses it.\n";
}

// The result has no newline at its end; parseHostOptions adds one for printing.
std::string hostVersion() {
#ifdef OMB_HAS_BUILD_INFO
    return build_info::versionLine("onemorebite");
#else
    return std::string("onemorebite ") + OMB_VERSION;
#endif
}

namespace {

// Text for a troff line: backslashes and hyphens taken literally, no line read as a request.
std::string troff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // troff takes a line that starts with a dot or an apostrophe as a request, and the zero-width
    // \& in front prevents that. Only the first character is looked at, so a caller must pass one
    // line at a time.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out = "\\&" + out;
    }
    return out;
}

}  // namespace

std::string hostManPage(const std::vector<std::string>& scenes) {
    Definitions d(scenes);
    std::string page;
    // Section 6 is the manual's section for games. The date field is left empty, so the page
    // depends only on the version and the scene names.
    page += ".TH ONEMOREBITE 6 \"\" \"onemorebite " + std::string(OMB_VERSION) + "\" \"Games\"\n";
    page += ".SH NAME\nonemorebite \\- " + troff(d.app.get_description()) + "\n";
    page += ".SH SYNOPSIS\n.B onemorebite\n[\\fIOPTIONS\\fR]\n";
    page +=
        ".SH DESCRIPTION\n"
        "Each day the character is offered one food: eat it (it may kill) or skip it "
        "(hunger costs stamina). The day the character dies on is the score. Lives are kept "
        "in a record book with a best-five ranking, every food eaten fills a collection, and "
        "Turu power points swap a risky offer, lower its danger or bar a food.\n"
        ".PP\nWithout options the game opens a window; the mouse is the finger.\n";
    page += ".SH OPTIONS\n";
    for (const CLI::Option* option : d.app.get_options()) {
        // The arguments leave out positional names and ask for all the others, joined by commas.
        // CLI11 gives an empty name for an option in the empty group, and the test below skips it;
        // that keeps --manual-page out of the page.
        const std::string names = option->get_name(false, true);
        if (names.empty()) {
            continue;
        }
        std::string head;
        size_t start = 0;
        // For "-v,--version" the first pass takes "-v" and the second "--version". The min turns a
        // missing comma into the end of the text, and start then lands one past it, which ends the
        // loop.
        while (start <= names.size()) {
            const size_t comma = std::min(names.find(',', start), names.size());
            head += (head.empty() ? "" : ", ") + std::string("\\fB") +
                    troff(names.substr(start, comma - start)) + "\\fR";
            start = comma + 1;
        }
        if (!option->get_option_text().empty()) {
            head += " \\fI" + troff(option->get_option_text()) + "\\fR";
        }
        // .TP takes the next line as the tag and what follows as its indented text, so the head
        // has to stay on one line.
        page += ".TP\n" + head + "\n" + troff(option->get_description()) + "\n";
    }
    page += ".SH KEYS\n";
    std::string keys = hostKeyHelp();
    size_t start = 0;
    // The strict comparison matters: the text ends in a newline, and start then equals its size,
    // so no empty line is added. troff gets one line at a time because it guards only the start of
    // its text.
    while (start < keys.size()) {
        const size_t end = std::min(keys.find('\n', start), keys.size());
        page += troff(keys.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    page +=
        ".SH FILES\n.TP\n\\fI$XDG_DATA_HOME/onemorebite/\\fR\n"
        "The saves: the store UserStore.sqlite, which also holds the consent answer, and the "
        "desktop stand-ins' files "
        "(~/.local/share/onemorebite/ when XDG_DATA_HOME is not set).\n"
        ".TP\n\\fI$XDG_CONFIG_HOME/onemorebite/preferences.txt\\fR\n"
        "The preferences: sound and music on or off and their volumes, vibration and "
        "notifications, one NAME=value a line "
        "(~/.config/onemorebite/ when XDG_CONFIG_HOME is not set). They belong to this "
        "machine and are not part of the cloud backup of the saves. An earlier version's "
        "settings in the store are moved here on the first start.\n"
        ".TP\n\\fI$XDG_STATE_HOME/onemorebite/window.txt\\fR\n"
        "The window's place and size, and whether it was left full screen "
        "(~/.local/state/onemorebite/ when XDG_STATE_HOME is not set). With "
        "\\fB\\-\\-data\\-dir\\fR "
        "the preferences and the window's place are kept in that folder too.\n";
    page +=
        ".SH EXIT STATUS\n0 when the game ends normally, 1 on an error while it runs, 2 "
        "for a bad command line or when no window can be opened.\n";
    return page;
}

namespace {

// The lines of a help text broken to fit `width` (the web page shows it as it is).
std::string wrapHelp(const std::string& text, size_t width) {
#ifdef OMB_HAS_BUILD_INFO
    // Only this branch uses the width; in a build without the build information the text comes
    // back unchanged.
    return help_text::wrap(text, width);
#else
    (void)width;
    return text;
#endif
}

}  // namespace

std::string hostUsage(const std::vector<std::string>& scenes, size_t width) {
    Definitions definitions(scenes);
    // A width below 40, including 0, is raised to 40.
    return wrapHelp(definitions.app.help(), std::max<size_t>(width, 40));
}

// Works in a fixed order: parsing, then the options that only print something, then the flags,
// then the values, and last the pair that excludes each other. On a plain run the message is left
// alone.
ParseResult parseHostOptions(int argc, const char* const* argv, HostOptions& options,
                             std::string& message, const std::vector<std::string>& scenes) {
    // Sets the message and gives back the result in one step, so a failed check can return at
    // once. Each failure ends with the same pointer to --help.
    auto fail = [&](const std::string& text) {
        message = "onemorebite: " + text + "\n(see onemorebite --help)";
        return ParseResult::ExitFailure;
    };
    Definitions d(scenes);
    // CLI11's help, extra-word and mismatch exceptions all derive from ParseError, so its handler
    // must stay last or it would catch them first.
    try {
        d.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        options.help = true;
        // This text is not wrapped to a width; options.help tells the caller that help was asked
        // for, and hostUsage gives the wrapped form.
        message = d.app.help();
        return ParseResult::ExitSuccess;
    } catch (const CLI::ExtrasError& e) {
        // The first word CLI11 did not expect is the option to name.
        std::string extra = e.what();
        // From a text ending in "not expected: --foo bar", what follows the last ": " is "--foo
        // bar", and the cut at the first space leaves "--foo".
        size_t colon = extra.rfind(": ");
        extra = colon == std::string::npos ? extra : extra.substr(colon + 2);
        return fail("unknown option '" + extra.substr(0, extra.find(' ')) + "'");
    } catch (const CLI::ArgumentMismatch& e) {
        // "--frames: 1 required TEXT missing": the option came without its value.
        std::string what = e.what();
        // The part before the colon has to match a key of kNeeds exactly, as "--frames" does. An
        // option missing from the table gets the general words "a value".
        const std::string option = what.substr(0, what.find(':'));
        auto needs = kNeeds.find(option);
        return fail(option + " needs " + (needs != kNeeds.end() ? needs->second : "a value"));
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }
    // Counting tells an option given with an empty value from one not given at all, since both
    // leave the text empty. Options not given keep what the caller's HostOptions held.
    auto given = [&](const char* name) { return d.app.count(name) > 0; };

    // Handled before the values are checked, so --version succeeds even next to a bad --frames. It
    // also wins over --manual-page.
    if (d.version) {
        options.version = true;
        message = hostVersion() + "\n";
        return ParseResult::ExitSuccess;
    }
    if (d.manPage) {
        // No message is set in this case; the caller learns from the flag that it should ask
        // hostManPage for the text.
        options.manPage = true;
        return ParseResult::ExitSuccess;
    }
    // The flags are copied whether given or not, so a true value already in options is reset when
    // its flag is absent. The values further down are written only when given.
    options.headless = d.headless;
    options.tablet = d.tablet;
    options.fullScreen = d.fullScreen;
    options.dumpStore = d.dumpStore;
    options.verbose = d.verbose;
    long long n = 0;
    if (given("--frames")) {
        // The upper limit is the largest int, so the cast below cannot change the number. 0 is
        // accepted.
        if (!parseInt(d.frames, 0, std::numeric_limits<int>::max(), n)) {
            return fail("--frames needs a whole number of frames, got '" + d.frames + "'");
        }
        options.frames = static_cast<int>(n);
    }
    // parseDouble writes straight into the options, which is fine because it sets its result only
    // on success.
    if (given("--seconds") && !parseDouble(d.seconds, options.seconds)) {
        return fail("--seconds needs a number of seconds, got '" + d.seconds + "'");
    }
    // The rows hold references to the parsed text and to its place in options, so the assignment
    // in the loop fills the right field without a branch for each option.
    struct NamedFile {
        const char* option;
        const std::string& value;
        std::string& target;
        const char* needs;
    } files[] = {
        {"--screenshot", d.screenshot, options.screenshot, "a file name"},
        {"--script", d.script, options.script, "a file name"},
        {"--record", d.record, options.record, "a file name"},
        {"--data-dir", d.dataDir, options.dataDir, "a directory"},
        {"--scene", d.scene, options.scene, "a scene name"},
    };
    for (const NamedFile& f : files) {
        if (given(f.option)) {
            // An option can be given with an empty text, as in --script "". CLI11 counts that as a
            // value, so it is refused here.
            if (f.value.empty()) {
                return fail(std::string(f.option) + " needs " + f.needs);
            }
            f.target = f.value;
        }
    }
    if (given("--seed")) {
        // The limit is the largest 32-bit unsigned number, so the cast keeps the value; a negative
        // seed is refused rather than wrapped round.
        if (!parseInt(d.seed, 0, 0xFFFFFFFFLL, n)) {
            return fail("--seed needs a number from 0 to 4294967295, got '" + d.seed + "'");
        }
        options.seed = static_cast<uint32_t>(n);
    }
    if (given("--frame-size") &&
        !parseFrameSize(d.frameSize, options.frameWidth, options.frameHeight)) {
        return fail("--frame-size needs WIDTHxHEIGHT in pixels (16 to 8192), got '" + d.frameSize +
                    "'");
    }
    if (given("--safe-insets") && !parseInsets(d.insets, options.safeInsets)) {
        return fail("--safe-insets needs TOP,BOTTOM,LEFT,RIGHT in pixels, got '" + d.insets + "'");
    }
    if (given("--country")) {
        if (!isCountry(d.country)) {
            return fail("--country needs a two-letter country code, got '" + d.country + "'");
        }
        // Stored as typed: "jp" is not turned into upper case.
        options.country = d.country;
    }
    if (given("--device-language")) {
        if (!isLanguageTag(d.deviceLanguage)) {
            return fail("--device-language needs xx or xx-CC, got '" + d.deviceLanguage + "'");
        }
        options.deviceLanguage = d.deviceLanguage;
    }
    if (given("--consent-answer")) {
        // The comparison is exact, so "Yes" is refused.
        if (d.consentAnswer != "yes" && d.consentAnswer != "no" && d.consentAnswer != "none") {
            return fail("--consent-answer needs yes, no or none, got '" + d.consentAnswer + "'");
        }
        options.consentAnswer = d.consentAnswer;
    }
    if (given("--renderer")) {
        if (d.renderer != "gl" && d.renderer != "software" && d.renderer != "auto") {
            return fail("--renderer needs gl, software or auto, got '" + d.renderer + "'");
        }
        // The word auto itself is not stored; it becomes an empty text, while the other two are
        // kept as given.
        options.renderer = d.renderer == "auto" ? "" : d.renderer;
    }
    if (given("--clock")) {
        int64_t millis = 0;
        // The offset goes straight into the options and the moment through a local; neither
        // changes when the text is bad.
        if (!parseClockOption(d.clock, millis, options.clockUtcOffsetSeconds)) {
            // at() throws when the key is missing, so the "--clock" entry of kNeeds has to stay.
            return fail("--clock needs " + kNeeds.at("--clock") + ", got '" + d.clock + "'");
        }
        options.clockMillis = millis;
    }
    // Tests the options rather than the parsed texts, so a path the caller had already set counts
    // too. It comes after all values are copied, so a bad value is reported before this conflict.
    if (!options.record.empty() && !options.script.empty()) {
        return fail("--record and --script cannot be used together");
    }
    return ParseResult::Run;
}

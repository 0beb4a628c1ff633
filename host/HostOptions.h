#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line of `onemorebite` asked for. Filled by parseHostOptions; the host reads
// it, and createApplication (AppFactory.cpp) hands it to the game.
struct HostOptions {
    bool headless = false;
    int frames = -1;         // stop after this many frames (-1: no limit)
    double seconds = -1.0;   // stop after this much game time (-1: no limit)
    std::string screenshot;  // PNG of the last frame, written at exit
    std::string script;
    std::string record;   // write the session as a replayable script
    std::string dataDir;  // store and writable files; empty: the XDG data directory
    std::optional<uint32_t> seed;
    int frameWidth = 640;
    int frameHeight = 960;
    bool tablet = false;
    bool fullScreen = false;  // start the window full screen
    // Unsafe margins of the frame in pixels (a notch, a home indicator): top, bottom, left, right.
    float safeInsets[4] = {0, 0, 0, 0};
    std::string country;
    std::string deviceLanguage;
    std::string scene;
    // The answer to the consent dialog when there is no window to show it in: "yes", "no", or
    // "none" to leave it unanswered.
    std::string consentAnswer = "yes";
    // The window's renderer: "gl", "software", or empty to choose (the OMB_RENDERER
    // environment variable, else by the machine).
    std::string renderer;
    // The game's clock (--clock): when set, the date and time of day start at this local time
    // and move with the game's frames, not with the machine's clock, so a run is the same at
    // any hour and in any zone.
    std::optional<int64_t> clockMillis;  // the start, milliseconds since 1970 UTC
    int clockUtcOffsetSeconds = 0;       // the zone of that local time (east positive)
    bool dumpStore = false;
    bool verbose = false;  // development lines of the game on standard error
    bool help = false;
    bool version = false;
    bool manPage = false;  // print the manual page (for the package's build) and exit
};

enum class ParseResult { Run, ExitSuccess, ExitFailure };

// Parses argv with CLI11; --help is made from the same definitions. On a bad option `message`
// says what is wrong (ExitFailure); --help and --version put their text in `message`
// (ExitSuccess). `scenes` are the names --scene takes, listed under --help.
ParseResult parseHostOptions(int argc, const char* const* argv, HostOptions& options,
                             std::string& message, const std::vector<std::string>& scenes = {});

// Reads "YYYY-MM-DDThh:mm[:ss]" followed by "Z", "+hh:mm" or "-hh:mm" (UTC when there is none)
// as the start of the game's clock; false when the text is not such a time.
bool parseClockOption(const std::string& text, int64_t& epochMillis, int& utcOffsetSeconds);
// The --clock text of a start time, as parseClockOption reads it.
std::string formatClockOption(int64_t epochMillis, int utcOffsetSeconds);

// "onemorebite 0.1.0 (commit 0123456789ab)": the --version line.
std::string hostVersion();
// The manual page (troff, section 6), made from the same definitions as --help.
std::string hostManPage(const std::vector<std::string>& scenes = {});

// The --help text, its lines broken to fit `width` columns.
std::string hostUsage(const std::vector<std::string>& scenes = {}, size_t width = 80);
// The keys and game-pad buttons, for --help and the README.
std::string hostKeyHelp();

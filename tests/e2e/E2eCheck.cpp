// Runs the desktop program headless and checks what it did. Usage:
//   e2e_check CHECK PATH_TO_ONEMOREBITE WORK_DIR
// Prints what failed and exits non-zero on any failure.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/Image.h"

namespace {

// main() fills these two before a check starts. They are absolute paths because run() changes into
// the work directory before it starts the program, where relative ones would point elsewhere.
std::string gProgram;
std::string gWork;
int gFailures = 0;

// A failure is printed and counted but does not stop the check, so one run can report several.
// Code that cannot go on after a failure has to test for that itself, as the isEmpty() checks on
// screenshots do.
void expect(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++gFailures;
    }
}

struct Run {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program with arguments (already quoted where needed) from the work directory.
// Without `withDataDir` the program finds its folders as a player's start does, from HOME
// and the XDG variables.
Run run(const std::string& args, bool withDataDir = true) {
    std::string out = gWork + "/stdout.txt";
    std::string err = gWork + "/stderr.txt";
    std::string command = "cd '" + gWork + "' && '" + gProgram + "' " +
                          (withDataDir ? "--data-dir '" + gWork + "/data' " : std::string()) +
                          args + " >'" + out + "' 2>'" + err + "'";
    int status = std::system(command.c_str());
    Run r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// Pixels are packed with red in the top byte and alpha in the lowest, which is ignored. 0xfaf0dcff
// is red 250, green 240, blue 220. The tolerance holds for each channel on its own and includes
// its limit, so 24 around 214 accepts 190 to 238.
bool near(uint32_t pixel, int r, int g, int b, int tolerance = 24) {
    int pr = pixel >> 24, pg = (pixel >> 16) & 0xFF, pb = (pixel >> 8) & 0xFF;
    return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance &&
           std::abs(pb - b) <= tolerance;
}

std::string hex(uint32_t p) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", p);
    return buf;
}

// Files are looked up in the work directory because the program ran there. An unreadable
// screenshot is counted as a failure here, so callers test isEmpty() and skip their pixel checks
// without reporting it again.
engine::Image shot(const std::string& file) {
    engine::Image image;
    expect(image.initWithImageFile(gWork + "/" + file), "screenshot " + file + " readable");
    return image;
}

// Pixel positions below are design units of the examples at a 640 x 960 frame
// (pixel = (x, 960 - y)).

// Dark pixels in the title band at the top of a screenshot.
int titlePixels(const engine::Image& image) {
    // The band is 520 by 40 pixels, 20800 in all, and callers ask for more than 500 dark ones. The
    // wide tolerance of 60 also takes in soft letter edges, while the paper colour 250, 240, 220
    // stays far outside it.
    int dark = 0;
    for (int y = 30; y < 70; ++y) {
        for (int x = 60; x < 580; ++x) {
            dark += near(image.getPixel(x, y), 0, 0, 0, 60) ? 1 : 0;
        }
    }
    return dark;
}

engine::Image exampleShot(const std::string& scene, int frames, const std::string& file) {
    Run r = run("--headless --scene " + scene + " --frames " + std::to_string(frames) +
                " --screenshot " + file);
    // A bad exit code does not stop the function; the screenshot is still tried, so a crashed run
    // may be reported twice. The program's error output is added to the message because the next
    // run overwrites it.
    expect(r.code == 0, scene + " run exits 0 (got " + std::to_string(r.code) + "): " + r.err);
    return shot(file);
}

// Every example and the index open by name, on the paper background, with a title.
void examplesOpen() {
    for (const char* scene : {"framework-demo", "example-sprites", "example-labels",
                              "example-buttons", "example-scroll", "example-actions"}) {
        // Thirty frames are half a second of game time, at the 60 frames a second that
        // timedSequence() relies on.
        engine::Image image = exampleShot(scene, 30, std::string(scene) + ".png");
        if (image.isEmpty()) {
            continue;
        }
        expect(image.getWidth() == 640 && image.getHeight() == 960,
               std::string(scene) + ": screenshot is 640x960");
        expect(near(image.getPixel(5, 5), 250, 240, 220),
               std::string(scene) + ": paper background at the corner, got " +
                   hex(image.getPixel(5, 5)));
        const int dark = titlePixels(image);
        expect(dark > 500,
               std::string(scene) + ": the title is drawn (" + std::to_string(dark) + ")");
    }
}

void demoScreenshot() {
    engine::Image sprites = exampleShot("example-sprites", 120, "sprites.png");
    if (!sprites.isEmpty()) {
        // Image rows count from the top and design units from the bottom, so row 390 is design y
        // 570.
        expect(near(sprites.getPixel(120, 390), 214, 40, 40),
               "the atlas apple is red, got " + hex(sprites.getPixel(120, 390)));
    }
    engine::Image scroll = exampleShot("example-scroll", 120, "scroll.png");
    if (!scroll.isEmpty()) {
        expect(near(scroll.getPixel(25, 925), 255, 255, 255),
               "the scroll view's white panel, got " + hex(scroll.getPixel(25, 925)));
    }
    engine::Image labels = exampleShot("example-labels", 120, "labels.png");
    if (labels.isEmpty()) {
        return;
    }
    // Text: dark pixels in the title band, and colour-emoji pixels in the emoji band.
    int colourful = 0;
    // Design y 735 is pixel row 960 - 735 = 225, and the loop takes 30 rows on either side of it.
    for (int y = 195; y < 255; ++y) {  // the emoji row, design y 735
        for (int x = 180; x < 460; ++x) {
            uint32_t p = labels.getPixel(x, y);
            int pr = p >> 24, pg = (p >> 16) & 0xFF, pb = (p >> 8) & 0xFF;
            // Counts pixels whose neighbouring channels differ by more than 60. Black text and
            // greys have no such gap, and the paper colour has gaps of 10 and 20, so neither is
            // counted; emoji drawn in one colour would leave the count near zero.
            colourful += (std::abs(pr - pg) > 60 || std::abs(pg - pb) > 60) ? 1 : 0;
        }
    }
    const int dark = titlePixels(labels);
    expect(dark > 500, "the title is drawn (" + std::to_string(dark) + " dark pixels)");
    expect(colourful > 200, "the emoji are in colour (" + std::to_string(colourful) + ")");
}

void timedSequence() {
    // The star appears at exactly one second of game time: on frame 60 of a run whose first
    // scene is the actions example.
    Run early = run("--headless --scene example-actions --frames 59 --screenshot early.png");
    // The runs differ in one frame and the file name: 59 frames end at 59/60 of a second, 60
    // frames reach the full second.
    Run late = run("--headless --scene example-actions --frames 60 --screenshot late.png");
    expect(early.code == 0 && late.code == 0, "both runs exit 0");
    engine::Image a = shot("early.png");
    engine::Image b = shot("late.png");
    if (a.isEmpty() || b.isEmpty()) {
        return;
    }
    // The star's centre, design (490, ~160) -> pixel (490, ~800); it bobs upwards from 150.
    bool yellowEarly = false, yellowLate = false;
    // The star moves up and down, so a column of 51 rows is searched instead of one pixel. The
    // early image is searched over the same rows, so a star that was merely at another height
    // there would still be found.
    for (int y = 770; y <= 820; ++y) {
        yellowEarly = yellowEarly || near(a.getPixel(490, y), 250, 200, 20, 30);
        yellowLate = yellowLate || near(b.getPixel(490, y), 250, 200, 20, 30);
    }
    expect(!yellowEarly, "the star is hidden on frame 59");
    expect(yellowLate, "the star shows on frame 60");
}

void scriptTaps() {
    {
        // The inner block closes the stream, so the whole script is on disk before the program
        // reads it.
        std::ofstream script(gWork + "/taps.txt");
        script << "# tap the example's button by name, and the menu by position\n"
                  "wait 0.5\n"
                  "shot before.png\n"
                  "tap exampleButton\n"
                  "wait 0.1\n"
                  "shot after.png\n"
                  "tap 450 450\n"
                  "key back\n"
                  "wait 0.5\n"
                  "shot index.png\n"
                  "tap example-scroll\n"
                  "wait 0.5\n"
                  "tap exampleScrollBottom\n"
                  "wait 1\n"
                  "shot bottom.png\n";
    }
    Run r = run("--headless --scene example-buttons --script taps.txt");
    expect(r.code == 0, "script run exits 0 (got " + std::to_string(r.code) + "): " + r.err);
    // The taps are proved by what the program writes to stderr, since a tap that hits nothing
    // might leave the picture as it was.
    expect(r.err.find("button tapped") != std::string::npos, "the button got the tap: " + r.err);
    expect(r.err.find("menu apple tapped") != std::string::npos, "the menu got the tap: " + r.err);
    expect(r.err.find("opening example-scroll") != std::string::npos,
           "the back key led to the index, which opened the scroll view: " + r.err);
    engine::Image a = shot("before.png");
    engine::Image b = shot("after.png");
    if (!a.isEmpty() && !b.isEmpty()) {
        int changed = 0;
        // Compares just the area of the counter, 340 by 40 pixels. The two shots are 0.1 seconds
        // and one tap apart, and more than 50 changed pixels are asked for so that a stray
        // difference does not pass as a new number.
        for (int y = 550; y < 590; ++y) {
            for (int x = 60; x < 400; ++x) {
                changed += a.getPixel(x, y) != b.getPixel(x, y) ? 1 : 0;
            }
        }
        expect(changed > 50, "the counter changed after the tap");
    }
    // Scrolled to the end, the panel's bottom shows the last rows (blue, even) instead of row 5.
    engine::Image bottom = shot("bottom.png");
    if (!bottom.isEmpty()) {
        // The tolerance is tighter than the default because the row colour is close to white: red
        // 230 against 255 is a gap of 25, which the default of 24 would reject by a single step.
        expect(near(bottom.getPixel(40, 905), 230, 240, 255, 12),
               "the last row shows at the bottom after scrolling, got " +
                   hex(bottom.getPixel(40, 905)));
    }
    {
        std::ofstream script(gWork + "/missing.txt");
        script << "tap noSuchNode\n";
    }
    Run missing = run("--headless --scene framework-demo --script missing.txt");
    // Exit code 1 stands for a run that started and then failed. Command lines and scripts refused
    // before that give 2, as in commandLineErrors().
    expect(missing.code == 1,
           "a tap on a missing node fails the run (got " + std::to_string(missing.code) + ")");
    expect(missing.err.find("noSuchNode") != std::string::npos, "and names it");
}

void commandLineErrors() {
    struct Case {
        std::string args;
        int code;
        std::string message;
    } cases[] = {
        {"--frobnicate", 2, "unknown option"},
        {"--frames", 2, "--frames"},
        {"--frames ten", 2, "--frames"},
        {"--seconds -1", 2, "--seconds"},
        {"--frame-size 640", 2, "--frame-size"},
        {"--country Japan", 2, "--country"},
        {"--device-language japanese", 2, "--device-language"},
        {"--seed -5", 2, "--seed"},
        {"--safe-insets 1,2,3", 2, "--safe-insets"},
        {"--headless --script no-such-file.txt", 2, "cannot read script"},
        {"--headless --script bad.txt", 2, "script line 2"},
        {"--headless --scene no-such-scene", 2, "no scene named"},
        // A script that never ends, or is no file, is refused, not read.
        {"--headless --script /dev/zero", 2, "larger than 16 MiB"},
        {"--headless --script .", 2, "is a directory"},
    };
    {
        std::ofstream bad(gWork + "/bad.txt");
        bad << "wait 1\njump 3\n";
    }
    for (const Case& c : cases) {
        Run r = run(c.args);
        expect(r.code == c.code,
               c.args + ": exit " + std::to_string(c.code) + ", got " + std::to_string(r.code));
        expect(r.err.find(c.message) != std::string::npos,
               c.args + ": message mentions '" + c.message + "', got: " + r.err);
    }
    {
        // With no display at all (no X, no Wayland, no driver chosen) the window cannot open:
        // the program says so and points to --headless instead of running invisibly.
        const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        std::string saved[3];
        bool had[3];
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(names[i]);
            had[i] = v != nullptr;
            saved[i] = v ? v : "";
            unsetenv(names[i]);
        }
        Run r = run("--frames 5");
        expect(r.code == 2, "no display: exit 2, got " + std::to_string(r.code));
        expect(r.err.find("--headless") != std::string::npos &&
                   r.err.find("display") != std::string::npos,
               "no display: the message names the display and --headless, got: " + r.err);
        // A display that is named but has no server behind it: SDL would fall back to a
        // driver that shows nothing, and the game must not play unseen.
        std::filesystem::remove(gWork + "/data/window.txt");
        setenv("DISPLAY", ":250", 1);
        Run dead = run("--frames 5");
        unsetenv("DISPLAY");
        expect(dead.code == 2, "dead display: exit 2, got " + std::to_string(dead.code));
        expect(dead.err.find("DISPLAY=:250") != std::string::npos &&
                   dead.err.find("--headless") != std::string::npos,
               "dead display: the message names DISPLAY and --headless, got: " + dead.err);
        expect(!std::filesystem::exists(gWork + "/data/window.txt"),
               "dead display: no window place is written for a window never shown");
        for (int i = 0; i < 3; ++i) {
            if (had[i]) {
                setenv(names[i], saved[i].c_str(), 1);
            }
        }
    }
    for (const char* flag : {"-v", "--version"}) {
        Run version = run(flag);
        expect(version.code == 0 && version.out.rfind("onemorebite ", 0) == 0,
               std::string(flag) + " prints the version, got: " + version.out + version.err);
    }
    Run help = run("--help");
    expect(help.code == 0 && help.out.find("--headless") != std::string::npos, "--help");
    Run version = run("--version");
    expect(version.code == 0 && version.out.find("onemorebite") != std::string::npos, "--version");
}

// Every file the program was asked to write and could not (a full device, a folder that does
// not exist) is named on standard error and fails the run; no folder is made for one.
void unwritableOutputs() {
    {
        std::ofstream script(gWork + "/outputs.txt");
        script << "wait 0.1\nshot /dev/full\nnames /dev/full\nshot missing/a.png\n"
                  "names missing/b.txt\nshot written.png\n";
    }
    Run r = run("--headless --script outputs.txt");
    expect(r.code == 1, "unwritable script outputs: exit 1, got " + std::to_string(r.code));
    for (const char* line :
         {"script line 2: cannot write the shot /dev/full", "script line 3: cannot write the names",
          "script line 4: cannot write the shot missing/a.png",
          "script line 5: cannot write the names missing/b.txt", "4 script command(s) failed"}) {
        expect(r.err.find(line) != std::string::npos,
               std::string("stderr says '") + line + "', got: " + r.err);
    }
    expect(!std::filesystem::exists(gWork + "/missing"), "no folder is made for a shot");
    expect(std::filesystem::file_size(gWork + "/written.png") > 0,
           "the shot that can be written is");

    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--headless --frames 3 --screenshot /dev/full", "cannot write the screenshot /dev/full"},
        {"--headless --frames 3 --screenshot missing/c.png", "cannot write the screenshot"},
        {"--headless --frames 3 --record /dev/full", "cannot write the replay /dev/full"},
    };
    for (const Case& c : cases) {
        Run out = run(c.args);
        expect(out.code == 1, c.args + ": exit 1, got " + std::to_string(out.code));
        expect(out.err.find(c.message) != std::string::npos,
               c.args + ": message mentions '" + c.message + "', got: " + out.err);
    }
    expect(!std::filesystem::exists(gWork + "/missing"), "no folder is made for a screenshot");

    // Past a file-size limit (ulimit -f, here 10 KiB) writes fail as on a full disk; the
    // program is not killed by SIGXFSZ in the middle of a save.
    const std::string limited = "cd '" + gWork + "' && ulimit -f 20 && '" + gProgram +
                                "' --data-dir '" + gWork + "/limited' --headless --frames 30 " +
                                "--screenshot limited.png >/dev/null 2>'" + gWork + "/limited.txt'";
    const int status = std::system(limited.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    expect(code == 1, "under a file-size limit: exit 1 (the screenshot is too large), got " +
                          std::to_string(code));
}

// The window path (window renderer, frame target, letterbox, present) on SDL's offscreen video
// driver, which needs no display.
void windowOffscreen() {
    // The program started by run() inherits this setting. It stays set until this process ends,
    // which does no harm to other checks because main() runs one named check per process.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Run r =
        run("--scene example-sprites --frames 20 --frame-size 720x1280 --screenshot window.png");
    expect(r.code == 0, "window run exits 0 (got " + std::to_string(r.code) + "): " + r.err);
    engine::Image image = shot("window.png");
    if (image.isEmpty()) {
        return;
    }
    // The frame has another shape than the 640x960 of the other checks: 720 is 1.125 times 640,
    // and 960 rows scaled alike make 1080, which leaves 200 of the 1280 rows over. The corner
    // pixel must still show paper.
    expect(image.getWidth() == 720 && image.getHeight() == 1280,
           "the capture has the frame's size");
    expect(near(image.getPixel(5, 5), 250, 240, 220),
           "paper background, got " + hex(image.getPixel(5, 5)));
}

// Opened in binary mode so that line ends arrive as written; recordReplay() compares the last
// bytes of the replay exactly.
std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A player's start without --data-dir: the saves in $XDG_DATA_HOME, the window's place and
// full screen in $XDG_STATE_HOME, an earlier version's window.txt moved there once; and a run
// given --data-dir keeps all of it in that folder.
void desktopFolders() {
    namespace fs = std::filesystem;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string home = gWork + "/home";
    const std::string data = gWork + "/xdg-data/onemorebite";
    const std::string state = gWork + "/xdg-state/onemorebite";
    fs::create_directories(home);
    fs::create_directories(data);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (gWork + "/xdg-data").c_str(), 1);
    setenv("XDG_STATE_HOME", (gWork + "/xdg-state").c_str(), 1);
    std::ofstream(data + "/window.txt") << "40 50 400 600\n";

    Run full = run("--frames 5 --fullscreen", false);
    expect(full.code == 0,
           "--fullscreen run exits 0 (got " + std::to_string(full.code) + "): " + full.err);
    expect(fs::exists(data + "/UserStore.sqlite"), "the saves are in $XDG_DATA_HOME");
    expect(!fs::exists(data + "/window.txt"), "the old window.txt is gone from the saves");
    expect(slurpFile(state + "/window.txt") == "40 50 400 600\nfullscreen\n",
           "the state file holds the old place, marked full screen, got: " +
               slurpFile(state + "/window.txt"));
    std::error_code ec;
    expect((fs::status(state, ec).permissions() & fs::perms::all) == fs::perms::owner_all,
           "the state folder is the player's alone");
    expect(!fs::exists(home + "/.local"), "nothing is written under HOME when XDG says where");

    // The next start opens full screen again; F11 leaves it, and the plain window's place
    // is the one remembered.
    std::ofstream(gWork + "/f11.txt") << "frames 2\nkey f11\nframes 2\n";
    Run leave = run("--script f11.txt", false);
    expect(leave.code == 0, "F11 run exits 0: " + leave.err);
    expect(slurpFile(state + "/window.txt") == "40 50 400 600\n",
           "left with F11, the state file holds the plain place, got: " +
               slurpFile(state + "/window.txt"));
    // An old file that turns up again never replaces the newer state file.
    std::ofstream(data + "/window.txt") << "70 80 300 500\n";
    run("--frames 2", false);
    expect(slurpFile(state + "/window.txt") == "40 50 400 600\n",
           "a newer state file wins over an old one, got: " + slurpFile(state + "/window.txt"));
    expect(!fs::exists(data + "/window.txt"), "the stale old file is removed");

    // --data-dir keeps the run to its folder: the state folder is not touched.
    Run own = run("--frames 5 --fullscreen");
    expect(own.code == 0, "--data-dir run exits 0: " + own.err);
    expect(slurpFile(gWork + "/data/window.txt").find("fullscreen") != std::string::npos,
           "with --data-dir the window's place is kept in that folder");
    expect(slurpFile(state + "/window.txt") == "40 50 400 600\n",
           "with --data-dir the state folder is left alone");

    // A relative XDG_STATE_HOME is ignored: the place goes under HOME.
    setenv("XDG_STATE_HOME", "relative-state", 1);
    Run relative = run("--frames 2", false);
    expect(relative.code == 0, "relative XDG_STATE_HOME run exits 0: " + relative.err);
    expect(fs::exists(home + "/.local/state/onemorebite/window.txt"),
           "a relative XDG_STATE_HOME gives way to ~/.local/state");
    expect(!fs::exists(gWork + "/relative-state"), "nothing is made at a relative XDG path");
}

// The sound switched off on the home scene is a preference of this machine: it lands in
// $XDG_CONFIG_HOME/onemorebite/preferences.txt, not in the saves, and the next start finds it;
// a run given --data-dir keeps it beside its saves; a relative XDG_CONFIG_HOME is ignored.
void desktopPreferences() {
    namespace fs = std::filesystem;
    const std::string home = gWork + "/home";
    const std::string config = gWork + "/xdg-config/onemorebite/preferences.txt";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (gWork + "/xdg-data").c_str(), 1);
    setenv("XDG_STATE_HOME", (gWork + "/xdg-state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (gWork + "/xdg-config").c_str(), 1);
    std::ofstream(gWork + "/sound.txt") << "wait 1\ntap sound\nwait 0.5\n";
    const std::string toggle = "--headless --scene home --script sound.txt";

    Run off = run(toggle, false);
    expect(off.code == 0, "sound-off run exits 0: " + off.err);
    expect(slurpFile(config).find("\nKEY_AUDIO=false\n") != std::string::npos,
           "the sound switched off is in the preferences, got: " + slurpFile(config));
    Run dump = run("--headless --dump-store", false);
    expect(dump.code == 0, "--dump-store exits 0: " + dump.err);
    expect(dump.out.find("KEY_AUDIO") == std::string::npos,
           "the saves do not hold the sound switch: " + dump.out);
    // The next start reads it: the same tap now turns the sound on again.
    Run on = run(toggle, false);
    expect(on.code == 0, "sound-on run exits 0: " + on.err);
    expect(
        slurpFile(config).find("\nKEY_AUDIO=true\n") != std::string::npos,
        "the next start began silent and the tap turned the sound on, got: " + slurpFile(config));

    Run own = run(toggle);
    expect(own.code == 0, "--data-dir run exits 0: " + own.err);
    expect(
        slurpFile(gWork + "/data/preferences.txt").find("\nKEY_AUDIO=false\n") != std::string::npos,
        "with --data-dir the preferences are beside the saves");
    expect(slurpFile(config).find("\nKEY_AUDIO=true\n") != std::string::npos,
           "with --data-dir the config folder is left alone");

    // A config folder that cannot be made (a file in its way): the game plays on, the switch
    // works for the run, and standard error says why it is not kept.
    std::ofstream(gWork + "/blocked") << "in the way";
    setenv("XDG_CONFIG_HOME", (gWork + "/blocked").c_str(), 1);
    Run blocked = run(toggle, false);
    expect(blocked.code == 0, "a run with an unwritable config folder exits 0: " + blocked.err);
    expect(blocked.err.find("cannot write " + gWork + "/blocked/onemorebite/preferences.txt") !=
               std::string::npos,
           "the reason the preferences are not kept is logged: " + blocked.err);

    setenv("XDG_CONFIG_HOME", "relative-config", 1);
    Run relative = run(toggle, false);
    expect(relative.code == 0, "relative XDG_CONFIG_HOME run exits 0: " + relative.err);
    expect(fs::exists(home + "/.config/onemorebite/preferences.txt"),
           "a relative XDG_CONFIG_HOME gives way to ~/.config");
    expect(!fs::exists(gWork + "/relative-config"), "nothing is made at a relative XDG path");
}

bool samePixels(const engine::Image& a, const engine::Image& b) {
    // Empty images never count as equal, so two screenshots that both failed to load cannot pass
    // as a match. The sizes are compared first because the loops read both images over the range
    // of a.
    if (a.isEmpty() || b.isEmpty() || a.getWidth() != b.getWidth() ||
        a.getHeight() != b.getHeight()) {
        return false;
    }
    for (int y = 0; y < a.getHeight(); ++y) {
        for (int x = 0; x < a.getWidth(); ++x) {
            if (a.getPixel(x, y) != b.getPixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

// A window session recorded with --record: the file says how to replay it, holds the seed,
// and replays headless, from a fresh store, to the frame a run with that seed shows.
void recordReplay() {
    namespace fs = std::filesystem;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The store is deleted before each of the three game runs that are compared, so that nothing
    // saved by one run can change the picture of the next.
    fs::remove_all(gWork + "/data");
    Run rec = run("--scene game --frames 90 --country DE --device-language ja --record rec.script");
    expect(rec.code == 0,
           "recorded run exits 0 (got " + std::to_string(rec.code) + "): " + rec.err);
    const std::string script = slurpFile(gWork + "/rec.script");
    expect(script.find("# ") == 0, "the replay starts with comments: " + script);
    expect(script.find("--script FILE --frame-size 640x960 --device-language ja --country DE "
                       "--scene game") != std::string::npos,
           "the replay names its options: " + script);
    // The newline in front makes the search match a line that begins with the word, and not the
    // same word inside a comment.
    const size_t seedAt = script.find("\nseed ");
    expect(seedAt != std::string::npos, "the replay holds the seed: " + script);
    // "frames 89" and its newline are 10 characters. The size is tested first because the
    // subtraction is unsigned and would wrap around for a shorter text.
    expect(script.size() > 10 && script.compare(script.size() - 10, 10, "frames 89\n") == 0,
           "the replay ends at the session's last frame: " + script);
    if (seedAt == std::string::npos) {
        return;
    }
    // The search text is 6 characters long, so the number starts at seedAt + 6, and the search for
    // the line's end starts at seedAt + 1 to pass the newline already matched. With seedAt 100 and
    // seed 42 the next newline is at 108, and 108 - 100 - 6 leaves the 2 digits.
    const std::string seed = script.substr(seedAt + 6, script.find('\n', seedAt + 1) - seedAt - 6);

    fs::remove_all(gWork + "/data");
    Run replay =
        run("--headless --scene game --device-language ja --country DE --script "
            "rec.script --screenshot replay.png");
    expect(replay.code == 0, "replay exits 0: " + replay.err);
    fs::remove_all(gWork + "/data");
    // This run gets the seed and a frame count but no script, so it gives a picture the replay
    // file had no part in. Any difference then lies in what the replay does beyond setting the
    // seed.
    Run seeded =
        run("--headless --scene game --device-language ja --country DE --frames 90 "
            "--seed " +
            seed + " --screenshot seeded.png");
    expect(seeded.code == 0, "seeded run exits 0: " + seeded.err);
    expect(samePixels(shot("replay.png"), shot("seeded.png")),
           "the replay shows what its seed shows on its last frame");

    {
        std::ofstream bad(gWork + "/bad.script");
        bad << "# a replay\nseed 3\nframes two\n";
    }
    Run broken = run("--headless --script bad.script");
    expect(broken.code == 2, "a bad replay exits 2 (got " + std::to_string(broken.code) + ")");
    expect(broken.err.find("script line 3: frames needs a whole number") != std::string::npos,
           "a bad replay names its line: " + broken.err);

    // The parent directory does not exist, so the replay cannot be created. The options themselves
    // are valid, which is why this gives exit code 1 and not 2.
    Run unwritable = run("--headless --frames 1 --record no-such-dir/rec.script");
    expect(unwritable.code == 1,
           "an unwritable replay exits 1 (got " + std::to_string(unwritable.code) + ")");
    expect(
        unwritable.err.find("cannot write the replay no-such-dir/rec.script") != std::string::npos,
        "an unwritable replay says so: " + unwritable.err);
}

void dumpStore() {
    namespace fs = std::filesystem;
    // Where there are no saves a dump says so and makes none; a scene that does not exist is
    // refused before anything is written.
    fs::remove_all(gWork + "/data");
    Run none = run("--dump-store");
    expect(none.code == 1 && none.err.find("no saves in") != std::string::npos &&
               none.err.find("No such file or directory") != std::string::npos,
           "--dump-store without saves exits 1 and says why: " + none.err);
    Run unknown = run("--headless --scene no-such-scene");
    expect(unknown.code == 2 && unknown.err.find("known: ") != std::string::npos,
           "an unknown scene is refused with the names known: " + unknown.err);
    expect(!fs::exists(gWork + "/data"), "neither made the data folder");
    Run first = run("--headless --frames 2");
    expect(first.code == 0, "a first run makes the store: " + first.err);
    Run r = run("--dump-store");
    expect(r.code == 0, "--dump-store exits 0: " + r.err);
    expect(r.out.find('{') != std::string::npos && r.out.find('}') != std::string::npos,
           "--dump-store prints a JSON object: " + r.out);
}

// A healthy store the game cannot open (a directory in the way of its log): exit 1 with a
// message naming the file and the reason, and the store neither moved nor changed.
void dumpStoreBlocked() {
    namespace fs = std::filesystem;
    Run first = run("--headless --frames 2");
    expect(first.code == 0, "a first run makes the store: " + first.err);
    const std::string store = gWork + "/data/UserStore.sqlite";
    // SQLite keeps its write-ahead log in a file named after the database with -wal added. A
    // directory of that name stops the log from being opened while the database file itself stays
    // whole.
    fs::create_directory(store + "-wal");
    std::error_code ec;
    const auto size = fs::file_size(store, ec);
    Run r = run("--dump-store");
    expect(r.code == 1, "a blocked store exits 1, got " + std::to_string(r.code));
    expect(r.err.find("cannot open the store " + store + " (") != std::string::npos,
           "the message names the store and the reason: " + r.err);
    expect(fs::file_size(store, ec) == size, "the store file is unchanged");
    // A store that is set aside carries .damaged- in its name. Finding none shows that a failure
    // to open was not taken for a damaged file.
    for (const auto& entry : fs::directory_iterator(gWork + "/data")) {
        expect(entry.path().filename().string().find(".damaged-") == std::string::npos,
               "nothing is set aside: " + entry.path().string());
    }
    // With the directory gone, the same command must succeed, which shows that the directory was
    // the one obstacle and that the failed attempt left the store usable.
    fs::remove(store + "-wal");
    Run again = run("--dump-store");
    expect(again.code == 0, "the store opens once the way is clear: " + again.err);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: e2e_check CHECK PROGRAM WORK_DIR\n");
        return 2;
    }
    std::string check = argv[1];
    gProgram = std::filesystem::absolute(argv[2]).string();
    gWork = std::filesystem::absolute(argv[3]).string();
    std::filesystem::remove_all(gWork);
    std::filesystem::create_directories(gWork);
    if (check == "examples-open") {
        examplesOpen();
    } else if (check == "demo-screenshot") {
        demoScreenshot();
    } else if (check == "timed-sequence") {
        timedSequence();
    } else if (check == "script-taps") {
        scriptTaps();
    } else if (check == "command-line-errors") {
        commandLineErrors();
    } else if (check == "unwritable-outputs") {
        unwritableOutputs();
    } else if (check == "window-offscreen") {
        windowOffscreen();
    } else if (check == "desktop-folders") {
        desktopFolders();
    } else if (check == "desktop-preferences") {
        desktopPreferences();
    } else if (check == "record-replay") {
        recordReplay();
    } else if (check == "dump-store") {
        dumpStore();
        dumpStoreBlocked();
    } else {
        std::fprintf(stderr, "unknown check %s\n", check.c_str());
        return 2;
    }
    std::printf("%s: %s\n", check.c_str(), gFailures == 0 ? "passed" : "FAILED");
    return gFailures == 0 ? 0 : 1;
}

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/DesktopWindow.h"

namespace {

// The window's place and size survive a restart through window.txt in the state directory;
// a file that is damaged, or that would put the window off every display, is not used.
class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        dir_ =
            (std::filesystem::temp_directory_path() / ("omb-window-" + std::to_string(::getpid())))
                .string();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void writeFile(const std::string& text) { std::ofstream(dir_ + "/window.txt") << text; }

    std::string dir_;
};

TEST_F(WindowPlacementTest, SavedPlaceAndSizeComeBack) {
    SDL_Window* window = SDL_CreateWindow("t", 30, 40, 420, 630, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SetWindowSize(window, 500, 700);
    ASSERT_TRUE(desktop_window::savePlacement(dir_, window));
    SDL_DestroyWindow(window);

    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 320, h = 480;
    desktop_window::restorePlacement(dir_, x, y, w, h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 700);
    EXPECT_NE(x, static_cast<int>(SDL_WINDOWPOS_CENTERED));
}

TEST_F(WindowPlacementTest, UnusableFilesKeepTheDefault) {
    const char* files[] = {
        "",                         // empty
        "10 20 300\n",              // a number short
        "10 20 300 abc\n",          // not a number
        "10 20 300 400 5\n",        // one too many
        "10 20 20 30\n",            // too small to play in
        "-90000 -90000 400 600\n",  // on no display
        "10 20 99999999999 400\n",  // past any number a window has
    };
    for (const char* text : files) {
        writeFile(text);
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 320, h = 480;
        desktop_window::restorePlacement(dir_, x, y, w, h);
        EXPECT_EQ(x, static_cast<int>(SDL_WINDOWPOS_CENTERED)) << "file: " << text;
        EXPECT_EQ(y, static_cast<int>(SDL_WINDOWPOS_CENTERED)) << "file: " << text;
        EXPECT_EQ(w, 320) << "file: " << text;
        EXPECT_EQ(h, 480) << "file: " << text;
    }
}

// A remembered size larger than the display (a place saved on a larger screen, a damaged or
// tampered file) opens no larger than the display's usable area, and wholly on it.
TEST_F(WindowPlacementTest, OversizedFilesOpenOnTheDisplay) {
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    for (const char* text : {"0 0 16384 16384\n", "10 20 99999999 400\n", "-50 -50 900000 300\n"}) {
        writeFile(text);
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 320, h = 480;
        desktop_window::restorePlacement(dir_, x, y, w, h);
        EXPECT_LE(w, usable.w) << "file: " << text;
        EXPECT_LE(h, usable.h) << "file: " << text;
        EXPECT_GE(x, usable.x) << "file: " << text;
        EXPECT_GE(y, usable.y) << "file: " << text;
        EXPECT_LE(x + w, usable.x + usable.w) << "file: " << text;
        EXPECT_LE(y + h, usable.y + usable.h) << "file: " << text;
    }
}

TEST(FitPlacement, KeepsTheWindowInsideTheUsableArea) {
    using desktop_window::Placement;
    // A 1280 x 1024 screen with a 28-pixel panel on top, and a second 1920 x 1080 to its right.
    const std::vector<SDL_Rect> one = {{0, 28, 1280, 996}};
    const std::vector<SDL_Rect> two = {{0, 28, 1280, 996}, {1280, 0, 1920, 1080}};
    struct Case {
        const char* what;
        std::vector<SDL_Rect> usable;
        Placement saved;
        std::optional<Placement> fitted;
    } cases[] = {
        {"fits as it is", one, {100, 100, 640, 800}, Placement{100, 100, 640, 800}},
        {"the whole screen's size", one, {0, 0, 16384, 16384}, Placement{0, 28, 1280, 996}},
        {"saved full screen, partly off", one, {333, 51, 1280, 1024}, Placement{0, 28, 1280, 996}},
        {"under the top panel", one, {200, 0, 400, 600}, Placement{200, 28, 400, 600}},
        {"hanging off the bottom right", one, {1100, 900, 400, 600}, Placement{880, 424, 400, 600}},
        {"only a corner on the display", one, {-380, -560, 400, 600}, Placement{0, 28, 400, 600}},
        {"on no display", one, {5000, 5000, 400, 600}, std::nullopt},
        {"too small to play in", one, {10, 40, 100, 600}, std::nullopt},
        {"most of it on the second display",
         two,
         {1200, 100, 800, 900},
         Placement{1280, 100, 800, 900}},
        {"most of it on the first display",
         two,
         {900, 100, 500, 900},
         Placement{780, 100, 500, 900}},
        {"wider than the larger display",
         two,
         {1000, 0, 99999999, 500},
         Placement{1280, 0, 1920, 500}},
        {"no display at all", {}, {100, 100, 640, 800}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Placement> fitted = desktop_window::fitPlacement(c.saved, c.usable);
        ASSERT_EQ(fitted.has_value(), c.fitted.has_value());
        if (fitted) {
            EXPECT_EQ(fitted->x, c.fitted->x);
            EXPECT_EQ(fitted->y, c.fitted->y);
            EXPECT_EQ(fitted->w, c.fitted->w);
            EXPECT_EQ(fitted->h, c.fitted->h);
        }
    }
}

// A link, a pipe or an endless device planted as window.txt is not read (a start would hang
// on /dev/zero); the window opens as if there were no file.
TEST_F(WindowPlacementTest, PlantedFilesAreNotRead) {
    const std::string path = dir_ + "/window.txt";
    std::ofstream(dir_ + "/elsewhere.txt") << "10 20 400 600\n";
    for (const char* target : {"/dev/zero", "elsewhere.txt"}) {
        std::filesystem::remove(path);
        std::filesystem::create_symlink(target, path);
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 320, h = 480;
        desktop_window::restorePlacement(dir_, x, y, w, h);
        EXPECT_EQ(w, 320) << target;
        EXPECT_EQ(x, static_cast<int>(SDL_WINDOWPOS_CENTERED)) << target;
    }
    std::filesystem::remove(path);
    writeFile("10 20 400 600\n" + std::string(100000, '#'));
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 320, h = 480;
    desktop_window::restorePlacement(dir_, x, y, w, h);
    EXPECT_EQ(w, 320) << "a file far larger than one line is not one";
}

// A window left full screen opens full screen again, at the place and size it had as a plain
// window: the display's size is never remembered as the window's.
TEST_F(WindowPlacementTest, FullScreenIsRememberedWithThePlainWindowsPlace) {
    SDL_Window* window = SDL_CreateWindow("t", 30, 40, 420, 630, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    desktop_window::notePlacement(window);
    int x0 = 0, y0 = 0;
    SDL_GetWindowPosition(window, &x0, &y0);
    desktop_window::toggleFullScreen(window);
    ASSERT_TRUE(desktop_window::isFullScreen(window));
    // What a window manager reports while full screen is the display's place and size.
    desktop_window::notePlacement(window);
    ASSERT_TRUE(desktop_window::savePlacement(dir_, window));
    std::ifstream in(dir_ + "/window.txt");
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, std::to_string(x0) + " " + std::to_string(y0) + " 420 630");
    EXPECT_EQ(second, "fullscreen");

    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 320, h = 480;
    bool full = false;
    desktop_window::restorePlacement(dir_, x, y, w, h, &full);
    EXPECT_TRUE(full);
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 630);

    // Left with F11, the next start opens as a plain window.
    desktop_window::toggleFullScreen(window);
    ASSERT_FALSE(desktop_window::isFullScreen(window));
    ASSERT_TRUE(desktop_window::savePlacement(dir_, window));
    desktop_window::restorePlacement(dir_, x, y, w, h, &full);
    EXPECT_FALSE(full);
    EXPECT_EQ(w, 420);
    desktop_window::forgetWindow(window);
    SDL_DestroyWindow(window);

    // The mark counts only after a usable placement, and lines this version does not know
    // are passed over.
    struct Case {
        const char* text;
        bool full;
        int w;
    } cases[] = {
        {"10 20 400 600\nfullscreen\n", true, 400},
        {"10 20 400 600\n", false, 400},
        {"10 20 400 600\nsomething new\nfullscreen\n", true, 400},
        {"10 20 400 600\nfullscreen please\n", false, 400},
        {"fullscreen\n10 20 400 600\n", false, 320},
        {"10 20 20 30\nfullscreen\n", false, 320},
    };
    for (const Case& c : cases) {
        writeFile(c.text);
        x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 320, h = 480;
        full = !c.full;
        desktop_window::restorePlacement(dir_, x, y, w, h, &full);
        EXPECT_EQ(full, c.full) << "file: " << c.text;
        EXPECT_EQ(w, c.w) << "file: " << c.text;
    }
}

// Earlier versions kept window.txt in the data directory: it is moved to the state directory
// once, and never over a state file that is already there.
TEST_F(WindowPlacementTest, TheOldFileIsMovedOnce) {
    namespace fs = std::filesystem;
    const std::string data = dir_ + "/data";
    const std::string state = dir_ + "/state";
    const std::string oldFile = data + "/window.txt";
    const std::string newFile = state + "/window.txt";
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        std::string text;
        std::getline(in, text, '\0');
        return text;
    };
    auto reset = [&] {
        fs::remove_all(data);
        fs::remove_all(state);
        fs::create_directories(data);
        fs::create_directories(state);
    };

    // Only the old file: it becomes the state file, and is gone from the data directory.
    reset();
    std::ofstream(oldFile) << "10 20 400 600\n";
    EXPECT_TRUE(desktop_window::moveOldPlacement(data, state));
    EXPECT_FALSE(fs::exists(oldFile));
    EXPECT_EQ(read(newFile), "10 20 400 600\n");
    // A second start finds nothing to move and keeps the state file.
    EXPECT_TRUE(desktop_window::moveOldPlacement(data, state));
    EXPECT_EQ(read(newFile), "10 20 400 600\n");

    // Both: the state file is the newer one and stays; the old one goes.
    reset();
    std::ofstream(oldFile) << "10 20 400 600\n";
    std::ofstream(newFile) << "50 60 500 700\nfullscreen\n";
    EXPECT_TRUE(desktop_window::moveOldPlacement(data, state));
    EXPECT_FALSE(fs::exists(oldFile));
    EXPECT_EQ(read(newFile), "50 60 500 700\nfullscreen\n");

    // A link in the old place is neither followed nor removed.
    reset();
    std::ofstream(dir_ + "/elsewhere.txt") << "10 20 400 600\n";
    fs::create_symlink(dir_ + "/elsewhere.txt", oldFile);
    EXPECT_FALSE(desktop_window::moveOldPlacement(data, state));
    EXPECT_TRUE(fs::is_symlink(oldFile));
    EXPECT_FALSE(fs::exists(fs::symlink_status(newFile)));
    EXPECT_EQ(read(dir_ + "/elsewhere.txt"), "10 20 400 600\n");

    // A state folder that cannot take the file: the old file stays where it was, whole.
    reset();
    std::ofstream(oldFile) << "10 20 400 600\n";
    EXPECT_FALSE(desktop_window::moveOldPlacement(data, dir_ + "/no-such-folder"));
    EXPECT_EQ(read(oldFile), "10 20 400 600\n");

    // One folder for both (--data-dir): nothing moves, nothing is removed.
    EXPECT_TRUE(desktop_window::moveOldPlacement(data, data));
    EXPECT_TRUE(desktop_window::moveOldPlacement(data, data + "/"));
    EXPECT_EQ(read(oldFile), "10 20 400 600\n");
}

TEST_F(WindowPlacementTest, NoFileKeepsTheDefault) {
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 320, h = 480;
    desktop_window::restorePlacement(dir_ + "/missing", x, y, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(x, static_cast<int>(SDL_WINDOWPOS_CENTERED));
}

}  // namespace

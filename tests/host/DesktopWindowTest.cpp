#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/DesktopWindow.h"

namespace {

// The window's place and size survive a restart through window.txt in the data directory;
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
        "10 20 99999999 400\n",     // absurdly wide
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

TEST_F(WindowPlacementTest, NoFileKeepsTheDefault) {
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 320, h = 480;
    desktop_window::restorePlacement(dir_ + "/missing", x, y, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(x, static_cast<int>(SDL_WINDOWPOS_CENTERED));
}

}  // namespace

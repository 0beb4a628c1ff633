#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/DesktopWindow.h"
#include "host/WindowManagerCheck.h"
#include "tests/host/XWindowGeometry.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// An X server of its own (Xvfb) with no window manager, for as long as the test runs; the
// test is skipped where Xvfb is not installed.
class BareXServer {
public:
    BareXServer() {
        if (!fs::exists(kXvfb)) {
            return;
        }
        // A display number no other server holds.
        for (int n = 80 + ::getpid() % 400; n < 1000 && display_.empty(); n += 7) {
            if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
                !fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
                display_ = ":" + std::to_string(n);
            }
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            const std::string screen =
                std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
            ::execl(kXvfb, kXvfb, display_.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                    "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        for (int i = 0; i < 100 && !fs::exists(socket); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ready_ = fs::exists(socket);
    }
    ~BareXServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

private:
    static constexpr const char* kXvfb = "/usr/bin/Xvfb";
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

// What the X server shows of the window once SDL has handled what its requests caused.
Geometry shown(SDL_Window* window) {
    for (int i = 0; i < 10; ++i) {
        SDL_PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Geometry g;
    EXPECT_TRUE(xWindowGeometry(window, g.x, g.y, g.w, g.h));
    return g;
}

// With no window manager to carry out a full-screen request, F11 makes the window itself as
// large as the display (SDL alone would draw a display-sized frame into the unchanged window:
// a slice of it on screen) and gives it back its place and size after. Full screen is never
// remembered as the window's place.
TEST(BareXFullScreen, TheWindowCoversTheDisplayAndComesBack) {
    BareXServer server;
    if (!server.ready()) {
        GTEST_SKIP() << "no Xvfb to run a bare X server";
    }
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string savedDriver = driver != nullptr ? driver : "";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", server.display().c_str(), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("full screen", 100, 80, 400, 600, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const Geometry before = shown(window);
    EXPECT_EQ(before.w, 400);
    EXPECT_EQ(before.h, 600);
    EXPECT_FALSE(windowManagerTakesFullScreen(window));

    desktop_window::toggleFullScreen(window);
    const Geometry full = shown(window);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    EXPECT_EQ(full.w, kScreenWidth);
    EXPECT_EQ(full.h, kScreenHeight);
    EXPECT_TRUE(desktop_window::isFullScreen(window));
    const std::string dir =
        (fs::temp_directory_path() / ("omb-bare-x-" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    // Saved while full screen, the place is the plain window's, marked full screen.
    EXPECT_TRUE(desktop_window::savePlacement(dir, window));
    {
        std::ifstream in(dir + "/window.txt");
        std::string first, second;
        std::getline(in, first);
        std::getline(in, second);
        EXPECT_EQ(first, std::to_string(before.x) + " " + std::to_string(before.y) + " 400 600");
        EXPECT_EQ(second, "fullscreen");
    }

    desktop_window::toggleFullScreen(window);
    const Geometry back = shown(window);
    EXPECT_EQ(back.x, before.x);
    EXPECT_EQ(back.y, before.y);
    EXPECT_EQ(back.w, 400);
    EXPECT_EQ(back.h, 600);
    EXPECT_FALSE(desktop_window::isFullScreen(window));
    EXPECT_TRUE(desktop_window::savePlacement(dir, window));

    desktop_window::forgetWindow(window);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    fs::remove_all(dir);
    setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
}

}  // namespace

#pragma once

#include <SDL_rect.h>

#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

// What the desktop window keeps of the game between runs and frames: its place and size and
// whether it was left full screen (remembered as "window.txt" in the state directory), the
// game's icon, and its title in the language being played. Main thread only; the host calls
// these around its window loop.
namespace desktop_window {

// A window's place and size in screen coordinates.
struct Placement {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Placement& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

// A remembered placement made to fit the displays' usable areas (the desktop less its panels):
// on the display it overlaps most, no larger than that display's area and moved wholly inside
// it. Nothing when it is too small to play in or overlaps no display.
std::optional<Placement> fitPlacement(const Placement& saved, const std::vector<SDL_Rect>& usable);

// Where the window opens: the remembered place fitted to the displays, otherwise `w` × `h`
// centred. `x`, `y`, `w`, `h` are in and out; `fullScreen`, when given, says whether the
// window was left full screen (false without a usable file).
void restorePlacement(const std::string& stateDir, int& x, int& y, int& w, int& h,
                      bool* fullScreen = nullptr);
// Writes the window's place and size, and whether it is full screen. A full-screen window is
// remembered with the place and size it had before (see notePlacement), never the display's;
// a minimised one is not written. False when nothing was written; the file then stays as it
// was.
bool savePlacement(const std::string& stateDir, SDL_Window* window);
// Notes the window's place and size while it is a plain window (not full screen, nor
// minimised), as the place to remember while it is full screen. The host calls it when the
// window is made, moved or resized; toggleFullScreen does on the way in.
void notePlacement(SDL_Window* window);
// Forgets what was noted of a window about to be destroyed.
void forgetWindow(SDL_Window* window);

// Moves "window.txt" from the folder where earlier versions kept it (the data directory)
// to the state directory, once: the old file becomes the state file and is removed. A state
// file already there is newer and is kept (the old one is then removed unread). Links and
// anything but a plain file are never read, moved or removed; a file that cannot be written
// in its new place stays in the old. Nothing happens when both folders are one. True when the
// old file is gone (or there was none).
bool moveOldPlacement(const std::string& oldDir, const std::string& stateDir);

// Full screen on and off (F11). Where a window manager takes the request this is SDL's desktop
// full screen. A bare X server has none to take it: SDL would then believe the window full
// screen and draw a display-sized frame into the unchanged window, which shows a slice of
// it. There the window itself is made borderless and as large as its display, and put back
// as it was on the way out.
void toggleFullScreen(SDL_Window* window);
// True while the window is full screen, whichever way it was made so.
bool isFullScreen(SDL_Window* window);

// The icon drawn by the art generator (artworks/icons/); nothing when it is missing.
void setIcon(SDL_Window* window);
// The game's name in the language being played ("TEXT_APP_NAME"), set when it changed.
void updateTitle(SDL_Window* window);

}  // namespace desktop_window

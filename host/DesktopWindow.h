#pragma once

#include <SDL_rect.h>

#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

// What the desktop window keeps of the game between runs and frames: its place and size
// (remembered in the data directory as "window.txt"), the game's icon, and its title in the
// language being played. Main thread only; the host calls these around its window loop.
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
// centred. `x`, `y`, `w`, `h` are in and out.
void restorePlacement(const std::string& dataDir, int& x, int& y, int& w, int& h);
// Writes the window's place and size (not while full screen, nor minimised). False when the file
// cannot be written; the next start then opens centred.
bool savePlacement(const std::string& dataDir, SDL_Window* window);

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

#pragma once

#include <string>

struct SDL_Window;

// What the desktop window keeps of the game between runs and frames: its place and size
// (remembered in the data directory as "window.txt"), the game's icon, and its title in the
// language being played. Main thread only; the host calls these around its window loop.
namespace desktop_window {

// Where the window opens: the remembered place when it still fits on a display, otherwise
// `w` × `h` centred. `x`, `y`, `w`, `h` are in and out.
void restorePlacement(const std::string& dataDir, int& x, int& y, int& w, int& h);
// Writes the window's place and size (not while full screen). False when the file cannot
// be written; the next start then opens centred.
bool savePlacement(const std::string& dataDir, SDL_Window* window);

// The icon drawn by the art generator (artworks/icons/); nothing when it is missing.
void setIcon(SDL_Window* window);
// The game's name in the language being played ("TEXT_APP_NAME"), set when it changed.
void updateTitle(SDL_Window* window);

}  // namespace desktop_window

#pragma once

struct SDL_Window;

// Where the X server itself has a window and how large, which SDL's own answers need not be
// (SDL trusts a full-screen request no window manager carried out). False off X11.
bool xWindowGeometry(SDL_Window* window, int& x, int& y, int& w, int& h);

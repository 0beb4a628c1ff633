#pragma once

struct SDL_Window;

// True when something will carry out the window's request to go full screen: on X11, a window
// manager that announces full screen among the states it supports (EWMH's
// _NET_WM_STATE_FULLSCREEN); on Wayland and other video drivers, always (the compositor or
// the driver does it). False on a bare X server or under a window manager of another age.
// Kept apart from the window code because Xlib's headers define names (None, Bool, Status)
// that clash with ours. Main thread only.
bool windowManagerTakesFullScreen(SDL_Window* window);

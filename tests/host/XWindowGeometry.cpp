/*
 * Asks the X server for a window's position on the screen and its size, and returns false when any
 * of the queries fails.
 */
#include "tests/host/XWindowGeometry.h"

#include <SDL.h>
#include <SDL_syswm.h>

// Kept out of the test files: Xlib's headers define names (None, Bool, Status) that clash
// with GoogleTest's.
bool xWindowGeometry(SDL_Window* window, int& x, int& y, int& w, int& h) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL needs the caller's version filled in before it will answer.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    // Waits until the server has handled the requests sent so far.
    XSync(display, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) {
        return false;
    }
    Window child = 0;
    // Translating the window's own corner to the root window gives screen coordinates even when a
    // window manager has put the window inside a frame.
    if (!XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &x,
                               &y, &child)) {
        return false;
    }
    w = attributes.width;
    h = attributes.height;
    return true;
#else
    (void)window;
    (void)x;
    (void)y;
    (void)w;
    (void)h;
    return false;
#endif
}

#include "host/WindowManagerCheck.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)

// How many of the root window's supported atoms are looked through; window managers list a
// few dozen to a couple of hundred.
constexpr long kMostSupportedAtoms = 4096;

// Xlib's default answer to an error (a window that went away under us) ends the program;
// while the properties are read, errors are only noted.
bool gXError = false;
int noteXError(Display*, XErrorEvent*) {
    gXError = true;
    return 0;
}

bool announcesFullScreen(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (check == None || supported == None || fullScreen == None) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A running window manager names its own window on the root; one that quit leaves the
    // property naming a window that is gone, which the next check catches by its absence.
    bool running = XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format,
                                      &count, &after, &data) == Success &&
                   type == XA_WINDOW && format == 32 && count == 1;
    Window wm = None;
    if (running) {
        std::memcpy(&wm, data, sizeof wm);
    }
    if (data != nullptr) {
        XFree(data);
        data = nullptr;
    }
    if (!running || wm == None) {
        return false;
    }
    running = XGetWindowProperty(display, wm, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                 &after, &data) == Success &&
              type == XA_WINDOW && format == 32 && count == 1;
    if (data != nullptr) {
        XFree(data);
        data = nullptr;
    }
    if (!running) {
        return false;
    }
    bool takes = false;
    if (XGetWindowProperty(display, root, supported, 0, kMostSupportedAtoms, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32) {
        // Format 32 properties come back as an array of longs.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !takes; ++i) {
            takes = atoms[i] == fullScreen;
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return takes;
}

bool announcesFullScreenSafely(Display* display) {
    XSync(display, False);
    gXError = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(noteXError);
    bool takes = announcesFullScreen(display);
    XSync(display, False);
    XSetErrorHandler(previous);
    return takes && !gXError;
}

#endif

}  // namespace

bool windowManagerTakesFullScreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return true;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        return announcesFullScreenSafely(info.info.x11.display);
    }
#endif
    return true;
}

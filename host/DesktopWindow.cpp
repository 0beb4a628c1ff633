#include "host/DesktopWindow.h"

#include <SDL.h>

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "game/foundation/LocaleManager.h"

namespace desktop_window {
namespace {

const char* kPlacementFile = "window.txt";
const char* kIconFile = "artworks/icons/onemorebite_64.png";
const char* kDefaultTitle = "One More Bite";
// Smaller than this is no use for playing; a remembered size below it is not taken.
constexpr int kMinimumSide = 160;

std::string placementPath(const std::string& dataDir) {
    std::string dir = dataDir;
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    return dir + kPlacementFile;
}

// True when at least a corner of the title bar's width lands on a display, so the window can
// be grabbed and moved back.
bool onSomeDisplay(int x, int y, int w) {
    SDL_Rect top{x, y, w, 40};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        SDL_Rect overlap;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&top, &bounds, &overlap) &&
            overlap.w >= 40) {
            return true;
        }
    }
    return false;
}

}  // namespace

void restorePlacement(const std::string& dataDir, int& x, int& y, int& w, int& h) {
    std::ifstream in(placementPath(dataDir));
    std::string line;
    if (!in || !std::getline(in, line)) {
        return;
    }
    std::istringstream fields(line);
    int rx = 0, ry = 0, rw = 0, rh = 0;
    std::string rest;
    if (!(fields >> rx >> ry >> rw >> rh) || (fields >> rest)) {
        engine::log("window: ignoring %s (expected \"x y width height\")",
                    placementPath(dataDir).c_str());
        return;
    }
    if (rw < kMinimumSide || rh < kMinimumSide || rw > 16384 || rh > 16384 ||
        !onSomeDisplay(rx, ry, rw)) {
        return;
    }
    x = rx;
    y = ry;
    w = rw;
    h = rh;
}

bool savePlacement(const std::string& dataDir, SDL_Window* window) {
    if (window == nullptr ||
        (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) != 0) {
        return false;
    }
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    const std::string text = std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string(w) +
                             ' ' + std::to_string(h) + '\n';
    std::string reason;
    if (!engine::FileUtils::writeFileAtomically(placementPath(dataDir), text, &reason)) {
        engine::log("window: cannot write %s: %s", placementPath(dataDir).c_str(), reason.c_str());
        return false;
    }
    return true;
}

void setIcon(SDL_Window* window) {
    std::string path = engine::FileUtils::getInstance().fullPathForFilename(kIconFile);
    engine::Image icon;
    if (window == nullptr || path.empty() || !icon.initWithImageFile(path)) {
        return;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(icon.getData(), icon.getWidth(), icon.getHeight(), 32,
                                           icon.getWidth() * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

void updateTitle(SDL_Window* window) {
    if (window == nullptr) {
        return;
    }
    std::string title = LocaleManager::getInstance()->getString("TEXT_APP_NAME", kDefaultTitle);
    if (title.empty()) {
        title = kDefaultTitle;
    }
    if (title != SDL_GetWindowTitle(window)) {
        SDL_SetWindowTitle(window, title.c_str());
    }
}

}  // namespace desktop_window

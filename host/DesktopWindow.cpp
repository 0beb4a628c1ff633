#include "host/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "game/foundation/LocaleManager.h"
#include "host/WindowManagerCheck.h"

namespace desktop_window {
namespace {

const char* kPlacementFile = "window.txt";
const char* kIconFile = "artworks/icons/onemorebite_64.png";
const char* kDefaultTitle = "One More Bite";
// Smaller than this is no use for playing; a remembered size below it is not taken.
constexpr int kMinimumSide = 160;
// No display is larger; a remembered side beyond this is cut to it before it is fitted.
constexpr int kLargestSide = 16384;
// window.txt is one short line; anything much larger is not one.
constexpr size_t kLargestPlacementFile = 4096;

std::string placementPath(const std::string& dataDir) {
    std::string dir = dataDir;
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    return dir + kPlacementFile;
}

std::vector<SDL_Rect> usableAreas() {
    std::vector<SDL_Rect> areas;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayUsableBounds(i, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
            areas.push_back(bounds);
        }
    }
    return areas;
}

}  // namespace

std::optional<Placement> fitPlacement(const Placement& saved, const std::vector<SDL_Rect>& usable) {
    if (saved.w < kMinimumSide || saved.h < kMinimumSide) {
        return std::nullopt;
    }
    // Sides past SDL's range are cut before any arithmetic on them.
    const SDL_Rect window{saved.x, saved.y, std::min(saved.w, kLargestSide),
                          std::min(saved.h, kLargestSide)};
    const SDL_Rect* best = nullptr;
    long long bestArea = 0;
    for (const SDL_Rect& area : usable) {
        SDL_Rect overlap;
        if (SDL_IntersectRect(&window, &area, &overlap)) {
            const long long size = static_cast<long long>(overlap.w) * overlap.h;
            if (size > bestArea) {
                bestArea = size;
                best = &area;
            }
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    Placement fitted;
    fitted.w = std::min(window.w, best->w);
    fitted.h = std::min(window.h, best->h);
    fitted.x = std::clamp(window.x, best->x, best->x + best->w - fitted.w);
    fitted.y = std::clamp(window.y, best->y, best->y + best->h - fitted.h);
    return fitted;
}

void restorePlacement(const std::string& dataDir, int& x, int& y, int& w, int& h) {
    std::string text;
    std::string reason;
    if (!engine::FileUtils::readSideFile(placementPath(dataDir), kLargestPlacementFile, text,
                                         reason)) {
        if (!reason.empty()) {
            engine::log("window: ignoring %s: %s", placementPath(dataDir).c_str(), reason.c_str());
        }
        return;
    }
    std::istringstream fields(text.substr(0, text.find('\n')));
    Placement saved;
    std::string rest;
    if (!(fields >> saved.x >> saved.y >> saved.w >> saved.h) || (fields >> rest)) {
        engine::log("window: ignoring %s (expected \"x y width height\")",
                    placementPath(dataDir).c_str());
        return;
    }
    const std::optional<Placement> fitted = fitPlacement(saved, usableAreas());
    if (!fitted) {
        return;
    }
    x = fitted->x;
    y = fitted->y;
    w = fitted->w;
    h = fitted->h;
}

namespace {

// Windows made full screen by hand (see toggleFullScreen), with the placement they had before.
std::map<SDL_Window*, Placement>& byHand() {
    static std::map<SDL_Window*, Placement> windows;
    return windows;
}

}  // namespace

bool isFullScreen(SDL_Window* window) {
    return window != nullptr && ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0 ||
                                 byHand().count(window) != 0);
}

void toggleFullScreen(SDL_Window* window) {
    if (window == nullptr) {
        return;
    }
    auto made = byHand().find(window);
    if (made != byHand().end()) {
        const Placement before = made->second;
        byHand().erase(made);
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, before.w, before.h);
        SDL_SetWindowPosition(window, before.x, before.y);
        return;
    }
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(window, 0);
        return;
    }
    if (windowManagerTakesFullScreen(window)) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect display;
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) {
        engine::log("window: cannot go full screen: %s", SDL_GetError());
        return;
    }
    Placement before;
    SDL_GetWindowPosition(window, &before.x, &before.y);
    SDL_GetWindowSize(window, &before.w, &before.h);
    byHand()[window] = before;
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
}

bool savePlacement(const std::string& dataDir, SDL_Window* window) {
    if (window == nullptr || isFullScreen(window) ||
        (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) {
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

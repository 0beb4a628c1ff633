/*
 * Keeps the window's placement between runs, switches full screen on and off, and sets the icon
 * and title. A saved placement is read from a small text file, parsed, fitted to the displays and
 * handed back to the caller; saving writes the same form. Two maps keyed by window pointer carry
 * state between calls: the last placement as a plain window, and the placement before a full
 * screen made by hand. notePlacement has to run while the window is still plain, because leaving
 * full screen and saving a full-screen window both read what it noted. forgetWindow clears both
 * maps for a window.
 */
#include "host/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
// window.txt is two short lines; anything much larger is not one.
constexpr size_t kLargestPlacementFile = 4096;
// The line after the placement when the window was left full screen.
const char* kFullScreenLine = "fullscreen";

// "/a" and "/a/" both give "/a/window.txt". An empty directory gives the bare file name, which is
// relative to the working directory.
std::string placementPath(const std::string& dataDir) {
    std::string dir = dataDir;
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    return dir + kPlacementFile;
}

// A display whose bounds cannot be read or are empty is left out, so the list can be empty.
// fitPlacement then finds no overlap and the remembered place is not used.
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

// With one usable area of 1920x1040 at 0,0, a saved 800x600 window at 1800,100 overlaps it by
// 120x600. The size fits, so x is clamped to 1920 - 800 = 1120, y stays 100 and the whole window
// is visible again.
std::optional<Placement> fitPlacement(const Placement& saved, const std::vector<SDL_Rect>& usable) {
    if (saved.w < kMinimumSide || saved.h < kMinimumSide) {
        return std::nullopt;
    }
    // Sides past SDL's range are cut before any arithmetic on them.
    const SDL_Rect window{saved.x, saved.y, std::min(saved.w, kLargestSide),
                          std::min(saved.h, kLargestSide)};
    const SDL_Rect* best = nullptr;
    // Starting from zero with a strict comparison below means that, of two displays overlapped
    // equally, the earlier one in the list wins.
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
    // The sides were cut to the area just above, so the upper bound cannot fall below the lower
    // one, which std::clamp requires.
    fitted.x = std::clamp(window.x, best->x, best->x + best->w - fitted.w);
    fitted.y = std::clamp(window.y, best->y, best->y + best->h - fitted.h);
    return fitted;
}

void restorePlacement(const std::string& stateDir, int& x, int& y, int& w, int& h,
                      bool* fullScreen) {
    // Set before anything can fail, so each early return leaves a definite answer here, while x,
    // y, w and h keep the caller's values until a placement has been fitted.
    if (fullScreen != nullptr) {
        *fullScreen = false;
    }
    std::string text;
    std::string reason;
    if (!engine::FileUtils::readSideFile(placementPath(stateDir), kLargestPlacementFile, text,
                                         reason)) {
        // A failed read that gives no reason is passed over in silence; only one with a reason is
        // logged.
        if (!reason.empty()) {
            engine::log("window: ignoring %s: %s", placementPath(stateDir).c_str(), reason.c_str());
        }
        return;
    }
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    std::istringstream fields(line);
    Placement saved;
    std::string rest;
    // The last extraction is meant to fail: a fifth word means the line is not a placement. "10 20
    // 640 960" is taken, while "10 20 640" and "10 20 640 960 5" are refused.
    if (!(fields >> saved.x >> saved.y >> saved.w >> saved.h) || (fields >> rest)) {
        engine::log("window: ignoring %s (expected \"x y width height\")",
                    placementPath(stateDir).c_str());
        return;
    }
    // Lines after the placement that this version does not know are passed over.
    bool wasFullScreen = false;
    while (std::getline(lines, line)) {
        wasFullScreen = wasFullScreen || line == kFullScreenLine;
    }
    // When the place fits no display, the full-screen line is dropped with it and the caller's
    // defaults stand.
    const std::optional<Placement> fitted = fitPlacement(saved, usableAreas());
    if (!fitted) {
        return;
    }
    x = fitted->x;
    y = fitted->y;
    w = fitted->w;
    h = fitted->h;
    if (fullScreen != nullptr) {
        *fullScreen = wasFullScreen;
    }
}

bool moveOldPlacement(const std::string& oldDir, const std::string& stateDir) {
    namespace fs = std::filesystem;
    // The old file is removed only after the new one is in place, so a failure on the way leaves
    // the old file for another try.
    const std::string from = placementPath(oldDir);
    const std::string to = placementPath(stateDir);
    std::error_code oldError, stateError, ec;
    const fs::path oldFolder = fs::weakly_canonical(oldDir, oldError);
    const fs::path stateFolder = fs::weakly_canonical(stateDir, stateError);
    // Comparing resolved folders catches one folder reached by two spellings or through a link.
    // Without it the new file would be found present and then removed as the old one.
    if (from == to || (!oldError && !stateError && oldFolder == stateFolder)) {
        return true;
    }
    // symlink_status does not follow links, so a link shows up as a link and fails the plain-file
    // test below, as does an entry whose status cannot be read.
    const fs::file_status old = fs::symlink_status(from, ec);
    if (old.type() == fs::file_type::not_found) {
        return true;
    }
    if (old.type() != fs::file_type::regular) {
        engine::log("window: leaving %s where it is (not a plain file)", from.c_str());
        return false;
    }
    // A link at the new path counts as present even when its target is gone, so it is not written
    // over.
    if (!fs::exists(fs::symlink_status(to, ec))) {
        std::string text;
        std::string reason;
        if (!engine::FileUtils::readSideFile(from, kLargestPlacementFile, text, reason)) {
            engine::log("window: cannot move %s: %s", from.c_str(), reason.c_str());
            return false;
        }
        if (!engine::FileUtils::writeFileAtomically(to, text, &reason)) {
            engine::log("window: cannot move %s to %s: %s", from.c_str(), to.c_str(),
                        reason.c_str());
            return false;
        }
    }
    if (std::remove(from.c_str()) != 0) {
        engine::log("window: cannot remove %s after moving it", from.c_str());
        return false;
    }
    return true;
}

namespace {

// Windows made full screen by hand (see toggleFullScreen), with the placement they had before.
std::map<SDL_Window*, Placement>& byHand() {
    // The presence of an entry is itself the mark of a full screen made by hand, which
    // isFullScreen and toggleFullScreen test.
    static std::map<SDL_Window*, Placement> windows;
    return windows;
}

// The last place and size each window had as a plain window (see notePlacement).
std::map<SDL_Window*, Placement>& windowed() {
    static std::map<SDL_Window*, Placement> windows;
    return windows;
}

Placement currentPlacement(SDL_Window* window) {
    Placement now;
    SDL_GetWindowPosition(window, &now.x, &now.y);
    SDL_GetWindowSize(window, &now.w, &now.h);
    return now;
}

}  // namespace

void notePlacement(SDL_Window* window) {
    // Without this guard, a resize reported during full screen would replace the place to go back
    // to with the display's size.
    if (window == nullptr || isFullScreen(window) ||
        (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) {
        return;
    }
    windowed()[window] = currentPlacement(window);
}

void forgetWindow(SDL_Window* window) {
    // SDL may give a later window the same address; a stale entry would then lend it another
    // window's place or make it look full screen.
    windowed().erase(window);
    byHand().erase(window);
}

bool isFullScreen(SDL_Window* window) {
    // SDL's desktop full-screen flag contains the SDL_WINDOW_FULLSCREEN bit, so one mask finds
    // both of SDL's kinds. The map finds the windows SDL knows nothing of.
    return window != nullptr && ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0 ||
                                 byHand().count(window) != 0);
}

void toggleFullScreen(SDL_Window* window) {
    if (window == nullptr) {
        return;
    }
    auto made = byHand().find(window);
    if (made != byHand().end()) {
        // Copied before the erase, which destroys the entry. With the entry gone first, the window
        // already counts as plain while it is being put back.
        const Placement before = made->second;
        byHand().erase(made);
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, before.w, before.h);
        SDL_SetWindowPosition(window, before.x, before.y);
        return;
    }
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(window, 0);
        // Not every video driver gives the window its size back (the offscreen one keeps the
        // display's): it gets the place it had before, which is also the one remembered.
        auto before = windowed().find(window);
        if (before != windowed().end() && !(currentPlacement(window) == before->second)) {
            SDL_SetWindowSize(window, before->second.w, before->second.h);
            SDL_SetWindowPosition(window, before->second.x, before->second.y);
        }
        return;
    }
    // Has to come before any change to the window, since afterwards its plain size can no longer
    // be read.
    notePlacement(window);
    if (windowManagerTakesFullScreen(window)) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect display;
    const int index = SDL_GetWindowDisplayIndex(window);
    // Checked before the map or the window is touched, so a failure leaves the window plain.
    if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) {
        engine::log("window: cannot go full screen: %s", SDL_GetError());
        return;
    }
    // Recorded before the border, position and size change; from here on isFullScreen answers
    // true, so notePlacement ignores the changes that follow.
    byHand()[window] = currentPlacement(window);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
}

bool savePlacement(const std::string& stateDir, SDL_Window* window) {
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) {
        return false;
    }
    const bool full = isFullScreen(window);
    Placement place = currentPlacement(window);
    if (full) {
        // The display's size is no window size: the plain window's from before is kept.
        auto before = windowed().find(window);
        // No plain place was ever noted for this window, so there is nothing worth writing and an
        // existing file is kept.
        if (before == windowed().end()) {
            return false;
        }
        place = before->second;
    }
    // The order must match what restorePlacement reads. A full-screen window that was 640x960 at
    // 100,50 is written as "100 50 640 960" with "fullscreen" on the next line.
    std::string text = std::to_string(place.x) + ' ' + std::to_string(place.y) + ' ' +
                       std::to_string(place.w) + ' ' + std::to_string(place.h) + '\n';
    if (full) {
        text += std::string(kFullScreenLine) + '\n';
    }
    std::string reason;
    if (!engine::FileUtils::writeFileAtomically(placementPath(stateDir), text, &reason)) {
        engine::log("window: cannot write %s: %s", placementPath(stateDir).c_str(), reason.c_str());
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
    // The surface borrows the image's pixels instead of copying them, so icon must outlive it.
    // Rows are taken as packed at four bytes a pixel, 256 bytes for a width of 64.
    // SDL_SetWindowIcon keeps its own copy, so both can go afterwards.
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
    // The default passed to the lookup does not cover a text that is present but empty, so that
    // case is replaced here.
    if (title.empty()) {
        title = kDefaultTitle;
    }
    // Comparing first means SDL is asked to change the title only when the text differs, however
    // often this is called.
    if (title != SDL_GetWindowTitle(window)) {
        SDL_SetWindowTitle(window, title.c_str());
    }
}

}  // namespace desktop_window

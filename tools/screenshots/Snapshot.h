#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/screenshots/ScreenModel.h"

// A state of a scene as text, small and stable enough to keep in the repository and compare:
// the sounds and music it played, the stored keys it changed, and every drawn item with its
// name, picture, text, font, size, place, z order, opacity and whether it can be used.
// Positions are whole design units; nothing in it depends on addresses or the time of the run.
struct Snapshot {
    struct Sound {
        std::string file;
        bool loop = false;  // music
    };
    // Key -> text as stored (protected values as they read back), or kGone.
    using Store = std::map<std::string, std::string>;
    static constexpr const char* kGone = "(gone)";

    std::string title;  // the state, frame and language
    std::vector<Sound> sounds;
    // The native dialog the game asked for (title, message, buttons), if any.
    std::vector<std::string> dialog;
    Store storeBefore;
    Store storeAfter;

    std::string render(const ScreenModel& model) const;
};

#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/foundation/AudioManager.h"

// The effects an action started: those playing after it that were not playing before, in the
// order they started. An effect the action started and stopped again is not among them.
inline std::vector<std::string> effectsStartedBy(const std::function<void()>& action) {
    std::set<int> before;
    for (const auto& sound : AudioManager::getInstance()->getPlayingSfx()) {
        before.insert(sound->audioId);
    }
    action();
    std::vector<std::string> started;
    for (const auto& sound : AudioManager::getInstance()->getPlayingSfx()) {
        if (before.count(sound->audioId) == 0) {
            started.push_back(sound->name);
        }
    }
    return started;
}

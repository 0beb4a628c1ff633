#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/foundation/AudioManager.h"

// The effects an action started: those playing after it that were not playing before, in the
// order they started. An effect the action started and stopped again is not among them.
// A player's taps lie further apart than the effects last, so what still plays from earlier
// taps (or earlier tests) is stopped first: the cap on effects playing at once must not
// silence the one under test.
inline std::vector<std::string> effectsStartedBy(const std::function<void()>& action) {
    AudioManager* audio = AudioManager::getInstance();
    std::vector<std::string> playing;
    for (const auto& sound : audio->getPlayingSfx()) {
        playing.push_back(sound->name);
    }
    for (const std::string& name : playing) {
        audio->stopSfx(name);
    }
    std::set<int> before;
    for (const auto& sound : audio->getPlayingSfx()) {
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

/*
 * Simulates playback by keeping a cache of sound lengths and a map of voices whose positions move
 * with the dt passed to update(). load() reads a length from the file's headers, and play() copies
 * it into the voice, so a running voice does not depend on the cache. Ends come out of update() in
 * the same way as from a real device.
 */
#include "engine/audio/NullAudioBackend.h"

#include <cmath>

#include "engine/audio/AudioFileInfo.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

bool NullAudioBackend::load(const std::string& fullPath) {
    if (durations_.count(fullPath) != 0) {
        return true;
    }
    std::vector<uint8_t> data = FileUtils::getInstance().getDataFromFile(fullPath);
    // Data of an unsupported format, or no data at all, yields no length and counts as a failed
    // load.
    std::optional<double> seconds = AudioFileInfo::durationSeconds(data);
    if (!seconds) {
        engine::log("AudioEngine: %s is not a WAV or Ogg Vorbis file", fullPath.c_str());
        return false;
    }
    durations_[fullPath] = *seconds;
    return true;
}

float NullAudioBackend::duration(const std::string& fullPath) const {
    auto it = durations_.find(fullPath);
    return it != durations_.end() ? static_cast<float>(it->second) : -1.0f;
}

bool NullAudioBackend::play(int id, const std::string& fullPath, bool loop, float) {
    auto it = durations_.find(fullPath);
    if (it == durations_.end()) {
        return false;
    }
    voices_[id] = Voice{fullPath, it->second, 0.0, loop, false};
    return true;
}

void NullAudioBackend::pause(int id) {
    auto it = voices_.find(id);
    if (it != voices_.end()) {
        it->second.paused = true;
    }
}

void NullAudioBackend::resume(int id) {
    auto it = voices_.find(id);
    if (it != voices_.end()) {
        it->second.paused = false;
    }
}

void NullAudioBackend::setLoop(int id, bool loop) {
    auto it = voices_.find(id);
    if (it != voices_.end()) {
        it->second.loop = loop;
    }
}

float NullAudioBackend::position(int id) const {
    auto it = voices_.find(id);
    return it != voices_.end() ? static_cast<float>(it->second.position) : -1.0f;
}

bool NullAudioBackend::seek(int id, float seconds) {
    auto it = voices_.find(id);
    // A position equal to the length is refused, so a zero-length sound accepts no seek.
    if (it == voices_.end() || seconds < 0.0f || seconds >= it->second.length) {
        return false;
    }
    it->second.position = seconds;
    return true;
}

void NullAudioBackend::update(float dt, std::vector<int>& ended) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& voice = it->second;
        if (!voice.paused) {
            voice.position += dt;
        }
        // The pause check matters for a zero-length voice, which is at its end from the start but
        // must not end while paused.
        if (voice.position >= voice.length && !voice.paused) {
            if (voice.loop && voice.length > 0.0) {
                // Keeps the overshoot, even across several passes: length 2.0 at position 1.9 with
                // dt 0.3 gives 2.2 and wraps to 0.2. A length of zero is kept out, as fmod would
                // give NaN, and such a voice ends even when looping.
                voice.position = std::fmod(voice.position, voice.length);
            } else {
                ended.push_back(it->first);
                it = voices_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

}  // namespace engine

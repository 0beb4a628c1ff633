#pragma once

#include <string>
#include <vector>

namespace engine {

// What AudioEngine asks of the thing that actually makes (or pretends to make) sound:
// decoded sounds cached by full path, and voices, each one playback of a cached sound,
// named by the audio id AudioEngine gave it. Main thread only; a backend that hears of
// voice ends on another thread hands them over in update().
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual const char* name() const = 0;

    // Sound cache: load is false, with one log line, when the file cannot be read as audio.
    virtual bool load(const std::string& fullPath) = 0;
    virtual void unload(const std::string& fullPath) = 0;
    virtual void unloadAll() = 0;
    // Seconds of a loaded sound; negative when unknown.
    virtual float duration(const std::string& fullPath) const = 0;

    // Voices of loaded sounds; volume in [0, 1].
    virtual bool play(int id, const std::string& fullPath, bool loop, float volume) = 0;
    virtual void stop(int id) = 0;
    virtual void pause(int id) = 0;
    virtual void resume(int id) = 0;
    virtual void setVolume(int id, float volume) = 0;
    virtual void setLoop(int id, bool loop) = 0;
    // Seconds from the start of the sound (within the current pass of a loop).
    virtual float position(int id) const = 0;
    virtual bool seek(int id, float seconds) = 0;

    // Once per frame: advances the backend by dt seconds where it keeps its own clock and
    // appends the ids of voices that reached their end since the last call.
    virtual void update(float dt, std::vector<int>& ended) = 0;
};

}  // namespace engine

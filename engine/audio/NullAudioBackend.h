#pragma once

#include <map>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

// A backend that makes no sound but keeps time: each voice's position moves only when
// update() steps the clock, and a voice ends when its position passes the sound's length,
// which is read from the file. Headless runs and tests use it.
class NullAudioBackend : public AudioBackend {
public:
    const char* name() const override { return "null"; }

    bool load(const std::string& fullPath) override;
    void unload(const std::string& fullPath) override { durations_.erase(fullPath); }
    void unloadAll() override { durations_.clear(); }
    float duration(const std::string& fullPath) const override;

    bool play(int id, const std::string& fullPath, bool loop, float volume) override;
    void stop(int id) override { voices_.erase(id); }
    void pause(int id) override;
    void resume(int id) override;
    void setVolume(int, float) override {}
    void setLoop(int id, bool loop) override;
    float position(int id) const override;
    bool seek(int id, float seconds) override;

    void update(float dt, std::vector<int>& ended) override;

private:
    struct Voice {
        std::string path;
        double length = 0.0;
        double position = 0.0;
        bool loop = false;
        bool paused = false;
    };
    std::map<std::string, double> durations_;
    std::map<int, Voice> voices_;
};

}  // namespace engine

#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace engine {

// The backend that plays through SDL2_mixer. Every sound, music included, is decoded into
// a Mix_Chunk and played on a mixer channel of its own, so any number of tracks (two music
// tracks during a cross-fade, many effects) sound at once. The position of a voice is
// counted from the bytes the mixer hands to its channel; voice ends are reported by the
// mixer on its own thread and handed to the main thread in update(). Only one instance
// exists at a time, since SDL_mixer's channel callback is process-wide.
class SdlAudioBackend : public AudioBackend {
public:
    // Opens the audio device; nothing, with one log line, when there is none.
    static std::unique_ptr<SdlAudioBackend> create();
    ~SdlAudioBackend() override;

    const char* name() const override { return "sdl_mixer"; }

    bool load(const std::string& fullPath) override;
    void unload(const std::string& fullPath) override;
    void unloadAll() override;
    float duration(const std::string& fullPath) const override;

    bool play(int id, const std::string& fullPath, bool loop, float volume) override;
    void stop(int id) override;
    void pause(int id) override;
    void resume(int id) override;
    void setVolume(int id, float volume) override;
    void setLoop(int id, bool loop) override;
    float position(int id) const override;
    bool seek(int id, float seconds) override;

    void update(float dt, std::vector<int>& ended) override;

    // The most voices that can sound at once.
    static constexpr int kMaxChannels = 256;

private:
    // What the mixer thread touches for one channel: which voice plays there and how many
    // bytes of it were mixed so far.
    struct ChannelState {
        std::atomic<int> id{-1};
        std::atomic<uint64_t> bytes{0};
    };
    struct Voice {
        std::string path;
        int channel = -1;
        bool loop = false;
        bool paused = false;
        float volume = 1.0f;
        uint32_t startOffset = 0;      // bytes into the sound where this pass began
        Mix_Chunk* segment = nullptr;  // the tail played after a seek; owns no samples
    };

    SdlAudioBackend(int frequency, int bytesPerFrame);
    int freeChannel();
    bool startVoice(int id, Voice& voice, uint32_t offset);
    void silence(int id, Voice& voice);
    int ownChannel(int id, const Voice& voice) const;
    static void onChannelFinished(int channel);
    static void countBytes(int channel, void* stream, int length, void* state);

    int frequency_;
    int bytesPerFrame_;
    int allocatedChannels_ = 0;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<int, Voice> voices_;
    std::array<ChannelState, kMaxChannels> channels_;
    std::mutex endedMutex_;
    std::vector<int> ended_;  // written by the mixer thread
};

}  // namespace engine

#pragma once

// SDL_mixer, opened when the first sound needs it rather than with the program. Linked in, it and
// what it brings (the MIDI synthesiser with GLib, JACK and PulseAudio, the tracker and codec
// libraries: some eighteen libraries, whose set-up runs before main) made every start about 3 ms
// slower, and a start without sound (headless, the tests) never plays one. The web build links
// it as before: there the functions are SDL_mixer's own.

#include <SDL_mixer.h>

#include <memory>
#include <string>

namespace engine {

struct MixerLibrary {
    // SDL_mixer's name in the system's library path (its 2.0 ABI).
    static constexpr const char* kFile = "libSDL2_mixer-2.0.so.0";

    // Opens `file` and finds every function below. Null when it cannot, with why in `error`:
    // the file, or the function it lacks.
    static std::unique_ptr<MixerLibrary> open(const char* file, std::string& error);
    // The library the audio player uses, opened by the first call and kept for the life of the
    // process; null when it cannot be, with why in `error`. Any thread.
    static const MixerLibrary* shared(std::string& error);

    int (*Init)(int flags) = nullptr;
    void (*Quit)() = nullptr;
    int (*OpenAudio)(int frequency, Uint16 format, int channels, int chunkSize) = nullptr;
    void (*CloseAudio)() = nullptr;
    int (*QuerySpec)(int* frequency, Uint16* format, int* channels) = nullptr;
    int (*AllocateChannels)(int channels) = nullptr;
    void (*ChannelFinished)(void (*finished)(int channel)) = nullptr;
    Mix_Chunk* (*LoadWAV_RW)(SDL_RWops* source, int freeSource) = nullptr;
    Mix_Chunk* (*QuickLoad_RAW)(Uint8* memory, Uint32 length) = nullptr;
    void (*FreeChunk)(Mix_Chunk* chunk) = nullptr;
    int (*PlayChannel)(int channel, Mix_Chunk* chunk, int loops) = nullptr;
    int (*HaltChannel)(int channel) = nullptr;
    void (*Pause)(int channel) = nullptr;
    void (*Resume)(int channel) = nullptr;
    int (*Playing)(int channel) = nullptr;
    int (*Volume)(int channel, int volume) = nullptr;
    int (*RegisterEffect)(int channel, Mix_EffectFunc_t effect, Mix_EffectDone_t done,
                          void* argument) = nullptr;
    int (*UnregisterAllEffects)(int channel) = nullptr;

    ~MixerLibrary();
    MixerLibrary(const MixerLibrary&) = delete;
    MixerLibrary& operator=(const MixerLibrary&) = delete;

private:
    MixerLibrary() = default;
    [[maybe_unused]] void* handle_ = nullptr;  // the web build links the library instead
};

}  // namespace engine

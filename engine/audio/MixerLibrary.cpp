/*
 * Fills a table of function pointers with SDL_mixer's functions, so that callers can use the mixer
 * through the table. open() either takes the linked functions, in the Emscripten build, or loads
 * the library file and looks each one up by name; a table with a gap is not returned. shared()
 * keeps one such table for the whole process, and the destructor closes the handle that the
 * looked-up pointers depend on.
 */
#include "engine/audio/MixerLibrary.h"

#include <type_traits>

#include "engine/core/LoadedLibrary.h"

namespace engine {

// Each slot has the type of SDL_mixer's own function (checked without linking it).
#define OMB_SAME_AS_MIXER(name) \
    static_assert(std::is_same_v<decltype(&Mix_##name), decltype(MixerLibrary::name)>, #name)
// A lookup by name tells nothing of a function's type, so these lines catch a slot declared with a
// wrong signature at compile time. A new slot needs a line here, one in the web branch and one in
// the lookup.
OMB_SAME_AS_MIXER(Init);
OMB_SAME_AS_MIXER(Quit);
OMB_SAME_AS_MIXER(OpenAudio);
OMB_SAME_AS_MIXER(CloseAudio);
OMB_SAME_AS_MIXER(QuerySpec);
OMB_SAME_AS_MIXER(AllocateChannels);
OMB_SAME_AS_MIXER(ChannelFinished);
OMB_SAME_AS_MIXER(LoadWAV_RW);
OMB_SAME_AS_MIXER(QuickLoad_RAW);
OMB_SAME_AS_MIXER(FreeChunk);
OMB_SAME_AS_MIXER(PlayChannel);
OMB_SAME_AS_MIXER(HaltChannel);
OMB_SAME_AS_MIXER(Pause);
OMB_SAME_AS_MIXER(Resume);
OMB_SAME_AS_MIXER(Playing);
OMB_SAME_AS_MIXER(Volume);
OMB_SAME_AS_MIXER(RegisterEffect);
OMB_SAME_AS_MIXER(UnregisterAllEffects);
#undef OMB_SAME_AS_MIXER

std::unique_ptr<MixerLibrary> MixerLibrary::open(const char* file, std::string& error) {
    std::unique_ptr<MixerLibrary> library(new MixerLibrary());
    MixerLibrary& l = *library;
#ifdef __EMSCRIPTEN__
    (void)file;
    (void)error;
    l.Init = Mix_Init;
    l.Quit = Mix_Quit;
    l.OpenAudio = Mix_OpenAudio;
    l.CloseAudio = Mix_CloseAudio;
    l.QuerySpec = Mix_QuerySpec;
    l.AllocateChannels = Mix_AllocateChannels;
    l.ChannelFinished = Mix_ChannelFinished;
    l.LoadWAV_RW = Mix_LoadWAV_RW;
    l.QuickLoad_RAW = Mix_QuickLoad_RAW;
    l.FreeChunk = Mix_FreeChunk;
    l.PlayChannel = Mix_PlayChannel;
    l.HaltChannel = Mix_HaltChannel;
    l.Pause = Mix_Pause;
    l.Resume = Mix_Resume;
    l.Playing = Mix_Playing;
    l.Volume = Mix_Volume;
    l.RegisterEffect = Mix_RegisterEffect;
    l.UnregisterAllEffects = Mix_UnregisterAllEffects;
#else
    using loaded_library::find;
    // The handle goes into the object at once, so that a failed lookup further down destroys the
    // object and closes the library.
    l.handle_ = loaded_library::open(file, error);
    if (l.handle_ == nullptr) {
        return nullptr;
    }
    void* h = l.handle_;
    // The chain stops at the first function that is missing, so error names that one before the
    // file name is put in front.
    if (!find(h, "Mix_Init", l.Init, error) || !find(h, "Mix_Quit", l.Quit, error) ||
        !find(h, "Mix_OpenAudio", l.OpenAudio, error) ||
        !find(h, "Mix_CloseAudio", l.CloseAudio, error) ||
        !find(h, "Mix_QuerySpec", l.QuerySpec, error) ||
        !find(h, "Mix_AllocateChannels", l.AllocateChannels, error) ||
        !find(h, "Mix_ChannelFinished", l.ChannelFinished, error) ||
        !find(h, "Mix_LoadWAV_RW", l.LoadWAV_RW, error) ||
        !find(h, "Mix_QuickLoad_RAW", l.QuickLoad_RAW, error) ||
        !find(h, "Mix_FreeChunk", l.FreeChunk, error) ||
        !find(h, "Mix_PlayChannel", l.PlayChannel, error) ||
        !find(h, "Mix_HaltChannel", l.HaltChannel, error) ||
        !find(h, "Mix_Pause", l.Pause, error) || !find(h, "Mix_Resume", l.Resume, error) ||
        !find(h, "Mix_Playing", l.Playing, error) || !find(h, "Mix_Volume", l.Volume, error) ||
        !find(h, "Mix_RegisterEffect", l.RegisterEffect, error) ||
        !find(h, "Mix_UnregisterAllEffects", l.UnregisterAllEffects, error)) {
        error = std::string(file) + ": " + error;
        return nullptr;
    }
#endif
    return library;
}

const MixerLibrary* MixerLibrary::shared(std::string& error) {
    // The mixer's thread may call into it up to the last moment.
    return loaded_library::openedOnce<MixerLibrary>(kFile, error);
}

MixerLibrary::~MixerLibrary() {
#ifndef __EMSCRIPTEN__
    loaded_library::close(handle_);
#endif
}

}  // namespace engine

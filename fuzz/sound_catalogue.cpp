// The sound catalogue, read by the audio manager, whose sounds are then asked for by name.
#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/scene/Scheduler.h"
#include "engine/store/UserStore.h"
#include "fuzz/FuzzTarget.h"
#include "game/foundation/AudioManager.h"

OMB_FUZZ_TARGET(sound_catalogue) {
    static const bool ready = [] {
        engine::setLogSink([](const std::string&) {});
        engine::AudioEngine::useNullBackend();
        return true;
    }();
    (void)ready;
    const std::string path = fuzz::scratchDir() + "config_sound.json";
    fuzz::writeFile(path, data, size);
    engine::Scheduler scheduler;
    engine::UserStore store;
    AudioManager manager(scheduler, store);
    // The files the entries name are not opened: the input could name any file.
    manager.loadConfigFile(path);
}

/*
 * Turns calls made with file names and ids into calls on one backend, and keeps its own record of
 * each playback so that state, volume and looping are answered without asking the backend. All of
 * it shares the single Player behind player(). A sound goes through load(), which finds the file,
 * starts the backend if needed and caches the samples, then gets an id and a voice. It leaves the
 * record when stopped, uncached or reset, or when update() hears from the backend that it ended,
 * and only that last way runs its finish callback.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/MixerLibrary.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

struct Playback {
    std::string file;      // as the caller named it
    std::string fullPath;  // the cache key
    bool loop = false;
    float volume = 1.0f;
    AudioEngine::AudioState state = AudioEngine::AudioState::PLAYING;
    AudioEngine::FinishCallback finish;
};

struct Player {
    std::unique_ptr<AudioBackend> backend;
    bool wantNull = false;
    // An entry exists only while backend does: play2d adds one after load() has started the
    // backend, and reset() drops both. That is why the methods below use backend unchecked once
    // find() has succeeded.
    std::map<int, Playback> playbacks;
    int nextId = 0;
    std::set<std::string> reportedUnreadable;
    AudioEngine::PlayObserver playObserver;

    AudioBackend& ensureBackend() {
        if (!backend) {
            if (!wantNull) {
                backend = SdlAudioBackend::create();
            }
            // The null backend is also the fallback when create() returns null; wantNull stays
            // false then, so the next reset() gives SDL another try.
            if (!backend) {
                backend = std::make_unique<NullAudioBackend>();
            }
        }
        return *backend;
    }

    // Stops the voices and empties the cache before the backend is destroyed; no finish callback
    // runs. wantNull, nextId and the observer survive, so after end() the choice of backend still
    // holds and ids go on counting instead of repeating recent ones.
    void reset() {
        if (backend) {
            for (const auto& [id, playback] : playbacks) {
                backend->stop(id);
            }
            backend->unloadAll();
        }
        playbacks.clear();
        reportedUnreadable.clear();
        backend.reset();
    }

    // Counts up from 1 and, after INT_MAX, starts again at 0, so an id is never negative and
    // cannot equal INVALID_AUDIO_ID. The loop steps over ids still in use: with 5 taken and nextId
    // at 4, the result is 6.
    int takeId() {
        do {
            nextId = nextId == INT_MAX ? 0 : nextId + 1;
        } while (playbacks.count(nextId) != 0);
        return nextId;
    }

    // The cache key of a readable file; empty otherwise. A file that failed is logged once
    // and not tried again until it is uncached.
    std::string load(const std::string& file) {
        if (reportedUnreadable.count(file) != 0) {
            return {};
        }
        std::string fullPath = FileUtils::getInstance().fullPathForFilename(file);
        if (fullPath.empty()) {
            engine::log("AudioEngine: cannot find the sound %s", file.c_str());
            // Keyed by the name as asked for, since a file that was not found has no full path.
            reportedUnreadable.insert(file);
            return {};
        }
        if (!ensureBackend().load(fullPath)) {
            reportedUnreadable.insert(file);
            return {};
        }
        return fullPath;
    }

    Playback* find(int id) {
        auto it = playbacks.find(id);
        return it != playbacks.end() ? &it->second : nullptr;
    }
};

Player& player() {
    static Player instance;
    return instance;
}

}  // namespace

void AudioEngine::openSoundLibrary() {
    std::string ignored;  // said once the backend starts, if the library is missing
    MixerLibrary::shared(ignored);
}

void AudioEngine::useNullBackend() {
    Player& p = player();
    // Already on a chosen null backend: running sounds go on. A null backend reached as a fallback
    // has wantNull false and is replaced.
    if (p.wantNull && p.backend) {
        return;
    }
    p.reset();
    p.wantNull = true;
}

void AudioEngine::useDefaultBackend() {
    Player& p = player();
    p.reset();
    p.wantNull = false;
}

const char* AudioEngine::backendName() {
    return player().ensureBackend().name();
}

bool AudioEngine::preload(const std::string& file) {
    return !player().load(file).empty();
}

int AudioEngine::play2d(const std::string& file, bool loop, float volume) {
    Player& p = player();
    std::string fullPath = p.load(file);
    if (fullPath.empty()) {
        return INVALID_AUDIO_ID;
    }
    volume = std::clamp(volume, 0.0f, 1.0f);
    int id = p.takeId();
    if (!p.backend->play(id, fullPath, loop, volume)) {
        return INVALID_AUDIO_ID;
    }
    Playback playback;
    playback.file = file;
    playback.fullPath = fullPath;
    playback.loop = loop;
    playback.volume = volume;
    p.playbacks[id] = std::move(playback);
    // Told only after the playback is recorded, and not for a sound that failed to start.
    if (p.playObserver) {
        p.playObserver(file, loop);
    }
    return id;
}

void AudioEngine::setPlayObserver(PlayObserver observer) {
    player().playObserver = std::move(observer);
}

void AudioEngine::stop(int audioId) {
    Player& p = player();
    if (p.find(audioId) != nullptr) {
        p.backend->stop(audioId);
        p.playbacks.erase(audioId);
    }
}

void AudioEngine::stopAll() {
    Player& p = player();
    for (const auto& [id, playback] : p.playbacks) {
        p.backend->stop(id);
    }
    p.playbacks.clear();
}

void AudioEngine::pause(int audioId) {
    Player& p = player();
    Playback* playback = p.find(audioId);
    if (playback != nullptr && playback->state == AudioState::PLAYING) {
        p.backend->pause(audioId);
        playback->state = AudioState::PAUSED;
    }
}

void AudioEngine::pauseAll() {
    for (auto& [id, playback] : player().playbacks) {
        pause(id);
    }
}

void AudioEngine::resume(int audioId) {
    Player& p = player();
    Playback* playback = p.find(audioId);
    if (playback != nullptr && playback->state == AudioState::PAUSED) {
        p.backend->resume(audioId);
        playback->state = AudioState::PLAYING;
    }
}

// Resumes each paused sound, including those paused one by one before pauseAll().
void AudioEngine::resumeAll() {
    for (auto& [id, playback] : player().playbacks) {
        resume(id);
    }
}

void AudioEngine::setLoop(int audioId, bool loop) {
    Player& p = player();
    Playback* playback = p.find(audioId);
    // An unchanged value is not passed on, because the SDL backend has to restart the channel to
    // change looping.
    if (playback != nullptr && playback->loop != loop) {
        playback->loop = loop;
        p.backend->setLoop(audioId, loop);
    }
}

bool AudioEngine::isLoop(int audioId) {
    Playback* playback = player().find(audioId);
    return playback != nullptr && playback->loop;
}

void AudioEngine::setVolume(int audioId, float volume) {
    Player& p = player();
    Playback* playback = p.find(audioId);
    if (playback != nullptr) {
        playback->volume = std::clamp(volume, 0.0f, 1.0f);
        p.backend->setVolume(audioId, playback->volume);
    }
}

float AudioEngine::getVolume(int audioId) {
    Playback* playback = player().find(audioId);
    return playback != nullptr ? playback->volume : 0.0f;
}

bool AudioEngine::setCurrentTime(int audioId, float seconds) {
    Player& p = player();
    if (p.find(audioId) == nullptr) {
        return false;
    }
    return p.backend->seek(audioId, seconds);
}

float AudioEngine::getCurrentTime(int audioId) {
    Player& p = player();
    return p.find(audioId) != nullptr ? p.backend->position(audioId) : TIME_UNKNOWN;
}

float AudioEngine::getDuration(int audioId) {
    Player& p = player();
    Playback* playback = p.find(audioId);
    if (playback == nullptr) {
        return TIME_UNKNOWN;
    }
    float seconds = p.backend->duration(playback->fullPath);
    return seconds >= 0.0f ? seconds : TIME_UNKNOWN;
}

AudioEngine::AudioState AudioEngine::getState(int audioId) {
    Playback* playback = player().find(audioId);
    return playback != nullptr ? playback->state : AudioState::ERROR;
}

int AudioEngine::getPlayingAudioCount() {
    return static_cast<int>(player().playbacks.size());
}

void AudioEngine::setFinishCallback(int audioId, FinishCallback callback) {
    Playback* playback = player().find(audioId);
    if (playback != nullptr) {
        playback->finish = std::move(callback);
    }
}

void AudioEngine::uncache(const std::string& file) {
    Player& p = player();
    // Done even without a backend: a file that was not found is remembered before any backend
    // starts.
    p.reportedUnreadable.erase(file);
    if (!p.backend) {
        return;
    }
    std::string fullPath = FileUtils::getInstance().fullPathForFilename(file);
    for (auto it = p.playbacks.begin(); it != p.playbacks.end();) {
        // The name matches even if the file no longer resolves; the path matches playbacks started
        // under another name for the same file.
        if (it->second.file == file || it->second.fullPath == fullPath) {
            p.backend->stop(it->first);
            it = p.playbacks.erase(it);
        } else {
            ++it;
        }
    }
    if (!fullPath.empty()) {
        p.backend->unload(fullPath);
    }
}

void AudioEngine::uncacheAll() {
    Player& p = player();
    stopAll();
    p.reportedUnreadable.clear();
    if (p.backend) {
        p.backend->unloadAll();
    }
}

void AudioEngine::update(float dt) {
    Player& p = player();
    if (!p.backend) {
        return;
    }
    std::vector<int> ended;
    p.backend->update(dt, ended);
    for (int id : ended) {
        auto it = p.playbacks.find(id);
        // A callback run earlier in this loop may have stopped this sound: if 3 and 4 ended
        // together and the callback of 3 stops 4, then 4 is skipped and its own callback does not
        // run.
        if (it == p.playbacks.end()) {
            continue;
        }
        // Forgotten before the callback runs, so that the callback sees the sound as ended
        // and may start others freely.
        Playback playback = std::move(it->second);
        p.playbacks.erase(it);
        if (playback.finish) {
            playback.finish(id, playback.file);
        }
    }
}

void AudioEngine::end() {
    player().reset();
}

}  // namespace engine

/*
 * Turns logical sound names into playbacks: a JSON catalogue fills two lists of entries, a play
 * request looks its name up there, and the started sound gets a record in the music or the effects
 * list. The record stays listed until the player reports the end, a stop removes it or a fade-out
 * finishes. Fades are scheduler callbacks filed under the sound's own key, so whatever drops a
 * record also cancels that key. The catalogue has to be loaded before the first play request,
 * because an unknown name is silently ignored. Switches and volumes are read from the store once,
 * at construction, and written back by the setters.
 */
#include "game/foundation/AudioManager.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/store/SettingsStore.h"
#include "game/foundation/SettingKeys.h"

using engine::AudioEngine;

namespace {

constexpr const char* kKeyAudio = setting_keys::kAudio;
constexpr const char* kKeyAudioBgm = setting_keys::kAudioBgm;
constexpr const char* kKeyAudioSfx = setting_keys::kAudioSfx;
constexpr const char* kKeyAudioVolume = setting_keys::kAudioVolume;
constexpr const char* kKeyAudioBgmVolume = setting_keys::kAudioBgmVolume;
constexpr const char* kKeyAudioSfxVolume = setting_keys::kAudioSfxVolume;

// Fades shorter than this jump straight to their end on the first tick.
constexpr float kShortestFade = 0.09f;
// A ramp this close to its end counts as there, so that float steps of dt / duration reach
// it on the tick the arithmetic says and not one rounding error later.
constexpr float kFadeSnap = 1e-4f;
constexpr int kKeyRange = 9999;  // key suffixes 0..9998

// Built on the first getInstance() and null again after destroyInstance(), so a later
// getInstance() makes a fresh manager that rereads the store and has an empty catalogue.
AudioManager* gInstance = nullptr;

// False for a paused sound too, which is what makes a fade wait during a pause.
bool isPlaying(const SmartAudio& sound) {
    return AudioEngine::getState(sound.audioId) == AudioEngine::AudioState::PLAYING;
}

// Appends the well-formed entries of one array and skips the rest one by one, so a bad entry does
// not cost its neighbours. A missing member, or one that is not an array, adds nothing.
void appendEntries(const rapidjson::Value& root, const char* member, AudioType type,
                   AudioManager::InfoList& infos) {
    auto it = root.FindMember(member);
    if (it == root.MemberEnd() || !it->value.IsArray()) {
        return;
    }
    for (const rapidjson::Value& entry : it->value.GetArray()) {
        if (!entry.IsObject()) {
            continue;
        }
        auto name = entry.FindMember("name");
        auto file = entry.FindMember("file");
        // The type checks must come before GetString(), which rapidjson allows on string values
        // only.
        if (name == entry.MemberEnd() || file == entry.MemberEnd() || !name->value.IsString() ||
            !file->value.IsString()) {
            continue;
        }
        auto info = std::make_shared<SmartAudioInfo>();
        info->type = type;
        // The texts are copied because the parsed document is gone once loadConfigFile returns.
        info->name = name->value.GetString();
        info->file = file->value.GetString();
        infos.push_back(std::move(info));
    }
}

// Runs fn on the first entry called name, or on every entry when the name is empty.
template <class List, class Fn>
void forNamed(const List& list, const std::string& name, Fn fn) {
    // Serves both catalogue entries and playing sounds. The list is walked in place, so fn must
    // not add or remove entries.
    for (const auto& entry : list) {
        if (name.empty() || entry->name == name) {
            fn(*entry);
            if (!name.empty()) {
                return;
            }
        }
    }
}

}  // namespace

AudioManager* AudioManager::getInstance() {
    if (gInstance == nullptr) {
        gInstance = new AudioManager(*engine::Director::getInstance().getScheduler(),
                                     engine::SettingsStore::shared());
    }
    return gInstance;
}

void AudioManager::destroyInstance() {
    // The destructor stops the sounds and shuts the player down; deleting null is harmless, so
    // this may be called when no instance was ever made.
    delete gInstance;
    gInstance = nullptr;
}

namespace {

// A stored volume, 0 to 1; one that is not a number there plays at full volume.
float storedVolume(engine::SettingsStore& store, const char* key) {
    // NaN is tested first because std::clamp would hand it back unchanged, all its comparisons
    // being false. Otherwise -0.5 becomes 0, 3 becomes 1, and a missing key gives 1.
    const float volume = store.getFloatForKey(key, 1.0f);
    return std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace

AudioManager::AudioManager(engine::Scheduler& scheduler, engine::SettingsStore& store)
    : scheduler_(scheduler), store_(store), keyRandom_(std::random_device{}()) {
    audio_ = store_.getBoolForKey(kKeyAudio, true);
    bgm_ = store_.getBoolForKey(kKeyAudioBgm, true);
    sfx_ = store_.getBoolForKey(kKeyAudioSfx, true);
    volume_ = storedVolume(store_, kKeyAudioVolume);
    bgmVolume_ = storedVolume(store_, kKeyAudioBgmVolume);
    sfxVolume_ = storedVolume(store_, kKeyAudioSfxVolume);
}

AudioManager::~AudioManager() {
    stopAll();
    // The fade callbacks hold a plain pointer to this manager, so none may stay scheduled after it
    // is gone. stopAll() cancels those of listed sounds; this removes whatever else is filed under
    // this target.
    scheduler_.unscheduleAllForTarget(this);
    bgmInfos_.clear();
    sfxInfos_.clear();
    AudioEngine::uncacheAll();
    AudioEngine::end();
}

// --- The catalogue ----------------------------------------------------------------------

bool AudioManager::loadConfigFile(const std::string& path) {
    std::string text = engine::FileUtils::getInstance().getStringFromFile(path);
    rapidjson::Document doc;
    std::string error;
    if (!engine::parseJson(doc, text, &error)) {
        engine::log("AudioManager: sound catalogue %s: %s", path.c_str(), error.c_str());
        return false;
    }
    if (!doc.IsObject()) {
        engine::log("AudioManager: sound catalogue %s is not a JSON object", path.c_str());
        return false;
    }
    // Reached only once the whole text has parsed, so a broken file cannot leave half a catalogue.
    // A second load adds behind the first, and since lookups take the first match, an earlier
    // entry wins over a later one of the same name.
    appendEntries(doc, "BGM", AudioType::BGM, bgmInfos_);
    appendEntries(doc, "SFX", AudioType::SFX, sfxInfos_);
    configPath_ = path;
    return true;
}

// The pointer belongs to the list's shared entry: it stays valid when more entries are appended,
// and until the destructor clears the lists.
const SmartAudioInfo* AudioManager::findInfo(const InfoList& infos, const std::string& name) const {
    for (const auto& info : infos) {
        if (info->name == name) {
            return info.get();
        }
    }
    return nullptr;
}

void AudioManager::preloadBgm(const std::string& name) {
    forNamed(bgmInfos_, name, [](const SmartAudioInfo& info) { AudioEngine::preload(info.file); });
}

void AudioManager::preloadSfx(const std::string& name) {
    forNamed(sfxInfos_, name, [](const SmartAudioInfo& info) { AudioEngine::preload(info.file); });
}

void AudioManager::preloadAll() {
    preloadBgm("");
    preloadSfx("");
}

// --- Starting and stopping sounds -------------------------------------------------------

std::string AudioManager::makeKey(AudioType type, const std::string& name) {
    const char* kind = type == AudioType::BGM ? "bgm" : "sfx";
    // Both bounds are inclusive, hence the minus one: the draws are 0 to 9998.
    std::uniform_int_distribution<int> draw(0, kKeyRange - 1);
    // Two live sounds sharing a key would cancel each other's fades, so a key in use is
    // drawn again.
    for (;;) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "%d", draw(keyRandom_));
        std::string key = std::string("audio_key_") + kind + "_" + name + "_" + suffix;
        auto same = [&key](const std::shared_ptr<SmartAudio>& s) { return s->key == key; };
        if (std::none_of(playingBgm_.begin(), playingBgm_.end(), same) &&
            std::none_of(playingSfx_.begin(), playingSfx_.end(), same)) {
            return key;
        }
    }
}

// Starts the playback and builds its record, but does not list it: the caller must push the result
// onto the matching list, or the record dies at once and the finish callback finds nothing.
std::shared_ptr<SmartAudio> AudioManager::start(const SmartAudioInfo& info, bool loop,
                                                float volume) {
    int id = AudioEngine::play2d(info.file, loop, volume);
    if (id == AudioEngine::INVALID_AUDIO_ID) {
        // A missing or unreadable file plays nothing and takes no place in the lists.
        return nullptr;
    }
    auto sound = std::make_shared<SmartAudio>();
    sound->type = info.type;
    sound->name = info.name;
    sound->file = info.file;
    sound->audioId = id;
    sound->key = makeKey(info.type, info.name);
    sound->loop = loop;
    // A weak pointer, so that the callback does not keep a stopped sound's record alive; if the
    // record has already gone, there is nothing left to forget.
    std::weak_ptr<SmartAudio> weak = sound;
    AudioEngine::setFinishCallback(id, [this, weak](int, const std::string&) {
        if (auto ended = weak.lock()) {
            forget(ended);
        }
    });
    return sound;
}

// Does not touch the player, so it suits both a sound that ended by itself and one just stopped. A
// sound no longer in its list is tolerated. The last step of a fade-out arrives here from inside
// its own scheduled callback and cancels itself.
void AudioManager::forget(const std::shared_ptr<SmartAudio>& sound) {
    scheduler_.unschedule(sound->key, this);
    AudioList& list = sound->type == AudioType::BGM ? playingBgm_ : playingSfx_;
    auto it = std::find(list.begin(), list.end(), sound);
    if (it != list.end()) {
        list.erase(it);
    }
}

void AudioManager::stopNow(const std::shared_ptr<SmartAudio>& sound) {
    AudioEngine::stop(sound->audioId);
    forget(sound);
}

void AudioManager::scheduleFade(const std::shared_ptr<SmartAudio>& sound, FadeTick tick) {
    std::weak_ptr<SmartAudio> weak = sound;
    // Copied so that the callback can still cancel itself after the record, and the key in it, are
    // gone.
    std::string key = sound->key;
    scheduler_.schedule(
        [this, weak, key, tick](float dt) {
            auto s = weak.lock();
            if (!s) {
                scheduler_.unschedule(key, this);
                return;
            }
            // The tick stays scheduled but drops its dt, so paused time does not count towards the
            // fade.
            if (!isPlaying(*s)) {
                return;
            }
            tick(s, dt);
        },
        this, kFadeInterval, false, key);
}

void AudioManager::fadeIn(const std::shared_ptr<SmartAudio>& sound, float duration) {
    // Fades of one sound share its key; an older one is removed so that a single ramp moves the
    // volume.
    scheduler_.unschedule(sound->key, this);
    AudioEngine::setVolume(sound->audioId, 0.0f);
    scheduleFade(sound, [this, duration](const std::shared_ptr<SmartAudio>& s, float dt) {
        float volume = AudioEngine::getVolume(s->audioId);
        if (volume < 1.0f && duration > kShortestFade) {
            float next = volume + dt / duration;
            AudioEngine::setVolume(s->audioId, next > 1.0f - kFadeSnap ? 1.0f : next);
        } else {
            scheduler_.unschedule(s->key, this);
            AudioEngine::setVolume(s->audioId, 1.0f);
        }
    });
}

// Progress is not stored: each tick reads the volume back from the player and lowers it by dt /
// duration. From volume 1 over 1 second, ten ticks of 0.1 reach 0 and the eleventh stops the
// sound. A sound already at 0 is stopped on the first tick.
void AudioManager::fadeOut(const std::shared_ptr<SmartAudio>& sound, float duration) {
    scheduler_.unschedule(sound->key, this);
    // playBgm() reads this to tell a track that is leaving from one that can simply be kept.
    sound->fadingOut = true;
    scheduleFade(sound, [this, duration](const std::shared_ptr<SmartAudio>& s, float dt) {
        float volume = AudioEngine::getVolume(s->audioId);
        if (volume > 0.0f && duration > kShortestFade) {
            float next = volume - dt / duration;
            AudioEngine::setVolume(s->audioId, next < kFadeSnap ? 0.0f : next);
        } else {
            stopNow(s);
        }
    });
}

// --- Music ------------------------------------------------------------------------------

void AudioManager::playBgm(const std::string& name, float fadeInSeconds, float fadeOutSeconds) {
    // A request made while switched off is dropped, not remembered: switching music on again
    // starts nothing until the next call.
    if (!audio_ || !bgm_) {
        return;
    }
    const SmartAudioInfo* info = findInfo(bgmInfos_, name);
    // Checked before the current track is touched, so an unknown name leaves the music running.
    if (info == nullptr || info->file.empty()) {
        return;
    }
    if (!playingBgm_.empty()) {
        std::shared_ptr<SmartAudio> current = playingBgm_.back();
        AudioEngine::AudioState state = AudioEngine::getState(current->audioId);
        if (current->name == name && !current->fadingOut &&
            state != AudioEngine::AudioState::ERROR) {
            if (state != AudioEngine::AudioState::PLAYING) {
                AudioEngine::setCurrentTime(current->audioId, 0.0f);
                AudioEngine::resume(current->audioId);
            }
            return;
        }
        if (current->name == name) {
            // The same track on its way out (or a playback the player no longer knows):
            // it makes way for a fresh start instead of swallowing the request.
            stopNow(current);
        } else {
            // With a fade the old track stays listed and the new one is pushed behind it; with 0
            // it is gone before the new one starts.
            stopBgm(fadeOutSeconds);
        }
    }
    std::shared_ptr<SmartAudio> sound = start(*info, true, bgmVolume_);
    if (!sound) {
        return;
    }
    playingBgm_.push_back(sound);
    if (fadeInSeconds > 0.0f) {
        fadeIn(sound, fadeInSeconds);
    }
}

// A fading track keeps its place until its last tick, so a second call meanwhile starts its fade
// afresh from the volume reached, and a call with 0 cuts it off.
void AudioManager::stopBgm(float fadeOutSeconds) {
    if (playingBgm_.empty()) {
        return;
    }
    std::shared_ptr<SmartAudio> current = playingBgm_.back();
    if (fadeOutSeconds > 0.0f) {
        fadeOut(current, fadeOutSeconds);
    } else {
        stopNow(current);
    }
}

// Acts on the last entry alone; earlier tracks go on fading out.
void AudioManager::pauseBgm() {
    if (!playingBgm_.empty()) {
        AudioEngine::pause(playingBgm_.back()->audioId);
    }
}

void AudioManager::resumeBgm() {
    if (!playingBgm_.empty()) {
        AudioEngine::resume(playingBgm_.back()->audioId);
    }
}

// --- Effects ----------------------------------------------------------------------------

void AudioManager::playSfx(const std::string& name, bool loop) {
    // At the limit a new effect is dropped rather than replacing an older one. Looping effects
    // hold their place until stopped, the others until they finish.
    if (!audio_ || !sfx_ || playingSfx_.size() >= kMaxPlayingSfx) {
        return;
    }
    const SmartAudioInfo* info = findInfo(sfxInfos_, name);
    if (info == nullptr || info->file.empty()) {
        return;
    }
    std::shared_ptr<SmartAudio> sound = start(*info, loop, sfxVolume_);
    if (sound) {
        playingSfx_.push_back(sound);
    }
}

void AudioManager::stopSfx(const std::string& name) {
    if (name.empty()) {
        AudioList all;
        // The list is emptied before anything is stopped, so a finish callback arriving during the
        // loop finds nothing to erase and cannot disturb the walk.
        all.swap(playingSfx_);
        for (const auto& sound : all) {
            AudioEngine::stop(sound->audioId);
            scheduler_.unschedule(sound->key, this);
        }
        return;
    }
    for (const auto& sound : playingSfx_) {
        if (sound->name == name) {
            // Passes a copy, which keeps the record alive while its slot is erased. The erase also
            // invalidates this loop's iterators, so the return has to follow directly.
            stopNow(std::shared_ptr<SmartAudio>(sound));
            return;
        }
    }
}

void AudioManager::pauseSfx(const std::string& name) {
    forNamed(playingSfx_, name, [](const SmartAudio& sound) { AudioEngine::pause(sound.audioId); });
}

void AudioManager::resumeSfx(const std::string& name) {
    forNamed(playingSfx_, name,
             [](const SmartAudio& sound) { AudioEngine::resume(sound.audioId); });
}

// --- Everything -------------------------------------------------------------------------

void AudioManager::pauseAll() {
    AudioEngine::pauseAll();
}

void AudioManager::resumeAll() {
    AudioEngine::resumeAll();
}

void AudioManager::stopAll() {
    AudioEngine::pauseAll();
    AudioEngine::stopAll();
    // Keys are cancelled here rather than through forget(), which would erase from the list being
    // walked; the lists are cleared afterwards because the keys live in their records.
    for (const AudioList* list : {&playingBgm_, &playingSfx_}) {
        for (const auto& sound : *list) {
            scheduler_.unschedule(sound->key, this);
        }
    }
    playingBgm_.clear();
    playingSfx_.clear();
}

// --- Switches ---------------------------------------------------------------------------

void AudioManager::storeBool(const char* key, bool value) {
    store_.setBoolForKey(key, value);
    store_.flush();
}

void AudioManager::storeFloat(const char* key, float value) {
    store_.setFloatForKey(key, value);
    store_.flush();
}

// Independent of the master switch: with all sound off this can be turned on, yet playBgm() still
// refuses because it checks both.
void AudioManager::setBgm(bool on) {
    if (bgm_ == on) {
        return;
    }
    bgm_ = on;
    if (!on) {
        stopBgm(0.0f);
    }
    storeBool(kKeyAudioBgm, on);
}

void AudioManager::setSfx(bool on) {
    if (sfx_ == on) {
        return;
    }
    sfx_ = on;
    if (!on) {
        stopSfx("");
    }
    storeBool(kKeyAudioSfx, on);
}

// Overwrites the two other switches instead of masking them: with music off and effects on,
// turning this off and on again leaves both on.
void AudioManager::setAudio(bool on) {
    if (audio_ == on) {
        return;
    }
    audio_ = on;
    setBgm(on);
    setSfx(on);
    storeBool(kKeyAudio, on);
}

// --- Volumes ----------------------------------------------------------------------------

void AudioManager::setBgmVolume(float volume, bool save) {
    bgmVolume_ = volume;
    for (const auto& sound : playingBgm_) {
        AudioEngine::setVolume(sound->audioId, volume);
    }
    if (save) {
        storeFloat(kKeyAudioBgmVolume, volume);
    }
}

void AudioManager::setSfxVolume(float volume, bool save) {
    sfxVolume_ = volume;
    for (const auto& sound : playingSfx_) {
        AudioEngine::setVolume(sound->audioId, volume);
    }
    if (save) {
        storeFloat(kKeyAudioSfxVolume, volume);
    }
}

// Not a factor applied on top: it replaces both per-kind volumes, and playback reads those two,
// never volume_ itself.
void AudioManager::setVolume(float volume, bool save) {
    volume_ = volume;
    setBgmVolume(volume, save);
    setSfxVolume(volume, save);
    if (save) {
        storeFloat(kKeyAudioVolume, volume);
    }
}

// --- Actions ----------------------------------------------------------------------------

std::unique_ptr<engine::FiniteTimeAction> AudioManager::playBgmWithAction(engine::Node* /*node*/,
                                                                          const std::string& name,
                                                                          float fadeInSeconds,
                                                                          float fadeOutSeconds) {
    // Name and fades are captured by value, since the action runs after this call has returned.
    // Switches and catalogue are consulted at that moment, not now, and the manager must still
    // exist then.
    return engine::CallFunc::create([this, name, fadeInSeconds, fadeOutSeconds] {
        playBgm(name, fadeInSeconds, fadeOutSeconds);
    });
}

std::unique_ptr<engine::FiniteTimeAction> AudioManager::stopBgmWithAction(engine::Node* /*node*/,
                                                                          float fadeOutSeconds) {
    return engine::CallFunc::create([this, fadeOutSeconds] { stopBgm(fadeOutSeconds); });
}

std::unique_ptr<engine::FiniteTimeAction> AudioManager::playSfxWithAction(engine::Node* /*node*/,
                                                                          const std::string& name,
                                                                          bool loop) {
    return engine::CallFunc::create([this, name, loop] { playSfx(name, loop); });
}

std::unique_ptr<engine::FiniteTimeAction> AudioManager::stopSfxWithAction(engine::Node* /*node*/,
                                                                          const std::string& name) {
    // An empty name here stops the effects playing when the action runs, not those playing when it
    // was created.
    return engine::CallFunc::create([this, name] { stopSfx(name); });
}

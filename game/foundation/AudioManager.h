#pragma once

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace engine {
class FiniteTimeAction;
class Node;
class Scheduler;
class SettingsStore;
}  // namespace engine

// The sounds the scenes play, by the names the sound catalogue defines.
inline constexpr const char* kSoundHomeBgm = "sound_home_bgm";
inline constexpr const char* kSoundRecordBgm = "sound_record_bgm";
inline constexpr const char* kSoundGameBgm = "sound_game_bgm";
inline constexpr const char* kSoundEffButton = "sound_eff_button";
inline constexpr const char* kSoundYesButton = "sound_yes_button";
inline constexpr const char* kSoundNoButton = "sound_no_button";
inline constexpr const char* kSoundTuruButton = "sound_turu_button";
inline constexpr const char* kSoundSuccessButton = "sound_success_button";
inline constexpr const char* kSoundAfterNotEatButton = "sound_after_not_eat_button";
inline constexpr const char* kSoundDieButton = "sound_die_button";
inline constexpr const char* kSoundCloseFoodButton = "sound_close_food_button";

enum class AudioType { BGM = 0, SFX = 1 };

// One entry of the sound catalogue.
struct SmartAudioInfo {
    AudioType type = AudioType::SFX;
    std::string name;
    std::string file;  // asset path of the audio file
};

// One sound the manager started, shared between its playing list and the fade and finish
// callbacks that may outlive its place in the list.
struct SmartAudio {
    AudioType type = AudioType::SFX;
    std::string name;
    std::string file;
    int audioId = -1;  // the audio player's id of this playback
    std::string key;   // schedule key of its fades: "audio_key_bgm_<name>_<n>" / "..._sfx_..."
    bool loop = false;
    bool fadingOut = false;  // a fade-out is running; the sound goes when it ends
};

// Plays the game's music (one current track, looping, with fades) and its effects (short,
// up to 20 at once) by logical name from the sound catalogue "config/config_sound.json".
// Keeps the sound switches (all sound, music, effects) and the three volumes in the
// platform's settings store (typed entries, apart from the saves' protected texts). Sits on the
// engine's audio player and scheduler. A process-wide instance is reached through getInstance() and
// torn down by destroyInstance() at process end; tests build their own on a scheduler and store of
// their choosing. Main thread only.
class AudioManager {
public:
    static AudioManager* getInstance();
    // Stops everything, drops the catalogue, empties the audio player's cache and shuts the
    // player down. The shell calls this once as the process ends.
    static void destroyInstance();

    // The scheduler runs the fades; the store keeps the switches and volumes (neither owned).
    AudioManager(engine::Scheduler& scheduler, engine::SettingsStore& store);
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // --- The catalogue ------------------------------------------------------------------
    // True when the file parsed and its root is an object (its entries are appended); false,
    // with nothing changed, when it is missing or malformed.
    bool loadConfigFile(const std::string& path);
    // An empty name preloads every entry of that kind; an unknown name does nothing.
    void preloadBgm(const std::string& name);
    void preloadSfx(const std::string& name);
    void preloadAll();

    // --- Music ----------------------------------------------------------------------------
    // Asking for the track already playing leaves it alone (a paused one restarts from the
    // beginning); another track replaces the current one, fading it out over fadeOut seconds
    // while the new one fades in over fadeIn (0: at once).
    void playBgm(const std::string& name, float fadeIn, float fadeOut);
    void stopBgm(float fadeOut);
    void pauseBgm();
    void resumeBgm();

    // --- Effects --------------------------------------------------------------------------
    void playSfx(const std::string& name, bool loop = false);
    // An empty name: every effect; otherwise the oldest playing effect of that name.
    void stopSfx(const std::string& name);
    void pauseSfx(const std::string& name);
    void resumeSfx(const std::string& name);

    // --- Everything -----------------------------------------------------------------------
    void pauseAll();
    void resumeAll();
    void stopAll();

    // --- Switches (stored when changed) ---------------------------------------------------
    // The master switch drives the other two.
    void setAudio(bool on);
    void setBgm(bool on);
    void setSfx(bool on);
    bool getAudio() const { return audio_; }
    bool getBgm() const { return bgm_; }
    bool getSfx() const { return sfx_; }

    // --- Volumes (stored when `save`); the last one set wins per kind ---------------------
    void setVolume(float volume, bool save);
    void setBgmVolume(float volume, bool save);
    void setSfxVolume(float volume, bool save);
    float getVolume() const { return volume_; }
    float getBgmVolume() const { return bgmVolume_; }
    float getSfxVolume() const { return sfxVolume_; }

    // --- Actions: run on `node` inside a sequence, they call the operation of that name ---
    std::unique_ptr<engine::FiniteTimeAction> playBgmWithAction(engine::Node* node,
                                                                const std::string& name,
                                                                float fadeIn, float fadeOut);
    std::unique_ptr<engine::FiniteTimeAction> stopBgmWithAction(engine::Node* node, float fadeOut);
    std::unique_ptr<engine::FiniteTimeAction> playSfxWithAction(engine::Node* node,
                                                                const std::string& name, bool loop);
    std::unique_ptr<engine::FiniteTimeAction> stopSfxWithAction(engine::Node* node,
                                                                const std::string& name);

    // --- State, for the shell and tests ---------------------------------------------------
    using AudioList = std::vector<std::shared_ptr<SmartAudio>>;
    using InfoList = std::vector<std::shared_ptr<SmartAudioInfo>>;
    // In start order; the last music entry is the current track.
    const AudioList& getPlayingBgm() const { return playingBgm_; }
    const AudioList& getPlayingSfx() const { return playingSfx_; }
    const InfoList& getBgmInfos() const { return bgmInfos_; }
    const InfoList& getSfxInfos() const { return sfxInfos_; }
    const std::string& getConfigPath() const { return configPath_; }

    static constexpr size_t kMaxPlayingSfx = 20;
    static constexpr float kFadeInterval = 0.1f;  // seconds between fade ticks

private:
    const SmartAudioInfo* findInfo(const InfoList& infos, const std::string& name) const;
    std::shared_ptr<SmartAudio> start(const SmartAudioInfo& info, bool loop, float volume);
    std::string makeKey(AudioType type, const std::string& name);
    // One step of a fade, given the sound and the time since the last step.
    using FadeTick = std::function<void(const std::shared_ptr<SmartAudio>&, float)>;
    // Runs tick every fade interval while the sound lives and plays (a paused sound waits).
    void scheduleFade(const std::shared_ptr<SmartAudio>& sound, FadeTick tick);
    void fadeIn(const std::shared_ptr<SmartAudio>& sound, float duration);
    void fadeOut(const std::shared_ptr<SmartAudio>& sound, float duration);
    // Stops the playback, cancels its fades and takes it off its list.
    void stopNow(const std::shared_ptr<SmartAudio>& sound);
    void forget(const std::shared_ptr<SmartAudio>& sound);
    void storeBool(const char* key, bool value);
    void storeFloat(const char* key, float value);

    engine::Scheduler& scheduler_;
    engine::SettingsStore& store_;
    std::string configPath_;
    InfoList bgmInfos_;
    InfoList sfxInfos_;
    bool audio_ = true;
    bool bgm_ = true;
    bool sfx_ = true;
    float volume_ = 1.0f;
    float bgmVolume_ = 1.0f;
    float sfxVolume_ = 1.0f;
    AudioList playingBgm_;
    AudioList playingSfx_;
    std::mt19937 keyRandom_;
};

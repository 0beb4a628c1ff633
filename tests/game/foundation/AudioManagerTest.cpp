/*
 * Runs AudioManager on the null audio backend with silent files and checks which sounds play, how
 * loud they are and what the store holds afterwards. The fixture writes the files and a catalogue,
 * then builds a manager and loads the catalogue into it before each test. Tests move time
 * themselves through step, so fades and the ends of sounds come at known moments. They take a
 * sound from the manager's lists and ask AudioEngine for its state, volume or position by audio
 * id. AudioEngine is static and outlives each fixture, so the manager has to be destroyed in
 * TearDown to stop its sounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/scene/Action.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"
#include "engine/store/UserStore.h"
#include "game/foundation/AudioManager.h"

namespace fs = std::filesystem;
using engine::AudioEngine;
using State = engine::AudioEngine::AudioState;

namespace {

// Silent 16-bit mono WAV of the given length, at a low rate to keep the files small.
void writeWav(const fs::path& path, double seconds) {
    const uint32_t rate = 4000;
    // Whole samples are counted first and then doubled to bytes, so the size stays even: 0.2
    // seconds gives 800 samples and 1600 bytes.
    const uint32_t bytes = static_cast<uint32_t>(seconds * rate) * 2;
    std::ofstream out(path, std::ios::binary);
    // Writes the bytes as they lie in memory, which matches the little-endian WAV layout on a
    // little-endian machine.
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out the first eight bytes of the file: 36 remaining header bytes plus
    // the samples, so 1636 for the 0.2 second file.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    // The format block is 16 bytes long: PCM, one channel, 4000 samples a second, 8000 bytes a
    // second, 2 bytes per sample, 16 bits.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    std::vector<char> silence(bytes, 0);
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

// A manager on its own scheduler and in-memory store, with a small catalogue of silent files
// on the null audio backend. step() advances the audio clock and the scheduler together.
class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioEngine::useNullBackend();
        dir_ = fs::temp_directory_path() /
               ("omb_audio_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The directory is named after the test alone, so files of an earlier run that was cut off
        // may still be there and are removed first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeWav(dir_ / "home.wav", 30.0);
        writeWav(dir_ / "game.wav", 30.0);
        writeWav(dir_ / "click.wav", 0.2);
        writeWav(dir_ / "long.wav", 5.0);
        std::string d = dir_.string() + "/";
        // The paths are absolute, so the files are found whatever the asset root is. The two
        // sounds on long.wav last 5 seconds and outlive the 0.2 second click, and missing.wav is
        // deliberately never written.
        writeFile("config_sound.json",
                  "{\"BGM\": [{\"name\": \"sound_home_bgm\", \"file\": \"" + d +
                      "home.wav\"},"
                      "          {\"name\": \"sound_game_bgm\", \"file\": \"" +
                      d +
                      "game.wav\"},"
                      "          {\"name\": \"sound_silent_bgm\", \"file\": \"\"}],"
                      " \"SFX\": [{\"name\": \"sound_eff_button\", \"file\": \"" +
                      d +
                      "click.wav\"},"
                      "          {\"name\": \"sound_yes_button\", \"file\": \"" +
                      d +
                      "long.wav\"},"
                      "          {\"name\": \"sound_no_button\", \"file\": \"" +
                      d +
                      "long.wav\"},"
                      "          {\"name\": \"sound_lost\", \"file\": \"" +
                      d + "missing.wav\"}]}");
        manager_ = makeManager();
        ASSERT_TRUE(manager_->loadConfigFile(path("config_sound.json")));
    }

    void TearDown() override {
        // Destroying the manager stops its sounds before their files are deleted.
        manager_.reset();
        fs::remove_all(dir_);
    }

    std::unique_ptr<AudioManager> makeManager() {
        return std::make_unique<AudioManager>(scheduler_, store_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }

    // The audio clock moves first, so a fade tick run by the scheduler in the same step meets
    // sounds already at their new time.
    void step(float dt) {
        AudioEngine::update(dt);
        scheduler_.update(dt);
    }
    void stepSeconds(double seconds, float dt = 1.0f / 60.0f) {
        // The small margin keeps rounding in the summed time from adding a step: one second at
        // 0.25 takes four steps, even if the sum ends a hair below 1.
        for (double t = 0; t + 1e-9 < seconds; t += dt) {
            step(dt);
        }
    }

    // New music is added at the end of the list, so during a cross-fade the last entry is the
    // incoming track and the one before it is fading out. Returns null when no music plays.
    std::shared_ptr<SmartAudio> currentBgm() const {
        return manager_->getPlayingBgm().empty() ? nullptr : manager_->getPlayingBgm().back();
    }
    // Asks the engine for the actual volume, which during a fade differs from the manager's volume
    // setting.
    float volumeOf(const std::shared_ptr<SmartAudio>& s) const {
        return AudioEngine::getVolume(s->audioId);
    }

    fs::path dir_;
    // The manager is built on this scheduler and store. They are declared before it because
    // members are destroyed in reverse order, so both outlive it.
    engine::Scheduler scheduler_;
    engine::UserStore store_;
    std::unique_ptr<AudioManager> manager_;
};

TEST_F(AudioManagerTest, SettingsStartFromTheStoreWithTheirDefaults) {
    EXPECT_TRUE(manager_->getAudio());
    EXPECT_TRUE(manager_->getBgm());
    EXPECT_TRUE(manager_->getSfx());
    EXPECT_FLOAT_EQ(manager_->getVolume(), 1.0f);
    EXPECT_FLOAT_EQ(manager_->getBgmVolume(), 1.0f);
    EXPECT_FLOAT_EQ(manager_->getSfxVolume(), 1.0f);

    store_.setBoolForKey("KEY_AUDIO", false);
    store_.setBoolForKey("KEY_AUDIO_SFX", false);
    store_.setFloatForKey("KEY_AUDIO_VOLUME", 0.25f);
    store_.setFloatForKey("KEY_AUDIO_BGM_VOLUME", 0.5f);
    store_.setFloatForKey("KEY_AUDIO_SFX_VOLUME", 0.75f);
    // KEY_AUDIO_BGM is left unset on purpose: the second manager still reports music as on, so the
    // getter gives its own switch and not the master switch combined with it.
    auto other = makeManager();
    EXPECT_FALSE(other->getAudio());
    EXPECT_TRUE(other->getBgm());
    EXPECT_FALSE(other->getSfx());
    EXPECT_FLOAT_EQ(other->getVolume(), 0.25f);
    EXPECT_FLOAT_EQ(other->getBgmVolume(), 0.5f);
    EXPECT_FLOAT_EQ(other->getSfxVolume(), 0.75f);
}

TEST_F(AudioManagerTest, CatalogueKeepsCompleteEntriesOnly) {
    EXPECT_EQ(manager_->getConfigPath(), path("config_sound.json"));
    ASSERT_EQ(manager_->getBgmInfos().size(), 3u);
    EXPECT_EQ(manager_->getBgmInfos()[0]->name, "sound_home_bgm");
    EXPECT_EQ(manager_->getBgmInfos()[0]->type, AudioType::BGM);
    // The fourth effect names a file that does not exist; loading the catalogue keeps it, as the
    // files are not needed until a sound is preloaded or played.
    EXPECT_EQ(manager_->getSfxInfos().size(), 4u);
    EXPECT_EQ(manager_->getSfxInfos()[0]->type, AudioType::SFX);

    // Entries lacking a name or file, or of the wrong type, are skipped; a missing array means
    // no entries of that kind; other members are ignored.
    writeFile("partial.json",
              "{\"SFX\": [{\"name\": \"a\"}, {\"file\": \"b.wav\"}, 3, {\"name\": 1, \"file\": "
              "\"c.wav\"}, {\"name\": \"ok\", \"file\": \"ok.wav\", \"gain\": 2}], \"extra\": {}}");
    auto fresh = makeManager();
    ASSERT_TRUE(fresh->loadConfigFile(path("partial.json")));
    EXPECT_TRUE(fresh->getBgmInfos().empty());
    // Of the five elements one remains: "a" has no file, "b.wav" has no name, 3 is not an object
    // and 1 is not a string. The unknown "gain" member does not spoil the last one.
    ASSERT_EQ(fresh->getSfxInfos().size(), 1u);
    EXPECT_EQ(fresh->getSfxInfos()[0]->name, "ok");
    EXPECT_EQ(fresh->getSfxInfos()[0]->file, "ok.wav");
}

TEST_F(AudioManagerTest, BadCatalogueChangesNothingAndLeavesTheGameSilent) {
    const std::pair<const char*, const char*> cases[] = {
        {"broken.json", "{\"BGM\": [ {\"name\": \"x\", "},
        {"array.json", "[{\"name\": \"x\", \"file\": \"y\"}]"},
        {"empty.json", ""},
        {"text.json", "\"BGM\""},
    };
    for (const auto& [name, text] : cases) {
        writeFile(name, text);
        EXPECT_FALSE(manager_->loadConfigFile(path(name))) << name;
        // A file that cannot be found is held to the same rule as a malformed one: the load
        // returns false, and the path and entries of the last good load stay.
        EXPECT_FALSE(manager_->loadConfigFile(path(std::string("absent_") + name))) << name;
        EXPECT_EQ(manager_->getConfigPath(), path("config_sound.json"));
        EXPECT_EQ(manager_->getBgmInfos().size(), 3u);
        EXPECT_EQ(manager_->getSfxInfos().size(), 4u);
    }

    // This manager never had a good catalogue, so each name is unknown to it and the play and
    // preload calls pass without effect.
    auto silent = makeManager();
    EXPECT_FALSE(silent->loadConfigFile(path("broken.json")));
    silent->playBgm("sound_home_bgm", 0, 0);
    silent->playSfx("sound_eff_button");
    silent->preloadAll();
    EXPECT_TRUE(silent->getPlayingBgm().empty());
    EXPECT_TRUE(silent->getPlayingSfx().empty());
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(AudioManagerTest, SameTrackTwiceStartsOnePlaybackAndAPausedOneRestarts) {
    manager_->playBgm("sound_home_bgm", 0, 0);
    auto first = currentBgm();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->loop);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // what follows the name in the key is left open.
    EXPECT_EQ(first->key.rfind("audio_key_bgm_sound_home_bgm_", 0), 0u) << first->key;
    stepSeconds(2.0);
    // A request for the track already playing keeps the same object and its position. The position
    // check below allows a little less than the 2 seconds stepped.
    manager_->playBgm("sound_home_bgm", 0, 0);
    EXPECT_EQ(manager_->getPlayingBgm().size(), 1u);
    EXPECT_EQ(currentBgm(), first);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 1);
    EXPECT_GT(AudioEngine::getCurrentTime(first->audioId), 1.9f);  // not restarted

    manager_->pauseBgm();
    EXPECT_EQ(AudioEngine::getState(first->audioId), State::PAUSED);
    // Asking for a paused track keeps the object but starts it from the beginning, so the position
    // is 0 again.
    manager_->playBgm("sound_home_bgm", 0, 0);
    EXPECT_EQ(currentBgm(), first);
    EXPECT_EQ(AudioEngine::getState(first->audioId), State::PLAYING);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(first->audioId), 0.0f);

    manager_->pauseBgm();
    manager_->resumeBgm();
    EXPECT_EQ(AudioEngine::getState(first->audioId), State::PLAYING);
}

TEST_F(AudioManagerTest, CrossFadeMovesBothVolumesTickByTick) {
    manager_->playBgm("sound_home_bgm", 0, 0);
    auto home = currentBgm();
    // The first number is the fade-in of the new track, the second the fade-out of the old one.
    // Both are entered in the list at once, the new one at volume 0.
    manager_->playBgm("sound_game_bgm", 1.0f, 1.0f);
    auto game = currentBgm();
    ASSERT_NE(game, home);
    ASSERT_EQ(manager_->getPlayingBgm().size(), 2u);  // the fading track stays until it ends
    EXPECT_TRUE(game->loop);
    EXPECT_FLOAT_EQ(volumeOf(home), 1.0f);
    EXPECT_FLOAT_EQ(volumeOf(game), 0.0f);

    // A one-second fade moves by 0.1 per tick, so after tick 3 the old track is at 0.7 and the new
    // one at 0.3. The tolerance covers the rounding of repeated float steps.
    for (int tick = 1; tick <= 10; ++tick) {
        step(AudioManager::kFadeInterval);
        EXPECT_NEAR(volumeOf(home), 1.0f - 0.1f * tick, 1e-4) << "tick " << tick;
        EXPECT_NEAR(volumeOf(game), 0.1f * tick, 1e-4) << "tick " << tick;
        ASSERT_EQ(manager_->getPlayingBgm().size(), 2u) << "tick " << tick;
        EXPECT_EQ(currentBgm(), game);
    }
    // The volumes reach their ends on tick 10, but the fades finish one tick later. Only then is
    // the old track stopped and taken off the list, and both schedules are removed.
    step(AudioManager::kFadeInterval);
    EXPECT_EQ(AudioEngine::getState(home->audioId), State::ERROR);  // stopped
    ASSERT_EQ(manager_->getPlayingBgm().size(), 1u);
    EXPECT_EQ(currentBgm(), game);
    EXPECT_FLOAT_EQ(volumeOf(game), 1.0f);
    // A sound's key also names its fade in the scheduler, with the manager as the target, so two
    // sounds sharing a key would share one fade entry.
    EXPECT_FALSE(scheduler_.isScheduled(home->key, manager_.get()));
    EXPECT_FALSE(scheduler_.isScheduled(game->key, manager_.get()));
}

TEST_F(AudioManagerTest, FadeInEndsAtFullVolumeNotAtTheMusicVolume) {
    manager_->setBgmVolume(0.5f, false);
    manager_->playBgm("sound_home_bgm", 0.5f, 0);
    auto home = currentBgm();
    EXPECT_FLOAT_EQ(volumeOf(home), 0.0f);
    // Twice the length of the fade, so the value below is the final one: 1.0, although the music
    // volume was set to 0.5.
    stepSeconds(1.0, AudioManager::kFadeInterval);
    EXPECT_FLOAT_EQ(volumeOf(home), 1.0f);
}

TEST_F(AudioManagerTest, VeryShortFadesJumpOnTheFirstTick) {
    manager_->playBgm("sound_home_bgm", 0.05f, 0);
    auto home = currentBgm();
    EXPECT_FLOAT_EQ(volumeOf(home), 0.0f);
    // The fade is shorter than one tick, so the first tick sets the end volume and also removes
    // the schedule, without the extra tick that a longer fade needs.
    step(AudioManager::kFadeInterval);
    EXPECT_FLOAT_EQ(volumeOf(home), 1.0f);
    EXPECT_FALSE(scheduler_.isScheduled(home->key, manager_.get()));

    manager_->stopBgm(0.05f);
    // Even a fade this short waits for a tick, so the track is still listed right after the call.
    EXPECT_EQ(manager_->getPlayingBgm().size(), 1u);
    step(AudioManager::kFadeInterval);
    EXPECT_TRUE(manager_->getPlayingBgm().empty());
    EXPECT_EQ(AudioEngine::getState(home->audioId), State::ERROR);
}

TEST_F(AudioManagerTest, FadeWaitsWhileTheTrackIsPaused) {
    manager_->playBgm("sound_home_bgm", 1.0f, 0);
    auto home = currentBgm();
    step(AudioManager::kFadeInterval);
    manager_->pauseBgm();
    // Enough ticks to finish the fade if it went on during the pause. It holds at 0.1 instead and
    // continues with 0.2 after the resume, so paused time is not made up.
    stepSeconds(1.0, AudioManager::kFadeInterval);
    EXPECT_NEAR(volumeOf(home), 0.1f, 1e-4);
    manager_->resumeBgm();
    step(AudioManager::kFadeInterval);
    EXPECT_NEAR(volumeOf(home), 0.2f, 1e-4);
}

TEST_F(AudioManagerTest, StopBgmAtOnceOrWithAFade) {
    manager_->stopBgm(0);  // nothing playing: nothing happens
    manager_->playBgm("sound_home_bgm", 0, 0);
    auto home = currentBgm();
    manager_->stopBgm(0);
    EXPECT_TRUE(manager_->getPlayingBgm().empty());
    EXPECT_EQ(AudioEngine::getState(home->audioId), State::ERROR);

    manager_->playBgm("sound_game_bgm", 0, 0);
    auto game = currentBgm();
    manager_->stopBgm(0.5f);
    // The ticks of the half second bring the volume down to 0, yet the track stays listed until
    // the next tick stops it. Code that takes a listed track for an audible one would be wrong
    // here.
    stepSeconds(0.5, AudioManager::kFadeInterval);
    EXPECT_NEAR(volumeOf(game), 0.0f, 1e-4);
    EXPECT_EQ(manager_->getPlayingBgm().size(), 1u);
    step(AudioManager::kFadeInterval);
    EXPECT_TRUE(manager_->getPlayingBgm().empty());
}

// Asking again for a track that is fading out brings it back instead of leaving silence.
TEST_F(AudioManagerTest, TrackOnItsWayOutCanBeAskedForAgain) {
    manager_->playBgm("sound_home_bgm", 0, 0);
    auto old = currentBgm();
    manager_->stopBgm(1.0f);
    step(AudioManager::kFadeInterval);
    manager_->playBgm("sound_home_bgm", 0, 0);
    auto again = currentBgm();
    ASSERT_NE(again, nullptr);
    // Unlike a track that is simply playing, one on its way out is not reused: it is stopped at
    // once and a new object takes its place.
    EXPECT_NE(again, old);
    EXPECT_EQ(AudioEngine::getState(old->audioId), State::ERROR);
    // Runs well past the end of the one-second fade-out, so a tick left over from the old track
    // would show by removing or dimming the new one.
    stepSeconds(2.0, AudioManager::kFadeInterval);
    ASSERT_EQ(manager_->getPlayingBgm().size(), 1u);
    EXPECT_EQ(AudioEngine::getState(again->audioId), State::PLAYING);
    EXPECT_FLOAT_EQ(volumeOf(again), 1.0f);
}

TEST_F(AudioManagerTest, UnknownEmptyOrMissingFilesPlayNothing) {
    manager_->playBgm("sound_unknown_bgm", 0, 0);
    manager_->playBgm("sound_silent_bgm", 0, 0);
    manager_->playSfx("sound_unknown");
    manager_->playSfx("sound_home_bgm");  // a music name is not an effect
    EXPECT_TRUE(manager_->getPlayingBgm().empty());
    EXPECT_TRUE(manager_->getPlayingSfx().empty());

    // A file that is not there takes no effect slot, however often it is asked for.
    for (size_t i = 0; i < AudioManager::kMaxPlayingSfx + 5; ++i) {
        manager_->playSfx("sound_lost");
    }
    EXPECT_TRUE(manager_->getPlayingSfx().empty());
    // Had the failed starts kept their slots, the list would be full by now and this effect would
    // be refused.
    manager_->playSfx("sound_eff_button");
    EXPECT_EQ(manager_->getPlayingSfx().size(), 1u);
}

TEST_F(AudioManagerTest, TwentyEffectsAtMostThenSlotsFreeAsTheyEnd) {
    // Twenty of the 25 requests start a sound and the last five are turned away.
    for (int i = 0; i < 25; ++i) {
        manager_->playSfx("sound_yes_button");
    }
    EXPECT_EQ(manager_->getPlayingSfx().size(), AudioManager::kMaxPlayingSfx);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 20);
    // A set drops duplicates, so its size shows whether sounds of the same name got different
    // keys.
    std::set<std::string> keys;
    for (const auto& s : manager_->getPlayingSfx()) {
        keys.insert(s->key);
        EXPECT_EQ(s->key.rfind("audio_key_sfx_sound_yes_button_", 0), 0u) << s->key;
    }
    EXPECT_EQ(keys.size(), 20u);  // every live sound has a key of its own

    // Longer than the 5 second file, so each effect has ended. The list being empty also shows
    // that the five refused requests were not kept to start later.
    stepSeconds(5.2);
    EXPECT_TRUE(manager_->getPlayingSfx().empty());
    manager_->playSfx("sound_eff_button");
    EXPECT_EQ(manager_->getPlayingSfx().size(), 1u);
}

TEST_F(AudioManagerTest, FinishedEffectLeavesTheListAndLoopsStay) {
    manager_->playSfx("sound_eff_button");
    manager_->playSfx("sound_yes_button");
    manager_->playSfx("sound_eff_button", true);
    // Effects are listed in the order they started, so index 2 is the looping one.
    auto looping = manager_->getPlayingSfx()[2];
    // Longer than the 0.2 second click but shorter than the 5 second file, so only the first
    // effect has ended and the looping one moves up to index 1.
    stepSeconds(0.5);
    ASSERT_EQ(manager_->getPlayingSfx().size(), 2u);
    EXPECT_EQ(manager_->getPlayingSfx()[0]->name, "sound_yes_button");
    EXPECT_EQ(manager_->getPlayingSfx()[1], looping);
    EXPECT_TRUE(looping->loop);
}

TEST_F(AudioManagerTest, StopSfxByNameStopsTheOldestInstance) {
    manager_->playSfx("sound_yes_button");
    manager_->playSfx("sound_no_button");
    manager_->playSfx("sound_yes_button");
    // Indexes 0 and 2 hold the same name with another effect between them, so the stop must pick
    // the first match and leave the later one running.
    auto oldest = manager_->getPlayingSfx()[0];
    auto newer = manager_->getPlayingSfx()[2];
    manager_->stopSfx("sound_yes_button");
    ASSERT_EQ(manager_->getPlayingSfx().size(), 2u);
    EXPECT_EQ(AudioEngine::getState(oldest->audioId), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(newer->audioId), State::PLAYING);
    EXPECT_EQ(manager_->getPlayingSfx()[1], newer);

    // One instance of this name is left after the stop, so the pause can only reach the newer one.
    manager_->pauseSfx("sound_yes_button");
    EXPECT_EQ(AudioEngine::getState(newer->audioId), State::PAUSED);
    manager_->resumeSfx("");
    EXPECT_EQ(AudioEngine::getState(newer->audioId), State::PLAYING);
    manager_->pauseSfx("");
    EXPECT_EQ(AudioEngine::getState(manager_->getPlayingSfx()[0]->audioId), State::PAUSED);

    manager_->stopSfx("");
    EXPECT_TRUE(manager_->getPlayingSfx().empty());
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(AudioManagerTest, MasterSwitchDrivesMusicAndEffects) {
    manager_->playBgm("sound_home_bgm", 0, 0);
    manager_->playSfx("sound_yes_button");
    manager_->playSfx("sound_no_button");
    // The master switch takes the other two with it: music and effects stop, and all three keys
    // are written as false.
    manager_->setAudio(false);
    EXPECT_TRUE(manager_->getPlayingBgm().empty());
    EXPECT_TRUE(manager_->getPlayingSfx().empty());
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    for (const char* key : {"KEY_AUDIO", "KEY_AUDIO_BGM", "KEY_AUDIO_SFX"}) {
        // The key must exist and is then read with the opposite default, so a value that was never
        // written cannot pass.
        ASSERT_TRUE(store_.hasKey(key)) << key;
        EXPECT_FALSE(store_.getBoolForKey(key, true)) << key;
    }
    EXPECT_FALSE(manager_->getBgm());
    EXPECT_FALSE(manager_->getSfx());

    // Effects alone switched back on stay silent while the master switch is off.
    manager_->setSfx(true);
    manager_->playSfx("sound_eff_button");
    manager_->playBgm("sound_home_bgm", 0, 0);
    EXPECT_TRUE(manager_->getPlayingSfx().empty());
    EXPECT_TRUE(manager_->getPlayingBgm().empty());

    // Switching the master back on sets all three switches to true, without bringing back what
    // music and effects were set to separately before.
    manager_->setAudio(true);
    for (const char* key : {"KEY_AUDIO", "KEY_AUDIO_BGM", "KEY_AUDIO_SFX"}) {
        EXPECT_TRUE(store_.getBoolForKey(key, false)) << key;
    }
    manager_->playSfx("sound_eff_button");
    EXPECT_EQ(manager_->getPlayingSfx().size(), 1u);

    // The switches survive a restart.
    manager_->setBgm(false);
    // A second manager on the same store stands for the restart.
    EXPECT_FALSE(makeManager()->getBgm());
}

TEST_F(AudioManagerTest, SwitchesStoreOnlyWhenTheyChange) {
    // The switches start out on, so these calls change nothing and no key is created; the store
    // keeps telling a default from a choice.
    manager_->setAudio(true);
    manager_->setBgm(true);
    manager_->setSfx(true);
    EXPECT_FALSE(store_.hasKey("KEY_AUDIO"));
    EXPECT_FALSE(store_.hasKey("KEY_AUDIO_BGM"));
    EXPECT_FALSE(store_.hasKey("KEY_AUDIO_SFX"));

    manager_->playBgm("sound_home_bgm", 0, 0);
    manager_->playSfx("sound_yes_button");
    manager_->setBgm(false);
    EXPECT_TRUE(manager_->getPlayingBgm().empty());
    EXPECT_EQ(manager_->getPlayingSfx().size(), 1u);
    EXPECT_FALSE(store_.getBoolForKey("KEY_AUDIO_BGM", true));
    // Switching off music alone stops only music and leaves the master key unwritten.
    EXPECT_FALSE(store_.hasKey("KEY_AUDIO"));
    manager_->playBgm("sound_home_bgm", 0, 0);
    EXPECT_TRUE(manager_->getPlayingBgm().empty());

    manager_->setSfx(false);
    EXPECT_TRUE(manager_->getPlayingSfx().empty());
    EXPECT_FALSE(store_.getBoolForKey("KEY_AUDIO_SFX", true));
}

TEST_F(AudioManagerTest, VolumesApplyToPlayingAndLaterSoundsAndTheLastSetWins) {
    manager_->playBgm("sound_home_bgm", 0, 0);
    manager_->playSfx("sound_yes_button");
    // The second argument decides whether the value is stored; sounds already playing change in
    // either case.
    manager_->setBgmVolume(0.4f, true);
    EXPECT_FLOAT_EQ(volumeOf(currentBgm()), 0.4f);
    EXPECT_FLOAT_EQ(volumeOf(manager_->getPlayingSfx()[0]), 1.0f);
    EXPECT_FLOAT_EQ(store_.getFloatForKey("KEY_AUDIO_BGM_VOLUME", 1.0f), 0.4f);

    manager_->setSfxVolume(0.3f, false);
    EXPECT_FLOAT_EQ(volumeOf(manager_->getPlayingSfx()[0]), 0.3f);
    EXPECT_FALSE(store_.hasKey("KEY_AUDIO_SFX_VOLUME"));
    // An effect started later takes the current effect volume, even though it was not stored.
    manager_->playSfx("sound_no_button");
    EXPECT_FLOAT_EQ(volumeOf(manager_->getPlayingSfx()[1]), 0.3f);

    // Replaces the music and effect volumes too, so the 0.4 and 0.3 set before are gone, and all
    // three keys are stored.
    manager_->setVolume(0.7f, true);
    EXPECT_FLOAT_EQ(manager_->getBgmVolume(), 0.7f);
    EXPECT_FLOAT_EQ(manager_->getSfxVolume(), 0.7f);
    EXPECT_FLOAT_EQ(volumeOf(currentBgm()), 0.7f);
    EXPECT_FLOAT_EQ(volumeOf(manager_->getPlayingSfx()[1]), 0.7f);
    for (const char* key : {"KEY_AUDIO_VOLUME", "KEY_AUDIO_BGM_VOLUME", "KEY_AUDIO_SFX_VOLUME"}) {
        EXPECT_FLOAT_EQ(store_.getFloatForKey(key, 1.0f), 0.7f) << key;
    }
    // The effect volume becomes 0.2, where a product with the master volume would give 0.14.
    manager_->setSfxVolume(0.2f, false);  // not multiplied with the master volume
    EXPECT_FLOAT_EQ(manager_->getSfxVolume(), 0.2f);
    EXPECT_FLOAT_EQ(manager_->getVolume(), 0.7f);
}

TEST_F(AudioManagerTest, StopAllEmptiesBothLists) {
    manager_->playBgm("sound_home_bgm", 0, 0);
    manager_->playBgm("sound_game_bgm", 1.0f, 1.0f);
    manager_->playSfx("sound_yes_button");
    // Called in the middle of a cross-fade, so both the outgoing and the incoming track have to
    // stop.
    manager_->stopAll();
    EXPECT_TRUE(manager_->getPlayingBgm().empty());
    EXPECT_TRUE(manager_->getPlayingSfx().empty());
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    manager_->playBgm("sound_home_bgm", 0, 0);
    EXPECT_EQ(manager_->getPlayingBgm().size(), 1u);
}

TEST_F(AudioManagerTest, PauseAllAndResumeAll) {
    manager_->playBgm("sound_home_bgm", 0, 0);
    manager_->playSfx("sound_yes_button");
    manager_->pauseAll();
    EXPECT_EQ(AudioEngine::getState(currentBgm()->audioId), State::PAUSED);
    EXPECT_EQ(AudioEngine::getState(manager_->getPlayingSfx()[0]->audioId), State::PAUSED);
    manager_->resumeAll();
    EXPECT_EQ(AudioEngine::getState(currentBgm()->audioId), State::PLAYING);
    EXPECT_EQ(AudioEngine::getState(manager_->getPlayingSfx()[0]->audioId), State::PLAYING);
}

TEST_F(AudioManagerTest, ActionsCallTheirOperationWhenRun) {
    auto node = engine::Node::create();
    engine::ActionManager actions;
    // Each of the four audio actions carries out its call when the sequence reaches it: both
    // sounds start after 0.5 seconds and both stop after one second.
    actions.addAction(
        engine::Sequence::create(engine::DelayTime::create(0.5f),
                                 manager_->playBgmWithAction(node.get(), "sound_home_bgm", 0, 0),
                                 manager_->playSfxWithAction(node.get(), "sound_yes_button", true),
                                 engine::DelayTime::create(0.5f),
                                 manager_->stopSfxWithAction(node.get(), "sound_yes_button"),
                                 manager_->stopBgmWithAction(node.get(), 0)),
        node.get(), false);
    // Half of the first delay has passed, and creating the actions has started no sound by itself.
    actions.update(0.25f);
    EXPECT_TRUE(manager_->getPlayingBgm().empty());
    // This completes the delay, and the two play actions take no time of their own, so both run
    // within this update.
    actions.update(0.25f);
    ASSERT_EQ(manager_->getPlayingBgm().size(), 1u);
    ASSERT_EQ(manager_->getPlayingSfx().size(), 1u);
    EXPECT_TRUE(manager_->getPlayingSfx()[0]->loop);
    actions.update(0.5f);
    EXPECT_TRUE(manager_->getPlayingSfx().empty());
    EXPECT_TRUE(manager_->getPlayingBgm().empty());
}

TEST_F(AudioManagerTest, PreloadByNameOrAll) {
    // An unknown name is passed over, and preloading starts nothing: the list below holds only the
    // effect played afterwards.
    manager_->preloadBgm("sound_unknown_bgm");
    manager_->preloadSfx("sound_eff_button");
    manager_->preloadAll();  // the missing file is only logged
    manager_->playSfx("sound_eff_button");
    EXPECT_EQ(manager_->getPlayingSfx().size(), 1u);
}

TEST_F(AudioManagerTest, DestructionStopsEverySound) {
    // Neither sound would end soon by itself, and the fade is still scheduled when the manager
    // goes, so its destructor has to stop the sounds and remove the fade.
    manager_->playBgm("sound_home_bgm", 1.0f, 0);
    manager_->playSfx("sound_yes_button", true);
    manager_.reset();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    stepSeconds(1.0, AudioManager::kFadeInterval);  // no fade tick touches a dead manager
}

}  // namespace

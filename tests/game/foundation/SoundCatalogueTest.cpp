/*
 * Loads the sound configuration from the source asset directory and holds it against two lists of
 * names written out below, one for music and one for effects. The configuration gives a file for a
 * name; that file is then opened under OMB_ASSET_DIR, a separate setting from the directory the
 * configuration came from, and its length is measured. A sound added to the configuration
 * therefore has to be added to these lists as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioFileInfo.h"
#include "engine/scene/Scheduler.h"
#include "engine/store/UserStore.h"
#include "game/foundation/AudioManager.h"

namespace fs = std::filesystem;

namespace {

// The shipped catalogue names every sound the scenes play, and each names a generated file
// that the build put under the runtime asset root.
TEST(SoundCatalogue, DefinesEverySoundTheScenesPlayWithGeneratedFiles) {
    engine::AudioEngine::useNullBackend();
    engine::Scheduler scheduler;
    engine::UserStore store;
    AudioManager manager(scheduler, store);
    ASSERT_TRUE(manager.loadConfigFile(OMB_SOURCE_ASSET_DIR "/config/config_sound.json"));

    const std::vector<std::string> music = {kSoundHomeBgm, kSoundRecordBgm, kSoundGameBgm};
    const std::vector<std::string> effects = {
        kSoundEffButton,     kSoundYesButton,         kSoundNoButton,  kSoundTuruButton,
        kSoundSuccessButton, kSoundAfterNotEatButton, kSoundDieButton, kSoundCloseFoodButton};
    auto files = [](const AudioManager::InfoList& infos) {
        std::map<std::string, std::string> byName;
        // A second entry with the same name makes emplace return false and fails here; the map
        // keeps the file of the first one.
        for (const auto& info : infos) {
            EXPECT_TRUE(byName.emplace(info->name, info->file).second) << "twice: " << info->name;
        }
        return byName;
    };
    std::map<std::string, std::string> bgm = files(manager.getBgmInfos());
    std::map<std::string, std::string> sfx = files(manager.getSfxInfos());
    // Equal sizes, together with the lookups below, leave no room for a configured sound that the
    // lists lack, as long as the listed names differ from one another.
    EXPECT_EQ(bgm.size(), music.size());
    EXPECT_EQ(sfx.size(), effects.size());

    // The ASSERT macros return from the enclosing function, which here is the lambda: a sound that
    // fails ends its own check, and the loops go on to the next name.
    auto check = [](const std::map<std::string, std::string>& byName, const std::string& name,
                    double minSeconds) {
        auto it = byName.find(name);
        ASSERT_NE(it, byName.end()) << name;
        fs::path file = fs::path(OMB_ASSET_DIR) / it->second;
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << name << ": " << file;
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        auto seconds = engine::AudioFileInfo::durationSeconds(bytes);
        ASSERT_TRUE(seconds.has_value()) << file;
        EXPECT_GE(*seconds, minSeconds) << name;
        EXPECT_LE(*seconds, 60.0) << name;
    };
    for (const std::string& name : music) {
        check(bgm, name, 20.0);
    }
    for (const std::string& name : effects) {
        check(sfx, name, 0.05);
    }
}

}  // namespace

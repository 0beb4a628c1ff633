#include "host/DesktopPreferences.h"

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/PreferenceFile.h"
#include "engine/store/UserStore.h"
#include "game/foundation/SettingKeys.h"

namespace desktop_preferences {

void open(engine::PreferenceFile& file, const std::string& configDir, engine::UserStore& store) {
    file.load(configDir + "/" + kFileName);
    moveFromStore(store, file);
}

int moveFromStore(engine::UserStore& store, engine::PreferenceFile& file) {
    std::vector<std::string> found;
    int taken = 0;
    // A typed getter answers its default for an entry of another kind, so one that gives a
    // different answer for each of two defaults does not read as its type.
    for (const char* key : setting_keys::kBoolSettings) {
        if (!store.hasKey(key)) {
            continue;
        }
        found.emplace_back(key);
        const bool value = store.getBoolForKey(key, true);
        if (value != store.getBoolForKey(key, false)) {
            engine::log("preferences: the saves' %s is not true or false; it is dropped", key);
        } else if (!file.hasKey(key)) {
            file.setBoolForKey(key, value);
            ++taken;
        }
    }
    for (const char* key : setting_keys::kFloatSettings) {
        if (!store.hasKey(key)) {
            continue;
        }
        found.emplace_back(key);
        const float value = store.getFloatForKey(key, 0.0f);
        if (value != store.getFloatForKey(key, 1.0f)) {
            engine::log("preferences: the saves' %s is not a number; it is dropped", key);
        } else if (!file.hasKey(key)) {
            file.setFloatForKey(key, value);
            ++taken;
        }
    }
    if (found.empty()) {
        return 0;
    }
    // The store's copies go only once the file holds the settings for good.
    file.flush();
    if (!file.isSaved()) {
        engine::log("preferences: the settings stay in the saves as well until %s can be written",
                    file.path().c_str());
        return taken;
    }
    const bool deleted = store.runInTransaction([&] {
        for (const std::string& key : found) {
            store.deleteValueForKey(key);
        }
    });
    if (!deleted) {
        engine::log(
            "preferences: the settings moved to %s are still in the saves; the next "
            "start removes them",
            file.path().c_str());
    }
    return taken;
}

}  // namespace desktop_preferences

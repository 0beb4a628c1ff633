// A string table of the assets, read by the localisation and looked up as the scenes do.
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/store/UserStore.h"
#include "fuzz/FuzzTarget.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"

OMB_FUZZ_TARGET(string_table) {
    static engine::UserStore* store = [] {
        engine::setLogSink([](const std::string&) {});
        // The asset root is the directory that the table is written under below, so both paths
        // have to change together.
        engine::FileUtils::getInstance().setAssetRoot(fuzz::scratchDir() + "string_table");
        engine::FileUtils::getInstance().setSearchPaths({""});
        return new engine::UserStore();
    }();
    // Initialised after store, whose pointer it takes; both stay alive across inputs.
    static DataManager* manager = new DataManager(store);
    fuzz::writeFile(fuzz::scratchDir() + "string_table/locale/localized_ja.json", data, size);
    // Built anew for each input, after the file has been rewritten, so no LocaleManager object is
    // carried over from an earlier input.
    LocaleManager locale(manager, 10);
    locale.getString("TEXT_HELLO", "fallback");
    locale.getString("TEXT_HELLO", {0, 1}, "fallback");
    locale.getStringArraySize("TEXT_HELLO");
    locale.getLanguageString();
    locale.getSpriteName("IMAGE_TITLE");
}

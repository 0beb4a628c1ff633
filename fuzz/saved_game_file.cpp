// A saved game file of the desktop game services in the data directory, loaded and handed to
// the store's cloud restore as the game routes it.
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/store/UserStore.h"
#include "fuzz/FuzzTarget.h"
#include "game/foundation/DataManager.h"
#include "host/DesktopGameServicesSdk.h"

namespace {

// Hands what the SDK loads to the store's restore, on the SDK's thread as the game does.
struct Restore : GameServicesListener {
    DataManager* manager = nullptr;
    void onSavedGameLoaded(bool found, const std::string& name, const std::string& data,
                           const std::string&) override {
        if (found) {
            manager->onCloudData(name, data);
        }
    }
};

}  // namespace

OMB_FUZZ_TARGET(saved_game_file) {
    static DesktopGameServicesSdk* sdk = [] {
        engine::setLogSink([](const std::string&) {});
        auto* clock = new engine::TestClock();
        clock->setSeconds(1700000000);
        engine::Clock::setCurrent(clock);
        return new DesktopGameServicesSdk(fuzz::scratchDir() + "saved_game_file");
    }();
    fuzz::writeFile(sdk->savedGamePath("CloudDataJsonString"), data, size);
    engine::UserStore store;
    DataManager manager(&store);
    Restore restore;
    restore.manager = &manager;
    sdk->setListener(&restore);
    manager.loadFromCloud(123);
    sdk->loadSavedGames();
    sdk->waitForResults();
    manager.onCloudLoaded(true, "");
    sdk->setListener(nullptr);
    engine::MainThreadQueue::shared().clear();
}

// The cloud document of a saved game, as it arrives for a load the player asked for.
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/store/UserStore.h"
#include "fuzz/FuzzTarget.h"
#include "game/foundation/DataManager.h"

OMB_FUZZ_TARGET(cloud_document) {
    static engine::TestClock* clock = [] {
        engine::setLogSink([](const std::string&) {});
        auto* c = new engine::TestClock();
        c->setSeconds(1700000000);
        engine::Clock::setCurrent(c);
        return c;
    }();
    (void)clock;
    engine::UserStore store;
    DataManager manager(&store);
    manager.loadFromCloud(123);
    manager.onCloudData("CloudDataJsonString", fuzz::text(data, size));
    manager.onCloudLoaded(true, "");
    engine::MainThreadQueue::shared().clear();
}

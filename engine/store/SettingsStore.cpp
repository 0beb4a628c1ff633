/*
 * Looks up the settings store through one pointer on each call.
 */
#include "engine/store/SettingsStore.h"

#include "engine/store/UserStore.h"

namespace engine {

namespace {
SettingsStore* gShared = nullptr;
}

SettingsStore& SettingsStore::shared() {
    return gShared != nullptr ? *gShared : UserStore::shared();
}

void SettingsStore::setShared(SettingsStore* store) {
    // References already handed out stay with the earlier store.
    gShared = store;
}

}  // namespace engine

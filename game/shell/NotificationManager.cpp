/*
 * Passes reminder requests on to CommonFunction, dropping new ones while the stored switch is off.
 * The switch is copied into enabled_ by the constructor, so a later change in the store does not
 * reach an instance that already exists.
 */
#include "game/shell/NotificationManager.h"

#include "engine/store/SettingsStore.h"
#include "game/foundation/SettingKeys.h"
#include "game/platform/CommonFunction.h"

namespace {
constexpr const char* kNotificationSwitchKey = setting_keys::kNotifications;
}

NotificationManager* NotificationManager::getInstance() {
    static NotificationManager instance(&engine::SettingsStore::shared());
    return &instance;
}

NotificationManager::NotificationManager(engine::SettingsStore* store)
    : enabled_(store->getBoolForKey(kNotificationSwitchKey, true)) {}

void NotificationManager::grantPermission() {
    CommonFunction::getInstance()->grantNotificationPermission();
}

void NotificationManager::scheduleNotification(const std::string& text,
                                               const std::string& identifier, int delayMinutes,
                                               int reserved, bool repeats, int intervalMinutes) {
    // Dropped silently: the caller gets no sign that nothing was scheduled.
    if (!enabled_)
        return;
    CommonFunction::getInstance()->scheduleNotification(text, identifier, delayMinutes, reserved,
                                                        repeats, intervalMinutes);
}

// Not gated by enabled_, so reminders can be cleared even with the switch off.
void NotificationManager::cancelAllNotifications() {
    CommonFunction::getInstance()->cancelAllNotifications();
}

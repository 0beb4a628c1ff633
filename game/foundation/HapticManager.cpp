/*
 * Gates vibration requests with a flag held in memory and forwards those that pass to the platform
 * bridge. The flag is read from the settings store once, at construction, so a later change made
 * directly in the store goes unnoticed here.
 */
#include "game/foundation/HapticManager.h"

#include "engine/store/SettingsStore.h"
#include "game/foundation/SettingKeys.h"
#include "game/platform/CommonFunction.h"

namespace {
constexpr const char* kHapticKey = setting_keys::kHaptic;

CommonFunction* bridge() {
    return CommonFunction::getInstance();
}
}  // namespace

HapticManager* HapticManager::getInstance() {
    static HapticManager instance(&engine::SettingsStore::shared());
    return &instance;
}

HapticManager::HapticManager(engine::SettingsStore* store)
    : store_(store), haptic_(store->getBoolForKey(kHapticKey, true)) {
    // Runs even when the stored switch is off, so setHaptic(true) can later enable feedback
    // without another initialisation.
    bridge()->initHapticFeedback();
}

// Takes effect from the next request; turning the switch off releases nothing by itself.
void HapticManager::setHaptic(bool enabled) {
    haptic_ = enabled;
    store_->setBoolForKey(kHapticKey, enabled);
    store_->flush();
}

// A request made while the switch is off is dropped, not queued, so switching on later does not
// replay it.
void HapticManager::createFeedbackImpact(FeedbackImpactStyle style) {
    if (haptic_)
        bridge()->createHapticFeedbackImpact(style);
}

void HapticManager::generateFeedbackImpact() {
    if (haptic_)
        bridge()->generateHapticFeedbackImpact();
}

void HapticManager::destroyFeedbackImpact() {
    bridge()->destroyHapticFeedbackImpact();
}

void HapticManager::createFeedbackNotification() {
    if (haptic_)
        bridge()->createHapticFeedbackNotification();
}

void HapticManager::generateFeedbackNotification(FeedbackNotificationType type) {
    if (haptic_)
        bridge()->generateHapticFeedbackNotification(type);
}

void HapticManager::destroyFeedbackNotification() {
    bridge()->destroyHapticFeedbackNotification();
}

void HapticManager::createFeedbackSelection() {
    if (haptic_)
        bridge()->createHapticFeedbackSelection();
}

void HapticManager::generateFeedbackSelection() {
    if (haptic_)
        bridge()->generateHapticFeedbackSelection();
}

void HapticManager::destroyFeedbackSelection() {
    bridge()->destroyHapticFeedbackSelection();
}

// Still works after setHaptic(false), since none of the three calls checks the flag.
void HapticManager::destroyAllFeedback() {
    destroyFeedbackImpact();
    destroyFeedbackNotification();
    destroyFeedbackSelection();
}

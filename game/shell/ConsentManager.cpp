/*
 * Works out whether the consent question is still open, and carries the answer to the platform
 * store and to the bridge. A launch asks requestUserConsent first; when that returns true the
 * dialog is shown and its answer comes in through setUserConsent. That call only stores, so
 * updateUserConsent has to follow it before the bridge knows. The member consent_ mirrors the
 * stored entry, and after construction it changes only together with it.
 */
#include "game/shell/ConsentManager.h"

#include "engine/store/UserStore.h"
#include "game/foundation/LocaleManager.h"
#include "game/platform/CommonFunction.h"

namespace {

std::unique_ptr<ConsentManager>& instanceSlot() {
    static std::unique_ptr<ConsentManager> instance;
    return instance;
}

}  // namespace

ConsentManager* ConsentManager::getInstance() {
    std::unique_ptr<ConsentManager>& slot = instanceSlot();
    if (!slot) {
        slot = std::make_unique<ConsentManager>(engine::UserStore::shared());
        // The slot is filled before this call, so a nested getInstance() would find the new
        // manager instead of creating a second one.
        CommonFunction::getInstance()->initUserConsent();
    }
    return slot.get();
}

void ConsentManager::destroyInstance() {
    instanceSlot().reset();
}

ConsentManager::ConsentManager(engine::UserStore& store)
    : store_(store), consent_(static_cast<int>(store.getIntegerForKey(kConsentKey, kNeverAsked))) {}

const std::array<const char*, 32>& ConsentManager::privacyRegions() {
    static constexpr std::array<const char*, 32> kRegions = {
        "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE",
        "GR", "HU", "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT",
        "RO", "SK", "SI", "ES", "SE", "GB", "IS", "LI", "NO", "US"};
    return kRegions;
}

void ConsentManager::store(int consent) {
    consent_ = consent;
    store_.setIntegerForKey(kConsentKey, consent);
    store_.flush();
}

bool ConsentManager::requestUserConsent() {
    if (consent_ == kNeverAsked) {
        // Nothing is stored on this path: the answer stays at -1, and the question comes up again
        // at the next launch until setUserConsent runs.
        if (isPrivacyRegion())
            return true;
        store(kGranted);
    }
    updateUserConsent();
    return false;
}

void ConsentManager::setUserConsent(bool granted) {
    store(granted ? kGranted : kRefused);
}

void ConsentManager::updateUserConsent() {
    // Only a refusal sends false: -1 and 1 both send true, 0 sends false.
    CommonFunction::getInstance()->setUserConsent(consent_ != kRefused);
}

bool ConsentManager::isPrivacyRegion() const {
    CommonFunction* java = CommonFunction::getInstance();
    if (java->isChinaRelease())
        return false;
    const std::string country = java->getCountryCode();
    for (const char* region : privacyRegions()) {
        // The match is exact, so the bridge's code has to be in upper case like the table.
        if (country == region)
            return true;
    }
    return false;
}

void ConsentManager::showUserConsentDialog() {
    const std::string message = LocalizedString("TEXT_CONSENT_WHY") + "\n" +
                                LocalizedString("TEXT_CONSENT_ASK") + "\n" +
                                LocalizedString("TEXT_CONSENT_DESC");
    CommonFunction::getInstance()->showUserConsentDialog(LocalizedString("TEXT_NOTICE"), message,
                                                         LocalizedString("TEXT_CONSENT_YES"),
                                                         LocalizedString("TEXT_CONSENT_NO"));
}

void ConsentManager::grantAppTrackingPermission(const std::function<void(bool)>& callback) {
    CommonFunction::getInstance()->grantAppTrackingPermission(callback);
}

#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class UserStore;
}

// Whether the player agreed to the collection of usage data, and when to ask. The answer lives
// in the platform store's own integer entry "KEY_USER_CONSENT" (−1 never asked, 0 refused,
// 1 granted), read once when the manager is created; the dialog is asked for only in the
// privacy regions, and only while the answer is unknown. The Java part is told the current
// answer on every launch. Process-wide singleton; main thread.
class ConsentManager {
public:
    static constexpr const char* kConsentKey = "KEY_USER_CONSENT";
    static constexpr int kNeverAsked = -1;
    static constexpr int kRefused = 0;
    static constexpr int kGranted = 1;

    // On first call: reads the stored answer and prepares the Java part's consent.
    static ConsentManager* getInstance();
    // Drops the instance; the next getInstance() reads the store again (tests).
    static void destroyInstance();

    explicit ConsentManager(engine::UserStore& store);

    // True when the dialog must be shown now. Outside the privacy regions an unknown answer
    // becomes "granted" silently; whenever false is returned the Java part has been told.
    bool requestUserConsent();
    // Stores the answer at once.
    void setUserConsent(bool granted);
    // Tells the Java part whether the consent is not refused.
    void updateUserConsent();
    // False in the China release; otherwise whether the device country is a privacy region
    // (an unknown, empty country is not).
    bool isPrivacyRegion() const;
    // The localised title, message and answers, handed to the Java part's dialog.
    void showUserConsentDialog();
    // Forwarded to the bridge; on this platform the callback runs at once with true.
    void grantAppTrackingPermission(const std::function<void(bool)>& callback);

    int getConsent() const { return consent_; }

    // The two-letter codes of the countries whose law asks for the consent.
    static const std::array<const char*, 32>& privacyRegions();

private:
    void store(int consent);

    engine::UserStore& store_;
    int consent_ = kNeverAsked;
};

#pragma once

#include <functional>
#include <string>

// Handler of the common callback protocol: (command, value) texts sent by the app's Java
// part, delivered on the Java part's thread (or, on the desktop, on a worker thread).
using CommonCallback = std::function<void(const std::string& command, const std::string& value)>;

// The device services that the phone's Java part performs for the game. CommonFunction
// forwards every operation here. Two implementations exist: the JNI bridge, which calls the
// Java class of the app, and the desktop bridge of the host. Every operation has the answer
// of an unreachable Java part as its default (nothing done, false, 0, empty text), which is
// also what the game gets before a bridge is installed. Called from the main thread.
class Bridge {
public:
    virtual ~Bridge() = default;

    // Loading indicator and sharing.
    virtual void initLoadingIndicator() {}
    virtual void initGameShare() {}
    virtual void setGameShareInfo(const std::string& text, const std::string& link,
                                  const std::string& hashtag, const std::string& imagePath) {
        (void)text, (void)link, (void)hashtag, (void)imagePath;
    }
    // The outcome comes back as command "GameShare", value "1" on success.
    virtual void showGameShare() {}

    // Stores the handler (null drops later messages) and registers the native entry.
    virtual void setCommonCallback(CommonCallback handler) { (void)handler; }

    // Attribution data of a deep link.
    virtual void setDeepLinkSource(const std::string& source) { (void)source; }
    virtual void setDeepLinkCampaign(const std::string& campaign) { (void)campaign; }

    // Build and device facts.
    virtual bool isChinaRelease() { return false; }
    virtual bool isTablet() { return false; }
    virtual std::string getPackageName() { return {}; }
    virtual std::string getPackageVersion() { return {}; }
    virtual std::string getOSVersion() { return {}; }
    virtual std::string getModelName() { return {}; }
    virtual std::string getADID() { return {}; }
    // Two-letter upper-case country code of the device.
    virtual std::string getCountryCode() { return {}; }
    virtual bool isAppInstalled(const std::string& urlScheme) {
        (void)urlScheme;
        return false;
    }

    // Consent: the answer comes back as command "UserConsent", value "1" or "0".
    virtual void initUserConsent() {}
    virtual void setUserConsent(bool granted) { (void)granted; }
    virtual void showUserConsentDialog(const std::string& title, const std::string& message,
                                       const std::string& yes, const std::string& no) {
        (void)title, (void)message, (void)yes, (void)no;
    }
    // On acceptance the tag comes back as a command with value "1".
    virtual void showAlert(const std::string& tag, const std::string& title,
                           const std::string& message, const std::string& cancel,
                           const std::string& accept, const std::string& link) {
        (void)tag, (void)title, (void)message, (void)cancel, (void)accept, (void)link;
    }

    // Local notifications; delays and intervals in minutes.
    virtual void scheduleNotification(const std::string& text, const std::string& identifier,
                                      int delayMinutes, int reserved, bool repeats,
                                      int intervalMinutes) {
        (void)text, (void)identifier, (void)delayMinutes, (void)reserved, (void)repeats,
            (void)intervalMinutes;
    }
    virtual void cancelAllNotifications() {}

    // The whole local key-value store as one JSON object text.
    virtual std::string getSavedDataJsonString() { return {}; }

    // Haptic feedback. The phone's Java part does nothing with these; they stay here so a
    // bridge (and a test) sees what the game asked for.
    virtual void initHapticFeedback() {}
    virtual void createHapticFeedbackImpact(int style) { (void)style; }
    virtual void generateHapticFeedbackImpact() {}
    virtual void destroyHapticFeedbackImpact() {}
    virtual void createHapticFeedbackNotification() {}
    virtual void generateHapticFeedbackNotification(int type) { (void)type; }
    virtual void destroyHapticFeedbackNotification() {}
    virtual void createHapticFeedbackSelection() {}
    virtual void generateHapticFeedbackSelection() {}
    virtual void destroyHapticFeedbackSelection() {}
};

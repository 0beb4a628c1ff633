#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/platform/Bridge.h"

// The game's one way to the device services of the app's Java part. Every operation forwards
// to the installed Bridge (the JNI bridge on the phone, the desktop bridge in the host); with
// none installed, each answers as an unreachable Java part does: nothing, false, 0 or an
// empty text. A few operations are answered here without the Java part. Process-wide; called
// from the main thread (the callback handler runs on the Java part's thread).
class CommonFunction {
public:
    static CommonFunction* getInstance();

    // Installs the bridge every operation goes to; null restores the unreachable answers.
    void setBridge(std::unique_ptr<Bridge> bridge);
    Bridge* getBridge() const { return bridge_.get(); }

    void initLoadingIndicator() { bridge_->initLoadingIndicator(); }
    void initGameShare() { bridge_->initGameShare(); }
    void setGameShareInfo(const std::string& text, const std::string& link,
                          const std::string& hashtag, const std::string& imagePath) {
        bridge_->setGameShareInfo(text, link, hashtag, imagePath);
    }
    void showGameShare() { bridge_->showGameShare(); }
    void setCommonCallback(CommonCallback handler) {
        bridge_->setCommonCallback(std::move(handler));
    }
    void setDeepLinkSource(const std::string& source) { bridge_->setDeepLinkSource(source); }
    void setDeepLinkCampaign(const std::string& campaign) {
        bridge_->setDeepLinkCampaign(campaign);
    }
    bool isChinaRelease() { return bridge_->isChinaRelease(); }
    bool isTablet() { return bridge_->isTablet(); }
    std::string getPackageName() { return bridge_->getPackageName(); }
    std::string getPackageVersion() { return bridge_->getPackageVersion(); }
    std::string getOSVersion() { return bridge_->getOSVersion(); }
    std::string getModelName() { return bridge_->getModelName(); }
    std::string getADID() { return bridge_->getADID(); }
    std::string getCountryCode() { return bridge_->getCountryCode(); }
    bool isAppInstalled(const std::string& urlScheme) { return bridge_->isAppInstalled(urlScheme); }
    void initUserConsent() { bridge_->initUserConsent(); }
    void setUserConsent(bool granted) { bridge_->setUserConsent(granted); }
    void showUserConsentDialog(const std::string& title, const std::string& message,
                               const std::string& yes, const std::string& no) {
        bridge_->showUserConsentDialog(title, message, yes, no);
    }
    void showAlert(const std::string& tag, const std::string& title, const std::string& message,
                   const std::string& cancel, const std::string& accept, const std::string& link) {
        bridge_->showAlert(tag, title, message, cancel, accept, link);
    }
    void scheduleNotification(const std::string& text, const std::string& identifier,
                              int delayMinutes, int reserved, bool repeats, int intervalMinutes) {
        bridge_->scheduleNotification(text, identifier, delayMinutes, reserved, repeats,
                                      intervalMinutes);
    }
    void cancelAllNotifications() { bridge_->cancelAllNotifications(); }
    std::string getSavedDataJsonString() { return bridge_->getSavedDataJsonString(); }

    // Haptic feedback, passed through unchanged.
    void initHapticFeedback() { bridge_->initHapticFeedback(); }
    void createHapticFeedbackImpact(int style) { bridge_->createHapticFeedbackImpact(style); }
    void generateHapticFeedbackImpact() { bridge_->generateHapticFeedbackImpact(); }
    void destroyHapticFeedbackImpact() { bridge_->destroyHapticFeedbackImpact(); }
    void createHapticFeedbackNotification() { bridge_->createHapticFeedbackNotification(); }
    void generateHapticFeedbackNotification(int type) {
        bridge_->generateHapticFeedbackNotification(type);
    }
    void destroyHapticFeedbackNotification() { bridge_->destroyHapticFeedbackNotification(); }
    void createHapticFeedbackSelection() { bridge_->createHapticFeedbackSelection(); }
    void generateHapticFeedbackSelection() { bridge_->generateHapticFeedbackSelection(); }
    void destroyHapticFeedbackSelection() { bridge_->destroyHapticFeedbackSelection(); }

    // Answered here on this platform, without the Java part.
    void grantNotificationPermission() {}
    bool checkAppTrackingPermission() { return true; }
    // Calls `callback(true)` at once, before returning.
    void grantAppTrackingPermission(const std::function<void(bool)>& callback) {
        if (callback)
            callback(true);
    }

private:
    CommonFunction();
    std::unique_ptr<Bridge> bridge_;
};

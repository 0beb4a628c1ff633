/*
 * Stands in for the platform side: commands become text lines in one list, and queries are
 * answered from public fields a test fills in beforehand. The commands go through record(), which
 * appends under the mutex; calls() and called() read the list back under the same mutex. Queries
 * such as isTablet() or getSavedDataJsonString() leave no line, so a test can't tell from the list
 * that they were asked. The mutex guards the list alone, not the public fields or the stored
 * callback.
 */
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "game/platform/Bridge.h"

// The Java part for tests: answers with the device facts a test sets and records every call
// as one line ("showAlert(tag|title|...)", "createHapticFeedbackImpact(2)"), so a test can
// check what reached the Java part, in order. Calls may come from any thread.
class RecordingBridge : public Bridge {
public:
    // The getters read these fields without the mutex, so a test should set them while no other
    // thread is calling the bridge.
    bool chinaRelease = false;
    bool tablet = false;
    std::string countryCode;
    std::string packageName = "com.example.bite";
    std::string packageVersion = "1.2.3";
    std::string osVersion = "14";
    std::string modelName = "Pixel 9";
    std::string adid = "38400000-8cf0-11bd-b23e-10b96e40000d";
    std::string savedData = "{}";
    // When set, answers getSavedDataJsonString instead of savedData (the store as it is then).
    std::function<std::string()> savedDataSource;
    // The callback from the latest setCommonCallback(), kept so that a test can call it itself.
    CommonCallback handler;
    // False before the first setCommonCallback() and again after one that passes an empty
    // callback.
    bool handlerSet = false;

    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // recording.
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void clearCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }
    // Matches from the start of a line, so "showAlert(" finds that call whatever its arguments,
    // but "createHapticFeedbackImpact(2" would also match a style of 20. Add the closing bracket
    // to pin the value down.
    bool called(const std::string& prefix) const {
        for (const std::string& call : calls()) {
            if (call.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }

    void initLoadingIndicator() override { record("initLoadingIndicator()"); }
    void initGameShare() override { record("initGameShare()"); }
    void setGameShareInfo(const std::string& text, const std::string& link,
                          const std::string& hashtag, const std::string& imagePath) override {
        // Arguments are joined with '|' and not escaped: the texts "a|b" and "c" give the same
        // "a|b|c" as "a" and "b|c".
        record("setGameShareInfo(" + text + "|" + link + "|" + hashtag + "|" + imagePath + ")");
    }
    void showGameShare() override { record("showGameShare()"); }
    void setCommonCallback(CommonCallback h) override {
        // The line is built before h is moved from, because its state after the move is
        // unspecified.
        record(std::string("setCommonCallback(") + (h ? "handler" : "null") + ")");
        handler = std::move(h);
        handlerSet = static_cast<bool>(handler);
    }
    void setDeepLinkSource(const std::string& s) override {
        record("setDeepLinkSource(" + s + ")");
    }
    void setDeepLinkCampaign(const std::string& c) override {
        record("setDeepLinkCampaign(" + c + ")");
    }
    bool isChinaRelease() override { return chinaRelease; }
    bool isTablet() override { return tablet; }
    std::string getPackageName() override { return packageName; }
    std::string getPackageVersion() override { return packageVersion; }
    std::string getOSVersion() override { return osVersion; }
    std::string getModelName() override { return modelName; }
    std::string getADID() override { return adid; }
    std::string getCountryCode() override { return countryCode; }
    void initUserConsent() override { record("initUserConsent()"); }
    void setUserConsent(bool granted) override {
        record(std::string("setUserConsent(") + (granted ? "true" : "false") + ")");
    }
    void showUserConsentDialog(const std::string& title, const std::string& message,
                               const std::string& yes, const std::string& no) override {
        record("showUserConsentDialog(" + title + "|" + message + "|" + yes + "|" + no + ")");
    }
    void showAlert(const std::string& tag, const std::string& title, const std::string& message,
                   const std::string& cancel, const std::string& accept,
                   const std::string& link) override {
        record("showAlert(" + tag + "|" + title + "|" + message + "|" + cancel + "|" + accept +
               "|" + link + ")");
    }
    void scheduleNotification(const std::string& text, const std::string& identifier, int delay,
                              int reserved, bool repeats, int interval) override {
        record("scheduleNotification(" + text + "|" + identifier + "|" + std::to_string(delay) +
               "|" + std::to_string(reserved) + "|" + (repeats ? "true" : "false") + "|" +
               std::to_string(interval) + ")");
    }
    void cancelAllNotifications() override { record("cancelAllNotifications()"); }
    std::string getSavedDataJsonString() override {
        // A set savedDataSource wins over savedData and runs anew at each query, so it can follow
        // a store that changes during the test.
        return savedDataSource ? savedDataSource() : savedData;
    }

    void initHapticFeedback() override { record("initHapticFeedback()"); }
    void createHapticFeedbackImpact(int style) override {
        record("createHapticFeedbackImpact(" + std::to_string(style) + ")");
    }
    void generateHapticFeedbackImpact() override { record("generateHapticFeedbackImpact()"); }
    void destroyHapticFeedbackImpact() override { record("destroyHapticFeedbackImpact()"); }
    void createHapticFeedbackNotification() override {
        record("createHapticFeedbackNotification()");
    }
    void generateHapticFeedbackNotification(int type) override {
        record("generateHapticFeedbackNotification(" + std::to_string(type) + ")");
    }
    void destroyHapticFeedbackNotification() override {
        record("destroyHapticFeedbackNotification()");
    }
    void createHapticFeedbackSelection() override { record("createHapticFeedbackSelection()"); }
    void generateHapticFeedbackSelection() override { record("generateHapticFeedbackSelection()"); }
    void destroyHapticFeedbackSelection() override { record("destroyHapticFeedbackSelection()"); }

private:
    // The caller has built the whole line by now, so the lock is held just for the append. Lines
    // stand in the order in which threads got the lock.
    void record(std::string call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Mutable so that the const calls() can lock it. It is not recursive, so called() must leave
    // the locking to calls().
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

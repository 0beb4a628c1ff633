#pragma once

namespace engine {
class SettingsStore;
}

// Styles and types of feedback, passed through unchanged to the Java part.
enum FeedbackImpactStyle : int {
    FeedbackImpactStyleLight = 0,
    FeedbackImpactStyleMedium = 1,
    FeedbackImpactStyleHeavy = 2,
};
enum FeedbackNotificationType : int {
    FeedbackNotificationTypeSuccess = 0,
    FeedbackNotificationTypeWarning = 1,
    FeedbackNotificationTypeError = 2,
};

// The game's one switch for vibration feedback. Requests to prepare and play feedback reach
// the Java part (through CommonFunction) only while the switch is on; release calls always
// pass, so feedback prepared before the switch went off is still released. The switch is the
// bool entry "KEY_HAPTIC" (default true) of the platform's settings store. Process-wide; main
// thread.
class HapticManager {
public:
    static HapticManager* getInstance();
    // A manager on the caller's store (tests): reads the switch and prepares the Java side.
    explicit HapticManager(engine::SettingsStore* store);
    HapticManager(const HapticManager&) = delete;
    HapticManager& operator=(const HapticManager&) = delete;

    // --- The switch ---------------------------------------------------------------------------
    void setHaptic(bool enabled);
    bool getHaptic() const { return haptic_; }

    // --- Impact, notification and selection feedback ---------------------------------------
    void createFeedbackImpact(FeedbackImpactStyle style);
    void generateFeedbackImpact();
    void destroyFeedbackImpact();
    void createFeedbackNotification();
    void generateFeedbackNotification(FeedbackNotificationType type);
    void destroyFeedbackNotification();
    void createFeedbackSelection();
    void generateFeedbackSelection();
    void destroyFeedbackSelection();
    // Impact, notification, then selection.
    void destroyAllFeedback();

private:
    engine::SettingsStore* store_;
    bool haptic_;
};

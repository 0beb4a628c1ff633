#pragma once

#include <string>

namespace engine {
class SettingsStore;
}

// Gates and forwards the local reminders that the game schedules when it goes to the
// background. The switch is the bool entry "KEY_NOTIF" (default true) of the platform's
// settings store, read once at creation. Process-wide; main thread.
class NotificationManager {
public:
    static NotificationManager* getInstance();
    explicit NotificationManager(engine::SettingsStore* store);

    // Asks for permission to notify; on this platform nothing is asked.
    void grantPermission();
    // Forwarded to the Java part unchanged while notifications are allowed. Minutes; the
    // fourth value is always 0.
    void scheduleNotification(const std::string& text, const std::string& identifier,
                              int delayMinutes, int reserved, bool repeats, int intervalMinutes);
    // Always forwarded.
    void cancelAllNotifications();

    bool isEnabled() const { return enabled_; }

private:
    bool enabled_;
};

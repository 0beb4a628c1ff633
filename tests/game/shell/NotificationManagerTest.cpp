/*
 * Checks that notification requests reach the bridge unchanged and in order, and that the stored
 * switch stops scheduling but not cancelling.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/NotificationManager.h"
#include "tests/support/BridgeFixture.h"

namespace {

using Calls = std::vector<std::string>;

class NotificationManagerTest : public BridgeFixture {};

TEST_F(NotificationManagerTest, ForwardsTheSixValuesUnchangedWhenAllowed) {
    NotificationManager notifications(&store());
    EXPECT_TRUE(notifications.isEnabled());
    notifications.scheduleNotification("Come back", "DAILY_2100", 1201, 0, true, 1440);
    notifications.cancelAllNotifications();
    EXPECT_EQ(bridge->calls(), (Calls{"scheduleNotification(Come back|DAILY_2100|1201|0|true|1440)",
                                      "cancelAllNotifications()"}));
}

TEST_F(NotificationManagerTest, SwitchedOffSchedulesNothingButStillCancels) {
    // Stored before the manager is constructed. The test above stores nothing and finds
    // notifications enabled.
    store().setBoolForKey("KEY_NOTIF", false);
    NotificationManager notifications(&store());
    EXPECT_FALSE(notifications.isEnabled());
    notifications.scheduleNotification("Day 3", "DAY_3", 4320, 0, false, 0);
    notifications.grantPermission();
    notifications.cancelAllNotifications();
    // The exact list shows that grantPermission() is held back too, while cancelling still removes
    // what was scheduled earlier.
    EXPECT_EQ(bridge->calls(), (Calls{"cancelAllNotifications()"}));
}

}  // namespace

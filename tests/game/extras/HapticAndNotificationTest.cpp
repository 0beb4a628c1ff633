/*
 * Checks that the haptic and notification managers pass requests to the bridge while their switch
 * is on, and that with the switch off they hold requests back but still let releases and cancels
 * through. The tests build a manager on the shared store, call it, and compare the bridge's whole
 * record with the expected list, so a missing, extra or reordered call fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/foundation/HapticManager.h"
#include "game/shell/NotificationManager.h"
#include "tests/game/extras/ExtrasFixture.h"

namespace {

using Calls = std::vector<std::string>;

class HapticManagerTest : public ExtrasFixture {};

TEST_F(HapticManagerTest, FreshInstallIsOnAndPreparesTheJavaSide) {
    HapticManager haptics(&store());
    EXPECT_TRUE(haptics.getHaptic());
    EXPECT_EQ(bridge->calls(), (Calls{"initHaptic"}));
}

TEST_F(HapticManagerTest, EveryRequestPassesWhileOn) {
    HapticManager haptics(&store());
    // Building the manager has already recorded "initHaptic"; clearing leaves only the requests
    // below to compare.
    bridge->clearCalls();
    haptics.createFeedbackImpact(FeedbackImpactStyleHeavy);
    haptics.generateFeedbackImpact();
    haptics.createFeedbackNotification();
    haptics.generateFeedbackNotification(FeedbackNotificationTypeWarning);
    haptics.createFeedbackSelection();
    haptics.generateFeedbackSelection();
    haptics.destroyAllFeedback();
    EXPECT_EQ(bridge->calls(),
              (Calls{"createImpact(2)", "generateImpact", "createNotification",
                     "generateNotification(1)", "createSelection", "generateSelection",
                     "destroyImpact", "destroyNotification", "destroySelection"}));
}

TEST_F(HapticManagerTest, SwitchedOffOnlyReleasesPass) {
    {
        // The inner scope ends this manager before the store is reopened, so the next one has to
        // take the switch from the file.
        HapticManager haptics(&store());
        haptics.setHaptic(false);
    }
    // The typed bool entry of the store, read back on the next launch.
    reopenStore();
    // The default is the opposite of the expected value, so a missing key would fail here.
    EXPECT_FALSE(store().getBoolForKey("KEY_HAPTIC", true));
    HapticManager haptics(&store());
    EXPECT_FALSE(haptics.getHaptic());
    bridge->clearCalls();
    haptics.createFeedbackImpact(FeedbackImpactStyleLight);
    haptics.generateFeedbackImpact();
    haptics.createFeedbackNotification();
    haptics.generateFeedbackNotification(FeedbackNotificationTypeError);
    haptics.createFeedbackSelection();
    haptics.generateFeedbackSelection();
    // This call and destroyAllFeedback each release the impact, hence "destroyImpact" twice:
    // releases pass even though no create reached the bridge.
    haptics.destroyFeedbackImpact();
    haptics.destroyAllFeedback();
    EXPECT_EQ(bridge->calls(),
              (Calls{"destroyImpact", "destroyImpact", "destroyNotification", "destroySelection"}));

    haptics.setHaptic(true);
    bridge->clearCalls();
    haptics.generateFeedbackSelection();
    EXPECT_EQ(bridge->calls(), (Calls{"generateSelection"}));
}

class NotificationManagerTest : public ExtrasFixture {};

TEST_F(NotificationManagerTest, ForwardsTheSixValuesUnchangedWhenAllowed) {
    NotificationManager notifications(&store());
    EXPECT_TRUE(notifications.isEnabled());
    notifications.scheduleNotification("Come back", "DAILY_2100", 1201, 0, true, 1440);
    notifications.cancelAllNotifications();
    EXPECT_EQ(bridge->calls(),
              (Calls{"schedule(Come back|DAILY_2100|1201|0|1|1440)", "cancelAll"}));
}

TEST_F(NotificationManagerTest, SwitchedOffSchedulesNothingButStillCancels) {
    // Stored before the manager is built, so it starts switched off.
    store().setBoolForKey("KEY_NOTIF", false);
    NotificationManager notifications(&store());
    EXPECT_FALSE(notifications.isEnabled());
    notifications.scheduleNotification("Day 3", "DAY_3", 4320, 0, false, 0);
    // With the switch off, asking for permission leaves no line in the record either.
    notifications.grantPermission();
    notifications.cancelAllNotifications();
    EXPECT_EQ(bridge->calls(), (Calls{"cancelAll"}));
}

}  // namespace

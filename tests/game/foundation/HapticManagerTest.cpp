/*
 * Checks which haptic requests reach the Java side by comparing the calls recorded on the bridge
 * with exact, ordered lists. The tests build HapticManager objects on the fixture's store, so a
 * setting passes from one manager to the next through its stored entry. Constructing a manager
 * records a call of its own, so a test clears the recording before the part it measures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/foundation/HapticManager.h"
#include "tests/support/BridgeFixture.h"

namespace {

using Calls = std::vector<std::string>;

class HapticManagerTest : public BridgeFixture {};

TEST_F(HapticManagerTest, FreshInstallIsOnAndPreparesTheJavaSide) {
    HapticManager haptics(&store());
    EXPECT_TRUE(haptics.getHaptic());
    EXPECT_EQ(bridge->calls(), (Calls{"initHapticFeedback()"}));
}

TEST_F(HapticManagerTest, EveryRequestPassesWhileOn) {
    HapticManager haptics(&store());
    bridge->clearCalls();
    haptics.createFeedbackImpact(FeedbackImpactStyleHeavy);
    haptics.generateFeedbackImpact();
    haptics.createFeedbackNotification();
    haptics.generateFeedbackNotification(FeedbackNotificationTypeWarning);
    haptics.createFeedbackSelection();
    haptics.generateFeedbackSelection();
    // One call fans out into three releases: impact, notification, selection, in that order.
    haptics.destroyAllFeedback();
    EXPECT_EQ(bridge->calls(),
              (Calls{"createHapticFeedbackImpact(2)", "generateHapticFeedbackImpact()",
                     "createHapticFeedbackNotification()", "generateHapticFeedbackNotification(1)",
                     "createHapticFeedbackSelection()", "generateHapticFeedbackSelection()",
                     "destroyHapticFeedbackImpact()", "destroyHapticFeedbackNotification()",
                     "destroyHapticFeedbackSelection()"}));
}

TEST_F(HapticManagerTest, SwitchedOffOnlyReleasesPass) {
    {
        // The scope ends this manager before the store is reopened, so the next one must learn the
        // setting from the stored entry.
        HapticManager haptics(&store());
        haptics.setHaptic(false);
    }
    // The typed bool entry of the store, read back on the next launch.
    reopenStore();
    // The default is true, so false can come only from a stored entry.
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
    // Releases are not merged: this one plus the three of destroyAllFeedback() gives four calls,
    // with impact listed twice.
    haptics.destroyFeedbackImpact();
    haptics.destroyAllFeedback();
    EXPECT_EQ(bridge->calls(),
              (Calls{"destroyHapticFeedbackImpact()", "destroyHapticFeedbackImpact()",
                     "destroyHapticFeedbackNotification()", "destroyHapticFeedbackSelection()"}));

    haptics.setHaptic(true);
    bridge->clearCalls();
    haptics.generateFeedbackSelection();
    EXPECT_EQ(bridge->calls(), (Calls{"generateHapticFeedbackSelection()"}));
}

}  // namespace

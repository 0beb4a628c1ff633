/*
 * Checks when SocialMediaPromotion::run raises its alert, by handing it chosen times instead of
 * waiting. The tests go through foreground(), which runs the promotion once and compares its
 * result with what reached the recording bridge. The count and the time live in the test's store,
 * so successive calls within a test build on each other and their order matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/foundation/LocaleManager.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/SocialMediaPromotion.h"
#include "tests/game/records/TestStore.h"
#include "tests/support/RecordingBridge.h"

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kStart = 1700000000;

class SocialMediaPromotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto recording = std::make_unique<RecordingBridge>();
        // The raw pointer has to be taken before the move, which leaves recording empty.
        bridge = recording.get();
        CommonFunction::getInstance()->setBridge(std::move(recording));
    }
    void TearDown() override { CommonFunction::getInstance()->setBridge(nullptr); }

    // One return to the foreground at `now`; true when the alert came up.
    bool foreground(int64_t now) {
        // Without this, an alert from an earlier call would still be found below and contradict a
        // false result.
        bridge->clearCalls();
        const bool shown = SocialMediaPromotion::run(*store.data(), store.store(),
                                                     *CommonFunction::getInstance(), now);
        EXPECT_EQ(shown, bridge->called("showAlert(SocialMedia|"));
        return shown;
    }
    int shownCount() {
        return store.data()->loadData(SocialMediaPromotion::kShowCountKey, 0, false);
    }

    TestStore store;
    RecordingBridge* bridge = nullptr;
};

TEST_F(SocialMediaPromotionTest, AlertsComeAtGrowingIntervalsAndNeverAFourthTime) {
    EXPECT_FALSE(foreground(kStart));  // starts the clock only
    EXPECT_EQ(store.data()->loadData(SocialMediaPromotion::kTimeKey, 0LL, false), kStart);
    EXPECT_FALSE(foreground(kStart + 23 * kHour));
    // From here on t is the time of the latest alert, from which the next wait is measured.
    int64_t t = kStart + 25 * kHour;
    EXPECT_TRUE(foreground(t));
    EXPECT_EQ(shownCount(), 1);

    // This is already 72 hours after kStart, so the refusal shows that the wait of 48 hours runs
    // from the last alert. The limit is inclusive: 48 hours exactly is enough.
    EXPECT_FALSE(foreground(t + 47 * kHour));
    t += 48 * kHour;
    EXPECT_TRUE(foreground(t));
    EXPECT_EQ(shownCount(), 2);

    EXPECT_FALSE(foreground(t + 71 * kHour));
    t += 72 * kHour;
    EXPECT_TRUE(foreground(t));
    EXPECT_EQ(shownCount(), 3);

    EXPECT_FALSE(foreground(t + 1000 * kHour));
}

TEST_F(SocialMediaPromotionTest, TheAlertCarriesTheLocalisedTextsAndLink) {
    foreground(kStart);
    ASSERT_TRUE(foreground(kStart + SocialMediaPromotion::kDaySeconds));
    const std::string expected = "showAlert(SocialMedia|" + LocalizedString("TEXT_APP_NAME") + "|" +
                                 LocalizedString("TEXT_SOCIAL_MEDIA_PROMOTION_MESSAGE") + "|" +
                                 LocalizedString("TEXT_CANCEL") + "|" + LocalizedString("TEXT_OK") +
                                 "|" + LocalizedString("URL_SOCIAL_MEDIA_PROMOTION_PAGE") + ")";
    EXPECT_EQ(bridge->calls().back(), expected);
}

TEST_F(SocialMediaPromotionTest, AnAcceptedAlertEndsThePromotion) {
    foreground(kStart);
    ASSERT_TRUE(foreground(kStart + 25 * kHour));
    // What the context stores when the Java part reports the acceptance.
    store.data()->saveData(SocialMediaPromotion::kShowCountKey, 3, false);
    // Only one alert was shown, so the second would be long due by now; the stored 3 alone holds
    // it back.
    EXPECT_FALSE(foreground(kStart + 1000 * kHour));
}

TEST_F(SocialMediaPromotionTest, ALegacyCountOfTwoAllowsExactlyOneMoreAlert) {
    store.store().setIntegerForKey(SocialMediaPromotion::kShowCountKey, 2);
    store.store().setIntegerForKey(SocialMediaPromotion::kTimeKey, kStart);
    // A count of 2 selects the third wait, 72 hours, measured from the stored time.
    EXPECT_FALSE(foreground(kStart + 71 * kHour));
    EXPECT_TRUE(foreground(kStart + 72 * kHour));
    EXPECT_EQ(store.store().getStringForKey(SocialMediaPromotion::kShowCountKey), "3");
    EXPECT_FALSE(foreground(kStart + 1000 * kHour));
}

TEST_F(SocialMediaPromotionTest, UnreadableValuesAreReplacedByTheLegacyEntriesOrStartOver) {
    store.store().setStringForKey(SocialMediaPromotion::kShowCountKey, "garbled");
    store.store().setStringForKey(SocialMediaPromotion::kTimeKey, "garbled");
    // With no readable time the call acts as a first one: it starts the clock and shows nothing.
    EXPECT_FALSE(foreground(kStart));
    EXPECT_EQ(shownCount(), 0);
    EXPECT_EQ(store.data()->loadData(SocialMediaPromotion::kTimeKey, 0LL, false), kStart);
    EXPECT_TRUE(foreground(kStart + 24 * kHour));
}

}  // namespace

/*
 * Checks TimeManager against a clock that the tests set by hand. The fixture installs that clock
 * before a test builds its manager on data(); the test then moves the clock and calls updateTime,
 * pause or resume. What matters is how three times part ways: the current one follows the clock,
 * the last valid one moves when the validity rule accepts the reading, and the pause time is the
 * start of the background time that resume reports. Timestamps are local date and time written as
 * the digits of one decimal number, so seconds between two of them cannot be had by plain
 * subtraction.
 */
#include "game/foundation/TimeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "tests/support/BridgeFixture.h"

namespace {

// Offsets for the test clock, in seconds. The records keep the zone in whole hours, so 32400 here
// shows up as 9 in them, and kCst as 8.
constexpr int kJst = 9 * 3600;
constexpr int kCst = 8 * 3600;

// Writes down every notification, in order ("sleep 1800", "time 20240307103000").
class RecordingTimeListener : public TimeUpdateListener {
public:
    std::vector<std::string> events;
    SmartTime last;
    void onTimeUpdated(const SmartTime& time) override {
        last = time;
        events.push_back("time " + std::to_string(time.timestamp));
    }
    void onTimeUpdateFailed() override { events.push_back("failed"); }
    void onSleepTimeUpdated(long long seconds) override {
        events.push_back("sleep " + std::to_string(seconds));
    }
};

// Goes through the same digits and the same loader as a stored time: 2024, 3, 7, 9, 0, 0 becomes
// 20240307090000. The zone is in hours, unlike in setLocal. A date at or before 2017-10-13
// 18:52:00 would come back as the empty record, so the tests use later ones.
SmartTime record(int y, int mo, int d, int h, int mi, int s, int zone) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s);
    return TimeManager::loadSmartTime(TimeManager::stringToLong(digits), zone);
}

class TimeManagerTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        // The clock is installed globally as a pointer to a member of this fixture. It has to be
        // in place before a test makes its TimeManager, and TearDown has to take it out again, or
        // the pointer would outlive the fixture.
        engine::Clock::setCurrent(&clock);
        setLocal(kJst, 2024, 3, 7, 10, 0, 0);
    }
    void TearDown() override {
        engine::Clock::setCurrent(nullptr);
        BridgeFixture::TearDown();
    }
    void setLocal(int zone, int y, int mo, int d, int h, int mi, int s) {
        clock.setZone(zone, "test");
        clock.setLocal(y, mo, d, h, mi, s);
    }

    engine::TestClock clock;
};

TEST_F(TimeManagerTest, RecordFromStoredTimestamp) {
    const SmartTime t = TimeManager::loadSmartTime(20240307094501LL, 9);
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 7);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 45);
    EXPECT_EQ(t.second, 1);
    EXPECT_EQ(t.timezone, 9);
    EXPECT_EQ(t.timestamp, 20240307094501LL);
    EXPECT_EQ(t.dateString, "2024-3-7");

    // The lower limit itself is refused: 18:52:00 on that day gives the empty record, while one
    // second later, below, is accepted. Zero, negative and far too short numbers fall under the
    // same limit.
    for (long long tooEarly : {20171013185200LL, 0LL, -1LL, 12LL}) {
        const SmartTime empty = TimeManager::loadSmartTime(tooEarly, 9);
        EXPECT_EQ(empty.timestamp, 0);
        EXPECT_EQ(empty.year, 0);
        EXPECT_EQ(empty.dateString, "0-0-0");
    }
    EXPECT_EQ(TimeManager::loadSmartTime(20171013185201LL, 0).timestamp, 20171013185201LL);
}

TEST_F(TimeManagerTest, RecordFromLocalTimeTruncatesTheZoneTowardZero) {
    std::tm tm{};
    // A std::tm counts years from 1900 and months from 0, so 11 is December and the text must read
    // 2024-12-31.
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 58;
    struct Case {
        long offset;
        int zone;
    };
    // Half-hour zones show the rounding: 19800 s is 5.5 hours and gives 5, -12600 s is -3.5 hours
    // and gives -3, where rounding down would give -4. The timestamp stays the same throughout,
    // since it holds the local reading without the offset.
    for (const Case& c : {Case{19800, 5}, Case{-12600, -3}, Case{32400, 9}, Case{0, 0}}) {
        tm.tm_gmtoff = c.offset;
        const SmartTime t = TimeManager::loadSmartTime(&tm);
        EXPECT_EQ(t.timezone, c.zone) << c.offset;
        EXPECT_EQ(t.timestamp, 20241231235958LL);
        EXPECT_EQ(t.dateString, "2024-12-31");
    }
}

TEST_F(TimeManagerTest, DifferencesAcrossMonthsAndYears) {
    // The result is the second time minus the first. 2024 is a leap year, so this span is one hour
    // of February 28, all 24 of February 29 and one of March 1, 26 in all. With the arguments in
    // reverse order of time, as in the last pair, the result is negative.
    EXPECT_EQ(TimeManager::calculateTimeDiff(record(2024, 2, 28, 23, 0, 0, 9),
                                             record(2024, 3, 1, 1, 0, 0, 9)),
              26 * 3600);
    EXPECT_EQ(TimeManager::calculateTimeDiff(record(2023, 12, 31, 23, 59, 59, 9),
                                             record(2024, 1, 1, 0, 0, 0, 9)),
              1);
    EXPECT_EQ(TimeManager::calculateTimeDiff(record(2024, 3, 7, 10, 30, 0, 9),
                                             record(2024, 3, 7, 10, 0, 0, 9)),
              -1800);
    // The empty record is normalised like any other (it lies far in the past).
    EXPECT_GT(TimeManager::calculateTimeDiff(SmartTime(), record(2024, 3, 7, 10, 0, 0, 9)),
              2000LL * 365 * 86400);
}

TEST_F(TimeManagerTest, ValidityRuleAgainstTheLastTrustedTime) {
    TimeManager time(data());
    time.updateTime(TimeState::Update);  // 10:00 in zone 9 becomes the trusted time
    ASSERT_EQ(time.getLastValidTime().timestamp, 20240307100000LL);

    // The labels compare wall-clock readings with the trusted 10:00. In the same zone a time must
    // not be earlier; an equal one passes. In another zone the rule turns round: a later reading
    // is refused, and an earlier one passes up to a limit lying between 27 hours (07:00 the day
    // before) and 28 hours (06:00).
    struct Case {
        const char* what;
        SmartTime t;
        bool valid;
    };
    const Case cases[] = {
        {"later, same zone", record(2024, 3, 7, 10, 0, 1, 9), true},
        {"same moment, same zone", record(2024, 3, 7, 10, 0, 0, 9), true},
        {"earlier, same zone", record(2024, 3, 7, 9, 0, 0, 9), false},
        {"earlier, other zone", record(2024, 3, 7, 9, 0, 0, 8), true},
        {"27 hours earlier, other zone", record(2024, 3, 6, 7, 0, 0, 8), true},
        {"28 hours earlier, other zone", record(2024, 3, 6, 6, 0, 0, 8), false},
        {"a minute later, other zone", record(2024, 3, 7, 10, 1, 0, 8), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(time.isValidTime(c.t), c.valid) << c.what;
}

TEST_F(TimeManagerTest, FirstUpdateIsStoredProtectedAndReadBackNextLaunch) {
    {
        // The inner block ends the first manager before the store is reopened, so the second one
        // can learn the time from what was stored and not from its predecessor.
        TimeManager time(data());
        EXPECT_EQ(time.getLastValidTime().timestamp, 0);
        time.resume();
        EXPECT_EQ(time.getLastValidTime().timestamp, 20240307100000LL);
    }
    // The raw entry must not show the plain digits; reading through data() with the last argument
    // true gives them back.
    EXPECT_NE(store().getStringForKey("KEY_TIMESTAMP"), "20240307100000");
    EXPECT_EQ(data()->loadData("KEY_TIMESTAMP", std::string(), true), "20240307100000");
    EXPECT_EQ(data()->loadData("KEY_TIMEZONE", 0, true), 9);

    reopenStore();
    // Construction alone has to set all three times, as neither updateTime nor resume is called on
    // this manager.
    TimeManager next(data());
    EXPECT_EQ(next.getLastValidTime().timestamp, 20240307100000LL);
    EXPECT_EQ(next.getLastValidTime().timezone, 9);
    EXPECT_EQ(next.getCurrentTime().timestamp, 20240307100000LL);
    EXPECT_EQ(next.getPauseTime().timestamp, 20240307100000LL);
}

TEST_F(TimeManagerTest, DamagedStoredTimeCountsAsNone) {
    store().setStringForKey("KEY_TIMESTAMP", "not a protected text");
    TimeManager time(data());
    EXPECT_EQ(time.getLastValidTime().timestamp, 0);
    // With no trusted time to compare with, even a reading from the day before the fixture's
    // starting time is accepted.
    setLocal(kJst, 2024, 3, 6, 8, 0, 0);
    time.updateTime(TimeState::Update);
    EXPECT_EQ(time.getLastValidTime().timestamp, 20240306080000LL);
}

TEST_F(TimeManagerTest, ClockSetBackKeepsTheTrustedTimeButStillReports) {
    TimeManager time(data());
    time.updateTime(TimeState::Update);
    RecordingTimeListener listener;
    // The listener is attached after the first update, so its list starts with the report of the
    // clock that was set back.
    time.setTimeUpdateListener(&listener);

    setLocal(kJst, 2024, 3, 7, 9, 0, 0);
    time.updateTime(TimeState::Update);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"time 20240307090000"}));
    // The two times separate here: the current time and the listener follow the clock to 09:00,
    // while the trusted time, in memory and in the store, stays at 10:00.
    EXPECT_EQ(time.getCurrentTime().timestamp, 20240307090000LL);
    EXPECT_EQ(time.getLastValidTime().timestamp, 20240307100000LL);
    EXPECT_EQ(data()->loadData("KEY_TIMESTAMP", std::string(), true), "20240307100000");

    // Forward together with a zone change is not trusted either.
    setLocal(kCst, 2024, 3, 7, 11, 0, 0);
    time.updateTime(TimeState::Update);
    EXPECT_EQ(time.getLastValidTime().timestamp, 20240307100000LL);

    // Back by an hour with a zone change is (travelling west).
    setLocal(kCst, 2024, 3, 7, 9, 30, 0);
    time.updateTime(TimeState::Update);
    EXPECT_EQ(time.getLastValidTime().timestamp, 20240307093000LL);
    // The zone is stored along with the newly trusted time, so a later comparison knows which zone
    // that reading belongs to.
    EXPECT_EQ(data()->loadData("KEY_TIMEZONE", 0, true), 8);
}

TEST_F(TimeManagerTest, BackgroundTimeIsReportedBeforeTheTime) {
    TimeManager time(data());
    time.resume();
    RecordingTimeListener listener;
    time.setTimeUpdateListener(&listener);

    time.pause();
    clock.advanceSeconds(1800);
    time.resume();
    // The first entry comes from pause, which reports the time as well. On resume the 30 minutes
    // away arrive before the new time, so a listener can deal with the absence first.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"time 20240307100000", "sleep 1800",
                                                         "time 20240307103000"}));
}

TEST_F(TimeManagerTest, ClockSetBackDuringTheBackgroundGivesNoNegativeSleep) {
    TimeManager time(data());
    time.resume();
    RecordingTimeListener listener;
    time.setTimeUpdateListener(&listener);

    time.pause();
    clock.advanceSeconds(-3600);
    time.resume();
    ASSERT_EQ(listener.events.size(), 3u);
    // Entry 0 is the report made by pause, so entry 1 is the background time. The hour the clock
    // went back would give -3600; it is held at 0.
    EXPECT_EQ(listener.events[1], "sleep 0");
}

TEST_F(TimeManagerTest, PauseWithAnUntrustedClockMeasuresFromTheTrustedTime) {
    TimeManager time(data());
    time.resume();  // 10:00 trusted
    setLocal(kJst, 2024, 3, 7, 8, 0, 0);
    time.pause();  // clock set back: the pause counts from 10:00
    // 08:00 is earlier than the trusted 10:00 in the same zone, so it is refused as the start of
    // the pause. Otherwise turning the clock back before leaving would lengthen the absence: 08:00
    // to 10:20 is 8400 seconds, against the 1200 expected below.
    EXPECT_EQ(time.getPauseTime().timestamp, 20240307100000LL);

    RecordingTimeListener listener;
    // Attached after pause, so the first event recorded is the background time from resume.
    time.setTimeUpdateListener(&listener);
    setLocal(kJst, 2024, 3, 7, 10, 20, 0);
    time.resume();
    EXPECT_EQ(listener.events.front(), "sleep 1200");
}

TEST_F(TimeManagerTest, ListenerMayClearItselfInItsCallback) {
    // The listener removes itself while the manager is still inside the call to it, so the manager
    // must cope with the pointer turning null at that moment. The second resume then finds no
    // listener and the count stays at 1.
    struct OneShot : TimeUpdateListener {
        TimeManager* time = nullptr;
        int calls = 0;
        void onTimeUpdated(const SmartTime&) override {
            ++calls;
            time->setTimeUpdateListener(nullptr);
        }
        void onTimeUpdateFailed() override {}
    };
    TimeManager time(data());
    OneShot listener;
    listener.time = &time;
    time.setTimeUpdateListener(&listener);
    time.resume();
    time.resume();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(time.getTimeUpdateListener(), nullptr);
}

TEST_F(TimeManagerTest, TextHelpers) {
    // Reading stops at the first character that is not a digit: 12.9 gives 12 without rounding,
    // and text with no leading digits gives 0.
    EXPECT_EQ(TimeManager::stringToLong("20240307100000"), 20240307100000LL);
    EXPECT_EQ(TimeManager::stringToLong("12.9"), 12);
    EXPECT_EQ(TimeManager::stringToLong("abc"), 0);
    EXPECT_EQ(TimeManager::getTimeString(record(2024, 11, 20, 0, 0, 0, 0)), "2024-11-20");
    SmartTime wide;
    wide.year = 2000000000;
    wide.month = 12;
    wide.day = 31;
    // The full text, 2000000000-12-31, has 16 characters. A length of 15 shows that an oversized
    // date is cut short and does not run past its space.
    EXPECT_EQ(TimeManager::getTimeString(wide).size(), 15u);
}

}  // namespace

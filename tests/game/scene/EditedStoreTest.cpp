// Stored numbers at the edges of their range, as an edited store (or a very long career)
// holds them: the game reads them into range, and nothing wraps, loops long or loses a life.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "game/foundation/StoredKeys.h"
#include "game/gameplay/FoodManager.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"
#include "tests/game/scene/GameSceneFixture.h"

namespace {

constexpr int kTop = std::numeric_limits<int>::max();

class EditedStoreTest : public GameSceneFixture {
protected:
    // Takes a long long so that a case can hold values beyond an int; the last argument matches
    // the one stored() reads with.
    void put(const std::string& key, long long value) { data()->saveData(key, value, true); }
    // The game started again on what the store now holds.
    void restart() {
        // The store stays open and keeps its contents. Pointers taken from the old Game are dead
        // after this, so the tests fetch managers and entries again.
        Game::destroyInstance();
        Game::getInstance()->initInstance();
    }
    int eatEvents() const {
        int count = 0;
        for (const std::string& event : attribution->events) {
            // An event line starts with its name, so a match at position 0 counts the names
            // beginning with "eat" and ignores the values behind them.
            count += event.rfind("eat", 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

TEST_F(EditedStoreTest, MilestonesNeverRunPastTheFoodsEaten) {
    struct Case {
        int sent;
        int eaten;
        std::vector<int> due;
    };
    // Milestones go in steps of 100 from the sent count, not by round hundreds: kTop - 100 gives
    // kTop itself. From kTop - 50 the next step would pass the largest int, so nothing is due. A
    // negative sent count is taken as 0, which is why -1 with 120 eaten gives 100.
    const Case cases[] = {
        {0, 250, {100, 200}},
        {-1, 120, {100}},
        {100, 250, {200}},
        {kTop, 150, {}},
        {kTop - 50, kTop, {}},
        {kTop - 100, kTop, {kTop}},
        {std::numeric_limits<int>::min(), 100, {100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameScene::milestonesDue(c.sent, c.eaten), c.due) << c.sent << " " << c.eaten;
    }

    // With the sent count at the top, neither starting a run nor eating one more meal may send an
    // event or wrap the count.
    put(kSentFoodCountKey, kTop);
    startRun();
    EXPECT_EQ(eatEvents(), 0);
    EXPECT_EQ(stored(kSentFoodCountKey), kTop);
    surviveOneDay();
    EXPECT_EQ(eatEvents(), 0);
}

TEST_F(EditedStoreTest, ARecordCountAtTheTopStillKeepsTheNextLife) {
    RecordManager* records = game()->getRecordManager();
    for (int i = 0; i < 3; ++i) {
        records->addRecord(1, 1, 0, "2026/12/1  10:00", 5 + i, 1);
    }
    // Three records exist but the stored total claims kTop; after the restart the total has to be
    // 3 again.
    put("MY_TOTAL_SAVED_RECORD", kTop);
    restart();
    ASSERT_EQ(game()->getRecordManager()->getTotalRecords(), 3);

    startRun();
    reachDay(2);
    dieByEating();
    // The new life is counted on from the corrected total, 3 + 1, and not from kTop.
    EXPECT_EQ(stored("MY_TOTAL_SAVED_RECORD"), 4);
    restart();
    ASSERT_EQ(game()->getRecordManager()->getTotalRecords(), 4);
    // The life that ended on day 2 is read back first.
    EXPECT_EQ(game()->getRecordManager()->getCanReadRecord().front()->days, 2);
}

TEST_F(EditedStoreTest, BalancesReadIntoRangeAndStopAtTheLimit) {
    struct Case {
        long long stored;
        int read;
    };
    // Too large a balance is cut to the limit, a negative one becomes 0, and 1234 passes
    // unchanged.
    const Case cases[] = {
        {kTop - 5, kMaxTuruPower},
        {kTop, kMaxTuruPower},
        {kMaxTuruPower, kMaxTuruPower},
        {-50, 0},
        {-1, 0},
        {1234, 1234},
    };
    for (const Case& c : cases) {
        put(kAnotherFoodLeftKey, c.stored);
        restart();
        EXPECT_EQ(player()->getAnotherFoodCount(), c.read) << c.stored;
    }

    // Points earned at the limit keep the balance there, on screen and in the store.
    put(kAnotherFoodLeftKey, kTop - 5);
    // The restart already cuts the balance to the limit, so the 5 points are earned on a full
    // balance.
    restart();
    startRun();
    earnPoints(5);
    dieByEating();
    EXPECT_EQ(player()->getAnotherFoodCount(), kMaxTuruPower);
    EXPECT_EQ(stored(kAnotherFoodLeftKey), kMaxTuruPower);
}

TEST_F(EditedStoreTest, CountsStopAtTheLimit) {
    FoodInfo* food = game()->foodManager->getFood(1, 1);
    ASSERT_NE(food, nullptr);
    // The catalogue counts type and id from 1 and the collection from 0, so food (1, 1) is the
    // entry (0, 0) read below.
    const std::string eatKey = Collection::eatCountKey(food->type - 1, food->id - 1);
    const std::string deathKey = Collection::deathCountKey(food->type - 1, food->id - 1);
    put(eatKey, kTop);
    put(deathKey, -7);
    put(kDieCountKey, kTop);
    restart();
    Collection* entry = game()->getCollectionManager()->getCollection(0, 0);
    EXPECT_EQ(entry->getEat(), kMaxStoredCount);
    EXPECT_EQ(entry->getDeath(), 0);
    entry->addEat();
    entry->addDeath();
    EXPECT_EQ(entry->getEat(), kMaxStoredCount);
    EXPECT_EQ(stored(eatKey), kMaxStoredCount);
    // The stored -7 was read as 0, so one more death stores 1 and not -6.
    EXPECT_EQ(stored(deathKey), 1);
    game()->countDeathForReview();
    // Only the range is checked, so a count held at the limit and one started over would both
    // pass.
    EXPECT_GE(stored(kDieCountKey), 0);
    EXPECT_LE(stored(kDieCountKey), kMaxStoredCount);
}

TEST_F(EditedStoreTest, TimersOutsideTheDayAreReadIntoIt) {
    struct Case {
        long long minute, day;
        int readMinute, readDay;
    };
    // Minutes end at 1439, which is 24 * 60 - 1, and days at 366. Negative values become 0, and
    // the pair 600 and 100 is in range and stays as it is.
    const Case cases[] = {
        {-1, -1, 0, 0}, {99999, 99999, 1439, 366}, {kTop, kTop, 1439, 366}, {600, 100, 600, 100}};
    for (const Case& c : cases) {
        put(kMovieTimerKey, c.minute);
        put(kMovieTimerDayKey, c.day);
        restart();
        EXPECT_EQ(player()->bonusTimer, c.readMinute) << c.minute;
        EXPECT_EQ(player()->bonusTimerDay, c.readDay) << c.day;
    }
}

}  // namespace

/*
 * Plays whole lives through LifeRun and checks what each day does to the gauges, the point
 * balance, the death records and the food collection. The fixture wires one player, record list
 * and collection into the run, so a test acts through the run and reads the effect in the other
 * objects. A day is an offer, then eat or skip, then nextDay; after a fatal outcome die pays the
 * points and writes the record. Outcomes are forced by writing currentRisk on the offered food, 0
 * for a harmless meal and 100 for a fatal one. Tests outside the fixture use a catalogue built
 * from text, or the static rules alone.
 */
#include "game/gameplay/LifeRun.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>

#include "game/foundation/GameRandom.h"
#include "game/gameplay/DataRes.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/Player.h"
#include "game/records/CollectionManager.h"
#include "game/records/RecordManager.h"
#include "tests/game/gameplay/FoodFixtures.h"
#include "tests/game/records/TestStore.h"

namespace {

// A life on the shipped catalogue, with a fresh store under its records and collection.
class LifeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded before start draws the first offer, so the draws repeat from one test run to the
        // next.
        GameRandom::seed(11);
        ASSERT_TRUE(
            reader.loadXML(std::string(OMB_SOURCE_ASSET_DIR) + "/" + DataRes::foodDataPath("")));
        foods = reader.getFoodManager();
        // The collection is built over the foods and then handed back to them, so both must exist
        // before the run starts.
        collection = std::make_unique<CollectionManager>(foods);
        foods->setCollectionManager(collection.get());
        // The lookup returns each key unchanged, so these tests need no language table.
        records =
            std::make_unique<RecordManager>(16, foods, [](const std::string& key) { return key; });
        run = std::make_unique<LifeRun>(foods, &player, records.get(), collection.get());
        run->start();
    }

    // Type and id count from 1 while getCollection takes indexes from 0, so type 1 with id 1 is
    // entry (0, 0).
    Collection* entryOf(const FoodInfo* food) const {
        return collection->getCollection(food->type - 1, food->id - 1);
    }
    // Eats harmless meals until the given day has started.
    void reachDay(int day) {
        while (run->getDay() < day) {
            // An empty day may have a null offer, so the chance is only written when there is a
            // food to eat.
            if (!run->isNothingToEat()) {
                run->getOffer()->currentRisk = 0;
            }
            // ASSERT needs a void function and leaves only this helper, which also ends the loop;
            // the calling test goes on.
            ASSERT_TRUE(run->eat().survived);
            run->nextDay();
        }
    }
    // Needs an offered food. It stops before die, so a caller can still choose the date and look
    // at the state in between.
    void dieByEating() {
        run->getOffer()->currentRisk = 100;
        ASSERT_FALSE(run->eat().survived);
    }

    // Members are destroyed in reverse order: the run goes first, then the player, records and
    // collection it was given pointers to, and the store last. Keep this order when adding
    // members.
    TestStore store;
    DataRes reader;
    FoodManager* foods = nullptr;
    std::unique_ptr<CollectionManager> collection;
    std::unique_ptr<RecordManager> records;
    // The first argument is the starting point balance.
    Player player{20, 0, 0};
    std::unique_ptr<LifeRun> run;
};

TEST_F(LifeRunTest, ALifeStartsOnDayOneWithAnOfferAndTwoCandidatesOfThatDay) {
    EXPECT_EQ(run->getDay(), 1);
    for (const FoodInfo* food : {run->getOffer(), run->getCandidate(1), run->getCandidate(2)}) {
        ASSERT_NE(food, nullptr);
        // A food may be drawn from its daysToAppeared on, so day 1 must not show one that belongs
        // to a later day.
        EXPECT_LE(food->daysToAppeared, 1);
        EXPECT_GE(food->currentRisk, food->risk);
    }
    EXPECT_EQ(player.stamina, Player::kStartStamina);
    EXPECT_EQ(player.stomach, Player::kStartStomach);
    run->nextDay();
    EXPECT_EQ(run->getDay(), 2);
}

// The death chance on screen is the one that decides: drawing the candidates again (after the
// other-food help) must not roll today's chance anew when a candidate is today's food.
TEST_F(LifeRunTest, DrawingTheCandidatesKeepsTodaysDeathChance) {
    int sameFoodDraws = 0;
    for (int i = 0; i < 2000; ++i) {
        run->getOffer()->currentRisk = -7;  // a value no draw gives
        run->drawCandidates();
        EXPECT_EQ(run->getOffer()->currentRisk, -7);
        // Offer and candidate can be the same FoodInfo object. A new roll written straight into
        // that object would change today's chance, which is why these hits are counted.
        sameFoodDraws += run->getCandidate(1) == run->getOffer() ? 1 : 0;
        sameFoodDraws += run->getCandidate(2) == run->getOffer() ? 1 : 0;
        // Moves on at i = 49, 99 and so on, 40 times in all, so the rule is also tried against the
        // offers of later days.
        if (i % 50 == 49) {
            run->nextDay();
        }
    }
    EXPECT_GT(sameFoodDraws, 0) << "the case the rule is for never came up";
}

TEST(LifeRunCandidates, ACandidateOfTodaysFoodIsTakenAtTheChanceItWasDrawnWith) {
    // One food only: every draw is the same record, each with its own roll.
    DataRes reader;
    // A base of 10 with a range of 30 gives rolls from 10 to 39.
    ASSERT_TRUE(reader.loadXMLText(foodDataXml({{.risk = 10, .riskRange = 30}})));
    Player player(20, 0, 0);
    LifeRun run(reader.getFoodManager(), &player);
    GameRandom::seed(3);
    run.start();
    std::set<int> taken;
    for (int i = 0; i < 200; ++i) {
        // 5 lies below the lowest possible roll. Still reading 5 after the draw shows that today's
        // chance was left alone, and reading 10 or more after takeCandidate shows that the
        // candidate's own roll came with it.
        run.getOffer()->currentRisk = 5;
        run.drawCandidates();
        ASSERT_EQ(run.getCandidate(1), run.getOffer());
        ASSERT_EQ(run.getOffer()->currentRisk, 5);
        run.takeCandidate(1);
        EXPECT_GE(run.getOffer()->currentRisk, 10);
        EXPECT_LT(run.getOffer()->currentRisk, 40);
        taken.insert(run.getOffer()->currentRisk);
    }
    // With 30 possible values and 200 takes, more than 10 different ones can only come from
    // rolling anew, not from one remembered chance.
    EXPECT_GT(taken.size(), 10u) << "a taken candidate keeps its own fresh chance";
}

TEST_F(LifeRunTest, ASurvivedMealRaisesTheGaugesEarnsItsPointsAndUnlocksTheFood) {
    FoodInfo* food = run->getOffer();
    food->currentRisk = 0;
    const int eatenBefore = run->getDistinctEatenCount();
    const LifeRun::DayOutcome outcome = run->eat();
    EXPECT_TRUE(outcome.survived);
    EXPECT_TRUE(outcome.ate);
    // The outcome reports the food's full values, while the gauge itself stops at its limit: a
    // food worth 120 on a stomach of 50 reports 120, yet the gauge ends at 150.
    EXPECT_EQ(outcome.stomachChange, food->stomach);
    EXPECT_EQ(outcome.staminaChange, food->stamina);
    EXPECT_EQ(player.stomach, std::min(50 + food->stomach, Player::kGaugeLimit));
    EXPECT_EQ(run->getRunTuruPoints(), food->turuPowerPoint);
    EXPECT_EQ(entryOf(food)->getEat(), 1);
    EXPECT_TRUE(entryOf(food)->isUnlock());
    EXPECT_TRUE(entryOf(food)->isNew());
    EXPECT_EQ(run->getDistinctEatenCount(), eatenBefore + 1);
    EXPECT_FALSE(run->isOver());
}

TEST_F(LifeRunTest, SkippingCostsFortyOrEightyWithAnEmptyStomachAndThirdSkipStarves) {
    struct Step {
        int staminaChange;
        int stamina;
        int stomach;
        bool survived;
    };
    // Traced from 100 stamina and 50 stomach: the first skip leaves 60 and 10, the second 20 and 0
    // because 10 - 40 is cut to 0. The third finds an empty stomach, costs 80 and cuts 20 - 80 to
    // 0, which is death.
    const Step steps[] = {{-40, 60, 10, true}, {-40, 20, 0, true}, {-80, 0, 0, false}};
    for (const Step& step : steps) {
        const LifeRun::DayOutcome outcome = run->skip();
        // The reported change stays -40 even when the gauge has less to lose, as in the second and
        // third steps.
        EXPECT_EQ(outcome.stomachChange, -40);
        EXPECT_EQ(outcome.staminaChange, step.staminaChange);
        EXPECT_EQ(player.stamina, step.stamina);
        EXPECT_EQ(player.stomach, step.stomach);
        EXPECT_EQ(outcome.survived, step.survived);
        if (outcome.survived) {
            // The forecast must agree with the next step: false at 60 and 10, true at 20 and 0,
            // where the third skip does kill.
            EXPECT_EQ(run->skippingWouldKill(), step.stamina <= 40 || step.stomach == 0);
            run->nextDay();
        }
    }
    EXPECT_TRUE(player.diedOfHunger);
}

// Stamina equal to the cost is already fatal, since 0 means death. 41 and 81 are therefore the
// lowest values that survive a cost of 40 and of 80.
TEST(LifeRunRules, SkippingWouldKillAtFortyOrEightyWithAnEmptyStomach) {
    EXPECT_TRUE(LifeRun::skippingWouldKill(40, 10));
    EXPECT_FALSE(LifeRun::skippingWouldKill(41, 10));
    EXPECT_TRUE(LifeRun::skippingWouldKill(80, 0));
    EXPECT_FALSE(LifeRun::skippingWouldKill(81, 0));
}

TEST_F(LifeRunTest, ADeathByEatingPaysThePointsAndRecordsTheFoodAndItsCause) {
    reachDay(3);
    // Read before the fatal meal, so the checks below also show that this meal earns no points of
    // its own.
    const int points = run->getRunTuruPoints();
    const int balance = run->getBalance();
    FoodInfo* food = run->getOffer();
    dieByEating();
    const LifeRun::Death death = run->die("2026/12/24  10:00");
    EXPECT_FALSE(death.byHunger);
    EXPECT_TRUE(run->isOver());
    EXPECT_EQ(death.pointsPaid, points);
    EXPECT_EQ(run->getBalance(), balance + points);
    EXPECT_EQ(run->getShownEarnedPoints(), points);
    // One index picks the cause text, the picture, the recorded cause and the unlocked collection
    // entry; they must all agree, or the record would tell another death than the screen.
    EXPECT_EQ(death.cause, food->causesOfDeath[food->deadCauseIndex]);
    EXPECT_EQ(death.deathImage, food->deathImages[food->deadCauseIndex]);
    ASSERT_EQ(records->getTotalRecords(), 1);
    const Record* life = records->getCanReadRecord().front();
    EXPECT_EQ(life->foodType, food->type);
    EXPECT_EQ(life->foodId, food->id);
    EXPECT_EQ(life->causeIndex, food->deadCauseIndex);
    EXPECT_EQ(life->days, 3);
    EXPECT_EQ(life->date, "2026/12/24  10:00");
    EXPECT_EQ(entryOf(food)->getDeath(), 1);
    EXPECT_TRUE(entryOf(food)->isUnlockDeathCause(food->deadCauseIndex));
}

TEST_F(LifeRunTest, AFatalMealIsCountedAsAnEatingTooAndReachesTheStore) {
    FoodInfo* food = run->getOffer();
    // The counts below need a real food, as an empty day would not count as an eating.
    ASSERT_FALSE(run->isNothingToEat());
    dieByEating();
    run->die("2026/12/24  10:00");
    EXPECT_EQ(entryOf(food)->getEat(), 1);
    EXPECT_EQ(entryOf(food)->getDeath(), 1);
    EXPECT_EQ(run->getDistinctEatenCount(), 1);
    // The next start reads the same counts back.
    CollectionManager reloaded(foods);
    Collection* stored = reloaded.getCollection(food->type - 1, food->id - 1);
    EXPECT_EQ(stored->getEat(), 1);
    EXPECT_EQ(stored->getDeath(), 1);
    EXPECT_TRUE(stored->isUnlockDeathCause(food->deadCauseIndex));
    EXPECT_EQ(reloaded.getFoodAteCount(), 1);
}

TEST_F(LifeRunTest, DeathsDrawEachOfTheThreeCausesAndRecordTheOneTold) {
    std::set<int> causes;
    // Each seed plays a new life on the same records until all three causes have been seen, with
    // 40 seeds as the upper limit.
    for (uint32_t seed = 1; seed <= 40 && causes.size() < 3; ++seed) {
        GameRandom::seed(seed);
        run->start();
        FoodInfo* food = run->getOffer();
        dieByEating();
        const LifeRun::Death death = run->die("2026/12/24  10:00");
        // Records pile up from round to round, so the front of this list has to be the life that
        // just ended.
        const Record* life = records->getCanReadRecord().front();
        ASSERT_GE(life->causeIndex, 0);
        ASSERT_LT(life->causeIndex, 3);
        causes.insert(life->causeIndex);
        EXPECT_EQ(death.cause, food->causesOfDeath[life->causeIndex]) << "seed " << seed;
        EXPECT_EQ(death.deathImage, food->deathImages[life->causeIndex]) << "seed " << seed;
        EXPECT_EQ(life->deathIndex, death.deathImage) << "seed " << seed;
    }
    EXPECT_EQ(causes, (std::set<int>{0, 1, 2}));
}

TEST_F(LifeRunTest, ADeathByHungerRecordsNoFoodAndLeavesTheCollectionAlone) {
    // Skips until one is fatal. The loop ends before nextDay, so the offer read below is still
    // that of the day of death.
    while (run->skip().survived) {
        run->nextDay();
    }
    FoodInfo* food = run->getOffer();
    const LifeRun::Death death = run->die("2026/12/24  10:00");
    EXPECT_TRUE(death.byHunger);
    EXPECT_EQ(death.deathImage, 0);
    EXPECT_EQ(LifeRun::deathPictureName(death.deathImage), "death_01.png");
    const Record* life = records->getCanReadRecord().front();
    // -1 in all three fields marks a life that no food ended.
    EXPECT_EQ(life->foodType, -1);
    EXPECT_EQ(life->foodId, -1);
    EXPECT_EQ(life->causeIndex, -1);
    EXPECT_EQ(entryOf(food)->getDeath(), 0);
    EXPECT_EQ(entryOf(food)->getEat(), 0);
    for (int cause = 0; cause < 3; ++cause) {
        EXPECT_FALSE(entryOf(food)->isUnlockDeathCause(cause));
    }
    // Refused although rest is granted, because hunger alone rules a revive out.
    EXPECT_FALSE(run->canRevive(true));
}

struct ReviveCase {
    int deathDay;
    bool rested;
    bool offered;
};
class LifeRunReviveTest : public LifeRunTest, public ::testing::WithParamInterface<ReviveCase> {};

TEST_P(LifeRunReviveTest, TheReviveNeedsADeathByEatingAfterDayTenAndRest) {
    reachDay(GetParam().deathDay);
    dieByEating();
    run->die("d");
    EXPECT_EQ(run->canRevive(GetParam().rested), GetParam().offered);
}
// Day 10 is one day too early even with rest, day 11 with rest is offered, and day 11 without rest
// is not.
INSTANTIATE_TEST_SUITE_P(Cases, LifeRunReviveTest,
                         ::testing::Values(ReviveCase{10, true, false}, ReviveCase{11, true, true},
                                           ReviveCase{11, false, false}));

TEST(LifeRunRules, TheReviveRestsHalfAnHour) {
    // A stored time of 0 counts as rested at once, though only 5 has passed since. From any other
    // time the full 1800 seconds are needed, and the last of them counts.
    EXPECT_TRUE(LifeRun::reviveRested(0, 5));
    EXPECT_FALSE(LifeRun::reviveRested(1000, 1000 + 1799));
    EXPECT_TRUE(LifeRun::reviveRested(1000, 1000 + 1800));
}

TEST_F(LifeRunTest, ARevivedLifeGoesOnAndItsSecondDeathUpdatesItsRecord) {
    reachDay(11);
    dieByEating();
    run->die("first");
    const int balanceAfterFirst = run->getBalance();
    ASSERT_TRUE(run->canRevive(true));
    // The grant alone already reopens the life; the reborn gauges are checked after revive has
    // run.
    run->grantRevive();
    EXPECT_TRUE(run->isContinuedLife());
    EXPECT_FALSE(run->isOver());
    run->revive();
    EXPECT_EQ(player.stamina, Player::kRebornStamina);
    EXPECT_EQ(player.stomach, Player::kRebornStomach);
    run->nextDay();
    dieByEating();
    run->die("second");
    EXPECT_FALSE(run->canRevive(true)) << "one revive per life";
    // The second death overwrites the record of the first instead of adding one: days go from 11
    // to 12 and the date becomes the later one.
    EXPECT_EQ(records->getTotalRecords(), 1);
    EXPECT_EQ(records->readAllRecords().back()->days, 12);
    EXPECT_EQ(records->readAllRecords().back()->date, "second");
    // The whole run's points are paid again.
    EXPECT_EQ(run->getBalance(), balanceAfterFirst + run->getRunTuruPoints());
}

TEST(LifeRunRules, ThePointsBonusAddsHalfTheRunPointsTruncated) {
    EXPECT_EQ(LifeRun::pointsBonusExtra(7), 3);
    EXPECT_EQ(LifeRun::pointsBonusExtra(0), 0);
    EXPECT_EQ(LifeRun::pointsBonusExtra(10), 5);
}

TEST_F(LifeRunTest, RewardsGoToTheBalanceAndThePointsShown) {
    reachDay(4);
    dieByEating();
    run->die("d");
    const int balance = run->getBalance();
    const int shown = run->getShownEarnedPoints();
    const int extra = run->grantPointsBonus();
    // The extra depends on the points of this run, not on the balance.
    EXPECT_EQ(extra, LifeRun::pointsBonusExtra(run->getRunTuruPoints()));
    run->grantShareReward();
    EXPECT_EQ(run->getBalance(), balance + extra + LifeRun::kShareReward);
    EXPECT_EQ(run->getShownEarnedPoints(), shown + extra + LifeRun::kShareReward);
}

TEST_F(LifeRunTest, TuruPowerCostsTenAndTheReductionIsTenToEighty) {
    // 19 pays for one use and leaves 9, which is short of the price. The refused second use must
    // leave the balance as it is.
    player.anotherFoodCount = 19;
    EXPECT_TRUE(run->canUseTuruPower());
    EXPECT_TRUE(run->spendTuruPower());
    EXPECT_EQ(run->getBalance(), 9);
    EXPECT_FALSE(run->canUseTuruPower());
    EXPECT_FALSE(run->spendTuruPower());
    EXPECT_EQ(run->getBalance(), 9);
    std::set<int> reductions;
    // With eight possible values, 400 draws make it very unlikely that one is missed.
    for (int i = 0; i < 400; ++i) {
        reductions.insert(LifeRun::drawReduction());
    }
    EXPECT_EQ(reductions, (std::set<int>{10, 20, 30, 40, 50, 60, 70, 80}));
    run->getOffer()->currentRisk = 25;
    // 25 - 30 stops at 0 instead of going negative.
    run->lowerRisk(30);
    EXPECT_EQ(run->getOffer()->currentRisk, 0);
}

// Catalogues with no food that can be drawn: the life goes on with nothing-to-eat days
// instead of failing, with or without the nothing-to-eat entry.
struct EmptyCatalogue {
    const char* name;
    std::string xml;
    bool hasNothingToEatEntry;
};
class LifeRunEmptyCatalogueTest : public ::testing::TestWithParam<EmptyCatalogue> {};

TEST_P(LifeRunEmptyCatalogueTest, EveryDayHasNothingToEat) {
    DataRes reader;
    ASSERT_TRUE(reader.loadXMLText(GetParam().xml));
    Player player(20, 0, 0);
    // Built without records and collection, so the whole life, die included, must work when both
    // are absent.
    LifeRun run(reader.getFoodManager(), &player);
    run.start();
    for (int day = 1; day <= 3; ++day) {
        EXPECT_TRUE(run.isNothingToEat());
        EXPECT_EQ(run.getOffer() != nullptr, GetParam().hasNothingToEatEntry);
        // Both are null, or both are the nothing-to-eat entry.
        EXPECT_EQ(run.getCandidate(1), run.getOffer());
        // Eating and skipping are both tried on each empty day. Neither may cost anything, which
        // the untouched stamina after three days confirms.
        EXPECT_FALSE(run.eat().ate);
        EXPECT_TRUE(run.skip().survived);
        run.takeCandidate(2);
        run.nextDay();
    }
    EXPECT_EQ(player.stamina, Player::kStartStamina);
    // An empty day takes no stamina, but a gauge already at 0 still ends the life by hunger.
    player.stamina = 0;
    EXPECT_FALSE(run.passEmptyDay().survived);
    EXPECT_TRUE(run.die("d").byHunger);
}

// One food for each type from 1 to 6, all due on day INT_MAX, which no test here reaches. The
// groups are filled, yet nothing can be drawn.
std::string lateFoods(bool withNothingToEat) {
    std::vector<TestFood> foods;
    for (int type = 1; type <= 6; ++type) {
        foods.push_back({.type = type, .daysToAppeared = INT_MAX});
    }
    return foodDataXml(foods, withNothingToEat);
}

// The last argument turns each name into a test name suffix, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, LifeRunEmptyCatalogueTest,
    ::testing::Values(EmptyCatalogue{"EmptyData", "<data></data>", false},
                      EmptyCatalogue{"EmptyGroups", foodDataXml({}, false), false},
                      EmptyCatalogue{"OnlyTheNothingToEatEntry", foodDataXml({}, true), true},
                      EmptyCatalogue{"LateFoodsNoGroupSeven", lateFoods(false), false},
                      EmptyCatalogue{"LateFoods", lateFoods(true), true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

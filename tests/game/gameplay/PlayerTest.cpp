/*
 * Exercises Player without a LifeRun: how meals, skips and empty days move the two gauges, when
 * they kill, what a revive gives back and how the point balance is spent and limited. Most tests
 * run a table of rows, each on a new player whose gauges are set by hand. Hunger sets diedOfHunger
 * along with isDead, while a fatal meal sets isDead alone, and canReborn relies on that
 * difference. The gauges from before a choice are kept, so continuePlay can bring them back after
 * a fatal one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/foundation/GameRandom.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/Player.h"

namespace {

// Sets just the chance and the two gauge values and leaves the other fields at their defaults. A
// chance of 0 gives a meal that cannot kill, 100 one that must.
FoodInfo foodWith(int currentRisk, int stamina = 0, int stomach = 0) {
    FoodInfo food;
    food.currentRisk = currentRisk;
    food.stamina = stamina;
    food.stomach = stomach;
    return food;
}

// Writes the gauges directly after construction, so a test can start from values outside the usual
// range, such as a stomach of -20.
Player playerAt(int stamina, int stomach) {
    Player player(20, 0, 0);
    player.stamina = stamina;
    player.stomach = stomach;
    return player;
}

TEST(PlayerTest, StartsWithFullGaugesAndTheStoredValues) {
    Player player(35, 7, 3);
    EXPECT_EQ(player.stamina, 100);
    EXPECT_EQ(player.stomach, 50);
    EXPECT_EQ(player.getAnotherFoodCount(), 35);
    EXPECT_EQ(player.bonusTimer, 7);
    EXPECT_EQ(player.bonusTimerDay, 3);
    EXPECT_FALSE(player.isDead || player.diedOfHunger || player.hasReborn);
}

TEST(PlayerTest, SkippedMealsCostStaminaAndStomach) {
    struct Case {
        int stamina, stomach;
        int afterStamina, afterStomach;
        bool survives;
    };
    // {81, 0} and {41, 30} are the lowest stamina that outlive each cost: 81 - 80 and 41 - 40 both
    // leave 1. In the last row only a stomach of exactly 0 doubles the cost, so -20 costs 40 and
    // is then raised to 0.
    const Case cases[] = {
        {100, 50, 60, 10, true}, {60, 10, 20, 0, true},
        {20, 0, 0, 0, false},  // an empty stomach doubles the cost
        {40, 0, 0, 0, false},  // -80 clamps to 0
        {81, 0, 1, 0, true},     {41, 30, 1, 0, true},
        {40, 30, 0, 0, false},   {150, 150, 110, 110, true},
        {100, -20, 60, 0, true},  // a negative stomach is not empty
    };
    for (const Case& c : cases) {
        Player player = playerAt(c.stamina, c.stomach);
        EXPECT_EQ(player.notEatFood(), c.survives) << c.stamina << "/" << c.stomach;
        EXPECT_EQ(player.stamina, c.afterStamina) << c.stamina << "/" << c.stomach;
        EXPECT_EQ(player.stomach, c.afterStomach) << c.stamina << "/" << c.stomach;
        // The saved pair holds the gauges from before the skip, in fatal rows too.
        EXPECT_EQ(player.savedStamina, c.stamina);
        EXPECT_EQ(player.savedStomach, c.stomach);
        EXPECT_EQ(player.isDead, !c.survives);
        EXPECT_EQ(player.diedOfHunger, !c.survives);
    }
}

TEST(PlayerTest, ThreeSkipsFromTheStartStarve) {
    Player player(20, 0, 0);
    EXPECT_TRUE(player.notEatFood());
    EXPECT_TRUE(player.notEatFood());
    EXPECT_EQ(player.stamina, 20);
    EXPECT_EQ(player.stomach, 0);
    // The stomach went 50, 10, 0, so this skip costs 80 against the 20 stamina left.
    EXPECT_FALSE(player.notEatFood());
    EXPECT_FALSE(player.canReborn()) << "a death by hunger is never revived";
}

TEST(PlayerTest, NothingToEatOnlyClampsAndKillsAtZero) {
    struct Case {
        int stamina, stomach;
        int afterStamina, afterStomach;
        bool survives;
    };
    // No row loses anything to the day itself. Negative gauges are raised to 0 first, and a
    // stamina of 0 is then fatal, so -5 and 0 both starve while an empty stomach alone does not
    // kill.
    const Case cases[] = {
        {100, 50, 100, 50, true},
        {30, -10, 30, 0, true},
        {-5, 20, 0, 20, false},
        {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        Player player = playerAt(c.stamina, c.stomach);
        EXPECT_EQ(player.noFood(), c.survives) << c.stamina << "/" << c.stomach;
        EXPECT_EQ(player.stamina, c.afterStamina);
        EXPECT_EQ(player.stomach, c.afterStomach);
        EXPECT_EQ(player.diedOfHunger, !c.survives);
    }
}

TEST(PlayerTest, AMealRaisesTheGaugesUpTo150) {
    struct Case {
        int stamina, stomach;
        int foodStamina, foodStomach;
        int afterStamina, afterStomach;
    };
    // Each gauge is capped separately: 140 + 30 and 50 + 120 both reach 170 and are cut to 150.
    const Case cases[] = {
        {140, 50, 30, 120, 150, 150},
        {100, 50, 10, 20, 110, 70},
        {20, 10, -30, -20, -10, -10},  // no lower limit when eating
        {150, 150, 0, 0, 150, 150},
    };
    for (const Case& c : cases) {
        Player player = playerAt(c.stamina, c.stomach);
        FoodInfo food = foodWith(0, c.foodStamina, c.foodStomach);
        EXPECT_TRUE(player.eatFood(&food));
        EXPECT_EQ(player.stamina, c.afterStamina);
        EXPECT_EQ(player.stomach, c.afterStomach);
        EXPECT_FALSE(player.isDead);
    }
}

// Eating does not check for hunger, so 20 - 30 leaves a living player at -10. The next empty day
// raises that to 0 and reports the starvation.
TEST(PlayerTest, ANegativeStaminaMealKillsOnlyAtTheNextHungryDay) {
    Player player = playerAt(20, 10);
    FoodInfo food = foodWith(0, -30, 0);
    EXPECT_TRUE(player.eatFood(&food));
    EXPECT_EQ(player.stamina, -10);
    EXPECT_FALSE(player.isDead);
    EXPECT_FALSE(player.noFood());
    EXPECT_TRUE(player.diedOfHunger);
}

TEST(PlayerTest, TheDeathChanceIsTheChanceOfDying) {
    GameRandom::seed(99);
    struct Case {
        int risk;
        double deathShare;
        double tolerance;
    };
    // Chances outside 0 to 100 act like the nearer end, so those rows are certain and get no
    // tolerance. For 30 the share over 10000 meals has a standard deviation of about 0.0046, so
    // 0.02 leaves room for more than four of them.
    const Case cases[] = {{0, 0.0, 0.0},   {-20, 0.0, 0.0},  {100, 1.0, 0.0},
                          {250, 1.0, 0.0}, {30, 0.30, 0.02}, {1, 0.01, 0.005}};
    for (const Case& c : cases) {
        int deaths = 0;
        constexpr int kMeals = 10000;
        for (int meal = 0; meal < kMeals; ++meal) {
            // A new player for each meal keeps an earlier death or gauge value out of the count.
            Player player(20, 0, 0);
            FoodInfo food = foodWith(c.risk);
            deaths += player.eatFood(&food) ? 0 : 1;
        }
        EXPECT_NEAR(deaths / double(kMeals), c.deathShare, c.tolerance) << "risk " << c.risk;
    }
}

TEST(PlayerTest, DyingOfAMealEmptiesTheGaugesAndAllowsOneRevive) {
    Player player = playerAt(120, 90);
    // The food would add 10 to both gauges; the zeros below show that a fatal meal adds nothing.
    FoodInfo deadly = foodWith(100, 10, 10);
    EXPECT_FALSE(player.eatFood(&deadly));
    EXPECT_EQ(player.stamina, 0);
    EXPECT_EQ(player.stomach, 0);
    EXPECT_TRUE(player.isDead);
    EXPECT_FALSE(player.diedOfHunger);
    EXPECT_TRUE(player.canReborn());

    player.rebornAndLittleAlive();
    EXPECT_EQ(player.stamina, 10);
    EXPECT_EQ(player.stomach, 0);
    EXPECT_FALSE(player.isDead);
    EXPECT_TRUE(player.hasReborn);
    EXPECT_FALSE(player.canReborn()) << "alive";

    // The player is dead again, so only the hasReborn flag set by the first revive can refuse the
    // second.
    EXPECT_FALSE(player.eatFood(&deadly));
    EXPECT_FALSE(player.canReborn()) << "one revive per run";

    // A reset clears hasReborn as well, so the next run has its own revive.
    player.reset();
    EXPECT_EQ(player.stamina, 100);
    EXPECT_EQ(player.stomach, 50);
    EXPECT_FALSE(player.isDead || player.diedOfHunger || player.hasReborn);
}

TEST(PlayerTest, ContinuePlayRestoresTheGaugesBeforeTheFatalChoice) {
    Player player = playerAt(70, 30);
    // Set by hand to show that continuePlay leaves the flag alone.
    player.hasReborn = true;
    FoodInfo deadly = foodWith(100);
    player.eatFood(&deadly);
    // The fatal meal put both gauges to 0, so 70 and 30 can only come from the values kept before
    // it.
    player.continuePlay();
    EXPECT_EQ(player.stamina, 70);
    EXPECT_EQ(player.stomach, 30);
    EXPECT_FALSE(player.isDead);
    EXPECT_TRUE(player.hasReborn) << "kept";
}

TEST(PlayerTest, TuruPowerCostsTenPoints) {
    // A balance read below 0 (an edited store) counts as 0.
    const std::pair<int, int> cases[] = {{9, 9}, {10, 0}, {25, 15}, {0, 0}, {-5, 0}};
    for (const auto& [balance, after] : cases) {
        Player player(balance, 0, 0);
        EXPECT_EQ(player.useAnotherFoodCount(), balance >= 10) << balance;
        EXPECT_EQ(player.getAnotherFoodCount(), after) << balance;
    }
}

TEST(PlayerTest, TheBalanceStaysWithinZeroAndItsLimit) {
    struct Case {
        int balance;
        long long delta;
        int after;
    };
    // The rows at the ends of int would overflow if the delta were added in int; the result must
    // still land on the limit or on 0.
    const Case cases[] = {
        {kMaxTuruPower - 5, 20, kMaxTuruPower},
        {kMaxTuruPower, 1, kMaxTuruPower},
        {std::numeric_limits<int>::max(), 20, kMaxTuruPower},
        {5, -20, 0},
        {std::numeric_limits<int>::min(), -20, 0},
        {100, 20, 120},
    };
    for (const Case& c : cases) {
        Player player(c.balance, 0, 0);
        player.addAnotherFoodCount(c.delta);
        EXPECT_EQ(player.getAnotherFoodCount(), c.after) << c.balance << " + " << c.delta;
    }
}

}  // namespace

/*
 * Checks the simulator against outcomes that can be worked out by hand. Most tests build a small
 * catalogue from XML text, play many lives on it with one strategy, and compare the resulting
 * Distribution with an exact day or an expected share. Others drive a Simulator directly, where
 * the clock or the balance between runs matters. The fixture seeds GameRandom before each test;
 * the tolerances allow for the chance left in a limited number of runs.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "game/foundation/GameRandom.h"
#include "game/gameplay/DataRes.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/LifeRun.h"
#include "tests/game/gameplay/FoodFixtures.h"
#include "tools/simulate/Simulation.h"
#include "tools/simulate/SurvivalPlot.h"

namespace simulate {
namespace {

// Every regular group holds one food with the given risk (and a range of 1, so the death
// chance is exactly the risk).
struct Catalogue {
    explicit Catalogue(int risk, int stamina = 10, int stomach = 10) {
        std::vector<TestFood> foods;
        for (int type = 1; type <= 6; ++type) {
            foods.push_back({.type = type,
                             .risk = risk,
                             .riskRange = 1,
                             .stomach = stomach,
                             .stamina = stamina,
                             .turuPowerPoint = 2});
        }
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(reader.loadXMLText(foodDataXml(foods)));
    }
    FoodManager* foods() const { return reader.getFoodManager(); }
    DataRes reader;
};

// One Simulator plays all the runs, so the clock, the last revive and the balance pass from each
// life to the next unless the options say otherwise.
Distribution play(FoodManager* foods, Strategy strategy, int runs, Options options = {}) {
    Simulator simulator(foods, options);
    Distribution distribution;
    for (int run = 0; run < runs; ++run) {
        distribution.add(simulator.playRun(strategy));
    }
    return distribution;
}

class SimulationTest : public ::testing::Test {
protected:
    void SetUp() override { GameRandom::seed(5); }
};

TEST_F(SimulationTest, NeverEatingStarvesOnDayThree) {
    Catalogue catalogue(10);
    const Distribution d = play(catalogue.foods(), Strategy::NeverEat, 50);
    // The 0 percentile is the earliest death and maxDay the latest, so the two together pin every
    // run to day 3.
    EXPECT_EQ(d.percentile(0), 3);
    EXPECT_EQ(d.maxDay(), 3);
    EXPECT_DOUBLE_EQ(d.shareDiedOfHunger(), 1.0);
}

TEST_F(SimulationTest, CertainDeathEndsEveryRunOnDayOneWithoutRevive) {
    Catalogue catalogue(100);
    const Distribution d = play(catalogue.foods(), Strategy::AlwaysEat, 50);
    EXPECT_EQ(d.maxDay(), 1);
    EXPECT_DOUBLE_EQ(d.shareReviveOffered(), 0.0) << "a revive needs a day above 10";
    EXPECT_DOUBLE_EQ(d.shareDiedOfHunger(), 0.0);
}

TEST_F(SimulationTest, TheDeathDayOfAFixedRiskFollowsTheGeometricLaw) {
    // A 10 % chance per meal: the median first death is on day 7 (0.9^6 = 0.53, 0.9^7 = 0.48).
    Catalogue catalogue(10);
    // Without revives a run ends at its first death, yet playRun still notes whether a revive was
    // offered. As none is ever taken, every death counts as rested, which lets the last check
    // compare offers with deaths after day 10.
    Options options;
    options.revive = false;
    const Distribution d = play(catalogue.foods(), Strategy::AlwaysEat, 20000, options);
    EXPECT_NEAR(d.median(), 7, 1);
    // 0.9^10 is about 0.349. Over 20000 runs the standard error is about 0.0034, so 0.01 leaves
    // roughly three of them.
    EXPECT_NEAR(d.shareSurvivingPast(10), 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9,
                0.01);
    EXPECT_NEAR(d.shareReviveOffered(), d.shareSurvivingPast(10), 0.001)
        << "every death after day 10 offers the revive";
}

TEST_F(SimulationTest, TheReviveGivesARunASecondLife) {
    Catalogue catalogue(10);
    Options noRevive;
    noRevive.revive = false;
    const Distribution without = play(catalogue.foods(), Strategy::AlwaysEat, 5000, noRevive);
    // Seeds again so that both series start from the same point of the random sequence, whatever
    // the first one used up.
    GameRandom::seed(5);
    Options alwaysRested;
    // With the real-time rule off each death counts as rested, so the half hour cannot hide the
    // effect of the revive.
    alwaysRested.realTime = false;
    const Distribution with = play(catalogue.foods(), Strategy::AlwaysEat, 5000, alwaysRested);
    EXPECT_GT(with.shareSurvivingPast(20), without.shareSurvivingPast(20) + 0.05);
}

// Lives played back to back take the game scene's time, so the half hour a revive must rest
// allows one revive per half hour of play at most, and the first one at once.
TEST_F(SimulationTest, BackToBackLivesReviveAtMostOncePerHalfHour) {
    Catalogue catalogue(10);
    Simulator simulator(catalogue.foods(), Options{});
    int revives = 0;
    int restedDeaths = 0;
    for (int run = 0; run < 3000; ++run) {
        const RunResult result = simulator.playRun(Strategy::AlwaysEat);
        revives += result.reviveOffered ? 1 : 0;
        restedDeaths += result.reviveRested ? 1 : 0;
        // The days alone take this long; the taps and the death screen come on top, which makes
        // the comparison strict.
        EXPECT_GT(result.seconds,
                  result.deathDay * (GameScene::kDayStartSeconds + GameScene::kResultSeconds));
    }
    const int halfHours = static_cast<int>(simulator.clock() / LifeRun::kReviveCooldownSeconds);
    ASSERT_GT(halfHours, 5) << "3000 lives take hours";
    EXPECT_GE(revives, 1);
    // The extra one is the first revive, which needs no wait: in 6 half hours there can be one at
    // once and 6 more after rests.
    EXPECT_LE(revives, halfHours + 1);
    EXPECT_GE(restedDeaths, revives) << "only a rested death can be offered the revive";
    EXPECT_LT(restedDeaths, 3000 / 2) << "most deaths come before the half hour has passed";
}

TEST_F(SimulationTest, TheCarefulPlayerSkipsRiskyFoodsUntilSkippingWouldKill) {
    // Every food kills half the time. Without Turu power the careful player skips days 1 and
    // 2 (gauges 60/10, then 20/0) and must eat from day 3 on.
    Catalogue catalogue(50, 0, 0);
    Options options;
    options.startBalance = 0;
    options.carryBalance = false;
    options.revive = false;
    const Distribution d = play(catalogue.foods(), Strategy::Careful, 4000, options);
    EXPECT_EQ(d.percentile(0), 3);
    // Nobody dies on days 1 and 2, so the deaths up to day 3 are those of a single meal at 50 %.
    EXPECT_NEAR(1.0 - d.shareSurvivingPast(3), 0.5, 0.03);
    EXPECT_DOUBLE_EQ(d.meanTuruPowerUsed(), 0.0);
}

TEST_F(SimulationTest, TheCarefulPlayerSpendsTuruPowerWhenItMustEatARiskyFood) {
    Catalogue catalogue(50, 0, 0);
    Options options;
    // At 50 the offer is below riskiestOffer (60), so power is spent only once skipping would
    // kill. The balance is large so that the risk can be brought below 30 before the meal.
    options.startBalance = 1000;
    options.carryBalance = false;
    options.revive = false;
    const Distribution d = play(catalogue.foods(), Strategy::Careful, 2000, options);
    EXPECT_GT(d.meanTuruPowerUsed(), 1.0);
    EXPECT_LT(1.0 - d.shareSurvivingPast(3), 0.2) << "the lowered chance rarely kills on day 3";
}

TEST_F(SimulationTest, TheBalanceCarriesOverAndGrowsWithEarnedPoints) {
    Catalogue certain(100);
    Options options;
    options.startBalance = 20;
    Simulator simulator(certain.foods(), options);
    simulator.playRun(Strategy::AlwaysEat);
    EXPECT_EQ(simulator.balance(), 20) << "a first meal that kills earns nothing";

    // Each death pays the run's points into the balance the next run starts with.
    Catalogue even(50);
    options.revive = false;
    // The Simulator copies the options, so changing carryBalance further down does not affect this
    // one.
    Simulator carrying(even.foods(), options);
    int expected = 20;
    for (int run = 0; run < 20; ++run) {
        expected += carrying.playRun(Strategy::AlwaysEat).pointsEarned;
        EXPECT_EQ(carrying.balance(), expected) << "after run " << run + 1;
    }
    // At 50 % a run survives one meal on average, worth 2 points, so 20 runs add about 40 to the
    // first 20.
    EXPECT_GT(expected, 40) << "the runs earned something";
    // Without carrying over, every run starts again from the start balance.
    options.carryBalance = false;
    Simulator fresh(even.foods(), options);
    for (int run = 0; run < 5; ++run) {
        const int earned = fresh.playRun(Strategy::AlwaysEat).pointsEarned;
        // The earned points still show after the run; the reset to 20 comes at the start of the
        // next one.
        EXPECT_EQ(fresh.balance(), 20 + earned);
    }

    Options capped = options;
    capped.maxDays = 5;
    Catalogue safe(0);
    Simulator shortRuns(safe.foods(), capped);
    const RunResult result = shortRuns.playRun(Strategy::AlwaysEat);
    EXPECT_TRUE(result.reachedMaxDays);
    EXPECT_EQ(result.deathDay, 5);
    // Five survived meals at 2 points each; the run stops on reaching day 6, before a sixth.
    EXPECT_EQ(result.pointsEarned, 10);
}

TEST_F(SimulationTest, DaysWithoutAFoodAreTheGamesNothingToEatDays) {
    // No food appears before day 3: days 1 and 2 pass with nothing to eat and cost nothing,
    // as in the game; skipping from day 3 on starves on day 5.
    std::vector<TestFood> foods;
    for (int type = 1; type <= 6; ++type) {
        foods.push_back({.type = type, .daysToAppeared = 3});
    }
    DataRes reader;
    ASSERT_TRUE(reader.loadXMLText(foodDataXml(foods)));
    const Distribution d = play(reader.getFoodManager(), Strategy::NeverEat, 20);
    // Two free days, then the same three days without a meal that end a life on day 3 in the first
    // test.
    EXPECT_EQ(d.percentile(0), 5);
    EXPECT_EQ(d.maxDay(), 5);
    EXPECT_DOUBLE_EQ(d.shareDiedOfHunger(), 1.0);

    // Without even the nothing-to-eat entry the runs still end, by the day limit.
    DataRes empty;
    ASSERT_TRUE(empty.loadXMLText(foodDataXml({}, false)));
    Options options;
    options.maxDays = 30;
    const Distribution none = play(empty.getFoodManager(), Strategy::AlwaysEat, 5, options);
    EXPECT_EQ(none.maxDay(), 30);
}

TEST_F(SimulationTest, DistributionFigures) {
    Distribution d;
    for (int day : {1, 2, 3, 4, 100}) {
        RunResult run;
        run.deathDay = day;
        d.add(run);
    }
    // Five days give the indexes 0 to 4: a share of 0.5 picks index 2, 0 the first and 1 the last.
    // The 100 pulls the mean to 110 / 5 = 22 but leaves the median at 3.
    EXPECT_EQ(d.median(), 3);
    EXPECT_EQ(d.percentile(0), 1);
    EXPECT_EQ(d.percentile(1), 100);
    EXPECT_DOUBLE_EQ(d.mean(), 22);
    EXPECT_DOUBLE_EQ(d.shareSurvivingPast(3), 0.4);
    EXPECT_DOUBLE_EQ(d.shareSurvivingPast(100), 0.0);
}

TEST_F(SimulationTest, ThePlotIsAPngFile) {
    // The process id keeps test runs going on at the same time from writing to the same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("omb-rules-plot-" + std::to_string(::getpid()) + ".png"))
                                 .string();
    std::string error;
    ASSERT_TRUE(writeSurvivalPlot(
        path, {{"always", {1.0, 0.8, 0.5, 0.1, 0.0}}, {"careful", {1.0, 0.95, 0.9, 0.7, 0.3}}}, 5,
        &error))
        << error;
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    // The first byte of a PNG signature is not a letter; the name follows in bytes 1 to 3.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::filesystem::remove(path);
    // The folder does not exist, so the write must fail and also say why.
    EXPECT_FALSE(writeSurvivalPlot("/no/such/dir/plot.png", {}, 5, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace simulate

#pragma once

#include <string>
#include <vector>

#include "game/foundation/StoredKeys.h"

class FoodManager;
class LifeRun;

// Headless runs of the game's own life model (LifeRun) on the real catalogue, played by a
// simple strategy instead of a person: the same draws, candidates, nothing-to-eat days, deaths
// and revive as in the game scene. Only the strategies are the simulator's own.
namespace simulate {

enum class Strategy {
    AlwaysEat,  // eats whatever is offered
    Careful,    // eats below the careful threshold, spends Turu power on the riskiest offers
    Coin,       // eats or skips at random
    NeverEat,   // never eats
};

struct StrategyInfo {
    Strategy strategy;
    const char* name;
    const char* description;
};
const std::vector<StrategyInfo>& strategies();
// The strategy of a name, false when there is none.
bool strategyNamed(const std::string& name, Strategy* out);
const char* strategyName(Strategy strategy);

// How long a player spends on the game scene, from its own sequence timings: lives are played
// back to back, so the half hour a revive must rest is counted in this time.
struct PlayTimes {
    double dayStart;         // the day's offer appears, then its buttons
    double result;           // the result of a meal (or of a skipped one) until Next day shows
    double death;            // the death screen until its buttons show
    double reborn;           // the revive's sequence until Next day shows
    double sceneChange;      // the fade from one scene to the next (retry)
    double tap = 0.5;        // the player's own time for each tap
    double turuPower = 3.0;  // opening the Turu power panel, choosing and closing it
};
PlayTimes gameScenePlayTimes();

struct Options {
    // A run still alive on this day ends there (counted as a death on that day).
    int maxDays = 5000;
    // Take the revive whenever the rules offer it.
    bool revive = true;
    // Lives are played back to back in real time (PlayTimes), so a revive is allowed at most
    // once per half hour; off: the half hour has always passed, as for a player who pauses.
    bool realTime = true;
    PlayTimes times = gameScenePlayTimes();
    int startBalance = kAnotherFoodLeftDefault;
    // The balance carries over from run to run, as it does for a player; off: every run
    // starts with startBalance.
    bool carryBalance = true;
    // The careful player eats when the death chance is below this (percent).
    int carefulThreshold = 30;
    // ... and spends Turu power when skipping would kill, or on offers at least this risky.
    int riskiestOffer = 60;
};

struct RunResult {
    int deathDay = 0;
    bool diedOfHunger = false;
    bool reviveOffered = false;
    // A revive would have been allowed by the half-hour rule at the run's first death.
    bool reviveRested = false;
    double seconds = 0;  // time the run took to play
    int turuPowerUsed = 0;
    int pointsEarned = 0;
    bool reachedMaxDays = false;
};

class Simulator {
public:
    Simulator(FoodManager* foods, const Options& options);

    RunResult playRun(Strategy strategy);
    int balance() const { return balance_; }
    void setBalance(int balance) { balance_ = balance; }
    // Seconds of play since the first run began.
    double clock() const { return clock_; }

private:
    bool decideToEat(Strategy strategy, LifeRun& run, RunResult& result);
    bool reviveRested() const;

    FoodManager* foods_;
    Options options_;
    int balance_;
    double clock_ = 0;
    // When the last revive was taken, in seconds of play; none yet.
    double lastRevive_ = -1;
};

// Death days of many runs and the figures read from them.
class Distribution {
public:
    void add(const RunResult& run);

    size_t runs() const { return days_.size(); }
    // The day by which the given share (0..1) of runs has died.
    int percentile(double share) const;
    int median() const { return percentile(0.5); }
    double mean() const;
    int maxDay() const;
    // Share of runs that died after `day`.
    double shareSurvivingPast(int day) const;
    double shareReviveOffered() const;
    // Of the runs whose first death came while a revive was allowed by the half-hour rule,
    // the share that were offered one (they died after the revive's day).
    double shareReviveOfferedWhenRested() const;
    // Seconds a run took, on average.
    double meanSeconds() const;
    double shareDiedOfHunger() const;
    double meanTuruPowerUsed() const;

private:
    mutable std::vector<int> days_;
    mutable bool sorted_ = true;
    size_t reviveOffered_ = 0;
    size_t rested_ = 0;
    size_t offeredWhenRested_ = 0;
    double seconds_ = 0;
    size_t hunger_ = 0;
    long long turuPowerUsed_ = 0;
    void sort() const;
};

}  // namespace simulate

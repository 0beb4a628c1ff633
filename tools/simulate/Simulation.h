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

struct Options {
    // A run still alive on this day ends there (counted as a death on that day).
    int maxDays = 5000;
    // Take the revive whenever the rules offer it (runs are played back to back, as by a
    // patient player: the half hour between two revives has always passed).
    bool revive = true;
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

private:
    bool decideToEat(Strategy strategy, LifeRun& run, RunResult& result) const;

    FoodManager* foods_;
    Options options_;
    int balance_;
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
    double shareDiedOfHunger() const;
    double meanTuruPowerUsed() const;

private:
    mutable std::vector<int> days_;
    mutable bool sorted_ = true;
    size_t reviveOffered_ = 0;
    size_t hunger_ = 0;
    long long turuPowerUsed_ = 0;
    void sort() const;
};

}  // namespace simulate

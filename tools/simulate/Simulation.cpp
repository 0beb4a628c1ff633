/*
 * Plays whole lives by the game's own LifeRun rules without any scene, and turns the results into
 * statistics. For each day with an offer, playRun asks decideToEat and hands the choice to the
 * run, until a death that is not revived or the day limit ends it. A RunResult is then meant for
 * Distribution::add, whose other methods answer questions about all results added so far. Draws
 * come from the shared GameRandom, and the balance may carry over, so a result can depend on the
 * runs before it.
 */
#include "tools/simulate/Simulation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "game/foundation/GameRandom.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/LifeRun.h"
#include "game/gameplay/Player.h"

namespace simulate {

// The one table behind both lookups below. It is built on the first call and kept, so references
// into it stay valid.
const std::vector<StrategyInfo>& strategies() {
    static const std::vector<StrategyInfo> all = {
        {Strategy::AlwaysEat, "always", "eats whatever is offered"},
        {Strategy::Careful, "careful",
         "eats below the careful threshold, else skips unless skipping would kill; spends Turu "
         "power on the riskiest offers"},
        {Strategy::Coin, "coin", "eats or skips at random"},
        {Strategy::NeverEat, "never", "never eats"},
    };
    return all;
}

// The match is exact, upper and lower case included. When it fails, out is left untouched.
bool strategyNamed(const std::string& name, Strategy* out) {
    for (const StrategyInfo& info : strategies()) {
        if (name == info.name) {
            *out = info.strategy;
            return true;
        }
    }
    return false;
}

const char* strategyName(Strategy strategy) {
    for (const StrategyInfo& info : strategies()) {
        if (info.strategy == strategy) {
            return info.name;
        }
    }
    return "?";
}

// The food manager is kept as a bare pointer and must outlive the simulator.
Simulator::Simulator(FoodManager* foods, const Options& options)
    : foods_(foods), options_(options), balance_(options.startBalance) {}

// Whether the strategy eats today's offer; the careful player first spends Turu power on it.
bool Simulator::decideToEat(Strategy strategy, LifeRun& run, RunResult& result) const {
    switch (strategy) {
        case Strategy::AlwaysEat:
            return true;
        case Strategy::NeverEat:
            return false;
        case Strategy::Coin:
            return GameRandom::next() % 2 == 0;
        case Strategy::Careful: {
            FoodInfo* offer = run.getOffer();
            const bool mustEat = run.skippingWouldKill();
            // With a threshold of 30 and a riskiest offer of 60, a risk of 40 is skipped without
            // spending. A risk of 70 is lowered until it falls below 60, and at 55 the offer is
            // still skipped. When skipping would kill, spending goes on until the risk is below 30
            // or no power can be used, and the meal is eaten either way.
            while (offer->currentRisk >= options_.carefulThreshold && run.canUseTuruPower() &&
                   (mustEat || offer->currentRisk >= options_.riskiestOffer)) {
                run.spendTuruPower();
                ++result.turuPowerUsed;
                run.lowerRisk(LifeRun::drawReduction());
            }
            return offer->currentRisk < options_.carefulThreshold || mustEat;
        }
    }
    return true;
}

RunResult Simulator::playRun(Strategy strategy) {
    if (!options_.carryBalance) {
        // Without this reset a run starts from what the previous one left at its end.
        balance_ = options_.startBalance;
    }
    RunResult result;
    Player player(balance_, 0, 0);
    LifeRun run(foods_, &player);
    run.start();
    for (;;) {
        // Tested before the day is played, so the last allowed day still counts: with a limit of
        // 100 the loop stops on day 101 and reports 100. The flag tells this apart from a death on
        // day 100.
        if (run.getDay() > options_.maxDays) {
            result.deathDay = options_.maxDays;
            result.reachedMaxDays = true;
            break;
        }
        LifeRun::DayOutcome outcome;
        if (run.isNothingToEat()) {
            outcome = run.passEmptyDay();
        } else {
            outcome = decideToEat(strategy, run, result) ? run.eat() : run.skip();
        }
        if (outcome.survived) {
            run.nextDay();
            continue;
        }
        run.die({});
        // Runs are played back to back, as by a patient player: the half hour between two
        // revives has always passed.
        if (run.canRevive(true)) {
            // Noted even when the options decline the revive, so the offer can be counted on its
            // own.
            result.reviveOffered = true;
            if (options_.revive) {
                run.grantRevive();
                run.revive();
                // The fatal day is not played again: the revived run goes on with the following
                // day and may die, and be offered a revive, once more.
                run.nextDay();
                continue;
            }
        }
        result.deathDay = run.getDay();
        result.diedOfHunger = player.diedOfHunger;
        break;
    }
    result.pointsEarned = run.getRunTuruPoints();
    balance_ = player.getAnotherFoodCount();
    return result;
}

void Distribution::add(const RunResult& run) {
    // Only the days are kept one by one; the rest is summed. The new day goes to the end, so the
    // order has to be restored before the next ranked question.
    days_.push_back(run.deathDay);
    sorted_ = false;
    reviveOffered_ += run.reviveOffered ? 1 : 0;
    hunger_ += run.diedOfHunger ? 1 : 0;
    turuPowerUsed_ += run.turuPowerUsed;
}

// Sorts only when something was added since the last time, so a series of questions pays for one
// sort.
void Distribution::sort() const {
    if (!sorted_) {
        std::sort(days_.begin(), days_.end());
        sorted_ = true;
    }
}

int Distribution::percentile(double share) const {
    if (days_.empty()) {
        return 0;
    }
    sort();
    // Picks the nearest real day without interpolating. For days 2, 4, 7, 9 and 30, a share of 0.5
    // gives position 2 and day 7, while 0.9 gives 3.6, rounded to position 4 and day 30. Shares
    // outside 0 to 1 are clamped to the ends.
    const double position = std::clamp(share, 0.0, 1.0) * static_cast<double>(days_.size() - 1);
    return days_[static_cast<size_t>(std::llround(position))];
}

double Distribution::mean() const {
    if (days_.empty()) {
        return 0;
    }
    // The starting value 0.0 makes the sum a double, so it cannot overflow an int.
    return std::accumulate(days_.begin(), days_.end(), 0.0) / static_cast<double>(days_.size());
}

int Distribution::maxDay() const {
    sort();
    return days_.empty() ? 0 : days_.back();
}

double Distribution::shareSurvivingPast(int day) const {
    if (days_.empty()) {
        return 0;
    }
    sort();
    // Finds the first day strictly later than the given one, so a death on that very day is not
    // survival: for days 2, 4, 4 and 9, asking about 4 gives 1 of 4, or 0.25.
    const auto firstAfter = std::upper_bound(days_.begin(), days_.end(), day);
    return static_cast<double>(days_.end() - firstAfter) / static_cast<double>(days_.size());
}

double Distribution::shareReviveOffered() const {
    return days_.empty() ? 0
                         : static_cast<double>(reviveOffered_) / static_cast<double>(days_.size());
}

double Distribution::shareDiedOfHunger() const {
    return days_.empty() ? 0 : static_cast<double>(hunger_) / static_cast<double>(days_.size());
}

// An average per run rather than a share, so it can exceed 1.
double Distribution::meanTuruPowerUsed() const {
    return days_.empty() ? 0
                         : static_cast<double>(turuPowerUsed_) / static_cast<double>(days_.size());
}

}  // namespace simulate

/*
 * Plays whole lives on LifeRun without a screen and gathers how they ended. Simulator::playRun
 * takes one life day by day: it moves the play clock, lets the strategy choose between eating and
 * skipping, and on a death either takes the revive or ends the life with a RunResult. The clock,
 * the time of the last revive and, with carryBalance, the balance outlive a run, so the order of
 * runs on one Simulator matters. Distribution::add takes in the results, and its figures are
 * worked out from the death days and totals when asked for.
 */
#include "tools/simulate/Simulation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/scene/Director.h"
#include "game/foundation/GameRandom.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/LifeRun.h"
#include "game/gameplay/Player.h"

namespace simulate {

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

bool strategyNamed(const std::string& name, Strategy* out) {
    for (const StrategyInfo& info : strategies()) {
        if (name == info.name) {
            *out = info.strategy;
            return true;
        }
    }
    // For an unknown name *out keeps what the caller had in it, so it may be read only after a
    // true return.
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

PlayTimes gameScenePlayTimes() {
    // tap and turuPower keep the defaults PlayTimes gives them. The other five have no default and
    // would be indeterminate if one were left unset below.
    PlayTimes times;
    times.dayStart = GameScene::kDayStartSeconds;
    times.result = GameScene::kResultSeconds;
    times.death = GameScene::kDeathSeconds;
    times.reborn = GameScene::kRebornSeconds;
    times.sceneChange = engine::Director::kFadeSeconds;
    return times;
}

Simulator::Simulator(FoodManager* foods, const Options& options)
    : foods_(foods), options_(options), balance_(options.startBalance) {}

bool Simulator::reviveRested() const {
    if (!options_.realTime || lastRevive_ < 0) {
        return true;
    }
    // The game compares whole seconds since 1970; play starts well after 1970.
    constexpr int64_t kStart = 1800000000;
    // Both times are shifted by the same kStart, so only their distance in whole seconds counts: a
    // revive at 100.9 and a clock of 1900.2 become 100 and 1900, 1800 apart. The int cast leaves
    // room for 347,483,647 seconds of play.
    return LifeRun::reviveRested(static_cast<int>(kStart + static_cast<int64_t>(lastRevive_)),
                                 kStart + static_cast<int64_t>(clock_));
}

// Whether the strategy eats today's offer; the careful player first spends Turu power on it.
bool Simulator::decideToEat(Strategy strategy, LifeRun& run, RunResult& result) {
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
            // The offer's risk is read again on each pass. With the default limits of 30 and 60,
            // an offer of 65 that may be skipped gets power until it is below 60; at 55 it is then
            // skipped, as 55 is not below 30. When skipping would kill, power goes on until the
            // risk is below 30 or no more can be used, and the food is eaten either way.
            while (offer->currentRisk >= options_.carefulThreshold && run.canUseTuruPower() &&
                   (mustEat || offer->currentRisk >= options_.riskiestOffer)) {
                run.spendTuruPower();
                ++result.turuPowerUsed;
                clock_ += options_.times.turuPower;
                run.lowerRisk(LifeRun::drawReduction());
            }
            return offer->currentRisk < options_.carefulThreshold || mustEat;
        }
    }
    return true;
}

RunResult Simulator::playRun(Strategy strategy) {
    if (!options_.carryBalance) {
        balance_ = options_.startBalance;
    }
    RunResult result;
    const PlayTimes& times = options_.times;
    const double startedAt = clock_;
    bool firstDeath = true;
    Player player(balance_, 0, 0);
    LifeRun run(foods_, &player);
    run.start();
    for (;;) {
        // The offer appears; one tap to eat or skip, the result, one tap for the next day.
        clock_ += times.dayStart + times.tap + times.result;
        // Checked before the day is played, so day maxDays itself still counts: with a limit of 5
        // the run stops on reaching day 6 and records 5.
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
            clock_ += times.tap;
            run.nextDay();
            continue;
        }
        run.die({});
        clock_ += times.death;
        // Asked once the death screen's time is on the clock, so the rest is judged at the moment
        // its buttons show.
        const bool rested = reviveRested();
        if (firstDeath) {
            result.reviveRested = rested;
            firstDeath = false;
        }
        if (run.canRevive(rested)) {
            result.reviveOffered = true;
            if (options_.revive) {
                // The revive button, the panel's confirm, the sequence and Next day.
                clock_ += 2 * times.tap + times.reborn + times.tap;
                // The rest is counted from the end of the revive's sequence, so the clock must
                // move first.
                lastRevive_ = clock_;
                run.grantRevive();
                run.revive();
                run.nextDay();
                continue;
            }
        }
        // Retry, and the fade to the fresh run.
        clock_ += times.tap + times.sceneChange;
        result.deathDay = run.getDay();
        result.diedOfHunger = player.diedOfHunger;
        break;
    }
    result.pointsEarned = run.getRunTuruPoints();
    result.seconds = clock_ - startedAt;
    // Stored even when carryBalance is off, so balance() shows this run's end until the next
    // playRun resets it.
    balance_ = player.getAnotherFoodCount();
    return result;
}

void Distribution::add(const RunResult& run) {
    days_.push_back(run.deathDay);
    sorted_ = false;
    reviveOffered_ += run.reviveOffered ? 1 : 0;
    rested_ += run.reviveRested ? 1 : 0;
    offeredWhenRested_ += run.reviveRested && run.reviveOffered ? 1 : 0;
    seconds_ += run.seconds;
    hunger_ += run.diedOfHunger ? 1 : 0;
    turuPowerUsed_ += run.turuPowerUsed;
}

// Sorts only after an add, so a series of figures shares one sort. It is const because it changes
// the order of the days but none of the figures, hence the mutable members.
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
    // The nearest rank, halves rounding up: for two runs the median is at 0.5, which rounds to
    // index 1, the later death.
    const double position = std::clamp(share, 0.0, 1.0) * static_cast<double>(days_.size() - 1);
    return days_[static_cast<size_t>(std::llround(position))];
}

double Distribution::mean() const {
    if (days_.empty()) {
        return 0;
    }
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
    // upper_bound steps over deaths on the day itself: for days 1, 2, 3, 4, 100 and day 3 it
    // leaves 4 and 100, a share of 0.4.
    const auto firstAfter = std::upper_bound(days_.begin(), days_.end(), day);
    return static_cast<double>(days_.end() - firstAfter) / static_cast<double>(days_.size());
}

double Distribution::shareReviveOffered() const {
    return days_.empty() ? 0
                         : static_cast<double>(reviveOffered_) / static_cast<double>(days_.size());
}

double Distribution::shareReviveOfferedWhenRested() const {
    return rested_ == 0 ? 0
                        : static_cast<double>(offeredWhenRested_) / static_cast<double>(rested_);
}

double Distribution::meanSeconds() const {
    return days_.empty() ? 0 : seconds_ / static_cast<double>(days_.size());
}

double Distribution::shareDiedOfHunger() const {
    return days_.empty() ? 0 : static_cast<double>(hunger_) / static_cast<double>(days_.size());
}

double Distribution::meanTuruPowerUsed() const {
    return days_.empty() ? 0
                         : static_cast<double>(turuPowerUsed_) / static_cast<double>(days_.size());
}

}  // namespace simulate

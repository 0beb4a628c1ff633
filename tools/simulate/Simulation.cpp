#include "tools/simulate/Simulation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "game/foundation/GameRandom.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/Player.h"

namespace simulate {

namespace {

constexpr int kReviveAfterDay = 10;

// The Turu power panel's same-food help: a reduction of 10, 20, ... 80 points.
int drawReduction() {
    return (GameRandom::next() % 8) * 10 + 10;
}

bool skippingKills(const Player& player) {
    const int cost = player.stomach == 0 ? Player::kEmptyStomachSkipStaminaCost : Player::kSkipCost;
    return player.stamina - cost <= 0;
}

}  // namespace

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

Simulator::Simulator(FoodManager* foods, const Options& options)
    : foods_(foods), options_(options), balance_(options.startBalance) {}

RunResult Simulator::playRun(Strategy strategy) {
    if (!options_.carryBalance) {
        balance_ = options_.startBalance;
    }
    RunResult result;
    Player player(balance_, 0, 0);
    player.reset();
    int runPoints = 0;
    for (int day = 1;; ++day) {
        // The day loop draws the offer and then the two candidates of the other-food help;
        // a candidate that is the same food rewrites the offer's death chance.
        FoodInfo* offer = foods_->getRandomFood(day, -1);
        foods_->getRandomFood(day, -1);
        foods_->getRandomFood(day, -1);
        if (day > options_.maxDays) {
            result.deathDay = options_.maxDays;
            result.reachedMaxDays = true;
            break;
        }

        bool survived = true;
        bool ate = false;
        if (offer == nullptr || offer->isNothingToEat()) {
            survived = player.noFood();
        } else {
            bool eat = true;
            switch (strategy) {
                case Strategy::AlwaysEat:
                    break;
                case Strategy::NeverEat:
                    eat = false;
                    break;
                case Strategy::Coin:
                    eat = GameRandom::next() % 2 == 0;
                    break;
                case Strategy::Careful: {
                    const bool mustEat = skippingKills(player);
                    while (offer->currentRisk >= options_.carefulThreshold &&
                           player.getAnotherFoodCount() >= Player::kTuruPowerCost &&
                           (mustEat || offer->currentRisk >= options_.riskiestOffer)) {
                        player.useAnotherFoodCount();
                        ++result.turuPowerUsed;
                        offer->currentRisk = std::max(offer->currentRisk - drawReduction(), 0);
                    }
                    eat = offer->currentRisk < options_.carefulThreshold || mustEat;
                    break;
                }
            }
            ate = eat;
            survived = eat ? player.eatFood(offer) : player.notEatFood();
            if (eat && survived) {
                runPoints += offer->turuPowerPoint;
            }
        }
        if (survived) {
            continue;
        }

        // The run's points are paid out at every death of the run.
        player.anotherFoodCount += runPoints;
        if (ate) {
            offer->getRandomCauseOfDeathString();
        }
        if (player.canReborn() && day > kReviveAfterDay) {
            result.reviveOffered = true;
            if (options_.revive) {
                player.rebornAndLittleAlive();
                continue;
            }
        }
        result.deathDay = day;
        result.diedOfHunger = player.diedOfHunger;
        break;
    }
    result.pointsEarned = runPoints;
    balance_ = player.getAnotherFoodCount();
    return result;
}

void Distribution::add(const RunResult& run) {
    days_.push_back(run.deathDay);
    sorted_ = false;
    reviveOffered_ += run.reviveOffered ? 1 : 0;
    hunger_ += run.diedOfHunger ? 1 : 0;
    turuPowerUsed_ += run.turuPowerUsed;
}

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

double Distribution::meanTuruPowerUsed() const {
    return days_.empty() ? 0
                         : static_cast<double>(turuPowerUsed_) / static_cast<double>(days_.size());
}

}  // namespace simulate

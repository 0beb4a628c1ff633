/*
 * Applies a day's choice to the two gauges and sets the death flags. eatFood(), notEatFood() and
 * noFood() save the gauges before changing them, so continuePlay() can bring back the values from
 * before the choice. The Turu power balance is handled apart from the gauges and is not touched by
 * reset() or a revive.
 */
#include "game/gameplay/Player.h"

#include <algorithm>

#include "game/foundation/GameRandom.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/FoodInfo.h"

namespace {
constexpr int kRollRange = 100;
}

Player::Player(int anotherFoodCount, int bonusTimer, int bonusTimerDay)
    : anotherFoodCount(storedBalance(anotherFoodCount)),
      bonusTimer(bonusTimer),
      bonusTimerDay(bonusTimerDay) {}

void Player::saveGauges() {
    savedStamina = stamina;
    savedStomach = stomach;
}

void Player::dieOfHunger() {
    isDead = true;
    diedOfHunger = true;
}

bool Player::eatFood(FoodInfo* food) {
    if (food == nullptr) {
        // Nothing was offered, so nothing was eaten.
        return noFood();
    }
    saveGauges();
    const int roll = GameRandom::next() % kRollRange;
    // The roll is at most 99: with a risk of 30, rolls below 30 kill and 30 or more survive; at
    // 100 no roll survives.
    if (roll >= food->currentRisk) {
        // Widened so that extreme data cannot overflow before the upper clamp.
        stamina =
            static_cast<int32_t>(std::min<int64_t>(int64_t{stamina} + food->stamina, kGaugeLimit));
        stomach =
            static_cast<int32_t>(std::min<int64_t>(int64_t{stomach} + food->stomach, kGaugeLimit));
        return true;
    }
    stamina = 0;
    stomach = 0;
    isDead = true;
    diedOfHunger = false;
    return false;
}

bool Player::notEatFood() {
    saveGauges();
    // The cost is chosen before the stomach drops. From 100 stamina and 50 stomach, skipping leads
    // to 60 and 10, then 20 and 0, and the third skip costs 80 and kills.
    stamina -= stomach == 0 ? kEmptyStomachSkipStaminaCost : kSkipCost;
    stomach = std::max(stomach - kSkipCost, 0);
    stamina = std::max(stamina, 0);
    if (stamina == 0) {
        dieOfHunger();
        return false;
    }
    return true;
}

bool Player::noFood() {
    saveGauges();
    // Raising a negative gauge to 0 first lets the test for 0 catch it too.
    stomach = std::max(stomach, 0);
    stamina = std::max(stamina, 0);
    if (stamina == 0) {
        dieOfHunger();
        return false;
    }
    return true;
}

void Player::reset() {
    stamina = kStartStamina;
    stomach = kStartStomach;
    isDead = false;
    diedOfHunger = false;
    hasReborn = false;
}

void Player::continuePlay() {
    // hasReborn stays as it was, so a used revive remains used.
    stamina = savedStamina;
    stomach = savedStomach;
    isDead = false;
    diedOfHunger = false;
}

void Player::rebornAndLittleAlive() {
    stamina = kRebornStamina;
    stomach = kRebornStomach;
    isDead = false;
    diedOfHunger = false;
    hasReborn = true;
}

void Player::addAnotherFoodCount(long long delta) {
    // Added as long long, so the sum may pass the int range before storedBalance() limits it.
    anotherFoodCount = storedBalance(static_cast<long long>(anotherFoodCount) + delta);
}

bool Player::useAnotherFoodCount() {
    if (anotherFoodCount < kTuruPowerCost) {
        return false;
    }
    anotherFoodCount -= kTuruPowerCost;
    return true;
}

#pragma once

#include <cstdint>

class FoodInfo;

// The character's body and the player's wallet: the stamina and stomach gauges, the Turu
// power balance and the death and revive flags. It applies the rules of a day's choice (eat,
// skip, nothing to eat) and knows nothing of the screen or of storage: whoever changes the
// balance stores it. One Player exists per process, created by the game context and reset by
// the day loop at the start of every run. Main thread.
class Player {
public:
    static constexpr int kStartStamina = 100;
    static constexpr int kStartStomach = 50;
    static constexpr int kGaugeLimit = 150;
    static constexpr int kSkipCost = 40;
    static constexpr int kEmptyStomachSkipStaminaCost = 80;
    static constexpr int kTuruPowerCost = 10;
    static constexpr int kRebornStamina = 10;
    static constexpr int kRebornStomach = 0;

    Player(int anotherFoodCount, int bonusTimer, int bonusTimerDay);

    // A day's choice; each answers whether the character survives it.
    bool eatFood(FoodInfo* food);
    bool notEatFood();
    bool noFood();

    // Runs and revives.
    void reset();
    void continuePlay();
    void rebornAndLittleAlive();
    bool canReborn() const { return isDead && !diedOfHunger && !hasReborn; }

    // Turu power: spends 10 points when the balance holds them.
    bool useAnotherFoodCount();
    // Adds to (or takes from) the Turu power balance, kept within 0 and kMaxTuruPower.
    void addAnotherFoodCount(long long delta);
    int getAnotherFoodCount() const { return anotherFoodCount; }

    int32_t stamina = kStartStamina;
    int32_t stomach = kStartStomach;
    int32_t anotherFoodCount = 0;
    int32_t bonusTimer = 0;
    int32_t bonusTimerDay = 0;
    bool diedOfHunger = false;
    bool isDead = false;
    bool hasReborn = false;
    int32_t savedStamina = kStartStamina;
    int32_t savedStomach = kStartStomach;

private:
    void saveGauges();
    void dieOfHunger();
};

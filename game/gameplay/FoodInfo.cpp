#include "game/gameplay/FoodInfo.h"

#include <algorithm>
#include <cstdint>

#include "game/foundation/GameRandom.h"

std::string FoodInfo::getRandomCauseOfDeathString() {
    return getCauseOfDeathString(GameRandom::next() % kCauseCount);
}

std::string FoodInfo::getCauseOfDeathString(int index) {
    if (index < 0 || index >= static_cast<int>(causesOfDeath.size())) {
        return {};
    }
    currentCause = causesOfDeath[index];
    currentDeathImage =
        index < static_cast<int>(deathImages.size()) ? deathImages[index] : int32_t{0};
    deadCauseIndex = index;
    return currentCause;
}

void FoodInfo::rollCurrentRisk() {
    // C++ keeps the sign of the dividend, and draws are non-negative, so a negative range
    // still adds 0..|range|-1.
    if (riskRange == 0) {
        currentRisk = risk;
        return;
    }
    const int64_t chance = int64_t{risk} + GameRandom::next() % riskRange;
    currentRisk = static_cast<int32_t>(std::clamp<int64_t>(chance, INT32_MIN, INT32_MAX));
}

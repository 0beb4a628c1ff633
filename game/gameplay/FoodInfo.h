#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One food of the catalogue, as read from the food data file: what it is, how risky it is,
// what it does to the body and the three ways it can kill. Owned by its FoodManager; scenes
// keep plain pointers. Besides the data it carries the scratch state of the current offer
// (death chance, chosen cause), which every draw or look-up of the food rewrites. Main thread.
class FoodInfo {
public:
    static constexpr int kCauseCount = 3;

    // Causes of death. Both record the chosen cause in currentCause / currentDeathImage /
    // deadCauseIndex and return its text; an index outside 0..2 changes nothing and gives "".
    std::string getRandomCauseOfDeathString();
    std::string getCauseOfDeathString(int index);
    int getDeadCauseIndex() const { return deadCauseIndex; }

    // Rolls the death chance of a new offer: risk plus a draw modulo riskRange.
    void rollCurrentRisk();

    // Group 7's nothing-to-eat entry.
    bool isNothingToEat() const { return daysToAppeared == kNothingToEatDay; }
    static constexpr int kNothingToEatDay = 99;

    int32_t type = 0;
    int32_t id = 0;
    std::string name;
    int32_t foodCategory = 0;
    int32_t risk = 0;
    int32_t riskRange = 0;
    int32_t currentRisk = 0;
    int32_t stomach = 0;
    int32_t stamina = 0;
    std::string incidence;
    int32_t daysToAppeared = 0;
    std::string eatTxt;
    std::vector<std::string> causesOfDeath;
    std::vector<int32_t> deathImages;
    std::string currentCause;
    int32_t currentDeathImage = 0;
    int32_t deadCauseIndex = 0;
    int32_t turuPowerPoint = 0;
    int32_t costToClose = 0;
};

// The food data file: the XML reader, then the catalogue's checks and a few draws.
#include "engine/core/Log.h"
#include "fuzz/FuzzTarget.h"
#include "game/gameplay/DataRes.h"
#include "game/gameplay/FoodManager.h"

OMB_FUZZ_TARGET(food_data) {
    static const bool quiet = (engine::setLogSink([](const std::string&) {}), true);
    (void)quiet;
    DataRes reader;
    if (!reader.loadXMLText(fuzz::text(data, size)) || reader.getFoodManager() == nullptr) {
        return;
    }
    FoodManager* foods = reader.getFoodManager();
    foods->setUp([](const std::string&) { return 2; },
                 // Two texts a row; past them the key itself, as the string tables answer.
                 [](const std::string& key, int row, int column) {
                     return column < 2 ? key + std::to_string(row) + std::to_string(column) : key;
                 });
    for (int day : {1, 2, 50, 2147483647}) {
        for (int mode = 0; mode < 3; ++mode) {
            foods->getRandomFood(day, mode);
        }
    }
    for (const auto& group : foods->getAllFoods()) {
        for (const FoodInfo* food : group) {
            foods->getFood(food->type, food->id);
        }
    }
}

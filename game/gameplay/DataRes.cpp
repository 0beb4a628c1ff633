#include "game/gameplay/DataRes.h"

#include <tinyxml2.h>

#include <cstdint>

#include "engine/core/Log.h"

namespace {

int32_t intField(tinyxml2::XMLElement* food, const char* name) {
    // Read into 64 bits, kept as the 32-bit value the rules work with.
    return static_cast<int32_t>(XmlRes::getXMLLongLongValue(food, name));
}

std::unique_ptr<FoodInfo> readFood(tinyxml2::XMLElement* element) {
    auto food = std::make_unique<FoodInfo>();
    food->foodCategory = intField(element, "foodCategory");
    food->eatTxt = XmlRes::getXMLStringValue(element, "eatTxt");
    food->id = intField(element, "Id");
    food->name = XmlRes::getXMLStringValue(element, "name");
    food->risk = intField(element, "risk");
    food->riskRange = intField(element, "riskRange");
    food->stomach = intField(element, "stomach");
    food->stamina = intField(element, "stamina");
    food->incidence = XmlRes::getXMLStringValue(element, "incidence");
    food->daysToAppeared = intField(element, "daysToAppeared");
    food->causesOfDeath = {XmlRes::getXMLStringValue(element, "causeOfDeath1"),
                           XmlRes::getXMLStringValue(element, "causeOfDeath2"),
                           XmlRes::getXMLStringValue(element, "causeOfDeath3")};
    food->deathImages = {intField(element, "deathimage1"), intField(element, "deathimage2"),
                         intField(element, "deathimage3")};
    food->turuPowerPoint = intField(element, "turupowerpoint");
    food->costToClose = intField(element, "costToClose");
    return food;
}

}  // namespace

void DataRes::readData(tinyxml2::XMLElement* element) {
    auto catalogue = std::make_unique<FoodManager>();
    missingGroups_.clear();
    long groupsRead = 0;
    for (int n = 1; n <= FoodManager::kGroupCount; ++n) {
        const std::string groupName = "FoodArray" + std::to_string(n);
        tinyxml2::XMLElement* group = element->FirstChildElement(groupName.c_str());
        if (group == nullptr) {
            // Read on with the group empty: the draw and the checks cope with empty groups,
            // and one broken group should not cost the whole catalogue.
            missingGroups_ += (missingGroups_.empty() ? "" : " ") + groupName;
            engine::log("food data: no element %s", groupName.c_str());
            continue;
        }
        ++groupsRead;
        int position = 0;
        for (tinyxml2::XMLElement* food = group->FirstChildElement(); food != nullptr;
             food = food->NextSiblingElement()) {
            ++position;
            std::unique_ptr<FoodInfo> info = readFood(food);
            // An Id is a 1-based position; one below 1 (down to -2147483648) would wrap the
            // 0-based pair (type - 1, id - 1) the collection uses. It reads as the position.
            // Other mismatches stay as they are for the data check to report.
            if (info->id < 1) {
                engine::log("food data: %s food %d has Id %d; read as its position %d",
                            groupName.c_str(), position, info->id, position);
                info->id = position;
            }
            catalogue->addFood(n, std::move(info));
        }
    }
    engine::logVerbose("foodvector:%ld", groupsRead);
    foodManager_ = std::move(catalogue);
}

std::string DataRes::foodDataPath(const std::string& suffix) {
    return "data/food_data" + suffix + ".xml";
}

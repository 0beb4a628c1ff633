#pragma once

#include <memory>
#include <string>

#include "game/gameplay/FoodManager.h"
#include "game/gameplay/XmlRes.h"

// Reader of a food data file ("data/food_data%s.xml"): seven "FoodArray1".."FoodArray7"
// group elements under "data", one element per food, one child element per field. Each
// successful load builds a new FoodManager, which this reader owns until the next load; a
// file that is missing or does not parse keeps the previous catalogue. Owned by the game
// context (and by tools that read the catalogue); main thread.
class DataRes : public XmlRes {
public:
    void readData(tinyxml2::XMLElement* element) override;

    // The catalogue of the last successful load; null before the first.
    FoodManager* getFoodManager() const { return foodManager_.get(); }
    // Hands the catalogue over to the caller (the reader then holds none).
    std::unique_ptr<FoodManager> takeFoodManager() { return std::move(foodManager_); }

    // Group elements missing from the last file read (names such as "FoodArray3").
    const std::string& missingGroups() const { return missingGroups_; }

    // The food data file of a language suffix ("", "_en", "_zh", "_sh").
    static std::string foodDataPath(const std::string& suffix);

private:
    std::unique_ptr<FoodManager> foodManager_;
    std::string missingGroups_;
};

#pragma once

#include <memory>
#include <vector>

#include "game/records/Collection.h"

class FoodManager;

// The player's encyclopaedia of foods: one Collection entry per catalogue food, arranged
// exactly like the catalogue (row = 0-based food type, column = 0-based position). The game
// context creates it from the catalogue of the language it sets, right after loading that
// catalogue, and replaces it on every language change; scenes hold plain pointers. Every
// change is written through by the entries themselves. Main thread.
class CollectionManager {
public:
    // Builds and loads one entry per food of the catalogue (none without a catalogue).
    explicit CollectionManager(const FoodManager* catalogue);
    ~CollectionManager();
    CollectionManager(const CollectionManager&) = delete;
    CollectionManager& operator=(const CollectionManager&) = delete;

    // The entry of a catalogue food (callers pass indexes of existing foods).
    Collection* getCollection(int typeIndex, int foodIndex) const;
    // The same, or null for indexes outside the grid.
    Collection* findCollection(int typeIndex, int foodIndex) const;
    // A copy of the grid (entries not owned by the copy).
    std::vector<std::vector<Collection*>> getAllCollection() const;
    // Foods of the six regular types eaten at least once.
    int getFoodAteCount() const;

private:
    std::vector<std::vector<std::unique_ptr<Collection>>> grid_;
};

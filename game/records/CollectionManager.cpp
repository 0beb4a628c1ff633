/*
 * Builds a grid of entries in the shape of the catalogue and answers lookups and totals from it.
 * The entries stay owned by the grid; callers get plain pointers.
 */
#include "game/records/CollectionManager.h"

#include "game/gameplay/FoodManager.h"

// Without a catalogue the grid stays empty, so lookups give null and the eaten count is 0.
CollectionManager::CollectionManager(const FoodManager* catalogue) {
    if (catalogue == nullptr) {
        return;
    }
    const std::vector<FoodGroup> groups = catalogue->getAllFoods();
    // An empty group still gets its row, which keeps row numbers equal to type indexes.
    grid_.resize(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        grid_[i].reserve(groups[i].size());
        for (size_t j = 0; j < groups[i].size(); ++j) {
            grid_[i].push_back(
                std::make_unique<Collection>(static_cast<int>(i), static_cast<int>(j)));
        }
    }
}

// The entries go with the grid, so pointers handed out earlier end here.
CollectionManager::~CollectionManager() = default;

// The type is checked first because the row's size is read with it.
Collection* CollectionManager::findCollection(int typeIndex, int foodIndex) const {
    if (typeIndex < 0 || typeIndex >= static_cast<int>(grid_.size()) || foodIndex < 0 ||
        foodIndex >= static_cast<int>(grid_[typeIndex].size())) {
        return nullptr;
    }
    return grid_[typeIndex][foodIndex].get();
}

Collection* CollectionManager::getCollection(int typeIndex, int foodIndex) const {
    return findCollection(typeIndex, foodIndex);
}

std::vector<std::vector<Collection*>> CollectionManager::getAllCollection() const {
    std::vector<std::vector<Collection*>> all(grid_.size());
    for (size_t i = 0; i < grid_.size(); ++i) {
        for (const auto& entry : grid_[i]) {
            all[i].push_back(entry.get());
        }
    }
    return all;
}

// Counts foods, not meals: one eaten three times adds 1. Rows 0 to 5 are looked at, fewer if the
// grid is shorter.
int CollectionManager::getFoodAteCount() const {
    constexpr size_t kCountedRows = 6;
    int count = 0;
    for (size_t i = 0; i < grid_.size() && i < kCountedRows; ++i) {
        for (const auto& entry : grid_[i]) {
            if (entry->getEat() > 0) {
                ++count;
            }
        }
    }
    return count;
}

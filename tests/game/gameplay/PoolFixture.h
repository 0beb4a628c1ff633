/*
 * Feeds text pools to a FoodManager from an in-memory map, without a locale file. FoodManager asks
 * for a pool's row count and then for texts by row and column, through two callbacks that setUp()
 * builds on the table. Tests can start from the complete table and alter its arrays.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/gameplay/FoodManager.h"

// A string table holding only array entries, answering the way the localisation does: the
// key itself for a position that does not exist.
struct PoolTable {
    std::map<std::string, std::vector<std::vector<std::string>>> arrays;

    // An unknown key counts as 0 rows, the same as an empty pool.
    int rowCount(const std::string& key) const {
        auto it = arrays.find(key);
        return it == arrays.end() ? 0 : static_cast<int>(it->second.size());
    }
    // Only upper bounds are checked, so row and column must not be negative.
    std::string textAt(const std::string& key, int row, int column) const {
        auto it = arrays.find(key);
        if (it == arrays.end() || row >= static_cast<int>(it->second.size()) ||
            column >= static_cast<int>(it->second[row].size())) {
            return key;
        }
        return it->second[row][column];
    }
    bool setUp(FoodManager& foods) const {
        // Both callbacks capture this table's address, so it must outlive their use.
        return foods.setUp([this](const std::string& key) { return rowCount(key); },
                           [this](const std::string& key, int row, int column) {
                               return textAt(key, row, column);
                           });
    }

    // Rows named after their pool and number ("STATUS1a", "STATUS1b", ...).
    static std::vector<std::vector<std::string>> namedRows(const std::string& pool, int rows) {
        std::vector<std::vector<std::string>> out;
        for (int r = 0; r < rows; ++r) {
            out.push_back({pool + std::to_string(r) + "a", pool + std::to_string(r) + "b",
                           pool + std::to_string(r) + "c"});
        }
        return out;
    }
    static PoolTable complete() {
        PoolTable table;
        table.arrays["STATUS"] = namedRows("STATUS", 3);
        table.arrays["RISK"] = namedRows("RISK", 7);
        table.arrays["EAT_DONE"] = namedRows("EAT_DONE", 23);
        return table;
    }
};

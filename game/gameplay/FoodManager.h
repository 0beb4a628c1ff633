#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/gameplay/FoodInfo.h"

class CollectionManager;

// The foods of one group in file order: position p holds the food with Id p + 1.
using FoodGroup = std::vector<FoodInfo*>;

// One problem checkBug found in the loaded data, with the 0-based group and position of the
// food it concerns and the line it logged.
struct FoodDataProblem {
    int typeIndex = 0;
    int foodIndex = 0;
    std::string text;
};

// The food catalogue of one language: seven groups of foods (groups 1..6 regular, group 7
// the nothing-to-eat entry) and three pools of flavour texts. It draws the day's food, rolls
// death chances and picks texts. Built by DataRes from a food data file and owned by it; the
// game context hands plain pointers to the scenes. Main thread only.
class FoodManager {
public:
    static constexpr int kGroupCount = 7;
    static constexpr int kRegularGroupCount = 6;
    static constexpr int kNothingToEatType = 7;

    FoodManager();
    ~FoodManager();
    FoodManager(const FoodManager&) = delete;
    FoodManager& operator=(const FoodManager&) = delete;

    // Building (DataRes). `type` is 1..7; the food's own type field is set from it.
    void addFood(int type, std::unique_ptr<FoodInfo> food);

    // The text pools "STATUS", "RISK" and "EAT_DONE" from the string table of the current
    // language (LocaleManager); true when all three have at least one row.
    bool setUp();
    // The same from any string table: the number of rows of an array key, and the text at
    // (row, column), which must answer the key itself for a position that does not exist.
    using PoolRowCount = std::function<int(const std::string& key)>;
    using PoolText = std::function<std::string(const std::string& key, int row, int column)>;
    bool setUp(const PoolRowCount& rowCount, const PoolText& textAt);

    // Which foods the player has barred (no-eat toggle); none without a collection.
    void setCollectionManager(const CollectionManager* collection) { collection_ = collection; }

    // The catalogue.
    std::vector<FoodGroup> getAllFoods() const;
    // The food of 1-based group and Id with a fresh death chance; null when there is none.
    FoodInfo* getFood(int type, int id);
    // The first food of group 7, or null when the file has none.
    FoodInfo* getNothingToEatFood() const;

    // The day's draw: a group at random, then a food of it weighted by incidence, barred
    // foods skipped, with its death chance rolled; the nothing-to-eat entry when no regular
    // food can be offered. `mode` is unused (callers pass -1).
    FoodInfo* getRandomFood(int day, int mode);
    // A weighted random 0-based position in a group among foods that appear by `day`, or -1
    // (without a draw). The weights come from tables built at the first draw after the
    // catalogue changes, from each food's daysToAppeared and incidence as they are then.
    int getRandomFoodId(int groupIndex, int day);
    // Sets foodAvailable: some regular food appears by `day` and is not barred.
    void myCheckAvailableFood(int day, int ignored);
    bool isFoodAvailable() const { return foodAvailable_; }

    // Texts. A row the pools lack, or an empty row, gives an empty text (and a log line).
    std::string getStatusText(int stomach);
    std::string getRandomRiskText(int risk);
    std::string getRandomEatDoneString(int row);
    // "A" -> 0 ... "Z" -> 25; anything else 0.
    int getType(const std::string& letter) const;
    // Which pool row a stomach value or a death chance selects.
    static int statusRow(int stomach);
    static int riskRow(int risk);

    // Development check of the loaded data: logs every finding, changes nothing, and
    // answers the problems. `pictureExists`, when given, is asked about each food picture.
    std::vector<FoodDataProblem> checkBug(
        const std::function<bool(const std::string& frameName)>& pictureExists = {}) const;

    // The pools as built by setUp.
    const std::vector<std::vector<std::string>>& getStatusTexts() const { return statusTexts_; }
    const std::vector<std::vector<std::string>>& getRiskTexts() const { return riskTexts_; }
    const std::vector<std::vector<std::string>>& getEatDoneTexts() const { return eatDoneTexts_; }

    // Picture of a regular food: "food%02d_%03d.png" of (type, id).
    static std::string foodPictureName(int type, int id);

    static constexpr const char* kStatusPoolKey = "STATUS";
    static constexpr const char* kRiskPoolKey = "RISK";
    static constexpr const char* kEatDonePoolKey = "EAT_DONE";

private:
    // One group's draw from `firstDay` on: the positions of the foods that appear by then, in
    // file order, and the running sum of their weights (position k covers the draws below
    // weightEnds[k] and from weightEnds[k - 1]).
    struct DrawTable {
        int firstDay = 0;
        std::vector<int> positions;
        std::vector<int> weightEnds;
    };

    bool isBarred(int typeIndex, int foodIndex) const;
    void buildDrawTables();
    FoodInfo* drawAmongAllowed(int day);
    static std::string randomTextOf(const std::vector<std::vector<std::string>>& pool, int row,
                                    const char* poolName);

    std::vector<std::vector<std::unique_ptr<FoodInfo>>> groups_;
    std::vector<std::vector<std::string>> riskTexts_;
    std::vector<std::vector<std::string>> eatDoneTexts_;
    std::vector<std::vector<std::string>> statusTexts_;
    bool foodAvailable_ = false;
    const CollectionManager* collection_ = nullptr;
    // Per group, one table for each day on which a food of the group first appears, by day;
    // empty until the first draw.
    std::vector<std::vector<DrawTable>> drawTables_;
};

/*
 * Pins the random draws of FoodManager to recorded results. The fixture loads a made-up catalogue
 * and seeds GameRandom; the tests then draw positions or whole offers, day by day, and compare
 * them with the tables below. The draws share one random sequence, so taking one number more or
 * fewer, or in another order, shifts the results after it. For the same reason the seed, the
 * catalogue and the loops that draw must stay as they were when the tables were recorded.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/foundation/GameRandom.h"
#include "game/gameplay/DataRes.h"
#include "game/records/CollectionManager.h"
#include "tests/game/gameplay/FoodFixtures.h"
#include "tests/game/records/TestStore.h"

namespace {

// Foods that appear on different days with every incidence, so that the draw's table changes
// as the days go by; group 4 has nothing before day 12.
std::vector<TestFood> mixedCatalogue() {
    const char* incidences[] = {"high", "middle", "low", "often"};
    std::vector<TestFood> foods;
    // Types 1 to 6 get 3, 4, 5, 2, 3 and 4 foods. Group 7 gets none, which is why the last of each
    // seven recorded positions is -1.
    for (int type = 1; type <= 6; ++type) {
        const int count = 2 + type % 4;
        for (int k = 0; k < count; ++k) {
            TestFood food;
            food.type = type;
            food.name = "food" + std::to_string(type) + "_" + std::to_string(k);
            // The remainder mixes the order of appearance: for type 2 the days are 2, 7, 12 and 0,
            // so its last food comes first and day 0 already draws position 3. Type 4 has days 12
            // and 13.
            food.daysToAppeared = type == 4 ? 12 + k : (k * 5 + type) % 17;
            food.incidence = incidences[(k + type) % 4];
            // The food at k = 3 of type 2 has risk 14 and range 3; its recorded chances, such as
            // 16, start from these values.
            food.risk = 5 + 3 * k;
            food.riskRange = 1 + type;
            foods.push_back(food);
        }
    }
    return foods;
}

// The draws of seed 20240601 on this catalogue, recorded before the draw kept its weight
// tables between draws: for days 0..20, the position drawn in each of the seven groups.
constexpr int kRecordedPositions[] = {
    -1, 3, -1, -1, -1, -1, -1, 0, 3, 3, -1, -1, -1, -1, 0, 3, 3, -1, -1, -1, -1,
    0,  0, 3,  -1, -1, -1, -1, 0, 3, 3, -1, -1, 3,  -1, 0, 3, 0, -1, 0,  3,  -1,
    1,  0, 0,  -1, 0,  3,  -1, 0, 1, 0, -1, 0,  0,  -1, 1, 0, 1, -1, 0,  0,  -1,
    0,  1, 1,  -1, 0,  0,  -1, 0, 3, 0, -1, 1,  0,  -1, 0, 3, 4, -1, 0,  0,  -1,
    2,  3, 4,  0,  0,  0,  -1, 0, 1, 4, 0,  0,  0,  -1, 0, 1, 4, 0,  1,  1,  -1,
    0,  3, 0,  1,  2,  1,  -1, 1, 1, 4, 1,  2,  3,  -1, 0, 3, 2, 0,  2,  2,  -1,
    0,  3, 3,  1,  0,  3,  -1, 0, 3, 3, 1,  2,  2,  -1, 2, 1, 3, 0,  0,  3,  -1};

// Then forty days of offers (type, id, death chance) with two foods barred.
struct Offer {
    int type;
    int id;
    int currentRisk;
};
constexpr Offer kRecordedOffers[] = {
    {2, 4, 16}, {3, 4, 17}, {2, 4, 16}, {1, 1, 5},  {3, 4, 14}, {6, 4, 16}, {2, 4, 16}, {3, 5, 19},
    {3, 1, 5},  {2, 4, 14}, {2, 2, 10}, {6, 4, 18}, {3, 4, 14}, {3, 1, 8},  {4, 1, 7},  {5, 1, 9},
    {4, 1, 9},  {1, 3, 11}, {2, 3, 11}, {5, 3, 13}, {5, 1, 7},  {4, 1, 7},  {5, 1, 6},  {1, 3, 12},
    {6, 2, 8},  {3, 3, 11}, {5, 3, 11}, {2, 3, 13}, {3, 5, 19}, {2, 2, 8},  {2, 4, 15}, {5, 3, 14},
    {3, 1, 8},  {4, 2, 11}, {1, 1, 5},  {4, 1, 7},  {4, 1, 6},  {5, 1, 7},  {1, 3, 12}, {4, 1, 5}};

class FoodDrawOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(reader.loadXMLText(foodDataXml(mixedCatalogue())));
        foods = reader.getFoodManager();
        // Seeding comes after loading, so numbers that loading might take do not count. GameRandom
        // is shared by the whole program, and seeding before each test makes the results
        // independent of the tests run earlier.
        GameRandom::seed(20240601);
    }

    TestStore store;
    DataRes reader;
    FoodManager* foods = nullptr;
};

TEST_F(FoodDrawOrderTest, TheSameSeedDrawsTheSamePositionsInEveryGroup) {
    std::vector<int> drawn;
    for (int day = 0; day <= 20; ++day) {
        for (int g = 0; g < FoodManager::kGroupCount; ++g) {
            drawn.push_back(foods->getRandomFoodId(g, day));
        }
    }
    // 21 days times seven groups make 147 values, ordered by day and then by group.
    EXPECT_EQ(drawn,
              std::vector<int>(std::begin(kRecordedPositions), std::end(kRecordedPositions)));
}

TEST_F(FoodDrawOrderTest, TheSameSeedOffersTheSameFoodsAtTheSameRisks) {
    // Repeats the 147 draws of the test above to bring the random sequence to the point where the
    // offers were recorded. Their results are not needed.
    for (int day = 0; day <= 20; ++day) {
        for (int g = 0; g < FoodManager::kGroupCount; ++g) {
            foods->getRandomFoodId(g, day);
        }
    }
    CollectionManager collection(foods);
    // Both numbers count from 0, so this bars type 2, id 1, and the next line type 6, id 3.
    // Neither occurs among the recorded offers, while type 1, id 1 does. The manager learns of the
    // collection after the repeated draws, so the bars affect the offers alone.
    collection.findCollection(1, 0)->setNoEat(true);
    collection.findCollection(5, 2)->setNoEat(true);
    foods->setCollectionManager(&collection);
    int day = 1;
    for (const Offer& expected : kRecordedOffers) {
        const FoodInfo* offer = foods->getRandomFood(day, -1);
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->type, expected.type) << "day " << day;
        EXPECT_EQ(offer->id, expected.id) << "day " << day;
        EXPECT_EQ(offer->currentRisk, expected.currentRisk) << "day " << day;
        ++day;
    }
}

TEST_F(FoodDrawOrderTest, AGroupOutOfRangeOrWithNothingYetDrawsNothing) {
    for (int g : {-1, FoodManager::kGroupCount, 100}) {
        EXPECT_EQ(foods->getRandomFoodId(g, 50), -1) << "group " << g;
    }
    // Type 4 is index 3 here. On day 12 just its first food has appeared, the second following on
    // day 13, so the draw below must give 0 whatever the seed.
    EXPECT_EQ(foods->getRandomFoodId(3, 11), -1) << "group 4 starts on day 12";
    EXPECT_EQ(foods->getRandomFoodId(3, 12), 0);
}

}  // namespace

/*
 * Checks how a food catalogue draws foods, rolls death chances, picks texts and reports faulty
 * data. Tests build a fixture document, load it through a Catalogue and call the manager behind
 * it; those on texts also fill its pools from a PoolTable first. Random behaviour is checked by
 * drawing many times and comparing the set of results or their shares with the expected ones.
 * Types and ids count from 1, while collection rows, draw positions and reported problem indexes
 * count from 0.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/foundation/GameRandom.h"
#include "game/gameplay/DataRes.h"
#include "game/records/CollectionManager.h"
#include "tests/game/gameplay/FoodFixtures.h"
#include "tests/game/gameplay/LogCapture.h"
#include "tests/game/gameplay/PoolFixture.h"
#include "tests/game/records/TestStore.h"

namespace {

// A catalogue read from a fixture document, kept alive with its reader.
struct Catalogue {
    // A failed load is reported but does not stop the test, because an ASSERT cannot be used in a
    // constructor.
    explicit Catalogue(const std::vector<TestFood>& foods, bool withNothingToEat = true) {
        EXPECT_TRUE(reader.loadXMLText(foodDataXml(foods, withNothingToEat)));
        foods_ = reader.getFoodManager();
    }
    FoodManager* operator->() const { return foods_; }
    FoodManager& operator*() const { return *foods_; }

    DataRes reader;
    FoodManager* foods_ = nullptr;
};

// Three foods from day 1 in every regular group.
std::vector<TestFood> everyGroupFromDayOne() {
    std::vector<TestFood> foods;
    for (int type = 1; type <= 6; ++type) {
        for (int k = 0; k < 3; ++k) {
            foods.push_back(
                {.type = type, .name = "food" + std::to_string(type) + std::to_string(k)});
        }
    }
    return foods;
}

class FoodManagerTest : public ::testing::Test {
protected:
    // The fixed seed makes the draws repeatable, so the tolerances on shares below do not fail now
    // and then by chance.
    void SetUp() override { GameRandom::seed(12345); }
};

TEST_F(FoodManagerTest, EveryRegularFoodBarredGivesTheNothingToEatEntry) {
    TestStore store;
    Catalogue foods(everyGroupFromDayOne());
    CollectionManager collection(&*foods);
    for (const auto& row : collection.getAllCollection()) {
        for (Collection* entry : row) {
            entry->setNoEat(true);
        }
    }
    foods->setCollectionManager(&collection);
    FoodInfo* nothing = foods->getNothingToEatFood();
    // The entry has risk 10 and range 5, so a roll would give 10 to 14. A value of 77 can
    // therefore survive only if no roll takes place.
    nothing->currentRisk = 77;
    for (int draw = 0; draw < 20; ++draw) {
        FoodInfo* offer = foods->getRandomFood(1, -1);
        ASSERT_EQ(offer, nothing);
        EXPECT_EQ(offer->daysToAppeared, 99);
        EXPECT_EQ(offer->currentRisk, 77) << "the entry's death chance is not rolled";
    }
    EXPECT_FALSE(foods->isFoodAvailable());

    // One food released: it is the only one ever offered.
    collection.getCollection(3, 1)->setNoEat(false);
    for (int draw = 0; draw < 50; ++draw) {
        FoodInfo* offer = foods->getRandomFood(1, -1);
        ASSERT_NE(offer, nullptr);
        // Collection position (3, 1) counts from 0, so the released food is type 4 with id 2.
        EXPECT_EQ(offer->type, 4);
        EXPECT_EQ(offer->id, 2);
    }
    EXPECT_TRUE(foods->isFoodAvailable());
}

TEST_F(FoodManagerTest, BarredFoodsAreNeverOffered) {
    TestStore store;
    Catalogue foods(everyGroupFromDayOne());
    CollectionManager collection(&*foods);
    collection.getCollection(0, 0)->setNoEat(true);
    collection.getCollection(5, 2)->setNoEat(true);
    foods->setCollectionManager(&collection);
    // With 18 foods in equal groups, a food that was not barred would come up about 111 times in
    // 2000 draws, so a bar that is ignored shows up.
    for (int draw = 0; draw < 2000; ++draw) {
        FoodInfo* offer = foods->getRandomFood(1, -1);
        ASSERT_NE(offer, nullptr);
        EXPECT_FALSE(offer->type == 1 && offer->id == 1);
        EXPECT_FALSE(offer->type == 6 && offer->id == 3);
    }
}

TEST_F(FoodManagerTest, ADrawNeverEndsEmptyWhileSomeFoodCanBeOffered) {
    // Group 1 offers food from day 1; groups 2 and 3 only later; groups 4 to 6 are empty.
    Catalogue foods({{.type = 1, .name = "early"},
                     {.type = 2, .name = "late", .daysToAppeared = 10},
                     {.type = 3, .name = "later", .daysToAppeared = 20}});
    // The first argument is a group index from 0 and the second the day, so (1, 1) asks for group
    // 2 on day 1. The answer is a position in the group, or -1 if no food is available.
    EXPECT_EQ(foods->getRandomFoodId(1, 1), -1) << "group 2 has nothing on day 1";
    std::map<std::string, int> seen;
    for (int draw = 0; draw < 600; ++draw) {
        FoodInfo* offer = foods->getRandomFood(1, -1);
        ASSERT_NE(offer, nullptr) << "draw " << draw;
        ++seen[offer->name];
    }
    EXPECT_EQ(seen, (std::map<std::string, int>{{"early", 600}}));

    seen.clear();
    // On day 10 the food with daysToAppeared 10 is already offered, but the one with 20 is not.
    // Two groups then share 3000 draws, about 1500 each.
    for (int draw = 0; draw < 3000; ++draw) {
        ++seen[foods->getRandomFood(10, -1)->name];
    }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen["early"], 1500, 150) << "the two groups with food share the draws";
}

TEST_F(FoodManagerTest, IncidenceWeighsFoodsWithinAGroup) {
    Catalogue foods({{.type = 1, .name = "high", .incidence = "high"},
                     {.type = 1, .name = "middle", .incidence = "middle"},
                     {.type = 1, .name = "low", .incidence = "low"},
                     {.type = 1, .name = "odd word", .incidence = "often"},
                     {.type = 1, .name = "not yet", .daysToAppeared = 5, .incidence = "high"}});
    constexpr int kDraws = 90000;
    std::map<int, int> counts;
    for (int draw = 0; draw < kDraws; ++draw) {
        // Group index 0 on day 1. The result is the food's position from 0, so 0 is "high" and 3
        // is "odd word".
        ++counts[foods->getRandomFoodId(0, 1)];
    }
    EXPECT_EQ(counts.count(4), 0u) << "a food of a later day is not in the list";
    // Weights 3 : 2 : 1 : 2 (an unknown word counts as middle) out of 8.
    const double expected[] = {3.0 / 8, 2.0 / 8, 1.0 / 8, 2.0 / 8};
    for (int p = 0; p < 4; ++p) {
        EXPECT_NEAR(counts[p] / double(kDraws), expected[p], 0.01) << "position " << p;
    }
    // Compares high with low directly, 3/8 against 1/8, so the ratio is pinned as well as the
    // separate shares.
    EXPECT_NEAR(counts[0] / double(counts[2]), 3.0, 0.15);
}

TEST_F(FoodManagerTest, EachGroupGetsASixthOfTheDrawsWhateverItsSize) {
    std::vector<TestFood> foodList;
    // The groups hold 3, 6, 9, 12, 15 and 18 foods, 63 in all. Drawing evenly over foods would
    // give group 6 a share of 18/63, about 0.29, instead of 1/6, so the test tells the two methods
    // apart.
    for (int type = 1; type <= 6; ++type) {
        for (int k = 0; k < type * 3; ++k) {
            foodList.push_back({.type = type});
        }
    }
    Catalogue foods(foodList);
    constexpr int kDraws = 60000;
    std::map<int, int> perGroup;
    for (int draw = 0; draw < kDraws; ++draw) {
        ++perGroup[foods->getRandomFood(1, -1)->type];
    }
    for (int type = 1; type <= 6; ++type) {
        EXPECT_NEAR(perGroup[type] / double(kDraws), 1.0 / 6, 0.01) << "group " << type;
    }
}

// The roll adds 0 up to one less than the size of the range: 30 with range 10 gives 30 to 39. A
// negative range counts by its size, a range of 0 or 1 leaves the risk itself, and the sum is not
// capped at 100, as 95 with range 30 reaches 124.
TEST_F(FoodManagerTest, DeathChanceLiesInRiskPlusTheRange) {
    struct Case {
        int risk;
        int riskRange;
        int low;
        int high;
    };
    const Case cases[] = {
        {30, 10, 30, 39}, {30, 0, 30, 30}, {30, -10, 30, 39}, {5, 1, 5, 5}, {95, 30, 95, 124},
    };
    for (const Case& c : cases) {
        Catalogue foods({{.risk = c.risk, .riskRange = c.riskRange}});
        std::set<int> seen;
        for (int draw = 0; draw < 2000; ++draw) {
            // Values read after a draw and after a direct lookup go into one set, so a value out
            // of range from either fails the limits below.
            seen.insert(foods->getRandomFood(1, -1)->currentRisk);
            seen.insert(foods->getFood(1, 1)->currentRisk);
        }
        EXPECT_EQ(*seen.begin(), c.low) << c.risk << "/" << c.riskRange;
        EXPECT_EQ(*seen.rbegin(), c.high) << c.risk << "/" << c.riskRange;
        // With the lowest and highest values already pinned, the count proves that there are no
        // gaps: 30 to 39 must give ten different values.
        EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low + 1) << "every value occurs";
    }
}

TEST_F(FoodManagerTest, GetFoodAnswersOnlyFoodsOfTheCatalogue) {
    Catalogue foods({{.type = 1, .name = "a"}, {.type = 1, .name = "b"}, {.type = 2, .name = "c"}});
    struct Case {
        int type;
        int id;
        const char* name;  // null: no food
    };
    // Besides bad ids and types outside 1 to 7, the list has an existing but empty group, {3, 1}.
    // Type 7 answers because the fixture adds its entry there.
    const Case cases[] = {{1, 1, "a"},     {1, 2, "b"},      {2, 1, "c"},     {7, 1, "nothing"},
                          {0, 1, nullptr}, {-1, 1, nullptr}, {1, 0, nullptr}, {1, 3, nullptr},
                          {8, 1, nullptr}, {3, 1, nullptr}};
    for (const Case& c : cases) {
        FoodInfo* food = foods->getFood(c.type, c.id);
        if (c.name == nullptr) {
            EXPECT_EQ(food, nullptr) << c.type << "," << c.id;
        } else {
            ASSERT_NE(food, nullptr) << c.type << "," << c.id;
            EXPECT_EQ(food->name, c.name);
        }
    }
}

TEST_F(FoodManagerTest, CausesOfDeathRecordTheChosenCause) {
    Catalogue foods({{.causes = {"bone", "spice", "heat"}, .deathImages = {7, 8, 9}}});
    FoodInfo* food = foods->getFood(1, 1);
    // Asking for a cause also stores it: text, picture and index are all set from position 1,
    // counted from 0.
    EXPECT_EQ(food->getCauseOfDeathString(1), "spice");
    EXPECT_EQ(food->currentCause, "spice");
    EXPECT_EQ(food->currentDeathImage, 8);
    EXPECT_EQ(food->getDeadCauseIndex(), 1);

    // The food has causes 0 to 2, so 3 is the first index past the end. The choice made above must
    // remain in place.
    EXPECT_EQ(food->getCauseOfDeathString(3), "") << "no fourth cause";
    EXPECT_EQ(food->getDeadCauseIndex(), 1) << "an unknown index changes nothing";

    std::set<int> indexes;
    // Text, picture and index have to stay in step after a random choice too, or a death would
    // show the picture of another cause.
    for (int draw = 0; draw < 300; ++draw) {
        const std::string cause = food->getRandomCauseOfDeathString();
        EXPECT_EQ(cause, food->causesOfDeath[food->deadCauseIndex]);
        EXPECT_EQ(food->currentDeathImage, food->deathImages[food->deadCauseIndex]);
        indexes.insert(food->deadCauseIndex);
    }
    EXPECT_EQ(indexes, (std::set<int>{0, 1, 2}));
}

TEST_F(FoodManagerTest, StatusAndRiskTextsComeFromTheirRows) {
    Catalogue foods({TestFood{}});
    ASSERT_TRUE(PoolTable::complete().setUp(*foods));
    struct Case {
        int value;
        int row;
    };
    // Row 0 covers values above 100, row 1 covers 51 to 100 and row 2 covers 50 and below,
    // negative values included. Both sides of each limit are tried.
    const Case statusCases[] = {{151, 0}, {150, 0}, {101, 0}, {100, 1}, {51, 1},
                                {50, 2},  {0, 2},   {-20, 2}, {1000, 0}};
    for (const Case& c : statusCases) {
        const std::string text = foods->getStatusText(c.value);
        // Seven characters hold "STATUS" and a one-digit row. Cutting there ignores which text of
        // the row was drawn.
        EXPECT_EQ(text.substr(0, 7), "STATUS" + std::to_string(c.row)) << "stomach " << c.value;
    }
    // New rows begin at 10, 20, 40, 60, 80 and 100, so 39 is still row 2 and 40 is row 3. Values
    // below 0 fall into row 0 and those above 100 into row 6.
    const Case riskCases[] = {{-5, 0}, {0, 0},  {9, 0},  {10, 1},  {19, 1},
                              {20, 2}, {39, 2}, {40, 3}, {59, 3},  {60, 4},
                              {79, 4}, {80, 5}, {99, 5}, {100, 6}, {250, 6}};
    for (const Case& c : riskCases) {
        const std::string text = foods->getRandomRiskText(c.value);
        EXPECT_EQ(text.substr(0, 5), "RISK" + std::to_string(c.row)) << "risk " << c.value;
    }
}

TEST_F(FoodManagerTest, OnlyAStomachAbove150IsLogged) {
    Catalogue foods({TestFood{}});
    PoolTable::complete().setUp(*foods);
    {
        // The inner block ends this capture before the next one starts, so the check for 151 reads
        // a log of its own.
        LogCapture log;
        foods->getStatusText(150);
        EXPECT_FALSE(log.contains("stomach exceed limit!"));
    }
    LogCapture log;
    EXPECT_EQ(foods->getStatusText(151).substr(0, 7), "STATUS0");
    EXPECT_TRUE(log.contains("stomach exceed limit!"));
}

TEST_F(FoodManagerTest, EveryTextOfARowIsUsed) {
    Catalogue foods({TestFood{}});
    PoolTable::complete().setUp(*foods);
    std::set<std::string> texts;
    // If the three texts are equally likely, the chance of missing one in 200 draws is practically
    // nil.
    for (int draw = 0; draw < 200; ++draw) {
        texts.insert(foods->getRandomEatDoneString(4));
    }
    EXPECT_EQ(texts, (std::set<std::string>{"EAT_DONE4a", "EAT_DONE4b", "EAT_DONE4c"}));
}

TEST_F(FoodManagerTest, PoolRowsEndAtTheKeyItselfAndMissingRowsGiveEmptyTexts) {
    Catalogue foods({TestFood{}});
    PoolTable table;
    // An entry equal to the pool's own key ends its row, so row 0 keeps "full" and drops what
    // follows the key.
    table.arrays["STATUS"] = {{"full", "STATUS", "never read"}, {}, {"hungry"}};
    table.arrays["RISK"] = {{"safe"}};
    table.arrays["EAT_DONE"] = {{"yum"}, {}};
    ASSERT_TRUE(table.setUp(*foods));
    EXPECT_EQ(foods->getStatusTexts()[0], (std::vector<std::string>{"full"}));

    LogCapture log;
    // The values pick rows by the limits tested above: 120 is row 0, 80 is row 1, and risk 50 is
    // row 3, which this table does not have.
    EXPECT_EQ(foods->getStatusText(120), "full");
    EXPECT_EQ(foods->getStatusText(80), "") << "empty row";
    EXPECT_EQ(foods->getRandomRiskText(50), "") << "row the pool lacks";
    EXPECT_TRUE(log.contains("text pool RISK has no texts in row 3"));
    EXPECT_EQ(foods->getRandomEatDoneString(1), "") << "empty row, no complaint";
    // Row 22 lies past the end and -1 before the start; both must give an empty text and not read
    // outside the pool.
    EXPECT_EQ(foods->getRandomEatDoneString(22), "");
    EXPECT_EQ(foods->getRandomEatDoneString(-1), "");
    EXPECT_EQ(foods->getRandomEatDoneString(0), "yum");
    EXPECT_TRUE(log.contains("eatdonetext yum"));
}

TEST_F(FoodManagerTest, SetUpFailsWhenAPoolIsMissing) {
    Catalogue foods({TestFood{}});
    PoolTable table = PoolTable::complete();
    table.arrays.erase("EAT_DONE");
    EXPECT_FALSE(table.setUp(*foods));
    EXPECT_TRUE(foods->getEatDoneTexts().empty());
    // After the failed set-up a lookup must still be harmless, since the pool has no rows at all.
    EXPECT_EQ(foods->getRandomEatDoneString(0), "");
}

TEST_F(FoodManagerTest, LettersGiveTheirRow) {
    Catalogue foods({TestFood{}});
    // A single capital letter gives its distance from A, so W is 22. Anything else falls back to
    // row 0: no letter, a small one, two letters, or the bracket that follows Z in ASCII.
    const std::pair<const char*, int> cases[] = {{"A", 0}, {"B", 1}, {"W", 22}, {"Z", 25},
                                                 {"", 0},  {"a", 0}, {"AB", 0}, {"[", 0}};
    for (const auto& [letter, row] : cases) {
        EXPECT_EQ(foods->getType(letter), row) << '"' << letter << '"';
    }
}

TEST_F(FoodManagerTest, CheckBugReportsEachKindOfProblem) {
    struct Case {
        const char* label;
        TestFood food;
        std::vector<std::string> expected;
    };
    // Each case changes a sound food just enough to cause the listed problems. The texts are
    // compared exactly, spaces and spelling included, and in the order they are reported.
    const Case cases[] = {
        {"sound food", TestFood{}, {}},
        {"zero risk", TestFood{.risk = 0}, {"risk i=0  k=0"}},
        {"zero range", TestFood{.riskRange = 0}, {"riskrange i=0  k=0"}},
        {"picture above 40",
         TestFood{.deathImages = {1, 41, 3}},
         {"death Image vector crash i=0 k=0  j=1 deathImage=41"}},
        {"category 0", TestFood{.foodCategory = 0}, {"xxx type 0 id 0 foodCategroy <1"}},
        {"category 7", TestFood{.foodCategory = 7}, {"xxx type 0 id 0 foodCategroy >6"}},
        {"letter after W", TestFood{.eatTxt = "X"}, {"myEatText eror 0 0"}},
        {"lower-case letter", TestFood{.eatTxt = "a"}, {"myEatText eror 0 0"}},
        {"unknown incidence", TestFood{.incidence = "rare"}, {"myIncidence error 0 0"}},
        {"two problems",
         TestFood{.risk = 0, .incidence = ""},
         {"risk i=0  k=0", "myIncidence error 0 0"}},
    };
    for (const Case& c : cases) {
        Catalogue foods({c.food});
        LogCapture log;
        std::vector<std::string> found;
        for (const FoodDataProblem& problem : foods->checkBug()) {
            // Keeps to the first group, where the food under test is, so reports on the added
            // entry in group 7 cannot disturb the comparison.
            if (problem.typeIndex == 0) {
                found.push_back(problem.text);
            }
        }
        EXPECT_EQ(found, c.expected) << c.label;
        EXPECT_TRUE(log.contains("cause of death choked")) << "causes are listed in the log";
    }
}

TEST_F(FoodManagerTest, CheckBugAsksForEveryRegularFoodPicture) {
    Catalogue foods({{.type = 1}, {.type = 1}, {.type = 6}});
    std::vector<std::string> asked;
    // The callback says whether a picture exists. Its name is built from type and id, so type 1
    // with id 2 asks for food01_002.png; the group 7 entry is not asked for.
    const auto problems = foods->checkBug([&](const std::string& frame) {
        asked.push_back(frame);
        return frame != "food01_002.png";
    });
    EXPECT_EQ(asked,
              (std::vector<std::string>{"food01_001.png", "food01_002.png", "food06_001.png"}));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "missing picture food01_002.png");
    // The index counts from 0, so the food with id 2 is reported as 1.
    EXPECT_EQ(problems[0].foodIndex, 1);
}

}  // namespace

/*
 * Checks that the text pools and the hunger text come from the string table of the active
 * language. Each test writes a small table and a one-food catalogue as assets, then installs a
 * LocaleManager over them, which the food and record managers reach through the shared instance.
 */
#include <gtest/gtest.h>

#include "game/foundation/LocaleManager.h"
#include "game/gameplay/DataRes.h"
#include "game/records/RecordManager.h"
#include "tests/game/gameplay/FoodFixtures.h"
#include "tests/game/records/TestAssets.h"
#include "tests/game/records/TestStore.h"

namespace {

// The pools and the hunger text as the game reads them: from the string table of the
// current language through the localisation service.
class TextPoolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("locale/localized_ja.json", R"({
            "HUNGRY_DIE": "おなかがすいて倒れた",
            "STATUS": [["まんぷく", "STATUS", "読まれない"], ["ふつう"], ["ぺこぺこ", "ひもじい"]],
            "RISK": [["安全"], ["たぶん安全"], ["ちょっと"], ["あぶない"], ["かなり"], ["危険"],
                     ["死ぬ"]],
            "EAT_DONE": [["おいしい"], "not a row", []]
        })");
        // Both files are in place before the manager is created, so it finds the table whenever it
        // reads it.
        assets.write("data/food_data.xml", foodDataXml({{.name = "おにぎり"}}));
        LocaleManager::replaceInstance(
            std::make_unique<LocaleManager>(store.data(), LocaleManager::kJapanese));
    }
    // The manager was given the store's data, so it is dropped before the store and assets are
    // destroyed.
    void TearDown() override { LocaleManager::replaceInstance(nullptr); }

    TestStore store;
    TestAssets assets;
};

TEST_F(TextPoolsTest, PoolsComeFromTheStringTable) {
    DataRes reader;
    ASSERT_TRUE(reader.loadXML("data/food_data.xml"));
    FoodManager* foods = reader.getFoodManager();
    ASSERT_TRUE(foods->setUp());
    EXPECT_EQ(foods->getStatusTexts(), (std::vector<std::vector<std::string>>{
                                           {"まんぷく"}, {"ふつう"}, {"ぺこぺこ", "ひもじい"}}))
        << "a row ends at a text equal to the key";
    EXPECT_EQ(foods->getRiskTexts().size(), 7u);
    // A chance of 100 draws from the last of the seven rows.
    EXPECT_EQ(foods->getRandomRiskText(100), "死ぬ");
    // A value that is not a row becomes an empty pool and keeps its place, so later rows are not
    // shifted.
    EXPECT_EQ(foods->getEatDoneTexts(),
              (std::vector<std::vector<std::string>>{{"おいしい"}, {}, {}}));
    // Drawing from an empty pool gives an empty text.
    EXPECT_EQ(foods->getRandomEatDoneString(foods->getType("B")), "");
}

TEST_F(TextPoolsTest, SetUpFailsWithoutATable) {
    assets.remove("locale/localized_ja.json");
    // The manager from SetUp was created while the table existed, so a new one is needed after the
    // removal.
    LocaleManager::replaceInstance(
        std::make_unique<LocaleManager>(store.data(), LocaleManager::kJapanese));
    DataRes reader;
    ASSERT_TRUE(reader.loadXML("data/food_data.xml"));
    EXPECT_FALSE(reader.getFoodManager()->setUp());
    EXPECT_EQ(reader.getFoodManager()->getStatusText(10), "");
}

TEST_F(TextPoolsTest, AnOldHungerRecordIsRecognisedByTheActiveLanguagesText) {
    DataManager* data = store.data();
    // This record has no food type, so its reason text is all that can mark it as a hunger death.
    data->saveData("RECORD_DAYS_0", 4, true);
    data->saveData("RECORD_REASON_0", "おなかがすいて倒れた", true);
    data->saveData("RECORD_DATE_0", "2018/1/1  00:00", true);
    data->saveData("MY_TOTAL_SAVED_RECORD", 1, true);
    RecordManager records(16);
    ASSERT_EQ(records.getTotalRecords(), 1);
    EXPECT_TRUE(records.readAllRecords()[0]->isHunger());
    // The default passed is 0, so reading -1 shows that loading the records wrote the food type
    // back to the store.
    EXPECT_EQ(data->loadData("RECORD_FOODTYPE_0", 0, true), -1);
}

}  // namespace

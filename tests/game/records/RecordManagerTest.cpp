/*
 * Checks how RecordManager saves lives under numbered keys, reads them back, and turns entries
 * stored as texts into references of food type, food id and cause index. The tests seed the store
 * through the data layer or through a manager, then build a manager, whose constructor does the
 * loading; a second manager over the same store plays the part of a restart. Two catalogues are
 * involved: the asset file is used to match stored texts to foods, while the loaded DataRes
 * supplies the texts a reference is translated into. The stored count, the entry indexes and the
 * number of lives loaded are checked separately, because gaps and damage make them differ.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Clock.h"
#include "game/foundation/GameRandom.h"
#include "game/gameplay/DataRes.h"
#include "game/records/RecordManager.h"
#include "tests/game/gameplay/FoodFixtures.h"
#include "tests/game/records/TestAssets.h"
#include "tests/game/records/TestStore.h"

namespace {

// Returned for HUNGRY_DIE. A stored reason equal to this text is converted to the reference
// -1/-1/-1 instead of being looked up as a food.
constexpr const char* kHungerText = "餓死した";

// The base-language catalogue the text lookup reads: two mushrooms and a fish.
std::string baseCatalogueXml() {
    // References in the tests follow the order here: food ids count from 1 within a type, causes
    // from 0. So 5/2/0 is テングタケ with 毒にあたった, and 3/1/1 is フグ with its second cause. Reordering the
    // entries changes the expected numbers throughout.
    return foodDataXml({
        {.type = 5, .name = "シイタケ", .causes = {"食べすぎ", "なし", "なし"}},
        {.type = 5,
         .name = "テングタケ",
         .causes = {"毒にあたった", "PRGツクレナーイだった", "笑いが止まらない"},
         .deathImages = {11, 12, 13}},
        {.type = 3, .name = "フグ", .causes = {"しびれた", "またなくしてしまった", "ふくらんだ"}},
    });
}

// GoogleTest builds a new fixture object for each test, so keys saved or assets removed in one
// test don't reach the next through these members.
class RecordManagerTest : public ::testing::Test {
protected:
    // Gives the asset file and the active catalogue the same content. They are separate copies:
    // removing the file later stops text matching but leaves the active catalogue loaded.
    void SetUp() override {
        assets.write("data/food_data.xml", baseCatalogueXml());
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a catalogue
        // that failed to parse.
        ASSERT_TRUE(active.loadXMLText(baseCatalogueXml()));
    }

    // Calling this again acts as a restart, since the new manager has nothing but the store to go
    // by. The manager is handed the food manager of the fixture's catalogue, so it must not be
    // used after the fixture is gone.
    std::unique_ptr<RecordManager> load() {
        return std::make_unique<RecordManager>(
            16, active.getFoodManager(), [](const std::string& key) {
                // The string tables' corrections of what older versions misspelt.
                static const std::map<std::string, std::string> texts = {
                    {"HUNGRY_DIE", kHungerText},
                    {"RECORD_FIX_REASON_FROM", "テングダケ"},
                    {"RECORD_FIX_REASON_TO", "テングタケ"},
                    {"RECORD_FIX_DESCRIPTION_1_FROM", "PRGツクレナイーイだった"},
                    {"RECORD_FIX_DESCRIPTION_1_TO", "PRGツクレナーイだった"},
                    {"RECORD_FIX_DESCRIPTION_2_FROM", "すぐなくしてしまう"},
                    {"RECORD_FIX_DESCRIPTION_2_TO", "またなくしてしまった"},
                };
                // A key outside the table comes back as itself, so a lookup with no entry shows up
                // as a visible key name rather than an empty text.
                auto it = texts.find(key);
                return it != texts.end() ? it->second : key;
            });
    }

    // An entry as an older version of the game stored it, text form.
    void storeTextEntry(int i, const std::string& reason, const std::string& description, int days,
                        int deathIndex = 3) {
        // Writes no food type, id or cause index, which is what makes the entry text form. The
        // count is not raised either: a test has to call storeCount as well, or the load finds
        // nothing.
        data()->saveData("RECORD_DAYS_" + std::to_string(i), days, true);
        data()->saveData("RECORD_REASON_" + std::to_string(i), reason, true);
        data()->saveData("RECORD_DESC_" + std::to_string(i), description, true);
        data()->saveData("RECORD_DATE_" + std::to_string(i), "2019/5/1  10:00", true);
        data()->saveData("DEATH_INDEX_" + std::to_string(i), deathIndex, true);
    }
    void storeCount(int count) { data()->saveData("MY_TOTAL_SAVED_RECORD", count, true); }
    // The fallback marks a missing key. It is -99 because -1 is a real stored value, used by
    // hunger references, and 0 stands for an unmatched food.
    int storedInt(const std::string& key, int fallback = -99) {
        return data()->loadData(key, fallback, true);
    }
    std::string storedText(const std::string& key) { return data()->loadData(key, "absent", true); }
    DataManager* data() { return store.data(); }

    TestStore store;
    TestAssets assets;
    DataRes active;
};

TEST_F(RecordManagerTest, AnEmptyStoreHasNoRecordsAndStaysOnFirstStart) {
    auto records = load();
    EXPECT_TRUE(records->getCanReadRecord().empty());
    EXPECT_TRUE(records->getBestRecord(5).empty());
    EXPECT_EQ(records->getTotalRecords(), 0);
    // Asks the raw store whether the key exists, which a read with a fallback could not tell apart
    // from a stored default. Loading an empty store must leave the key unwritten.
    EXPECT_FALSE(store.store().hasKey("FIRST_START_GAME_KEY"));
}

TEST_F(RecordManagerTest, RecordsSurviveARestartAndEndTheFirstStart) {
    {
        auto records = load();
        records->addRecord(5, 2, 0, "2024/3/9  08:05", 12, 11);
        // Three times -1 is the reference for hunger; isHunger() has to recognise it after the
        // restart.
        records->addRecord(-1, -1, -1, "2024/3/9  09:00", 3, -1);
    }
    // The first manager is already destroyed, so what follows can come only from what it saved.
    store.reopen();
    auto records = load();
    ASSERT_EQ(records->getTotalRecords(), 2);
    const auto all = records->readAllRecords();
    const Record& first = *all[0];
    EXPECT_EQ(first.foodType, 5);
    EXPECT_EQ(first.foodId, 2);
    EXPECT_EQ(first.causeIndex, 0);
    EXPECT_EQ(first.date, "2024/3/9  08:05");
    EXPECT_EQ(first.days, 12);
    EXPECT_EQ(first.deathIndex, 11);
    EXPECT_TRUE(all[1]->isHunger());
    // The fallback is true, so false proves that the key was really written.
    EXPECT_FALSE(data()->loadData("FIRST_START_GAME_KEY", true, true));
    EXPECT_EQ(storedInt("MY_TOTAL_SAVED_RECORD"), 2);
}

TEST_F(RecordManagerTest, RecentRecordsAreTheNewest17) {
    {
        auto records = load();
        for (int i = 0; i < 20; ++i) {
            // Entry i gets 100 + i days, so the days value identifies the entry in the checks
            // below.
            records->addRecord(1, 1, 0, "d", 100 + i, 1);
        }
    }
    auto records = load();
    const auto recent = records->getCanReadRecord();
    ASSERT_EQ(recent.size(), 17u);
    for (int k = 0; k < 17; ++k) {
        // The list runs newest first: k = 0 gives 119 days (entry 19) and k = 16 gives 103 (entry
        // 3). Entries 0 to 2 fall outside the 17.
        EXPECT_EQ(recent[k]->days, 119 - k) << "entries 19 down to 3";
    }
}

TEST_F(RecordManagerTest, BestRecordsAreSortedByDaysAndCut) {
    struct Case {
        std::vector<int> days;
        std::vector<int> best;
    };
    // Fewer than five lives give a shorter list without padding. In the second case eight lives
    // are cut to five: both 30s stay, since equal days are not merged, and 5, 2 and 1 drop out.
    const Case cases[] = {
        {{4, 9, 1}, {9, 4, 1}},
        {{5, 30, 2, 8, 30, 1, 12, 7}, {30, 30, 12, 8, 7}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // The manager takes no store argument, so a new TestStore is what separates the cases;
        // without it the lives of the previous case would be counted again. It is declared before
        // the manager so that it is destroyed after it.
        TestStore fresh;
        auto records = load();
        for (int d : c.days) {
            records->addRecord(2, 1, 1, "d", d, 1);
        }
        std::vector<int> best;
        for (const Record* r : records->getBestRecord(5)) {
            best.push_back(r->days);
        }
        EXPECT_EQ(best, c.best);
        // Asking for the best must not shorten the recent list. The largest case has eight lives,
        // well under the limit of 17, so the sizes have to agree.
        EXPECT_EQ(records->getCanReadRecord().size(), c.days.size())
            << "the list itself keeps its order";
    }
}

TEST_F(RecordManagerTest, AddAfterLoadWritesTheNextEntryAndRaisesTheCount) {
    storeTextEntry(0, "シイタケ", "食べすぎ", 7);
    storeTextEntry(1, "unknown food", "whatever", 9);
    storeCount(2);
    auto records = load();
    // Entries count from 0, so with a count of 2 the new life goes to index 2 and the count
    // becomes 3. Entry 1 matches no food but still takes up its index.
    records->addRecord(3, 1, 2, "2024/1/2  03:04", 21, 9);
    EXPECT_EQ(storedInt("MY_TOTAL_SAVED_RECORD"), 3);
    EXPECT_EQ(storedInt("RECORD_DAYS_2"), 21);
    EXPECT_EQ(storedInt("RECORD_FOODTYPE_2"), 3);
    EXPECT_EQ(storedInt("RECORD_FOODID_2"), 1);
    EXPECT_EQ(storedInt("RECORD_CAUSEINDEX_2"), 2);
    EXPECT_EQ(storedText("RECORD_DATE_2"), "2024/1/2  03:04");
    EXPECT_EQ(storedInt("DEATH_INDEX_2"), 9);
    EXPECT_EQ(storedInt("RECORD_DAYS_1"), 9) << "the older entry is untouched";
}

TEST_F(RecordManagerTest, AReviveUpdatesTheNewestRecordInPlace) {
    {
        auto records = load();
        records->addRecord(1, 1, 0, "first life", 5, 1);
        records->addRecord(5, 2, 0, "2024/5/5  05:05", 11, 11);
        // Overwrites the entry at index 1 and leaves the count at 2. Were it to add instead, one
        // life would appear twice in the list, once for each death.
        records->updateLastRecord(3, 1, 2, "2024/5/5  05:30", 19, 13);
        EXPECT_EQ(records->getTotalRecords(), 2);
    }
    EXPECT_EQ(storedInt("MY_TOTAL_SAVED_RECORD"), 2);
    auto records = load();
    ASSERT_EQ(records->getTotalRecords(), 2);
    const auto all = records->readAllRecords();
    const Record& life = *all[1];
    EXPECT_EQ(life.foodType, 3);
    EXPECT_EQ(life.foodId, 1);
    EXPECT_EQ(life.causeIndex, 2);
    EXPECT_EQ(life.date, "2024/5/5  05:30");
    EXPECT_EQ(life.days, 19);
    EXPECT_EQ(life.deathIndex, 13);
    EXPECT_EQ(records->readAllRecords()[0]->days, 5);
}

TEST_F(RecordManagerTest, AnUpdateWithoutRecordsAddsOne) {
    auto records = load();
    // With no entry to overwrite, the update has to behave like an add and raise the count from 0
    // to 1.
    records->updateLastRecord(1, 2, 0, "d", 14, 2);
    EXPECT_EQ(records->getTotalRecords(), 1);
    EXPECT_EQ(storedInt("MY_TOTAL_SAVED_RECORD"), 1);
}

TEST_F(RecordManagerTest, OldTextEntriesAreCorrectedAndConvertedOnce) {
    storeTextEntry(0, "テングダケ", "毒にあたった", 40, 11);         // misspelt name
    storeTextEntry(1, "テングタケ", "PRGツクレナイーイだった", 41);  // misspelt cause
    storeTextEntry(2, "フグ", "すぐなくしてしまう", 42);             // old wording
    storeTextEntry(3, kHungerText, "", 43);                          // hunger
    storeTextEntry(4, "シイタケ", "食べすぎ", 44);                   // plain old entry
    storeTextEntry(5, "ドリアン", "におい", 45);                     // unknown food
    storeTextEntry(6, "シイタケ", "毒にあたった", 46);               // name matches, cause not
    storeCount(7);
    struct Expected {
        int type, id, cause;
    };
    // -1/-1/-1 is hunger and 0/0/-1 means no match. Entry 0 matches once テングダケ is corrected to
    // テングタケ, giving 5/2/0. Entry 6 names シイタケ, but its cause belongs to テングタケ, and a match needs
    // both name and cause within the same food.
    const Expected expected[] = {{5, 2, 0}, {5, 2, 1},  {3, 1, 1}, {-1, -1, -1},
                                 {5, 1, 0}, {0, 0, -1}, {0, 0, -1}};
    {
        auto records = load();
        ASSERT_EQ(records->getTotalRecords(), 7);
        const auto all = records->readAllRecords();
        for (int i = 0; i < 7; ++i) {
            const Record& r = *all[i];
            EXPECT_EQ(r.foodType, expected[i].type) << "entry " << i;
            EXPECT_EQ(r.foodId, expected[i].id) << "entry " << i;
            EXPECT_EQ(r.causeIndex, expected[i].cause) << "entry " << i;
            EXPECT_EQ(r.days, 40 + i);
        }
        EXPECT_EQ(records->readAllRecords()[0]->deathIndex, 11);
        EXPECT_EQ(records->readAllRecords()[5]->reason, "ドリアン")
            << "unknown texts stay as stored";
        EXPECT_EQ(records->readAllRecords()[5]->description, "におい");
    }
    // The corrections and the references are in the store; the old texts stay beside them.
    EXPECT_EQ(storedText("RECORD_REASON_0"), "テングタケ");
    EXPECT_EQ(storedText("RECORD_DESC_1"), "PRGツクレナーイだった");
    EXPECT_EQ(storedText("RECORD_DESC_2"), "またなくしてしまった");
    // Covers entries 0 to 4, the ones that were converted. The corrections and references must be
    // saved by the load itself, since no record was added or updated.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(storedInt("RECORD_FOODTYPE_" + std::to_string(i)), expected[i].type);
        EXPECT_EQ(storedInt("RECORD_FOODID_" + std::to_string(i)), expected[i].id);
        EXPECT_EQ(storedInt("RECORD_CAUSEINDEX_" + std::to_string(i)), expected[i].cause);
    }
    // The unmatched record holds type 0 in memory, while its key stays missing in the store. That
    // keeps it in text form, so a later load can try the lookup again.
    EXPECT_EQ(storedInt("RECORD_FOODTYPE_5"), -99) << "an unmatched entry is not written";

    // The next load needs no catalogue for the converted entries.
    assets.remove("data/food_data.xml");
    // With the file gone nothing can be matched by text, so the right types for entries 0 to 4
    // prove that the stored references are used. Entries 5 and 6 still come out as type 0.
    auto again = load();
    ASSERT_EQ(again->getTotalRecords(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(again->readAllRecords()[i]->foodType, expected[i].type) << "entry " << i;
    }
    EXPECT_EQ(again->readAllRecords()[5]->reason, "ドリアン");
}

TEST_F(RecordManagerTest, AReferenceEntryIsReadWithoutLookupDespiteOldTexts) {
    storeTextEntry(0, "シイタケ", "食べすぎ", 8);
    // Deliberately disagrees with the texts, which would give 5/1/0. Reading 3/1/2 below shows
    // that the reference wins.
    data()->saveData("RECORD_FOODTYPE_0", 3, true);
    data()->saveData("RECORD_FOODID_0", 1, true);
    data()->saveData("RECORD_CAUSEINDEX_0", 2, true);
    // A reference entry whose old reason needs a correction that matches no food keeps its
    // reference instead of falling back to the texts.
    storeTextEntry(1, "テングダケ", "no such cause", 9);
    data()->saveData("RECORD_FOODTYPE_1", 4, true);
    data()->saveData("RECORD_FOODID_1", 7, true);
    data()->saveData("RECORD_CAUSEINDEX_1", 1, true);
    storeCount(2);
    auto records = load();
    const auto all = records->readAllRecords();
    const Record& r = *all[0];
    EXPECT_EQ(r.foodType, 3);
    EXPECT_EQ(r.foodId, 1);
    EXPECT_EQ(r.causeIndex, 2);
    // A record read by reference leaves its text fields empty, even though the store still holds
    // the texts.
    EXPECT_TRUE(r.reason.empty());
    const Record& fixed = *all[1];
    EXPECT_EQ(fixed.foodType, 4);
    EXPECT_EQ(fixed.foodId, 7);
    EXPECT_EQ(fixed.causeIndex, 1);
    // The spelling correction is saved even for a reference entry, but it must not touch the
    // reference: 4/7/1 stays, although the catalogue has no food of type 4.
    EXPECT_EQ(storedText("RECORD_REASON_1"), "テングタケ");
    EXPECT_EQ(storedInt("RECORD_FOODTYPE_1"), 4);
}

TEST_F(RecordManagerTest, FoodTypesAbove6AreLookedUpByTheirTextsAndNeverLost) {
    // Type 9 is no usable reference, so the texts decide: フグ with しびれた becomes type 3, and the
    // stored 9 is replaced. Entry 1 has texts that match nothing, so its stored 7 must stay as it
    // is.
    storeTextEntry(0, "フグ", "しびれた", 30);
    data()->saveData("RECORD_FOODTYPE_0", 9, true);
    storeTextEntry(1, "mystery", "gone", 31);
    data()->saveData("RECORD_FOODTYPE_1", 7, true);
    data()->saveData("RECORD_DAYS_2", 32, true);  // only a days key
    // This entry has neither texts nor a date, yet it must still load as a life instead of being
    // skipped as empty.
    data()->saveData("RECORD_FOODTYPE_2", 8, true);
    storeCount(3);
    auto records = load();
    ASSERT_EQ(records->getTotalRecords(), 3);
    EXPECT_EQ(records->readAllRecords()[0]->foodType, 3) << "texts of a food: converted";
    EXPECT_EQ(storedInt("RECORD_FOODTYPE_0"), 3);
    EXPECT_EQ(records->readAllRecords()[1]->reason, "mystery") << "kept with its texts";
    EXPECT_EQ(storedInt("RECORD_FOODTYPE_1"), 7) << "and its stored type";
    EXPECT_EQ(records->readAllRecords()[2]->days, 32);
    EXPECT_EQ(storedInt("RECORD_FOODTYPE_2"), 8);
}

TEST_F(RecordManagerTest, EmptyEntriesNeitherHideNorExposeLaterLives) {
    // Entry 1 is empty (its keys are gone); entries 2 and 3 hold lives.
    storeTextEntry(0, "シイタケ", "食べすぎ", 10);
    storeTextEntry(2, "フグ", "しびれた", 12);
    {
        auto records = load();  // count missing: nothing loaded, nothing written
        // With no count the load must not write one. A saved 0 or a cleared entry here would lose
        // the lives that the next load has to find.
        EXPECT_EQ(records->getTotalRecords(), 0);
    }
    data()->saveData("RECORD_DAYS_3", 13, true);
    data()->saveData("RECORD_FOODTYPE_3", 1, true);
    data()->saveData("RECORD_FOODID_3", 1, true);
    data()->saveData("RECORD_CAUSEINDEX_3", 0, true);
    data()->saveData("RECORD_DATE_3", "d3", true);
    storeCount(4);

    auto records = load();
    // The total counts lives, not indexes: four indexes with one gap give 3. Positions in the list
    // therefore shift, and the life stored at index 2 is found at position 1.
    ASSERT_EQ(records->getTotalRecords(), 3) << "every stored life is read";
    EXPECT_EQ(records->readAllRecords()[0]->days, 10);
    EXPECT_EQ(records->readAllRecords()[1]->days, 12);
    EXPECT_EQ(records->readAllRecords()[2]->days, 13);

    // The new entry goes to index 4, taken from the stored count. Using the number of loaded
    // lives, 3, would overwrite the life at index 3.
    records->addRecord(2, 1, 0, "new", 50, 4);
    EXPECT_EQ(storedInt("RECORD_DAYS_3"), 13) << "the newest stored life is not overwritten";
    EXPECT_EQ(storedInt("RECORD_DAYS_4"), 50);
    EXPECT_EQ(storedInt("MY_TOTAL_SAVED_RECORD"), 5);

    // The update must aim at the stored index of the newest life, 4, and not at its position in
    // the list, which is 3.
    records->updateLastRecord(2, 1, 1, "newer", 60, 5);
    EXPECT_EQ(storedInt("RECORD_DAYS_4"), 60);
    EXPECT_EQ(storedInt("RECORD_DAYS_3"), 13);

    auto again = load();
    // Five indexes less the empty entry 1 give four lives.
    EXPECT_EQ(again->getTotalRecords(), 4);
    EXPECT_EQ(again->readAllRecords().back()->days, 60);
}

TEST_F(RecordManagerTest, DamagedKeysGiveDefaultsAndLoseNoLife) {
    {
        auto records = load();
        for (int i = 0; i < 3; ++i) {
            records->addRecord(1, 1, 0, "2024/1/1  00:00", 10 + i, 1);
        }
    }
    // Damage the count and one entry's keys the way an edited store file would.
    store.store().setStringForKey("MY_TOTAL_SAVED_RECORD", "garbage");
    store.store().setStringForKey("RECORD_DATE_1", "garbage");
    store.store().setStringForKey("RECORD_DAYS_1", "garbage");
    auto records = load();
    ASSERT_EQ(records->getTotalRecords(), 3) << "the count is found again from the entries";
    EXPECT_EQ(storedInt("MY_TOTAL_SAVED_RECORD"), 3) << "and put right";
    // Damage is contained per key: days falls back to -1 and the date to an empty text, while the
    // intact food type still loads and the life still counts.
    EXPECT_EQ(records->readAllRecords()[1]->days, -1);
    EXPECT_EQ(records->readAllRecords()[1]->date, "");
    EXPECT_EQ(records->readAllRecords()[1]->foodType, 1);

    // Goes to index 3 because the count was recovered. Had the damaged count been taken as 0, this
    // add would have landed on an existing life.
    records->addRecord(2, 2, 2, "d", 99, 2);
    EXPECT_EQ(storedInt("RECORD_DAYS_2"), 12);
    EXPECT_EQ(storedInt("RECORD_DAYS_3"), 99);
}

TEST_F(RecordManagerTest, TextFormWritesLoadBackAsText) {
    {
        auto records = load();
        records->addRecord(4, 4, 1, "d", 5, 1);
        // The text overload replaces a life saved as 4/4/1. If that reference stayed valid in the
        // store, the next load would prefer it and drop the new texts. ドリアン is not in the
        // catalogue, so the entry remains text form after loading.
        records->updateLastRecord("ドリアン", "におい", "d2", 6, 2);
        records->addRecord("ドリアン", "強烈", "d3", 7, 3);
    }
    auto records = load();
    ASSERT_EQ(records->getTotalRecords(), 2);
    EXPECT_EQ(records->readAllRecords()[0]->foodType, 0) << "the old reference is not read back";
    EXPECT_EQ(records->readAllRecords()[0]->reason, "ドリアン");
    EXPECT_EQ(records->readAllRecords()[0]->days, 6);
    EXPECT_EQ(records->readAllRecords()[1]->description, "強烈");
}

TEST_F(RecordManagerTest, TranslationUsesTheActiveCatalogue) {
    // Declared before the manager that is handed its food manager, so that the catalogue outlives
    // it.
    DataRes english;
    ASSERT_TRUE(english.loadXMLText(foodDataXml({
        {.type = 5, .name = "Shiitake", .causes = {"ate too much", "-", "-"}},
        {.type = 5, .name = "Fly agaric", .causes = {"poisoned", "no RPG", "giggles"}},
    })));
    RecordManager records(16, english.getFoodManager(), [](const std::string& key) {
        return key == "HUNGRY_DIE" ? "Starved" : key;
    });
    struct Case {
        std::vector<int> reference;
        const char* reason;
        const char* description;
    };
    // A reference is type, id and cause, and it is applied whole or not at all: type 5 has ids 1
    // and 2 here, and causes run from 0 to 2, so 5/3/0 and 5/1/3 change nothing. Hunger replaces
    // the reason alone and keeps the description.
    const Case cases[] = {
        {{5, 2, 1}, "Fly agaric", "no RPG"},    {{-1, -1, -1}, "Starved", "old cause"},
        {{5, 3, 0}, "old reason", "old cause"},  // no such food
        {{5, 1, 3}, "old reason", "old cause"},  // no such cause
        {{5, 1}, "old reason", "old cause"},     // too short
        {{}, "old reason", "old cause"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so a text replaced by one reference can't pass for the
        // untouched text of the next.
        Record record("old reason", "old cause", "d", 1, 1);
        records.translateRecord(&record, c.reference);
        EXPECT_EQ(record.reason, c.reason);
        EXPECT_EQ(record.description, c.description);
    }

    Record record("old reason", "old cause", "d", 1, 1);
    // Without a catalogue a reference that is otherwise valid, 5/2/1, has to leave the record as
    // it was.
    RecordManager noCatalogue(16, nullptr, [](const std::string& key) { return key; });
    noCatalogue.translateRecord(&record, {5, 2, 1});
    EXPECT_EQ(record.reason, "old reason");
}

TEST_F(RecordManagerTest, LookupWithoutTheBaseCatalogueFindsNothing) {
    assets.remove("data/food_data.xml");
    auto records = load();
    Record hunger(kHungerText, "", "d", 1, 1);
    // Even hunger, which names no food, gives an empty result when the base catalogue is missing.
    EXPECT_TRUE(records->getRecordForTranslation(&hunger).empty());
    storeTextEntry(0, "シイタケ", "食べすぎ", 10);
    storeCount(1);
    // A failed lookup must not cost the life: the entry loads in text form with its stored reason.
    auto loaded = load();
    ASSERT_EQ(loaded->getTotalRecords(), 1) << "records still load";
    EXPECT_EQ(loaded->readAllRecords()[0]->reason, "シイタケ");
}

TEST_F(RecordManagerTest, DevelopmentAidsWriteRecordsTheNextLoadConverts) {
    engine::TestClock clock;
    clock.setLocal(2025, 2, 3, 4, 5);
    engine::Clock::setCurrent(&clock);
    // A fixed seed makes the random records the same on each run, so a failure can be repeated.
    GameRandom::seed(7);
    {
        auto records = load();
        records->createTestRecord();
        records->createRandomRecord(5);
        // Three test records and five random ones. Newest first, the random ones take positions 0
        // to 4 and the test ones 5 to 7.
        ASSERT_EQ(records->getTotalRecords(), 8);
        // As added, newest first: the first test record is the oldest.
        const auto added = records->getCanReadRecord();
        ASSERT_EQ(added.size(), 8u);
        // Still misspelt: adding a record does not correct its texts, the next load does. The date
        // comes from the test clock, with hour and minute padded to two digits but month and day
        // not.
        EXPECT_EQ(added[7]->reason, "テングダケ");
        EXPECT_EQ(added[7]->date, "2025/2/3  04:05");
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(added[i]->isTextForm());
            EXPECT_LT(added[i]->days, 200);
        }
    }
    // The clock is a local of this test, so the global pointer to it is cleared before it goes out
    // of scope.
    engine::Clock::setCurrent(nullptr);
    auto records = load();
    const auto all = records->readAllRecords();
    ASSERT_EQ(all.size(), 8u);
    const int expectedDays[] = {300, 301, 302};
    const int expectedTypes[] = {5, 5, 3};
    // Stored order is oldest first, so the three test records now lead. Type 5 for the first one
    // shows that テングダケ was corrected and matched on this load.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i]->days, expectedDays[i]);
        EXPECT_EQ(all[i]->foodType, expectedTypes[i]) << "entry " << i;
    }
    for (int i = 3; i < 8; ++i) {
        EXPECT_FALSE(all[i]->isTextForm()) << "random records name real foods";
    }
}

}  // namespace

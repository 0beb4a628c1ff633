#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/records/RecordManager.h"

namespace {

// Enough lives that the load reads its values in many batches, decoded on helper threads.
constexpr int kLives = 3000;

std::string key(const char* prefix, int i) {
    return prefix + std::to_string(i);
}

// The shared store in memory (fast to fill), emptied before and after each test.
class RecordBulkLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        store().close();
        engine::setLogSink([](const std::string&) {});
    }
    void TearDown() override {
        engine::setLogSink({});
        store().close();
    }
    static engine::UserStore& store() { return engine::UserStore::shared(); }
    static DataManager* data() { return DataManager::getInstance(); }
    static std::unique_ptr<RecordManager> load() {
        return std::make_unique<RecordManager>(16, nullptr, [](const std::string& k) { return k; });
    }

    // Lives of both forms with distinct values, and gaps where a life lost its entry.
    static void storeLives() {
        auto records = load();
        for (int i = 0; i < kLives; ++i) {
            const std::string date = "2024/" + std::to_string(1 + i % 12) + "/1  12:00";
            if (i % 7 == 3) {
                records->addRecord("reason " + std::to_string(i), "description", date, i + 1,
                                   i % 40);
            } else {
                records->addRecord(1 + i % 6, 1 + i % 25, i % 3, date, i + 1, i % 40);
            }
        }
        for (int i : {17, 1500, 2999}) {
            for (const char* prefix :
                 {"RECORD_DAYS_", "RECORD_FOODTYPE_", "RECORD_FOODID_", "RECORD_CAUSEINDEX_",
                  "RECORD_DATE_", "DEATH_INDEX_", "RECORD_REASON_", "RECORD_DESC_"}) {
                store().deleteValueForKey(key(prefix, i));
            }
        }
    }
};

TEST_F(RecordBulkLoadTest, EveryLifeReadsAsItsKeysReadOneByOne) {
    storeLives();
    // Keys that look like entry keys but are not any index's, and an entry past the count.
    for (const char* stray : {"RECORD_DAYS_01", "RECORD_DAYS_+5", "RECORD_DAYS_5x", "RECORD_DAYS_",
                              "RECORD_DAYS_99999999999"}) {
        data()->saveData(stray, 1234, true);
    }
    data()->saveData(key("RECORD_DAYS_", kLives), 77, true);
    data()->saveData(key("RECORD_FOODTYPE_", kLives), 2, true);
    // A damaged value reads as the damage default, as a keyed read gives it.
    store().setStringForKey(key("RECORD_DAYS_", 40), "not protected");

    auto records = load();
    ASSERT_EQ(records->getTotalRecords(), kLives - 3);
    const auto& loaded = records->readAllRecords();
    size_t n = 0;
    for (int i = 0; i < kLives; ++i) {
        if (i == 17 || i == 1500 || i == 2999) {
            continue;
        }
        ASSERT_LT(n, loaded.size());
        const Record& record = *loaded[n++];
        SCOPED_TRACE("life " + std::to_string(i));
        EXPECT_EQ(record.days, data()->loadData(key("RECORD_DAYS_", i), -1, true));
        EXPECT_EQ(record.date, data()->loadData(key("RECORD_DATE_", i), "null date", true));
        EXPECT_EQ(record.deathIndex, data()->loadData(key("DEATH_INDEX_", i), -1, true));
        if (i % 7 == 3) {
            EXPECT_TRUE(record.isTextForm());
            EXPECT_EQ(record.reason, data()->loadData(key("RECORD_REASON_", i), "", true));
            EXPECT_EQ(record.description, "description");
        } else {
            EXPECT_EQ(record.foodType, data()->loadData(key("RECORD_FOODTYPE_", i), 0, true));
            EXPECT_EQ(record.foodId, data()->loadData(key("RECORD_FOODID_", i), 0, true));
            EXPECT_EQ(record.causeIndex, data()->loadData(key("RECORD_CAUSEINDEX_", i), -1, true));
        }
    }
    EXPECT_EQ(loaded[39]->days, -1) << "life 40, after the lost life 17";
    // New lives still go after the last stored index.
    records->addRecord(1, 1, 0, "2025/1/1  00:00", 5, 1);
    EXPECT_EQ(data()->loadData(key("RECORD_DAYS_", kLives), -1, true), 5);
}

TEST_F(RecordBulkLoadTest, ALoadWithNothingToCorrectWritesNothing) {
    storeLives();
    load();  // ends the first start
    const std::string before = store().dumpJson();
    load();
    EXPECT_EQ(store().dumpJson(), before);
}

TEST_F(RecordBulkLoadTest, AnUnreadableCountIsRecoveredFromTheEntriesReadInOnePass) {
    storeLives();
    store().setStringForKey("MY_TOTAL_SAVED_RECORD", "damaged");
    // A stray entry key far beyond the lives costs no more than itself.
    data()->saveData("RECORD_FOODTYPE_2000000000", 1, true);
    auto records = load();
    // The first lost entry ends the recovered count.
    EXPECT_EQ(records->getTotalRecords(), 17);
    EXPECT_EQ(data()->loadData("MY_TOTAL_SAVED_RECORD", 0, true), 17);
}

TEST_F(RecordBulkLoadTest, AFarEntryUnderALargeCountIsReadWithoutAListThatLong) {
    storeLives();
    data()->saveData("MY_TOTAL_SAVED_RECORD", 2100000000, true);
    data()->saveData("RECORD_DAYS_2000000000", 9, true);
    data()->saveData("RECORD_FOODTYPE_2000000000", 1, true);
    auto records = load();
    // The lives are all there; reading stops after a long run of empty indexes, as it always
    // did, so the far entry is not reached.
    EXPECT_EQ(records->getTotalRecords(), kLives - 3);
}

}  // namespace

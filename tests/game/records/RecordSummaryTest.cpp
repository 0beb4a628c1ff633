#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/records/RecordManager.h"
#include "tests/game/records/TestStore.h"

namespace {

// What the record scene shows of a record.
struct Shown {
    int foodType, foodId, causeIndex;
    std::string reason, description, date;
    int days, deathIndex;
    bool operator==(const Shown& o) const {
        return foodType == o.foodType && foodId == o.foodId && causeIndex == o.causeIndex &&
               reason == o.reason && description == o.description && date == o.date &&
               days == o.days && deathIndex == o.deathIndex;
    }
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "{" << s.days << " days, " << s.date << ", food " << s.foodType << "/" << s.foodId
               << "/" << s.causeIndex << ", '" << s.reason << "', picture " << s.deathIndex << "}";
}

std::vector<Shown> shown(const std::vector<Record*>& records) {
    std::vector<Shown> out;
    for (const Record* r : records) {
        out.push_back({r->foodType, r->foodId, r->causeIndex, r->reason, r->description, r->date,
                       r->days, r->deathIndex});
    }
    return out;
}

std::string key(const char* prefix, int i) {
    return prefix + std::to_string(i);
}

constexpr const char* kFields[] = {"RECORD_DAYS_",       "RECORD_FOODTYPE_", "RECORD_FOODID_",
                                   "RECORD_CAUSEINDEX_", "RECORD_DATE_",     "DEATH_INDEX_",
                                   "RECORD_REASON_",     "RECORD_DESC_"};

// The records a load must show, read key by key as the stored lives are defined: every index
// below the count, empty entries skipped, reading given up after 1000 empty ones in a row; the
// most recent 17 newest first, and the best five by days (the older first among equal days).
struct FullRead {
    std::vector<Shown> recent, best;
    int total = 0;
};

FullRead readEveryKey(DataManager* data) {
    std::vector<std::pair<int, Shown>> lives;
    const int count = data->loadData("MY_TOTAL_SAVED_RECORD", 0, true);
    int emptyRun = 0;
    for (int i = 0; i < count && emptyRun < 1000; ++i) {
        Shown s{data->loadData(key("RECORD_FOODTYPE_", i), 0, true),
                data->loadData(key("RECORD_FOODID_", i), 0, true),
                data->loadData(key("RECORD_CAUSEINDEX_", i), -1, true),
                data->loadData(key("RECORD_REASON_", i), "null reason", true),
                data->loadData(key("RECORD_DESC_", i), "null description", true),
                data->loadData(key("RECORD_DATE_", i), "null date", true),
                data->loadData(key("RECORD_DAYS_", i), -1, true),
                data->loadData(key("DEATH_INDEX_", i), -1, true)};
        if (s.foodType == 0 && s.reason == "null reason" && s.date == "null date") {
            ++emptyRun;
            continue;
        }
        emptyRun = 0;
        if (s.foodType >= 1 && s.foodType <= 6) {
            // The reference form carries no texts (these stores have nothing to correct).
            s.reason.clear();
            s.description.clear();
        } else {
            // No catalogue to convert against: the text form stays as stored.
            s = {0, 0, -1, s.reason, s.description, s.date, s.days, s.deathIndex};
        }
        lives.emplace_back(i, s);
    }
    FullRead read;
    read.total = static_cast<int>(lives.size());
    for (auto it = lives.rbegin(); it != lives.rend() && read.recent.size() < 17; ++it) {
        read.recent.push_back(it->second);
    }
    std::stable_sort(lives.begin(), lives.end(),
                     [](const auto& a, const auto& b) { return a.second.days > b.second.days; });
    for (size_t k = 0; k < lives.size() && k < 5; ++k) {
        read.best.push_back(lives[k].second);
    }
    return read;
}

class RecordSummaryTest : public ::testing::Test {
public:
    void SetUp() override {
        engine::setLogSink([this](const std::string& line) { log.push_back(line); });
    }
    // Whether a load since the last call read every entry.
    bool readEverything() {
        const bool found = std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.find("read all") != std::string::npos;
        });
        log.clear();
        return found;
    }
    std::vector<std::string> log;
    void TearDown() override { engine::setLogSink({}); }

    static std::unique_ptr<RecordManager> load() {
        return std::make_unique<RecordManager>(16, nullptr, [](const std::string& k) { return k; });
    }
    DataManager* data() { return store->data(); }
    // A store of its own for each shape.
    void fresh() {
        store.reset();
        store = std::make_unique<TestStore>();
    }

    // The load's answers against the key-by-key read of the same store.
    void expectAsFullRead(RecordManager& records, const std::string& when) {
        SCOPED_TRACE(when);
        const FullRead expected = readEveryKey(data());
        EXPECT_EQ(records.getTotalRecords(), expected.total);
        EXPECT_EQ(shown(records.getCanReadRecord()), expected.recent);
        EXPECT_EQ(shown(records.getBestRecord(5)), expected.best);
    }
    // After a restart, with the summary as it was left, then without it, then with a wrong
    // one: the same records every time.
    void expectEveryLoadAsFullRead(bool readWholeEveryTime) {
        store->reopen();
        expectAsFullRead(*load(), "summary as left");
        readEverything();
        expectAsFullRead(*load(), "summary as the last load left it");
        // Only a store whose lives the load cannot all reach is read whole every time.
        EXPECT_EQ(readEverything(), readWholeEveryTime);
        store->store().deleteValueForKey(RecordManager::kSummaryKey);
        expectAsFullRead(*load(), "summary missing");
        data()->saveData(RecordManager::kSummaryKey, "1|16|3|3|0,1,2|0,1,2||12345", true);
        expectAsFullRead(*load(), "summary of another store");
    }

    void addLives(RecordManager& records, int from, int to) {
        for (int i = from; i < to; ++i) {
            const std::string date =
                "2024/" + std::to_string(1 + i % 12) + "/1  12:" + std::to_string(10 + i % 50);
            records.addRecord(1 + i % 6, 1 + i % 25, i % 3, date, (i * 37) % 101, i % 40);
        }
    }
    void erase(int i) {
        for (const char* prefix : kFields) {
            store->store().deleteValueForKey(key(prefix, i));
        }
    }

    std::unique_ptr<TestStore> store = std::make_unique<TestStore>();
};

// Stores of many shapes; each is loaded through its summary, without it and with a wrong
// one, and compared with reading every key.
TEST_F(RecordSummaryTest, EveryShapeOfStoreShowsWhatAFullReadShows) {
    struct Shape {
        const char* name;
        std::function<void(RecordSummaryTest&)> make;
        bool readWholeEveryTime = false;
    };
    const Shape shapes[] = {
        {"no lives", [](RecordSummaryTest&) {}},
        {"three lives", [](RecordSummaryTest& t) { t.addLives(*load(), 0, 3); }},
        {"many lives, ties in days", [](RecordSummaryTest& t) { t.addLives(*load(), 0, 300); }},
        {"gaps: lost entries among the newest and the best",
         [](RecordSummaryTest& t) {
             t.addLives(*load(), 0, 120);
             // 37 * 30 % 101 = 100: the best life, and the newest.
             for (int i : {30, 119, 110, 5}) {
                 t.erase(i);
             }
         }},
        {"damaged values",
         [](RecordSummaryTest& t) {
             t.addLives(*load(), 0, 60);
             t.store->store().setStringForKey(key("RECORD_DAYS_", 58), "not protected");
             t.store->store().setStringForKey(key("RECORD_DATE_", 30), "garbage");
             t.store->store().setStringForKey(key("RECORD_FOODTYPE_", 2), "garbage");
         }},
        {"a value changed behind the summary's back",
         [](RecordSummaryTest& t) {
             t.addLives(*load(), 0, 80);
             t.data()->saveData(key("RECORD_DAYS_", 3), 500, true);
             t.data()->saveData(key("RECORD_DATE_", 79), "2030/1/1  00:00", true);
         }},
        {"revived lives, the last one falling out of the best",
         [](RecordSummaryTest& t) {
             auto records = load();
             t.addLives(*records, 0, 40);
             records->updateLastRecord(2, 2, 1, "revived", 200, 7);
             t.addLives(*records, 40, 60);
             records->addRecord(3, 3, 0, "best for a moment", 150, 1);
             records->updateLastRecord(3, 3, 0, "revived lower", 2, 1);
             t.expectAsFullRead(*records, "in the session");
         }},
        {"old text-form lives among the new",
         [](RecordSummaryTest& t) {
             auto records = load();
             t.addLives(*records, 0, 30);
             records->addRecord("old food", "old cause", "2019/1/1  00:00", 99, 4);
             t.addLives(*records, 31, 50);
             records->updateLastRecord("older food", "", "2019/1/2  00:00", 98, 5);
             t.expectAsFullRead(*records, "in the session");
         }},
        {"a count raised by a life the summary never saw",
         [](RecordSummaryTest& t) {
             t.addLives(*load(), 0, 25);
             // What an add stopped after its count leaves.
             t.data()->saveData(key("RECORD_DAYS_", 25), 300, true);
             t.data()->saveData(key("RECORD_FOODTYPE_", 25), 1, true);
             t.data()->saveData(key("RECORD_DATE_", 25), "late", true);
             t.data()->saveData("MY_TOTAL_SAVED_RECORD", 26, true);
         }},
        {"a count far beyond the entries",
         [](RecordSummaryTest& t) {
             t.addLives(*load(), 0, 20);
             t.data()->saveData("MY_TOTAL_SAVED_RECORD", 5000, true);
             t.data()->saveData(key("RECORD_DAYS_", 4000), 999, true);
             t.data()->saveData(key("RECORD_FOODTYPE_", 4000), 1, true);
         },
         true},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        fresh();
        shape.make(*this);
        expectEveryLoadAsFullRead(shape.readWholeEveryTime);
    }
}

// A start with a sound summary reads the lives it names and no other: the entries beyond
// them may hold anything.
TEST_F(RecordSummaryTest, AStartWithASoundSummaryReadsOnlyTheLivesItShows) {
    addLives(*load(), 0, 200);
    EXPECT_FALSE(readEverything()) << "the lives were added to the summary one by one";
    const FullRead before = readEveryKey(data());
    store->reopen();
    // An old life that no list shows, damaged where only a full read would see it.
    store->store().setStringForKey(key("RECORD_DAYS_", 50), "not protected");
    auto records = load();
    EXPECT_FALSE(readEverything());
    EXPECT_EQ(shown(records->getCanReadRecord()), before.recent);
    EXPECT_EQ(shown(records->getBestRecord(5)), before.best);
    EXPECT_EQ(records->getTotalRecords(), 200);
    // Without the summary the pass runs once and writes it again.
    store->store().deleteValueForKey(RecordManager::kSummaryKey);
    load();
    EXPECT_TRUE(readEverything());
    load();
    EXPECT_FALSE(readEverything());
}

// More best records than a load keeps at hand are read from the store, in the same order.
TEST_F(RecordSummaryTest, ManyBestRecordsAreReadFromTheStore) {
    auto records = load();
    addLives(*records, 0, 100);
    std::vector<int> days;
    for (const Record* r : records->getBestRecord(40)) {
        days.push_back(r->days);
    }
    ASSERT_EQ(days.size(), 40u);
    EXPECT_TRUE(std::is_sorted(days.rbegin(), days.rend()));
    auto all = records->readAllRecords();
    std::vector<int> expected;
    for (const auto& r : all) {
        expected.push_back(r->days);
    }
    std::sort(expected.rbegin(), expected.rend());
    expected.resize(40);
    EXPECT_EQ(days, expected);
}

// The summary is written with the life, so the next start finds it whole; a load that finds
// everything in order writes nothing.
TEST_F(RecordSummaryTest, ALoadThatFindsItsSummarySoundWritesNothing) {
    addLives(*load(), 0, 50);
    store->reopen();
    load();  // ends the first start
    const std::string before = store->store().dumpJson();
    load();
    EXPECT_TRUE(store->store().dumpJson() == before) << "the load wrote";
}

}  // namespace

namespace {

// A summary of any text (damaged, of another version, written by hand) is never trusted beyond
// what the entries show: the load reads the lives again and shows what a full read shows.
TEST_F(RecordSummaryTest, AHostileSummaryOnlyCostsAFullRead) {
    addLives(*load(), 0, 30);
    const char* summaries[] = {
        "",
        "garbage",
        "1|16|30|30",
        "1|16|30|30|||",
        "1|16|30|30|||||",
        "2|16|30|30|13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29|0|",
        "1|16|30|-5|||0",
        "1|16|30|99999999999999999999|||0",
        "1|16|30|30|29,28,27,26,25,24,23,22,21,20,19,18,17,16,15,14,13|0,1,2,3,4,5,6,7,8,9,10,11,"
        "12,13,14,15|0|0",
        "1|16|30|30|13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29|0,0,0,0,0,0,0,0,0,0,0,0,0,"
        "0,0,0||0",
        "1|16|30|30|13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,-1|0|0|0",
        "1|16|30|30|13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,2147483648|0||0",
        "1|16|30|30|13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29|0,1,2,3,4,5,6,7,8,9,10,11,"
        "12,13,14,15|0,0|x",
    };
    for (const char* summary : summaries) {
        SCOPED_TRACE(summary);
        data()->saveData(RecordManager::kSummaryKey, summary, true);
        expectAsFullRead(*load(), "hostile summary");
    }
    // Not even protected.
    store->store().setStringForKey(RecordManager::kSummaryKey, "1|16|30|30|||0");
    expectAsFullRead(*load(), "unprotected summary");
}

}  // namespace

#include "game/records/RecordManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/DataRes.h"
#include "game/gameplay/FoodManager.h"

namespace {

constexpr bool kProtected = true;

constexpr const char* kTotalKey = "MY_TOTAL_SAVED_RECORD";
constexpr const char* kHungerTextKey = "HUNGRY_DIE";

constexpr const char* kNullDate = "null date";
constexpr const char* kNullReason = "null reason";
constexpr const char* kNullDescription = "null description";

constexpr int kMaxRegularFoodType = 6;
constexpr int kRandomRecordDayRange = 200;
constexpr int kMaxEmptyRun = 1000;

// Misspellings of old text entries and their corrections.
constexpr const char* kOldReason = "テングダケ";
constexpr const char* kFixedReason = "テングタケ";
constexpr const char* kOldDescription1 = "PRGツクレナイーイだった";
constexpr const char* kFixedDescription1 = "PRGツクレナーイだった";
constexpr const char* kOldDescription2 = "すぐなくしてしまう";
constexpr const char* kFixedDescription2 = "またなくしてしまった";

// The development aids' texts for a death by hunger.
constexpr const char* kNoCause = "なし";
constexpr const char* kHungerReasonJa = "餓死した";

std::string entryKey(const char* prefix, int index) {
    char key[64];
    std::snprintf(key, sizeof key, "%s%i", prefix, index);
    return key;
}

std::string daysKey(int i) {
    return entryKey("RECORD_DAYS_", i);
}
std::string foodTypeKey(int i) {
    return entryKey("RECORD_FOODTYPE_", i);
}
std::string foodIdKey(int i) {
    return entryKey("RECORD_FOODID_", i);
}
std::string causeIndexKey(int i) {
    return entryKey("RECORD_CAUSEINDEX_", i);
}
std::string dateKey(int i) {
    return entryKey("RECORD_DATE_", i);
}
std::string deathIndexKey(int i) {
    return entryKey("DEATH_INDEX_", i);
}
std::string reasonKey(int i) {
    return entryKey("RECORD_REASON_", i);
}
std::string descriptionKey(int i) {
    return entryKey("RECORD_DESC_", i);
}

DataManager* data() {
    return DataManager::getInstance();
}

}  // namespace

struct RecordManager::Entry {
    int days = -1;
    std::string reason;
    std::string description;
    std::string date;
    int deathIndex = -1;
    int foodType = 0;
    int foodId = 0;
    int causeIndex = -1;

    bool isEmpty() const { return foodType == 0 && reason == kNullReason && date == kNullDate; }
};

RecordManager::RecordManager(int readLimit, FoodManager* catalogue, TextLookup textLookup)
    : readLimit_(readLimit), catalogue_(catalogue), textLookup_(std::move(textLookup)) {
    loadData();
}

RecordManager::~RecordManager() = default;

std::string RecordManager::localText(const std::string& key) const {
    if (textLookup_) {
        return textLookup_(key);
    }
    return LocaleManager::getInstance()->getString(key, "");
}

RecordManager::Entry RecordManager::readEntry(int i) const {
    Entry entry;
    entry.days = data()->loadData(daysKey(i), -1, kProtected);
    entry.reason = data()->loadData(reasonKey(i), kNullReason, kProtected);
    entry.description = data()->loadData(descriptionKey(i), kNullDescription, kProtected);
    entry.date = data()->loadData(dateKey(i), kNullDate, kProtected);
    entry.deathIndex = data()->loadData(deathIndexKey(i), -1, kProtected);
    entry.foodType = data()->loadData(foodTypeKey(i), 0, kProtected);
    entry.foodId = data()->loadData(foodIdKey(i), 0, kProtected);
    entry.causeIndex = data()->loadData(causeIndexKey(i), -1, kProtected);
    return entry;
}

int RecordManager::recoverStoredCount() const {
    // Entries are written before the count, so every stored life sits below the first index
    // whose entry is empty.
    int count = 0;
    while (!readEntry(count).isEmpty()) {
        ++count;
    }
    return count;
}

void RecordManager::loadData() {
    records_.clear();
    storedIndexes_.clear();
    totalRecords_ = 0;
    nextIndex_ = 0;

    int stored = data()->loadData(kTotalKey, 0, kProtected);
    if (stored < 0) {
        // The count no longer reads (damaged): find the stored lives again and put the count
        // right, so that the next life is not written over one of them.
        stored = recoverStoredCount();
        engine::log("records: stored count unreadable, %d entries found", stored);
        if (stored > 0) {
            data()->saveData(kTotalKey, stored, kProtected);
        }
    }
    if (stored <= 0) {
        return;
    }
    data()->saveData(kFirstStartGameKey, false, kProtected);

    // Every stored index is read. Empty entries are skipped without shortening the scan, and
    // new lives go after the last stored index, so no stored life is hidden or overwritten.
    int emptyRun = 0;
    for (int i = 0; i < stored; ++i) {
        Entry entry = readEntry(i);
        if (entry.isEmpty()) {
            // A count far beyond the stored entries (a store that lost its entries) would
            // otherwise mean reading empty indexes for a very long time.
            if (++emptyRun >= kMaxEmptyRun) {
                engine::log("records: no entries from index %d on, stopped reading",
                            i + 1 - emptyRun);
                break;
            }
            continue;
        }
        emptyRun = 0;
        bool corrected = false;
        if (entry.reason == kOldReason) {
            entry.reason = kFixedReason;
            data()->saveData(reasonKey(i), entry.reason, kProtected);
            corrected = true;
        }
        if (entry.description == kOldDescription1) {
            entry.description = kFixedDescription1;
            data()->saveData(descriptionKey(i), entry.description, kProtected);
            corrected = true;
        }
        if (entry.description == kOldDescription2) {
            entry.description = kFixedDescription2;
            data()->saveData(descriptionKey(i), entry.description, kProtected);
            corrected = true;
        }

        const bool reference = entry.foodType >= 1 && entry.foodType <= kMaxRegularFoodType;
        if (entry.foodType == 0 || entry.foodType > kMaxRegularFoodType || corrected) {
            auto textRecord = std::make_unique<Record>(entry.reason, entry.description, entry.date,
                                                       entry.days, entry.deathIndex);
            const std::vector<int> match = getRecordForTranslation(textRecord.get());
            if (match.size() == 3) {
                data()->saveData(foodTypeKey(i), match[0], kProtected);
                data()->saveData(foodIdKey(i), match[1], kProtected);
                data()->saveData(causeIndexKey(i), match[2], kProtected);
                append(std::make_unique<Record>(match[0], match[1], match[2], entry.date,
                                                entry.days, entry.deathIndex),
                       i);
                continue;
            }
            if (!reference) {
                // Unknown texts (or a food type no catalogue has) stay as stored, texts and
                // all, and are looked up again on the next load.
                append(std::move(textRecord), i);
                continue;
            }
            // A reference entry whose old texts needed a correction but match no food keeps
            // its reference.
        }
        append(std::make_unique<Record>(entry.foodType, entry.foodId, entry.causeIndex, entry.date,
                                        entry.days, entry.deathIndex),
               i);
    }
    nextIndex_ = stored;
}

void RecordManager::append(std::unique_ptr<Record> record, int storedIndex) {
    records_.push_back(std::move(record));
    storedIndexes_.push_back(storedIndex);
    totalRecords_ = static_cast<int>(records_.size());
}

void RecordManager::writeCount() {
    data()->saveData(kTotalKey, nextIndex_, kProtected);
}

void RecordManager::writeReference(int i, int foodType, int foodId, int causeIndex,
                                   const std::string& date, int days, int deathIndex) {
    data()->saveData(daysKey(i), days, kProtected);
    data()->saveData(foodTypeKey(i), foodType, kProtected);
    data()->saveData(foodIdKey(i), foodId, kProtected);
    data()->saveData(causeIndexKey(i), causeIndex, kProtected);
    data()->saveData(dateKey(i), date, kProtected);
    data()->saveData(deathIndexKey(i), deathIndex, kProtected);
}

void RecordManager::writeText(int i, const std::string& reason, const std::string& description,
                              const std::string& date, int days, int deathIndex) {
    data()->saveData(daysKey(i), days, kProtected);
    data()->saveData(reasonKey(i), reason, kProtected);
    data()->saveData(descriptionKey(i), description, kProtected);
    data()->saveData(dateKey(i), date, kProtected);
    data()->saveData(deathIndexKey(i), deathIndex, kProtected);
    // Marks the entry as text form even where a reference was stored before under this
    // index; otherwise the next load would read the old reference with the new days.
    data()->saveData(foodTypeKey(i), 0, kProtected);
}

void RecordManager::addRecord(int foodType, int foodId, int causeIndex, const std::string& date,
                              int days, int deathIndex) {
    const int index = nextIndex_;
    writeReference(index, foodType, foodId, causeIndex, date, days, deathIndex);
    append(std::make_unique<Record>(foodType, foodId, causeIndex, date, days, deathIndex), index);
    ++nextIndex_;
    writeCount();
}

void RecordManager::updateLastRecord(int foodType, int foodId, int causeIndex,
                                     const std::string& date, int days, int deathIndex) {
    if (records_.empty()) {
        addRecord(foodType, foodId, causeIndex, date, days, deathIndex);
        return;
    }
    writeReference(storedIndexes_.back(), foodType, foodId, causeIndex, date, days, deathIndex);
    records_.back() =
        std::make_unique<Record>(foodType, foodId, causeIndex, date, days, deathIndex);
}

void RecordManager::addRecord(const std::string& reason, const std::string& description,
                              const std::string& date, int days, int deathIndex) {
    const int index = nextIndex_;
    writeText(index, reason, description, date, days, deathIndex);
    append(std::make_unique<Record>(reason, description, date, days, deathIndex), index);
    ++nextIndex_;
    writeCount();
}

void RecordManager::updateLastRecord(const std::string& reason, const std::string& description,
                                     const std::string& date, int days, int deathIndex) {
    if (records_.empty()) {
        addRecord(reason, description, date, days, deathIndex);
        return;
    }
    writeText(storedIndexes_.back(), reason, description, date, days, deathIndex);
    records_.back() = std::make_unique<Record>(reason, description, date, days, deathIndex);
}

std::vector<Record*> RecordManager::getCanReadRecord() const {
    std::vector<Record*> recent;
    const int count = static_cast<int>(records_.size());
    for (int i = count - 1; i >= 0 && static_cast<int>(recent.size()) <= readLimit_; --i) {
        recent.push_back(records_[i].get());
    }
    return recent;
}

std::vector<Record*> RecordManager::getBestRecord(int n) const {
    std::vector<Record*> best;
    best.reserve(records_.size());
    for (const auto& record : records_) {
        best.push_back(record.get());
    }
    std::sort(best.begin(), best.end(), compareGreaterDays);
    const size_t limit = static_cast<size_t>(std::max(n, 0));
    if (best.size() > limit) {
        best.resize(limit);
    }
    return best;
}

const FoodManager* RecordManager::baseCatalogue() {
    // Read once per store: the file does not change while the game runs.
    if (!baseCatalogueTried_) {
        baseCatalogueTried_ = true;
        DataRes reader;
        if (reader.loadXML(kBaseCatalogueFile)) {
            baseCatalogue_ = reader.takeFoodManager();
        }
    }
    return baseCatalogue_.get();
}

std::vector<int> RecordManager::getRecordForTranslation(Record* record) {
    if (record == nullptr) {
        return {};
    }
    const FoodManager* base = baseCatalogue();
    if (base == nullptr) {
        return {};
    }
    if (record->foodType > kMaxRegularFoodType || record->reason == localText(kHungerTextKey)) {
        return {-1, -1, -1};
    }
    const std::vector<FoodGroup> groups = base->getAllFoods();
    // The last group (nothing to eat) cannot kill, so it is not scanned.
    for (size_t t = 0; t + 1 < groups.size(); ++t) {
        for (size_t f = 0; f < groups[t].size(); ++f) {
            const FoodInfo* food = groups[t][f];
            if (food->name != record->reason) {
                continue;
            }
            for (size_t c = 0; c < food->causesOfDeath.size(); ++c) {
                if (food->causesOfDeath[c] == record->description) {
                    return {static_cast<int>(t) + 1, static_cast<int>(f) + 1, static_cast<int>(c)};
                }
            }
        }
    }
    return {};
}

void RecordManager::translateRecord(Record* record, const std::vector<int>& reference) const {
    if (record == nullptr || reference.size() < 3 || catalogue_ == nullptr) {
        return;
    }
    if (reference[0] == -1) {
        record->reason = localText(kHungerTextKey);
        return;
    }
    const std::vector<FoodGroup> groups = catalogue_->getAllFoods();
    const int type = reference[0];
    const int id = reference[1];
    const int cause = reference[2];
    if (type < 1 || type > static_cast<int>(groups.size()) || id < 1 ||
        id > static_cast<int>(groups[type - 1].size())) {
        return;
    }
    const FoodInfo* food = groups[type - 1][id - 1];
    if (cause < 0 || cause >= static_cast<int>(food->causesOfDeath.size())) {
        return;
    }
    record->reason = food->name;
    record->description = food->causesOfDeath[cause];
}

std::string RecordManager::dateTextNow() {
    const std::tm now = engine::Clock::current().localNow();
    char text[64];
    std::snprintf(text, sizeof text, "%i/%i/%i  %02i:%02i", now.tm_year + 1900, now.tm_mon + 1,
                  now.tm_mday, now.tm_hour, now.tm_min);
    return text;
}

void RecordManager::createRandomRecord(int count) {
    if (catalogue_ == nullptr) {
        return;
    }
    for (int n = 0; n < count; ++n) {
        const int day = GameRandom::next() % kRandomRecordDayRange;
        FoodInfo* food = catalogue_->getRandomFood(day, -1);
        if (food == nullptr) {
            continue;
        }
        const std::string cause = food->getRandomCauseOfDeathString();
        if (cause == kNoCause) {
            addRecord(kHungerReasonJa, "", dateTextNow(), day, food->currentDeathImage);
        } else {
            addRecord(food->name, cause, dateTextNow(), day, food->currentDeathImage);
        }
    }
}

void RecordManager::createTestRecord() {
    // Each record carries one old spelling; the other text is taken from the base catalogue
    // where it has a matching food, so that the next load can convert the record.
    const FoodManager* base = baseCatalogue();
    struct Match {
        std::string name;
        int deathImage = 1;
    };
    auto foodWithCause = [&](const std::string& cause) {
        Match match;
        if (base == nullptr) {
            return match;
        }
        for (const FoodGroup& group : base->getAllFoods()) {
            for (const FoodInfo* food : group) {
                for (size_t c = 0; c < food->causesOfDeath.size(); ++c) {
                    if (food->causesOfDeath[c] == cause) {
                        return Match{food->name, food->deathImages[c]};
                    }
                }
            }
        }
        return match;
    };
    auto foodNamed = [&](const std::string& name) -> const FoodInfo* {
        if (base == nullptr) {
            return nullptr;
        }
        for (const FoodGroup& group : base->getAllFoods()) {
            for (const FoodInfo* food : group) {
                if (food->name == name) {
                    return food;
                }
            }
        }
        return nullptr;
    };
    const std::string date = dateTextNow();

    const FoodInfo* mushroom = foodNamed(kFixedReason);
    addRecord(kOldReason, mushroom != nullptr ? mushroom->causesOfDeath[0] : std::string(), date,
              300, mushroom != nullptr ? mushroom->deathImages[0] : 1);
    const Match first = foodWithCause(kFixedDescription1);
    addRecord(first.name, kOldDescription1, date, 301, first.deathImage);
    const Match second = foodWithCause(kFixedDescription2);
    addRecord(second.name, kOldDescription2, date, 302, second.deathImage);
}

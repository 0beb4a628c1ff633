#include "game/records/RecordManager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>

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

// Misspellings of old text entries and their corrections, as the string tables give them:
// "RECORD_FIX_<field>_FROM" is corrected to "RECORD_FIX_<field>_TO".
constexpr const char* kReasonFix = "RECORD_FIX_REASON";
constexpr const char* kDescriptionFixes[] = {"RECORD_FIX_DESCRIPTION_1",
                                             "RECORD_FIX_DESCRIPTION_2"};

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
    std::string reason = kNullReason;
    std::string description = kNullDescription;
    std::string date = kNullDate;
    int deathIndex = -1;
    int foodType = 0;
    int foodId = 0;
    int causeIndex = -1;

    bool isEmpty() const { return foodType == 0 && reason == kNullReason && date == kNullDate; }
};

// The entries read from the store by index: the indexes from 0 in a list, any far beyond the
// rest apart.
struct RecordManager::StoredEntries {
    std::vector<Entry> dense;
    std::map<int, Entry> sparse;

    Entry& slot(int i) {
        return static_cast<size_t>(i) < dense.size() ? dense[static_cast<size_t>(i)] : sparse[i];
    }
    // An index with no entry reads as the empty entry.
    Entry at(int i) const {
        if (static_cast<size_t>(i) < dense.size()) {
            return dense[static_cast<size_t>(i)];
        }
        auto found = sparse.find(i);
        return found != sparse.end() ? found->second : Entry();
    }
    Entry take(int i) {
        if (static_cast<size_t>(i) < dense.size()) {
            return std::move(dense[static_cast<size_t>(i)]);
        }
        auto found = sparse.find(i);
        return found != sparse.end() ? std::move(found->second) : Entry();
    }
};

RecordManager::RecordManager(int readLimit, FoodManager* catalogue, TextLookup textLookup)
    : readLimit_(readLimit), catalogue_(catalogue), textLookup_(std::move(textLookup)) {
    loadData();
}

RecordManager::~RecordManager() = default;

bool RecordManager::TextFix::applyTo(std::string& text) const {
    if (from.empty() || text != from) {
        return false;
    }
    text = to;
    return true;
}

RecordManager::TextFix RecordManager::textFix(const std::string& field) const {
    TextFix fix{localText(field + "_FROM"), localText(field + "_TO")};
    // A table without the pair (the key itself or nothing comes back) corrects nothing.
    if (fix.from == field + "_FROM" || fix.to.empty() || fix.to == field + "_TO") {
        return {};
    }
    return fix;
}

RecordManager::TextFixes RecordManager::textFixes() const {
    TextFixes fixes;
    fixes.reason = textFix(kReasonFix);
    for (const char* field : kDescriptionFixes) {
        fixes.descriptions.push_back(textFix(field));
    }
    return fixes;
}

std::string RecordManager::localText(const std::string& key) const {
    if (textLookup_) {
        return textLookup_(key);
    }
    return LocaleManager::getInstance()->getString(key, "");
}

namespace {

// The numbered keys of one stored life, and the two prefixes under which they all lie.
enum class Field { Days, Reason, Description, Date, DeathIndex, FoodType, FoodId, CauseIndex };
struct FieldKey {
    std::string_view prefix;
    Field field;
};
constexpr FieldKey kFieldKeys[] = {
    {"RECORD_DAYS_", Field::Days},        {"RECORD_REASON_", Field::Reason},
    {"RECORD_DESC_", Field::Description}, {"RECORD_DATE_", Field::Date},
    {"DEATH_INDEX_", Field::DeathIndex},  {"RECORD_FOODTYPE_", Field::FoodType},
    {"RECORD_FOODID_", Field::FoodId},    {"RECORD_CAUSEINDEX_", Field::CauseIndex},
};
constexpr const char* kEntryKeyPrefixes[] = {"RECORD_", "DEATH_INDEX_"};

// The field and index of a key written as prefix and "%i" of a non-negative index; nothing
// for any other key (leading zeros or signs included, which no entry key has).
bool parseFieldKey(std::string_view key, Field* field, int* index) {
    for (const FieldKey& candidate : kFieldKeys) {
        if (key.substr(0, candidate.prefix.size()) != candidate.prefix) {
            continue;
        }
        const std::string_view digits = key.substr(candidate.prefix.size());
        if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || digits[0] < '0' ||
            digits[0] > '9') {
            return false;
        }
        auto result = std::from_chars(digits.data(), digits.data() + digits.size(), *index);
        if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
            return false;
        }
        *field = candidate.field;
        return true;
    }
    return false;
}

}  // namespace

namespace {

// Stored texts of entry keys, copied out of the store's pass, and what each reads as once its
// protection is undone. Decoding touches nothing but the batch, so batches decode on helper
// threads while the pass goes on.
struct DecodeBatch {
    struct Value {
        Field field;
        int index;
        size_t offset;
        size_t length;
    };
    struct Decoded {
        int number = 0;
        std::string text;
    };

    void add(Field field, int index, std::string_view stored) {
        values.push_back({field, index, texts.size(), stored.size()});
        texts.append(stored);
    }

    // Each value reads as loadData(key, default) would for its key.
    void decode() {
        decoded.resize(values.size());
        for (size_t v = 0; v < values.size(); ++v) {
            const Value& value = values[v];
            const std::string_view stored(texts.data() + value.offset, value.length);
            Decoded& out = decoded[v];
            switch (value.field) {
                case Field::Days:
                case Field::DeathIndex:
                case Field::CauseIndex:
                    out.number = DataManager::loadStoredData(stored, -1, kProtected);
                    break;
                case Field::FoodType:
                case Field::FoodId:
                    out.number = DataManager::loadStoredData(stored, 0, kProtected);
                    break;
                case Field::Reason:
                    out.text = DataManager::loadStoredData(stored, kNullReason, kProtected);
                    break;
                case Field::Description:
                    out.text = DataManager::loadStoredData(stored, kNullDescription, kProtected);
                    break;
                case Field::Date:
                    out.text = DataManager::loadStoredData(stored, kNullDate, kProtected);
                    break;
            }
        }
    }

    std::string texts;
    std::vector<Value> values;
    std::vector<Decoded> decoded;
};

constexpr size_t kDecodeBatchValues = 8192;
constexpr size_t kMaxDecodeThreads = 3;

}  // namespace

RecordManager::StoredEntries RecordManager::readEntries(int limit) {
    std::vector<std::unique_ptr<DecodeBatch>> batches;
    // helpers[k], when it runs, decodes batches[k]; at most kMaxDecodeThreads at a time.
    std::vector<std::thread> helpers;
    size_t joined = 0;
    auto handOver = [&] {
        if (helpers.size() - joined >= kMaxDecodeThreads) {
            helpers[joined++].join();
        }
        DecodeBatch* batch = batches.back().get();
        try {
            helpers.emplace_back([batch] { batch->decode(); });
        } catch (const std::system_error&) {
            // No thread to be had: decoded here instead.
            batch->decode();
            helpers.emplace_back();
        }
    };
    int lastIndex = -1;
    auto collect = [&](std::string_view key, std::string_view stored) {
        Field field;
        int i = 0;
        if (!parseFieldKey(key, &field, &i) || i >= limit) {
            return;
        }
        if (batches.empty() || batches.back()->values.size() == kDecodeBatchValues) {
            if (!batches.empty()) {
                handOver();
            }
            batches.push_back(std::make_unique<DecodeBatch>());
            batches.back()->values.reserve(kDecodeBatchValues);
        }
        batches.back()->add(field, i, stored);
        lastIndex = std::max(lastIndex, i);
    };
    for (const char* prefix : kEntryKeyPrefixes) {
        data()->forEachStoredText(prefix, collect);
    }
    // The last, partly filled batch is decoded here while the helpers finish.
    if (!batches.empty()) {
        batches.back()->decode();
    }
    for (std::thread& helper : helpers) {
        if (helper.joinable()) {
            helper.join();
        }
    }

    StoredEntries entries;
    // Indexes run from 0 in a store the game wrote, so a list as long as the values found
    // holds them all; a stray key with a far index must not make it any longer.
    size_t valueCount = 0;
    for (const auto& batch : batches) {
        valueCount += batch->values.size();
    }
    entries.dense.resize(std::min(static_cast<size_t>(lastIndex + 1), valueCount));
    for (auto& batch : batches) {
        for (size_t v = 0; v < batch->values.size(); ++v) {
            const DecodeBatch::Value& value = batch->values[v];
            DecodeBatch::Decoded& decoded = batch->decoded[v];
            Entry& entry = entries.slot(value.index);
            switch (value.field) {
                case Field::Days:
                    entry.days = decoded.number;
                    break;
                case Field::Reason:
                    entry.reason = std::move(decoded.text);
                    break;
                case Field::Description:
                    entry.description = std::move(decoded.text);
                    break;
                case Field::Date:
                    entry.date = std::move(decoded.text);
                    break;
                case Field::DeathIndex:
                    entry.deathIndex = decoded.number;
                    break;
                case Field::FoodType:
                    entry.foodType = decoded.number;
                    break;
                case Field::FoodId:
                    entry.foodId = decoded.number;
                    break;
                case Field::CauseIndex:
                    entry.causeIndex = decoded.number;
                    break;
            }
        }
    }
    return entries;
}

int RecordManager::recoverStoredCount(const StoredEntries& entries) {
    // Entries are written before the count, so every stored life sits below the first index
    // whose entry is empty.
    int count = 0;
    while (!entries.at(count).isEmpty()) {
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
    StoredEntries entries;
    if (stored < 0) {
        // The count no longer reads (damaged): find the stored lives again and put the count
        // right, so that the next life is not written over one of them.
        entries = readEntries(std::numeric_limits<int>::max());
        stored = recoverStoredCount(entries);
        engine::log("records: stored count unreadable, %d entries found", stored);
        if (stored > 0) {
            data()->saveData(kTotalKey, stored, kProtected);
        }
    } else if (stored > 0) {
        entries = readEntries(stored);
    }
    if (stored <= 0) {
        return;
    }
    if (data()->loadData(kFirstStartGameKey, true, kProtected)) {
        data()->saveData(kFirstStartGameKey, false, kProtected);
    }

    const TextFixes fixes = textFixes();
    // Every stored index is read. Empty entries are skipped without shortening the scan, and
    // new lives go after the last stored index, so no stored life is hidden or overwritten.
    int emptyRun = 0;
    int nextIndex = stored;
    for (int i = 0; i < stored; ++i) {
        Entry entry = entries.take(i);
        if (entry.isEmpty()) {
            // A count far beyond the stored entries (a store that lost its entries) would
            // otherwise mean reading empty indexes for a very long time. The next life then
            // goes right after the last one found: a count near the top of the range would
            // leave no index for it.
            if (++emptyRun >= kMaxEmptyRun) {
                engine::log("records: no entries from index %d on, stopped reading",
                            i + 1 - emptyRun);
                nextIndex = i + 1 - emptyRun;
                break;
            }
            continue;
        }
        emptyRun = 0;
        bool corrected = false;
        if (fixes.reason.applyTo(entry.reason)) {
            data()->saveData(reasonKey(i), entry.reason, kProtected);
            corrected = true;
        }
        for (const TextFix& fix : fixes.descriptions) {
            if (fix.applyTo(entry.description)) {
                data()->saveData(descriptionKey(i), entry.description, kProtected);
                corrected = true;
            }
        }

        const bool reference = entry.foodType >= 1 && entry.foodType <= kMaxRegularFoodType;
        if (entry.foodType == 0 || entry.foodType > kMaxRegularFoodType || corrected) {
            auto textRecord = std::make_unique<Record>(entry.reason, entry.description, entry.date,
                                                       entry.days, entry.deathIndex);
            const std::vector<int> match = getRecordForTranslation(textRecord.get());
            if (match.size() == 3) {
                DataManager::Transaction conversion(*data());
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
    nextIndex_ = nextIndex;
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
    // The six fields and the count go to the store together: no life is ever stored in part.
    DataManager::Transaction life(*data());
    if (nextIndex_ == std::numeric_limits<int>::max()) {
        // No index is left (every index up to the top of the range in use): the life takes
        // the newest one's place rather than wrapping the count.
        if (!records_.empty()) {
            updateLastRecord(foodType, foodId, causeIndex, date, days, deathIndex);
        }
        return;
    }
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
    DataManager::Transaction life(*data());
    writeReference(storedIndexes_.back(), foodType, foodId, causeIndex, date, days, deathIndex);
    records_.back() =
        std::make_unique<Record>(foodType, foodId, causeIndex, date, days, deathIndex);
}

void RecordManager::addRecord(const std::string& reason, const std::string& description,
                              const std::string& date, int days, int deathIndex) {
    DataManager::Transaction life(*data());
    if (nextIndex_ == std::numeric_limits<int>::max()) {
        if (!records_.empty()) {
            updateLastRecord(reason, description, date, days, deathIndex);
        }
        return;
    }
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
    DataManager::Transaction life(*data());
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

    const TextFixes fixes = textFixes();
    const FoodInfo* mushroom = foodNamed(fixes.reason.to);
    addRecord(fixes.reason.from, mushroom != nullptr ? mushroom->causesOfDeath[0] : std::string(),
              date, 300, mushroom != nullptr ? mushroom->deathImages[0] : 1);
    int days = 301;
    for (const TextFix& fix : fixes.descriptions) {
        const Match match = foodWithCause(fix.to);
        addRecord(match.name, fix.from, date, days++, match.deathImage);
    }
}

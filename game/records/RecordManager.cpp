#include "game/records/RecordManager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// What one pass needs of an entry, in a few bytes; all zero is an index with no keys.
struct Compact {
    enum : uint8_t {
        kHasDays = 1,
        kFoodTypeSet = 2,      // a food type other than 0
        kFoodTypeUnknown = 4,  // a food type above the regular ones
        kReasonText = 8,       // a reason other than "null reason"
        kDescriptionText = 16,
        kDateText = 32,
    };
    int32_t days = 0;
    uint8_t flags = 0;

    int storedDays() const { return (flags & kHasDays) != 0 ? days : -1; }
    bool isEmpty() const { return (flags & (kFoodTypeSet | kReasonText | kDateText)) == 0; }
    // An entry the load looks at again every time (text form, old texts, an unknown type).
    bool isText() const {
        return (flags & kFoodTypeSet) == 0 || (flags & kFoodTypeUnknown) != 0 ||
               (flags & (kReasonText | kDescriptionText)) != 0;
    }
};

// Stored texts of entry keys, copied out of the store's pass, and what each reads as once its
// protection is undone. Decoding touches nothing but the batch, so batches decode on helper
// threads while the pass goes on, and each is folded into the entries and freed once done.
struct DecodeBatch {
    struct Value {
        Field field;
        int index;
        size_t offset;
        size_t length;
    };

    void add(Field field, int index, std::string_view stored) {
        values.push_back({field, index, texts.size(), stored.size()});
        texts.append(stored);
    }

    // Each value reads as loadData(key, default) would for its key; kept is what the entry
    // keeps of it (the days, or the flag the value sets).
    void decode() {
        decoded.resize(values.size());
        for (size_t v = 0; v < values.size(); ++v) {
            const Value& value = values[v];
            const std::string_view stored(texts.data() + value.offset, value.length);
            int& out = decoded[v];
            switch (value.field) {
                case Field::Days:
                    out = DataManager::loadStoredData(stored, -1, kProtected);
                    break;
                case Field::FoodType: {
                    const int type = DataManager::loadStoredData(stored, 0, kProtected);
                    out = type == 0
                              ? 0
                              : Compact::kFoodTypeSet |
                                    (type > kMaxRegularFoodType ? Compact::kFoodTypeUnknown : 0);
                    break;
                }
                case Field::Reason:
                    out =
                        DataManager::loadStoredData(stored, kNullReason, kProtected) != kNullReason
                            ? Compact::kReasonText
                            : 0;
                    break;
                case Field::Description:
                    out = DataManager::loadStoredData(stored, kNullDescription, kProtected) !=
                                  kNullDescription
                              ? Compact::kDescriptionText
                              : 0;
                    break;
                case Field::Date:
                    out = DataManager::loadStoredData(stored, kNullDate, kProtected) != kNullDate
                              ? Compact::kDateText
                              : 0;
                    break;
                default:
                    out = 0;
            }
        }
        std::string().swap(texts);
    }

    std::string texts;
    std::vector<Value> values;
    std::vector<int> decoded;
};

constexpr size_t kDecodeBatchValues = 8192;
constexpr size_t kMaxDecodeThreads = 3;
// The longest list of entries a pass lays out by index; indexes beyond it (a far stray key)
// are kept apart. The list is zeroed memory, only the part in use is ever touched.
constexpr size_t kMaxDenseEntries = size_t{1} << 24;

// The entries of a pass by index: from 0 in a lazily zeroed list, any far beyond apart.
class CompactEntries {
public:
    explicit CompactEntries(size_t size) : size_(std::min(size, kMaxDenseEntries)) {
        if (size_ > 0) {
            dense_ = static_cast<Compact*>(std::calloc(size_, sizeof(Compact)));
            if (dense_ == nullptr) {
                size_ = 0;
            }
        }
    }
    ~CompactEntries() { std::free(dense_); }
    CompactEntries(const CompactEntries&) = delete;
    CompactEntries& operator=(const CompactEntries&) = delete;

    Compact& slot(int i) {
        return static_cast<size_t>(i) < size_ ? dense_[static_cast<size_t>(i)] : sparse_[i];
    }
    Compact at(int i) const {
        if (static_cast<size_t>(i) < size_) {
            return dense_[static_cast<size_t>(i)];
        }
        auto found = sparse_.find(i);
        return found != sparse_.end() ? found->second : Compact();
    }

private:
    Compact* dense_ = nullptr;
    size_t size_ = 0;
    std::map<int, Compact> sparse_;
};

bool betterThan(const std::pair<int, int>& a, const std::pair<int, int>& b) {
    // (days, index): more days first, the older first among equal days.
    return a.first != b.first ? a.first > b.first : a.second < b.second;
}

// A 64-bit FNV-1a digest.
struct Digest {
    uint64_t value = 14695981039346656037ull;
    void add(std::string_view text) {
        for (unsigned char c : text) {
            value = (value ^ c) * 1099511628211ull;
        }
        value = (value ^ 0xFF) * 1099511628211ull;
    }
    void add(int number) { add(std::to_string(number)); }
};

}  // namespace

// What a pass found: the stored count it read up to, the records there are, and the indexes
// of the recent, the best and the text-form entries.
struct RecordManager::Lists {
    int total = 0;
    std::vector<int> recent;                // oldest first
    std::vector<std::pair<int, int>> best;  // (days, index), best first
    std::vector<int> text;                  // ascending, all of them
    bool stoppedEarly = false;              // a long run of empty indexes ended the pass
    int firstEmpty = -1;                    // the first index with no entry, if any met
    int nextIndex = 0;  // where the next life goes after a pass that stopped early
};

RecordManager::Lists RecordManager::scanEntries(int limit, size_t bestWanted) const {
    // Indexes run from 0 in a store the game wrote; the list is as long as the count allows.
    CompactEntries entries(static_cast<size_t>(std::max(limit, 0)));
    std::vector<std::unique_ptr<DecodeBatch>> running;
    std::vector<std::thread> helpers;
    auto fold = [&](DecodeBatch& batch) {
        for (size_t v = 0; v < batch.values.size(); ++v) {
            const DecodeBatch::Value& value = batch.values[v];
            Compact& entry = entries.slot(value.index);
            if (value.field == Field::Days) {
                entry.days = batch.decoded[v];
                entry.flags |= Compact::kHasDays;
            } else {
                entry.flags |= static_cast<uint8_t>(batch.decoded[v]);
            }
        }
    };
    // The oldest batch on a helper is waited for and folded.
    auto foldOldest = [&] {
        if (helpers.front().joinable()) {
            helpers.front().join();
        }
        fold(*running.front());
        helpers.erase(helpers.begin());
        running.erase(running.begin());
    };
    std::unique_ptr<DecodeBatch> current;
    auto handOver = [&] {
        if (running.size() >= kMaxDecodeThreads) {
            foldOldest();
        }
        DecodeBatch* batch = current.get();
        running.push_back(std::move(current));
        try {
            helpers.emplace_back([batch] { batch->decode(); });
        } catch (const std::system_error&) {
            // No thread to be had: decoded here instead.
            batch->decode();
            helpers.emplace_back();
        }
    };
    auto collect = [&](std::string_view key, std::string_view stored) {
        Field field;
        int i = 0;
        if (!parseFieldKey(key, &field, &i) || i >= limit || field == Field::DeathIndex ||
            field == Field::FoodId || field == Field::CauseIndex) {
            return;
        }
        if (current && current->values.size() == kDecodeBatchValues) {
            handOver();
        }
        if (!current) {
            current = std::make_unique<DecodeBatch>();
            current->values.reserve(kDecodeBatchValues);
        }
        current->add(field, i, stored);
    };
    for (const char* prefix : kEntryKeyPrefixes) {
        data()->forEachStoredText(prefix, collect);
    }
    if (current) {
        current->decode();
        fold(*current);
        current.reset();
    }
    while (!running.empty()) {
        foldOldest();
    }

    Lists lists;
    const size_t recentWanted = static_cast<size_t>(readLimit_) + 1;
    int emptyRun = 0;
    for (int i = 0; i < limit; ++i) {
        const Compact entry = entries.at(i);
        if (entry.isEmpty()) {
            if (lists.firstEmpty < 0) {
                lists.firstEmpty = i;
            }
            // A count far beyond the stored entries (a store that lost its entries) would
            // otherwise mean reading empty indexes for a very long time.
            if (++emptyRun >= kMaxEmptyRun) {
                engine::log("records: no entries from index %d on, stopped reading",
                            i + 1 - emptyRun);
                lists.stoppedEarly = true;
                lists.nextIndex = i + 1 - emptyRun;
                break;
            }
            continue;
        }
        emptyRun = 0;
        ++lists.total;
        lists.recent.push_back(i);
        if (lists.recent.size() > 2 * recentWanted + 64) {
            lists.recent.erase(lists.recent.begin(),
                               lists.recent.end() - static_cast<std::ptrdiff_t>(recentWanted));
        }
        const std::pair<int, int> candidate(entry.storedDays(), i);
        if (bestWanted > 0 &&
            (lists.best.size() < bestWanted || betterThan(candidate, lists.best.back()))) {
            lists.best.insert(
                std::upper_bound(lists.best.begin(), lists.best.end(), candidate, betterThan),
                candidate);
            if (lists.best.size() > bestWanted) {
                lists.best.pop_back();
            }
        }
        if (entry.isText()) {
            lists.text.push_back(i);
        }
    }
    if (lists.recent.size() > recentWanted) {
        lists.recent.erase(lists.recent.begin(),
                           lists.recent.end() - static_cast<std::ptrdiff_t>(recentWanted));
    }
    return lists;
}

RecordManager::Entry RecordManager::readEntry(int i) {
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

std::unique_ptr<Record> RecordManager::buildRecord(int i, Entry entry, bool writeBack) {
    bool corrected = false;
    const TextFixes fixes = textFixes();
    if (fixes.reason.applyTo(entry.reason)) {
        if (writeBack) {
            data()->saveData(reasonKey(i), entry.reason, kProtected);
        }
        corrected = true;
    }
    for (const TextFix& fix : fixes.descriptions) {
        if (fix.applyTo(entry.description)) {
            if (writeBack) {
                data()->saveData(descriptionKey(i), entry.description, kProtected);
            }
            corrected = true;
        }
    }

    const bool reference = entry.foodType >= 1 && entry.foodType <= kMaxRegularFoodType;
    if (entry.foodType == 0 || entry.foodType > kMaxRegularFoodType || corrected) {
        auto textRecord = std::make_unique<Record>(entry.reason, entry.description, entry.date,
                                                   entry.days, entry.deathIndex);
        const std::vector<int> match = getRecordForTranslation(textRecord.get());
        if (match.size() == 3) {
            if (writeBack) {
                DataManager::Transaction conversion(*data());
                data()->saveData(foodTypeKey(i), match[0], kProtected);
                data()->saveData(foodIdKey(i), match[1], kProtected);
                data()->saveData(causeIndexKey(i), match[2], kProtected);
            }
            return std::make_unique<Record>(match[0], match[1], match[2], entry.date, entry.days,
                                            entry.deathIndex);
        }
        if (!reference) {
            // Unknown texts (or a food type no catalogue has) stay as stored, texts and all,
            // and are looked up again on the next load.
            return textRecord;
        }
        // A reference entry whose old texts needed a correction but match no food keeps its
        // reference.
    }
    return std::make_unique<Record>(entry.foodType, entry.foodId, entry.causeIndex, entry.date,
                                    entry.days, entry.deathIndex);
}

void RecordManager::keep(int index, std::unique_ptr<Record> record) {
    kept_[index] = std::move(record);
}

namespace {

// The summary's text: "1|readLimit|stored|total|recent|best|text|digest", each list as
// indexes joined by ",".
std::string joinIndexes(const std::vector<int>& indexes) {
    std::string text;
    for (int i : indexes) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(i);
    }
    return text;
}

bool parseNumber(std::string_view text, long long* value) {
    if (text.empty()) {
        return false;
    }
    auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Indexes from 0 below `limit`, as a list of the summary gives them; false when any is not.
bool parseIndexes(std::string_view text, int limit, std::vector<int>* indexes) {
    indexes->clear();
    if (text.empty()) {
        return true;
    }
    for (std::string_view part : split(text, ',')) {
        long long value = 0;
        if (!parseNumber(part, &value) || value < 0 || value >= limit) {
            return false;
        }
        indexes->push_back(static_cast<int>(value));
    }
    return true;
}

// The digest of the named entries as stored: what a load could only have got wrong if they
// changed since the summary was written.
uint64_t entriesDigest(const std::vector<int>& indexes,
                       const std::map<int, std::pair<int, std::string>>& daysAndDates) {
    Digest digest;
    for (int i : indexes) {
        auto found = daysAndDates.find(i);
        digest.add(i);
        if (found != daysAndDates.end()) {
            digest.add(found->second.first);
            digest.add(found->second.second);
        }
    }
    return digest.value;
}

}  // namespace

bool RecordManager::loadFromSummary(int stored) {
    const std::string text = data()->loadData(kSummaryKey, "", kProtected);
    const std::vector<std::string_view> parts = split(text, '|');
    long long version = 0, limit = 0, count = 0, total = 0;
    if (parts.size() != 8 || !parseNumber(parts[0], &version) || version != 1 ||
        !parseNumber(parts[1], &limit) || limit != readLimit_ || !parseNumber(parts[2], &count) ||
        count != stored || !parseNumber(parts[3], &total) || total < 0 || total > stored) {
        return false;
    }
    std::vector<int> recent, best, listedText;
    if (!parseIndexes(parts[4], stored, &recent) || !parseIndexes(parts[5], stored, &best) ||
        !parseIndexes(parts[6], stored, &listedText) ||
        recent.size() !=
            std::min<size_t>(static_cast<size_t>(total), static_cast<size_t>(readLimit_) + 1) ||
        best.size() != std::min<size_t>(static_cast<size_t>(total), kBestKept) ||
        !std::is_sorted(recent.begin(), recent.end()) ||
        std::adjacent_find(recent.begin(), recent.end()) != recent.end() ||
        !std::is_sorted(listedText.begin(), listedText.end()) ||
        std::adjacent_find(listedText.begin(), listedText.end()) != listedText.end() ||
        listedText.size() > static_cast<size_t>(kMaxListedTextEntries)) {
        return false;
    }
    // Every named entry read once: the recent and best ones must still be lives, the best in
    // their order, and all as the digest saw them.
    std::map<int, Entry> entries;
    for (const std::vector<int>* list : {&recent, &best, &listedText}) {
        for (int i : *list) {
            if (entries.find(i) == entries.end()) {
                entries.emplace(i, readEntry(i));
            }
        }
    }
    std::map<int, std::pair<int, std::string>> daysAndDates;
    for (const auto& [i, entry] : entries) {
        daysAndDates.emplace(i, std::make_pair(entry.days, entry.date));
    }
    std::vector<int> listed = recent;
    listed.insert(listed.end(), best.begin(), best.end());
    listed.insert(listed.end(), listedText.begin(), listedText.end());
    long long digest = 0;
    if (!parseNumber(parts[7], &digest) ||
        static_cast<uint64_t>(digest) != entriesDigest(listed, daysAndDates)) {
        return false;
    }
    for (size_t k = 0; k < best.size(); ++k) {
        if (std::count(best.begin(), best.end(), best[k]) != 1 ||
            (k > 0 && !betterThan({entries[best[k - 1]].days, best[k - 1]},
                                  {entries[best[k]].days, best[k]}))) {
            return false;
        }
    }
    for (const std::vector<int>* list : {&recent, &best}) {
        for (int i : *list) {
            if (entries[i].isEmpty()) {
                return false;
            }
        }
    }
    totalRecords_ = static_cast<int>(total);
    recent_ = recent;
    best_ = best;
    textIndexes_ = listedText;
    for (auto& [i, entry] : entries) {
        const bool shown = std::find(recent.begin(), recent.end(), i) != recent.end() ||
                           std::find(best.begin(), best.end(), i) != best.end();
        const bool text = std::binary_search(listedText.begin(), listedText.end(), i);
        if (text && !entry.isEmpty()) {
            // Looked at again as every load did: corrections and conversions written back.
            auto record = buildRecord(i, std::move(entry), true);
            if (shown) {
                keep(i, std::move(record));
            }
        } else if (shown) {
            keep(i, buildRecord(i, std::move(entry), false));
        }
    }
    return true;
}

void RecordManager::loadFromLists(const Lists& lists) {
    totalRecords_ = lists.total;
    recent_ = lists.recent;
    best_.clear();
    for (const auto& [days, index] : lists.best) {
        best_.push_back(index);
    }
    textIndexes_ = lists.text;
    summaryUsable_ = !lists.stoppedEarly && lists.text.size() <= kMaxListedTextEntries;
    auto shown = [&](int i) {
        return std::find(recent_.begin(), recent_.end(), i) != recent_.end() ||
               std::find(best_.begin(), best_.end(), i) != best_.end();
    };
    for (int i : lists.text) {
        auto record = buildRecord(i, readEntry(i), true);
        if (shown(i)) {
            keep(i, std::move(record));
        }
    }
    for (const std::vector<int>* list : {&recent_, &best_}) {
        for (int i : *list) {
            if (kept_.find(i) == kept_.end()) {
                keep(i, buildRecord(i, readEntry(i), false));
            }
        }
    }
}

void RecordManager::writeSummary() {
    std::string text = "none";
    if (summaryUsable_) {
        std::map<int, std::pair<int, std::string>> daysAndDates;
        for (const auto& [i, record] : kept_) {
            daysAndDates.emplace(i, std::make_pair(record->days, record->date));
        }
        for (int i : textIndexes_) {
            if (daysAndDates.find(i) == daysAndDates.end()) {
                const Entry entry = readEntry(i);
                daysAndDates.emplace(i, std::make_pair(entry.days, entry.date));
            }
        }
        std::vector<int> listed = recent_;
        listed.insert(listed.end(), best_.begin(), best_.end());
        listed.insert(listed.end(), textIndexes_.begin(), textIndexes_.end());
        text = "1|" + std::to_string(readLimit_) + "|" + std::to_string(nextIndex_) + "|" +
               std::to_string(totalRecords_) + "|" + joinIndexes(recent_) + "|" +
               joinIndexes(best_) + "|" + joinIndexes(textIndexes_) + "|" +
               std::to_string(static_cast<long long>(entriesDigest(listed, daysAndDates)));
    }
    if (data()->loadData(kSummaryKey, "", kProtected) != text) {
        data()->saveData(kSummaryKey, text, kProtected);
    }
}

void RecordManager::loadData() {
    kept_.clear();
    recent_.clear();
    best_.clear();
    textIndexes_.clear();
    summaryUsable_ = true;
    totalRecords_ = 0;
    nextIndex_ = 0;

    int stored = data()->loadData(kTotalKey, 0, kProtected);
    if (stored < 0) {
        // The count no longer reads (damaged): find the stored lives again and put the count
        // right, so that the next life is not written over one of them. Entries are written
        // before the count, so every stored life sits below the first index whose entry is
        // empty.
        stored = scanEntries(std::numeric_limits<int>::max(), 0).firstEmpty;
        engine::log("records: stored count unreadable, %d entries found", stored);
        if (stored > 0) {
            data()->saveData(kTotalKey, stored, kProtected);
        }
    }
    if (stored <= 0) {
        return;
    }
    if (data()->loadData(kFirstStartGameKey, true, kProtected)) {
        data()->saveData(kFirstStartGameKey, false, kProtected);
    }
    nextIndex_ = stored;
    if (loadFromSummary(stored)) {
        return;
    }
    // No summary, or one that disagrees with the entries: one pass over every entry.
    const Lists lists = scanEntries(stored, kBestKept);
    if (lists.stoppedEarly) {
        // The next life goes right after the last one found: a count near the top of the
        // range would leave no index for it.
        nextIndex_ = lists.nextIndex;
    }
    loadFromLists(lists);
    engine::log("records: read all %d stored entries for the summary of %d lives", stored,
                totalRecords_);
    writeSummary();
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

void RecordManager::placeInBest(int index) {
    best_.erase(std::remove(best_.begin(), best_.end(), index), best_.end());
    const std::pair<int, int> candidate(kept_.at(index)->days, index);
    auto place = std::find_if(best_.begin(), best_.end(), [&](int other) {
        return betterThan(candidate, {kept_.at(other)->days, other});
    });
    best_.insert(place, index);
    if (best_.size() > static_cast<size_t>(kBestKept)) {
        best_.pop_back();
    }
}

namespace {

void addIndex(std::vector<int>& indexes, int index) {
    auto place = std::lower_bound(indexes.begin(), indexes.end(), index);
    if (place == indexes.end() || *place != index) {
        indexes.insert(place, index);
    }
}

}  // namespace

void RecordManager::addRecord(int foodType, int foodId, int causeIndex, const std::string& date,
                              int days, int deathIndex) {
    // The six fields and the count go to the store together: no life is ever stored in part.
    DataManager::Transaction life(*data());
    if (nextIndex_ == std::numeric_limits<int>::max()) {
        // No index is left (every index up to the top of the range in use): the life takes
        // the newest one's place rather than wrapping the count.
        if (totalRecords_ > 0) {
            updateLastRecord(foodType, foodId, causeIndex, date, days, deathIndex);
        }
        return;
    }
    const int index = nextIndex_;
    writeReference(index, foodType, foodId, causeIndex, date, days, deathIndex);
    keep(index, std::make_unique<Record>(foodType, foodId, causeIndex, date, days, deathIndex));
    ++nextIndex_;
    writeCount();
    appendKept(index, false);
}

void RecordManager::addRecord(const std::string& reason, const std::string& description,
                              const std::string& date, int days, int deathIndex) {
    DataManager::Transaction life(*data());
    if (nextIndex_ == std::numeric_limits<int>::max()) {
        if (totalRecords_ > 0) {
            updateLastRecord(reason, description, date, days, deathIndex);
        }
        return;
    }
    const int index = nextIndex_;
    writeText(index, reason, description, date, days, deathIndex);
    keep(index, std::make_unique<Record>(reason, description, date, days, deathIndex));
    ++nextIndex_;
    writeCount();
    appendKept(index, true);
}

void RecordManager::appendKept(int index, bool text) {
    ++totalRecords_;
    recent_.push_back(index);
    if (recent_.size() > static_cast<size_t>(readLimit_) + 1) {
        recent_.erase(recent_.begin());
    }
    placeInBest(index);
    if (text) {
        addIndex(textIndexes_, index);
        summaryUsable_ = summaryUsable_ && textIndexes_.size() <= kMaxListedTextEntries;
    }
    writeSummary();
}

void RecordManager::replaceNewest(std::unique_ptr<Record> record, bool text) {
    const int index = recent_.back();
    const int before = kept_.at(index)->days;
    kept_[index] = std::move(record);
    const bool wasBest = std::find(best_.begin(), best_.end(), index) != best_.end();
    if (wasBest && kept_.at(index)->days < before && totalRecords_ > kBestKept) {
        // It may fall behind a life that is not at hand: the best are found again.
        best_.clear();
        for (const auto& [days, i] : scanEntries(nextIndex_, kBestKept).best) {
            best_.push_back(i);
            if (kept_.find(i) == kept_.end()) {
                keep(i, buildRecord(i, readEntry(i), false));
            }
        }
    } else {
        placeInBest(index);
    }
    if (text) {
        addIndex(textIndexes_, index);
        summaryUsable_ = summaryUsable_ && textIndexes_.size() <= kMaxListedTextEntries;
    }
    writeSummary();
}

void RecordManager::updateLastRecord(int foodType, int foodId, int causeIndex,
                                     const std::string& date, int days, int deathIndex) {
    if (recent_.empty()) {
        addRecord(foodType, foodId, causeIndex, date, days, deathIndex);
        return;
    }
    DataManager::Transaction life(*data());
    writeReference(recent_.back(), foodType, foodId, causeIndex, date, days, deathIndex);
    replaceNewest(std::make_unique<Record>(foodType, foodId, causeIndex, date, days, deathIndex),
                  false);
}

void RecordManager::updateLastRecord(const std::string& reason, const std::string& description,
                                     const std::string& date, int days, int deathIndex) {
    if (recent_.empty()) {
        addRecord(reason, description, date, days, deathIndex);
        return;
    }
    DataManager::Transaction life(*data());
    writeText(recent_.back(), reason, description, date, days, deathIndex);
    replaceNewest(std::make_unique<Record>(reason, description, date, days, deathIndex), true);
}

std::vector<Record*> RecordManager::getCanReadRecord() const {
    std::vector<Record*> recent;
    for (auto i = recent_.rbegin(); i != recent_.rend(); ++i) {
        recent.push_back(kept_.at(*i).get());
    }
    return recent;
}

std::vector<Record*> RecordManager::getBestRecord(int n) const {
    const size_t wanted = static_cast<size_t>(std::max(n, 0));
    std::vector<int> indexes = best_;
    if (wanted > best_.size() && totalRecords_ > static_cast<int>(best_.size())) {
        // More than are at hand: found in the store.
        indexes.clear();
        auto* self = const_cast<RecordManager*>(this);
        for (const auto& [days, i] : scanEntries(nextIndex_, wanted).best) {
            indexes.push_back(i);
            if (kept_.find(i) == kept_.end()) {
                kept_[i] = self->buildRecord(i, readEntry(i), false);
            }
        }
    }
    std::vector<Record*> best;
    for (size_t k = 0; k < indexes.size() && k < wanted; ++k) {
        best.push_back(kept_.at(indexes[k]).get());
    }
    return best;
}

std::vector<std::unique_ptr<Record>> RecordManager::readAllRecords() const {
    std::vector<std::unique_ptr<Record>> all;
    auto* self = const_cast<RecordManager*>(this);
    int emptyRun = 0;
    for (int i = 0; i < nextIndex_; ++i) {
        Entry entry = readEntry(i);
        if (entry.isEmpty()) {
            if (++emptyRun >= kMaxEmptyRun) {
                break;
            }
            continue;
        }
        emptyRun = 0;
        all.push_back(self->buildRecord(i, std::move(entry), false));
    }
    return all;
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

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/records/Record.h"

class FoodManager;

// All finished lives of the installation, oldest first, each stored under numbered keys
// ("RECORD_DAYS_%lu", ...) with protection on. The record scene asks for the recent and the
// best ones, so that is all a load keeps: a summary stored beside the lives
// ("RECORD_SUMMARY": the count it was made for, the newest and the best lives, the entries
// still in the older text form, and a digest of them) lets a start read those few entries
// only, however many lives were played. A summary that is missing or disagrees with the
// entries it names is made again by one pass over every entry, holding a few bytes per life.
// Entries of the older text form are corrected (a few old misspellings) and converted into
// food references where the base-language catalogue knows the texts, on every load as they
// always were. The game context creates a new store (which loads at once) each time it sets
// a language; the day loop adds and updates records. Nothing is ever deleted. Main thread.
class RecordManager {
public:
    // Reads a text of the current language ("HUNGRY_DIE"); the key itself when missing.
    using TextLookup = std::function<std::string(const std::string& key)>;

    // Loads every stored record. `catalogue` is the active language's catalogue, used to put
    // texts into records and by the development aids; `textLookup` defaults to the game's
    // string table.
    explicit RecordManager(int readLimit, FoodManager* catalogue = nullptr,
                           TextLookup textLookup = {});
    ~RecordManager();
    RecordManager(const RecordManager&) = delete;
    RecordManager& operator=(const RecordManager&) = delete;

    // Reads all stored entries; run once by the constructor.
    void loadData();

    // New lives and the second death of a revived life (which replaces the newest record).
    // With no record yet, an update adds one rather than lose the life.
    void addRecord(int foodType, int foodId, int causeIndex, const std::string& date, int days,
                   int deathIndex);
    void updateLastRecord(int foodType, int foodId, int causeIndex, const std::string& date,
                          int days, int deathIndex);
    void addRecord(const std::string& reason, const std::string& description,
                   const std::string& date, int days, int deathIndex);
    void updateLastRecord(const std::string& reason, const std::string& description,
                          const std::string& date, int days, int deathIndex);

    // Queries (the lists do not own the records). The most recent records, newest first, at
    // most readLimit + 1; all records by days, most first (the older first among equal days),
    // cut to n. Up to kBestKept best ones are at hand; more are read from the store.
    std::vector<Record*> getCanReadRecord() const;
    std::vector<Record*> getBestRecord(int n) const;
    static bool compareGreaterDays(const Record* a, const Record* b) { return a->days > b->days; }

    // Text form to food reference: (type, id, cause index), (-1, -1, -1) for hunger, or an
    // empty list when the base-language catalogue has no such food and cause.
    std::vector<int> getRecordForTranslation(Record* record);
    // Fills reason and description from such a triple with the active catalogue's texts.
    void translateRecord(Record* record, const std::vector<int>& reference) const;

    // Development aids: random text-form records, and three old-spelling records whose
    // conversion the next load shows.
    void createRandomRecord(int count);
    void createTestRecord();

    // Every stored record as a load reads it, oldest first, read from the store now (nothing
    // is written back); for checks and tools, never for a screen.
    std::vector<std::unique_ptr<Record>> readAllRecords() const;
    int getTotalRecords() const { return totalRecords_; }
    int getReadLimit() const { return readLimit_; }

    // "%i/%i/%i  %02i:%02i" of the local time now, as records carry it.
    static std::string dateTextNow();

    // Where the base-language catalogue is read from by the text lookup.
    static constexpr const char* kBaseCatalogueFile = "data/food_data.xml";
    // The key of the summary of the stored lives.
    static constexpr const char* kSummaryKey = "RECORD_SUMMARY";
    // How many of the best records a load keeps at hand.
    static constexpr int kBestKept = 16;
    // The most entries of the older text form a summary lists; a store with more is read
    // whole on every load.
    static constexpr int kMaxListedTextEntries = 4096;

private:
    struct Entry;
    struct Lists;
    // Which entries of the first `limit` indexes the record scene and the load need: one
    // pass through the store, a few bytes per life.
    Lists scanEntries(int limit, size_t bestWanted) const;
    static Entry readEntry(int index);
    // The record entry i gives (steps of the load), its corrections and conversion written
    // back when `writeBack`.
    std::unique_ptr<Record> buildRecord(int index, Entry entry, bool writeBack);
    bool loadFromSummary(int stored);
    void loadFromLists(const Lists& lists);
    void keep(int index, std::unique_ptr<Record> record);
    void placeInBest(int index);
    // After an add: the new record at `index` joins the recent and best ones.
    void appendKept(int index, bool text);
    // After an update: `record` replaces the newest one.
    void replaceNewest(std::unique_ptr<Record> record, bool text);
    void writeSummary();
    const FoodManager* baseCatalogue();
    std::string localText(const std::string& key) const;
    void writeReference(int index, int foodType, int foodId, int causeIndex,
                        const std::string& date, int days, int deathIndex);
    void writeText(int index, const std::string& reason, const std::string& description,
                   const std::string& date, int days, int deathIndex);
    void writeCount();

    // The records at hand, by stored index: the recent and the best ones, and any record a
    // caller was given (a pointer handed out stays valid while the store lives).
    mutable std::map<int, std::unique_ptr<Record>> kept_;
    // Stored indexes of the newest records, oldest first (at most readLimit + 1).
    std::vector<int> recent_;
    // Stored indexes of the best records, best first (at most kBestKept).
    std::vector<int> best_;
    // Stored indexes of the entries each load looks at again (older text form), ascending.
    std::vector<int> textIndexes_;
    // False when the summary cannot describe the store (too many text entries, or entries
    // the load cannot reach); such a store is read whole on every load.
    bool summaryUsable_ = true;
    int totalRecords_ = 0;
    // First stored index not yet in use; what "MY_TOTAL_SAVED_RECORD" holds.
    int nextIndex_ = 0;
    int readLimit_;
    FoodManager* catalogue_;
    // A stored text the older versions misspelt, and what it is corrected to.
    struct TextFix {
        std::string from, to;
        // Corrects text when it is the misspelling; true when it did.
        bool applyTo(std::string& text) const;
    };
    struct TextFixes {
        TextFix reason;
        std::vector<TextFix> descriptions;
    };
    TextFix textFix(const std::string& field) const;
    TextFixes textFixes() const;

    TextLookup textLookup_;
    std::unique_ptr<FoodManager> baseCatalogue_;
    bool baseCatalogueTried_ = false;
};

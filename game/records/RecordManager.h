#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/records/Record.h"

class FoodManager;

// All finished lives of the installation, oldest first, each stored under numbered keys
// ("RECORD_DAYS_%lu", ...) with protection on. The load reads them all, corrects a few old
// misspellings and converts entries of the older text form into food references where the
// base-language catalogue knows the texts, writing the conversion back once. The game
// context creates a new store (which loads at once) each time it sets a language; the day
// loop adds and updates records; the record scene asks for the recent and the best ones.
// Nothing is ever deleted. Main thread.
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
    // most readLimit + 1; all records by days, most first, cut to n.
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

    const std::vector<std::unique_ptr<Record>>& getRecords() const { return records_; }
    int getTotalRecords() const { return totalRecords_; }
    int getReadLimit() const { return readLimit_; }

    // "%i/%i/%i  %02i:%02i" of the local time now, as records carry it.
    static std::string dateTextNow();

    // Where the base-language catalogue is read from by the text lookup.
    static constexpr const char* kBaseCatalogueFile = "data/food_data.xml";

private:
    struct Entry;
    struct StoredEntries;
    // Every stored entry below `limit`, by index, read in one pass through the store.
    static StoredEntries readEntries(int limit);
    static int recoverStoredCount(const StoredEntries& entries);
    const FoodManager* baseCatalogue();
    std::string localText(const std::string& key) const;
    void writeReference(int index, int foodType, int foodId, int causeIndex,
                        const std::string& date, int days, int deathIndex);
    void writeText(int index, const std::string& reason, const std::string& description,
                   const std::string& date, int days, int deathIndex);
    void append(std::unique_ptr<Record> record, int storedIndex);
    void writeCount();

    std::vector<std::unique_ptr<Record>> records_;
    // The stored index of each record (differs from its list index after empty entries).
    std::vector<int> storedIndexes_;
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

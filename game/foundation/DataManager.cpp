/*
 * Reduces typed game values to text entries in one key-value store and turns them back. Each
 * saveData overload formats its value and passes it to saveDataLocal, which encrypts it if asked,
 * sets it and flushes. Each loadData overload formats the default the same way, fetches through
 * loadDataLocal and parses what unprotected returns. The text form is therefore the contract
 * between both directions, and a key must be loaded with the same protect flag it was saved with.
 */
#include "game/foundation/DataManager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "GameSettings.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataEncryptor.h"

namespace {

// A decimal integer read from the start of the text (leading white space skipped, the rest
// ignored); -1 when there is none or it does not fit the type.
template <typename T>
T readInteger(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // The limits matter for types narrower than long long: "3000000000" parses fine but gives -1
    // for a 32-bit int. "12abc" gives 12, while "abc" leaves end at begin and gives -1.
    if (end == begin || errno == ERANGE || value < std::numeric_limits<T>::min() ||
        value > std::numeric_limits<T>::max()) {
        return static_cast<T>(-1);
    }
    return static_cast<T>(value);
}

}  // namespace

DataManager* DataManager::getInstance() {
    static DataManager instance(&engine::UserStore::shared());
    return &instance;
}

// The store is borrowed, not owned, so it must outlive the manager.
DataManager::DataManager(engine::UserStore* store) : store_(store) {}

std::string DataManager::toText(long long value) {
    return std::to_string(value);
}

std::string DataManager::toText(float value) {
    char buffer[48];
    // Seven significant digits make 0.1f come out as "0.1" instead of showing its binary rounding
    // error.
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

std::string DataManager::toText(double value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.16g", value);
    return buffer;
}

void DataManager::saveData(const std::string& key, int value, bool protect) {
    // The cast picks the long long overload; a plain int would convert equally well to float or
    // double, and the call would be ambiguous.
    saveDataLocal(key, toText(static_cast<long long>(value)), protect);
}
void DataManager::saveData(const std::string& key, long value, bool protect) {
    saveDataLocal(key, toText(static_cast<long long>(value)), protect);
}
void DataManager::saveData(const std::string& key, long long value, bool protect) {
    saveDataLocal(key, toText(value), protect);
}
void DataManager::saveData(const std::string& key, float value, bool protect) {
    saveDataLocal(key, toText(value), protect);
}
void DataManager::saveData(const std::string& key, double value, bool protect) {
    saveDataLocal(key, toText(value), protect);
}
void DataManager::saveData(const std::string& key, bool value, bool protect) {
    saveDataLocal(key, value ? "1" : "0", protect);
}
void DataManager::saveData(const std::string& key, const std::string& value, bool protect) {
    saveDataLocal(key, value, protect);
}
void DataManager::saveData(const std::string& key, const char* value, bool protect) {
    // Building a std::string from a null pointer is undefined, so null is stored as an empty text.
    saveDataLocal(key, value ? value : "", protect);
}

int DataManager::loadData(const std::string& key, int defaultValue, bool protect) {
    // The default makes the same trip through text as a stored value, so a default of -1 cannot be
    // told apart from an unreadable entry.
    return readInteger<int>(
        loadDataLocal(key, toText(static_cast<long long>(defaultValue)), protect));
}
long DataManager::loadData(const std::string& key, long defaultValue, bool protect) {
    return readInteger<long>(
        loadDataLocal(key, toText(static_cast<long long>(defaultValue)), protect));
}
long long DataManager::loadData(const std::string& key, long long defaultValue, bool protect) {
    return readInteger<long long>(loadDataLocal(key, toText(defaultValue), protect));
}
// For a missing key the default also comes back through its text, rounded to seven significant
// digits.
float DataManager::loadData(const std::string& key, float defaultValue, bool protect) {
    // strtof gives 0 for a text that holds no number.
    return std::strtof(loadDataLocal(key, toText(defaultValue), protect).c_str(), nullptr);
}
double DataManager::loadData(const std::string& key, double defaultValue, bool protect) {
    return std::strtod(loadDataLocal(key, toText(defaultValue), protect).c_str(), nullptr);
}
bool DataManager::loadData(const std::string& key, bool defaultValue, bool protect) {
    // Only a text that reads as 0 is false; an unreadable one counts as true.
    return readInteger<long long>(loadDataLocal(key, defaultValue ? "1" : "0", protect)) != 0;
}
std::string DataManager::loadData(const std::string& key, const std::string& defaultValue,
                                  bool protect) {
    return loadDataLocal(key, defaultValue, protect);
}
std::string DataManager::loadData(const std::string& key, const char* defaultValue, bool protect) {
    return loadDataLocal(key, defaultValue ? defaultValue : "", protect);
}

// Loading a protected entry with protect off returns the Base64 text itself.
void DataManager::saveDataLocal(const std::string& key, const std::string& value, bool protect) {
    const std::string stored =
        protect ? DataEncryptor::getInstance()->encrypt(value, OMB_STORE_KEY) : value;
    store_->setStringForKey(key, stored);
    store_->flush();
}

std::string DataManager::loadDataLocal(const std::string& key, const std::string& defaultValue,
                                       bool protect) {
    return unprotected(store_->getStringForKey(key, defaultValue), defaultValue, protect);
}

std::string DataManager::unprotected(std::string_view text, const std::string& defaultText,
                                     bool protect) {
    // A missing key yields the default, which was never encrypted and must bypass decrypt. With a
    // default of 5, the store returns "5", which matches and is returned as is; decrypting it
    // would give an empty text and so -1.
    if (!protect || text == defaultText)
        return std::string(text);
    return DataEncryptor::getInstance()->decrypt(text, OMB_STORE_KEY);
}

// The visitor receives texts as stored, still encrypted where they were saved protected.
size_t DataManager::forEachStoredText(const std::string& prefix, const StoredTextVisitor& visit) {
    return store_->forEachStringWithPrefix(prefix, visit);
}

// The default only helps recognise an unencrypted default text; it does not replace a damaged one,
// which still gives -1.
int DataManager::loadStoredData(std::string_view stored, int defaultValue, bool protect) {
    return readInteger<int>(
        unprotected(std::string(stored), toText(static_cast<long long>(defaultValue)), protect));
}

std::string DataManager::loadStoredData(std::string_view stored, const std::string& defaultValue,
                                        bool protect) {
    return unprotected(stored, defaultValue, protect);
}

void DataManager::saveDataSwitch(const std::string& key, const std::string& value, bool protect) {
    saveDataLocal(key, value, protect);
}

std::string DataManager::loadDataSwitch(const std::string& key, const std::string& defaultValue,
                                        bool protect) {
    return loadDataLocal(key, defaultValue, protect);
}

// The default is ignored here, unlike in loadDataLocal.
std::string DataManager::loadDataCloud(const std::string&, const std::string&) {
    return {};
}
std::string DataManager::loadDataDatabase(const std::string&, const std::string&) {
    return {};
}
void DataManager::saveDataDatabase(const std::string&, const std::string&) {}

// Saves made inside the callback join the group because they go through the same store.
bool DataManager::runInTransaction(const std::function<void()>& writes) {
    return store_->runInTransaction(writes);
}

bool DataManager::hasUnsavedData() const {
    return store_->hasPendingWrites();
}

bool DataManager::retrySaving() {
    return store_->retryPendingWrites();
}

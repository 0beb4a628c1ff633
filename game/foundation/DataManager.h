#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "engine/store/UserStore.h"
#include "game/foundation/TimeUpdateListener.h"

// Receives the results of the store's cloud backup. Not owned by DataManager.
class DataStorageListener {
public:
    virtual ~DataStorageListener() = default;
    // On success `message` is the cloud code as decimal text, otherwise a localised error.
    virtual void onStorageLoaded(bool success, const std::string& message) = 0;
    virtual void onStorageSaved(bool success, const std::string& message) = 0;
};

// The one place through which the game keeps its progress. Every value is stored as text
// under the caller's key in the platform's key-value store, optionally protected (XXTEA and
// Base64 under the store key, see DataEncryptor). A missing key gives the caller's default;
// a damaged protected value gives -1 for integers, true for bool, 0 for floating point and an
// empty text. Every write is flushed at once. Process-wide; main thread (the cloud load
// also writes from the game-services thread).
class DataManager : public TimeUpdateListener {
public:
    static DataManager* getInstance();

    // A manager on a store of the caller's (tests); the singleton uses the shared store.
    explicit DataManager(engine::UserStore* store);
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    // Typed entries; the last argument says whether the stored text is protected.
    void saveData(const std::string& key, int value, bool protect);
    void saveData(const std::string& key, long value, bool protect);
    void saveData(const std::string& key, long long value, bool protect);
    void saveData(const std::string& key, float value, bool protect);
    void saveData(const std::string& key, double value, bool protect);
    void saveData(const std::string& key, bool value, bool protect);
    void saveData(const std::string& key, const std::string& value, bool protect);
    // Without this a string literal would pick the bool overload.
    void saveData(const std::string& key, const char* value, bool protect);

    int loadData(const std::string& key, int defaultValue, bool protect);
    long loadData(const std::string& key, long defaultValue, bool protect);
    long long loadData(const std::string& key, long long defaultValue, bool protect);
    float loadData(const std::string& key, float defaultValue, bool protect);
    double loadData(const std::string& key, double defaultValue, bool protect);
    bool loadData(const std::string& key, bool defaultValue, bool protect);
    std::string loadData(const std::string& key, const std::string& defaultValue, bool protect);
    std::string loadData(const std::string& key, const char* defaultValue, bool protect);

    // One text entry, written and flushed / read with the default for a missing key.
    void saveDataLocal(const std::string& key, const std::string& value, bool protect);
    std::string loadDataLocal(const std::string& key, const std::string& defaultValue,
                              bool protect);

    // A family of numbered keys in one pass through the store: `visit` gets every stored entry
    // whose key starts with `prefix`, as its key and its stored text, and turns each text into
    // a value with loadStoredData, which answers what loadData would for that key. `visit`
    // must not use the store. The number of entries visited.
    using StoredTextVisitor = std::function<void(std::string_view key, std::string_view stored)>;
    size_t forEachStoredText(const std::string& prefix, const StoredTextVisitor& visit);
    // The conversions touch nothing but their arguments and may run on any thread.
    static int loadStoredData(std::string_view stored, int defaultValue, bool protect);
    static std::string loadStoredData(std::string_view stored, const std::string& defaultValue,
                                      bool protect);

    // The same as the local entries; the cloud-save switch is not consulted.
    void saveDataSwitch(const std::string& key, const std::string& value, bool protect);
    std::string loadDataSwitch(const std::string& key, const std::string& defaultValue,
                               bool protect);

    // Entries of other back ends this game does not have: nothing stored, empty texts read.
    std::string loadDataCloud(const std::string& key, const std::string& defaultValue);
    std::string loadDataDatabase(const std::string& key, const std::string& defaultValue);
    void saveDataDatabase(const std::string& key, const std::string& value);

    // The cloud-save switch is kept, but nothing consults it.
    void setCloudSave(bool enabled) { cloudSave_ = enabled; }
    bool getCloudSave() const { return cloudSave_; }
    void setDataStorageListener(DataStorageListener* listener) { listener_ = listener; }
    DataStorageListener* getDataStorageListener() const { return listener_; }

    // The texts a value is stored as before protection ("%.7g" / "%.16g" for floating point).
    static std::string toText(long long value);
    static std::string toText(float value);
    static std::string toText(double value);

    engine::UserStore* getStore() const { return store_; }

    // --- Writes that belong together --------------------------------------------------------
    // One player action that writes several keys (a purchase, a death, a bonus) holds a
    // Transaction while it writes: the keys are stored together or not at all. One made
    // while another is open joins it; the outermost commits when it ends.
    class Transaction {
    public:
        explicit Transaction(DataManager& data = *getInstance()) : group_(*data.store_) {}
        // True when the writes are durable (an inner one: when nothing has failed so far).
        bool commit() { return group_.commit(); }

    private:
        engine::UserStore::Transaction group_;
    };
    bool runInTransaction(const std::function<void()>& writes);

    // --- Saves that failed ----------------------------------------------------------------------
    // True while saves wait for the store to take them again (a full disk); the game plays on
    // with them, and they are stored whole with the next save or retry.
    bool hasUnsavedData() const;
    // Tries to store them now; true when nothing is left unsaved.
    bool retrySaving();

    // --- Cloud backup of the whole store (DataManagerCloud.cpp) ------------------------------
    // Saved-game writes go to the game-services SDK as raw bytes under `key`.
    void saveDataCloud(const std::string& key, const std::string& value);
    // Start a save, or a load of the save made under `code`; ignored while one runs.
    void saveToCloud();
    void loadFromCloud(int code);
    // Called by the game context's game-services callbacks, on the SDK's thread.
    void onCloudSaved(bool success, const std::string& error);
    void onCloudLoaded(bool success, const std::string& error);
    void onCloudData(const std::string& name, const std::string& data);
    // The time of a save or load comes from the time keeping service.
    void onTimeUpdated(const SmartTime& time) override;
    void onTimeUpdateFailed() override;
    void onSleepTimeUpdated(long long seconds) override { (void)seconds; }
    int getCloudState() const { return cloudState_; }
    int getCloudLoadOutcome() const { return cloudLoadOutcome_; }
    int getCloudCode() const { return cloudCode_; }

private:
    // A stored text (or the default's text for a missing key) with its protection undone.
    static std::string unprotected(std::string_view text, const std::string& defaultText,
                                   bool protect);

    engine::UserStore* store_;
    bool cloudSave_ = false;
    DataStorageListener* listener_ = nullptr;
    // Written on the main thread and on the game-services SDK's thread.
    std::atomic<int> cloudState_{0};        // 0 idle, 1 loading, 2 saving
    std::atomic<int> cloudLoadOutcome_{0};  // 0 nothing yet, 1 applied, 2 code differs, 3 none
    std::atomic<int> cloudCode_{-1};
};

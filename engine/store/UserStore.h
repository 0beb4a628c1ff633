#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace engine {

// The persistent key-value user store, one SQLite database file. Typed entries (text, bool,
// integer, float) with defaults; every write is durable when it returns. The host opens
// the shared store in the data directory; tests open their own. Main thread only.
class UserStore {
public:
    UserStore();
    ~UserStore();
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // The store the game uses; opened by the host at start-up (in memory until then).
    static UserStore& shared();

    // Opens (creating if needed) the database file; a damaged file is set aside and a fresh
    // store started. False, with one log line, when the file cannot be used at all (for
    // example locked by a second running copy of the game).
    bool open(const std::string& path);
    void close();
    bool isOpen() const;
    const std::string& path() const { return path_; }

    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int64_t getIntegerForKey(const std::string& key, int64_t defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);

    void setStringForKey(const std::string& key, const std::string& value);
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int64_t value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);

    bool hasKey(const std::string& key);
    void deleteValueForKey(const std::string& key);
    // Writes are durable already; flush only makes sure the write-ahead log is checkpointed.
    void flush();

    // Every entry as one JSON object: {"KEY": value, ...}, typed values as JSON types.
    std::string dumpJson();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

}  // namespace engine

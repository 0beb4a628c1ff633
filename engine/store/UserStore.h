#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/store/SettingsStore.h"

struct sqlite3;

namespace engine {

// The persistent key-value user store, one SQLite database file. Typed entries (text, bool,
// integer, float) with defaults; every write is durable when it returns. The host opens
// the shared store in the data directory; tests open their own.
//
// Each entry keeps the type it was written with (dumpJson prints it as that JSON type). A
// getter of another type converts when the stored value reads as that type (the integer 12
// reads as the text "12", the text "12" as the integer 12, a bool as 0 or 1) and returns the
// default otherwise. The file is opened in exclusive locking mode, so a second running copy
// of the game cannot open it. Meant for the main thread; the few writes that come from other
// threads are serialised by an internal lock.
//
// Writes that belong together (a purchase: the balance and what it bought) go in one
// Transaction: they become durable together or not at all. A write that cannot be stored (a
// full disk, an I/O error) is not lost: the store keeps it in memory, answers reads with it,
// says so through hasPendingWrites(), and stores it with the next write or retry, together
// with the rest of its group, so the file only ever holds whole groups.
//
// For crash tests, OMB_STORE_KILL_AFTER_WRITES=N in the environment makes the process kill
// itself (SIGKILL) right after the Nth write to a store file: inside a transaction before its
// commit, outside one after the write is durable and reported to the write observer.
//
// It is also a SettingsStore: where a platform keeps no settings of its own, they are the
// store's typed entries.
class UserStore : public SettingsStore {
public:
    // Why the last open() failed.
    enum class OpenError {
        None,
        Locked,    // another running copy holds the file
        Unusable,  // the file or its directory cannot be created, read or written
    };

    UserStore();
    ~UserStore() override;
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // The store the game uses; opened by the host at start-up (in memory until then).
    static UserStore& shared();

    // Opens (creating if needed) the database file. A file proven damaged (not a database, or
    // failing its integrity check) is set aside and a fresh store started. False, with one
    // log line, when the file cannot be used at all (locked by a second running copy of the
    // game, not readable or writable, a symbolic link, a directory in the way of its log);
    // such a file is left untouched. After a failure the store carries on as an empty store
    // in memory. A relative path is taken from the working directory and is never read as a
    // URI ("file:..." names a file like any other); a path longer than SQLite can open is
    // refused with that reason.
    bool open(const std::string& path);
    // Closes the file (checkpointing the write-ahead log into it); the store then carries on
    // as an empty store in memory.
    void close();
    // True while a database file is open (false for the in-memory store).
    bool isOpen() const;
    // The open file's full path; empty while the store is in memory.
    const std::string& path() const { return path_; }
    OpenError lastOpenError() const { return lastOpenError_; }
    // Why the last open() failed, in words ("Permission denied"); empty after a success.
    const std::string& lastOpenReason() const { return lastOpenReason_; }
    // Where the last open() moved a damaged file; empty when it moved nothing.
    const std::string& setAsidePath() const { return setAsidePath_; }

    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
    bool getBoolForKey(const std::string& key, bool defaultValue = false) override;
    int64_t getIntegerForKey(const std::string& key, int64_t defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f) override;
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);

    // Each write answers whether it is durable (inside a transaction: whether the group can
    // still commit). A false write is kept for a retry (see above); reads see it already.
    bool setStringForKey(const std::string& key, const std::string& value);
    bool setBoolForKey(const std::string& key, bool value) override;
    bool setIntegerForKey(const std::string& key, int64_t value);
    bool setFloatForKey(const std::string& key, float value) override;
    bool setDoubleForKey(const std::string& key, double value);

    bool hasKey(const std::string& key) override;
    bool deleteValueForKey(const std::string& key);
    // Every write is durable when it returns (one transaction per write, synchronous=FULL on
    // the write-ahead log), so flush only retries writes that could not be stored; callers
    // may call it after every write at no cost. The log is folded into the file
    // automatically and on close.
    void flush() override;

    // --- Groups of writes -------------------------------------------------------------------
    // The writes made while a Transaction lives are one SQLite transaction: one commit, all
    // or nothing. A Transaction made while another is open joins it, and only the outermost
    // commits. It holds the store's lock, so another thread's writes wait for the group. A
    // write failure inside rolls the whole group back and keeps it for a retry; commit()
    // (or the outermost destructor) then answers false, with one log line.
    class Transaction {
    public:
        explicit Transaction(UserStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // Ends this Transaction's part of the group; for the outermost, commits. True when
        // the group is durable (an inner one: when nothing in the group has failed so far).
        bool commit();

    private:
        UserStore& store_;
        bool open_ = true;
        bool stored_ = false;
    };
    // Runs `writes` inside one Transaction; its commit's answer.
    bool runInTransaction(const std::function<void()>& writes);

    // --- Writes that could not be stored ------------------------------------------------------
    // True while writes are kept in memory because the file could not take them.
    bool hasPendingWrites() const;
    size_t pendingWriteCount() const;
    // Tries to store the kept writes now, as one transaction; true when none is left.
    bool retryPendingWrites();
    // Makes every write to a store file fail as on a full disk (SQLITE_FULL) while set, for
    // tests and tools; reads go on working. Process-wide.
    static void simulateFullDisk(bool full);

    // Every entry as one JSON object: {"KEY": value, ...}, typed values as JSON types.
    std::string dumpJson();

    // Calls `visit` with every entry whose key starts with `prefix`, in key order, each as
    // its key and the text getStringForKey would answer; one pass through the store, for
    // loading a family of numbered keys at once. The views last for the call only, and
    // `visit` must not use the store. The number of entries visited.
    using EntryVisitor = std::function<void(std::string_view key, std::string_view text)>;
    size_t forEachStringWithPrefix(const std::string& prefix, const EntryVisitor& visit);

    // Called after every write or delete has become durable, with the entry's line as
    // dumpJson prints it ("KEY": 12; a deleted entry gives "KEY": deleted). For checks of
    // what survives a crash; on the writing thread, under the store's lock. Empty to stop.
    using WriteObserver = std::function<void(const std::string& key, const std::string& line)>;
    void setWriteObserver(WriteObserver observer);

private:
    bool setDoubleEntry(const std::string& key, int type, double value);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    std::string setAsidePath_;
    OpenError lastOpenError_ = OpenError::None;
    std::string lastOpenReason_;
};

}  // namespace engine

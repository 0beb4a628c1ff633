#include "engine/store/UserStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// The type tag stored beside every value. The numbers are part of the file format.
enum class EntryType : int { Text = 1, Bool = 2, Integer = 3, Float = 4, Double = 5 };

// One stored value as read back: the tag and whichever representation SQLite held.
struct Entry {
    EntryType type = EntryType::Text;
    std::string text;
    int64_t integer = 0;
    double real = 0.0;
    bool isNull = false;
};

constexpr int kBusyTimeoutMillis = 100;
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " value) WITHOUT ROWID";

// Shortest text that reads back as the same number; JSON has no NaN or infinity.
template <typename T>
std::string formatReal(T value, bool forJson) {
    if (!std::isfinite(value)) {
        if (forJson) {
            return "null";
        }
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    }
    // The fewest significant digits that read back exactly (floating-point to_chars is not in
    // every standard library the game is built with).
    constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;
    std::array<char, 64> buffer{};
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // Whole numbers as plain digits ("100", not "1e+02").
        std::snprintf(buffer.data(), buffer.size(), "%.0f", static_cast<double>(value));
        return std::string(buffer.data());
    }
    for (int digits = 1; digits <= kMaxDigits; ++digits) {
        std::snprintf(buffer.data(), buffer.size(), "%.*g", digits, static_cast<double>(value));
        if (static_cast<T>(std::strtod(buffer.data(), nullptr)) == value) {
            break;
        }
    }
    return std::string(buffer.data());
}

std::string trimmed(const std::string& text) {
    const char* spaces = " \t\r\n";
    size_t first = text.find_first_not_of(spaces);
    if (first == std::string::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

std::optional<int64_t> parseInteger(const std::string& text) {
    std::string t = trimmed(text);
    if (t.empty()) {
        return std::nullopt;
    }
    const char* begin = t.data();
    if (*begin == '+') {
        ++begin;
    }
    int64_t value = 0;
    auto result = std::from_chars(begin, t.data() + t.size(), value);
    if (result.ec != std::errc() || result.ptr != t.data() + t.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseReal(const std::string& text) {
    std::string t = trimmed(text);
    if (t.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

// Appends text as a JSON string. Bytes that are not valid UTF-8 become U+FFFD so that the
// output always parses.
void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = bytes[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            char escape[8];
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
            }
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool valid = length > 0 && c <= 0xF4 && i + length <= n;
            for (size_t k = 1; valid && k < length; ++k) {
                valid = (bytes[i + k] & 0xC0) == 0x80;
            }
            if (valid && length == 3) {
                unsigned char c1 = bytes[i + 1];
                valid = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
            } else if (valid && length == 4) {
                unsigned char c1 = bytes[i + 1];
                valid = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
            }
            if (valid) {
                out.append(text, i, length);
                i += length;
            } else {
                out += "\xEF\xBF\xBD";
                ++i;
            }
        }
    }
    out += '"';
}

std::string timeStamp() {
    std::tm t = Clock::current().localNow();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

bool pathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A clean close leaves a note beside the file of what the file looked like then (device,
// inode, size and modification time); a start that finds the file exactly so, and no log
// beside it, skips the integrity pass that otherwise reads every page. The close sets the
// modification time a second into the past, to a time no later write can give the file, so
// that any change after the close, even within the same clock tick, shows.
std::string closedNotePath(const std::string& path) {
    return path + "-closed";
}

std::string fileStamp(const struct stat& info) {
    char text[128];
    std::snprintf(text, sizeof text, "%llu %llu %lld %lld %ld\n",
                  static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino),
                  static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
                  static_cast<long>(info.st_mtim.tv_nsec));
    return text;
}

// True when the note of the last clean close describes the opened file `info` and no log
// with anything in it lies beside the file. The open removes the note once it succeeds: it
// speaks for this one start only.
bool closedCleanly(const std::string& path, const struct stat& info) {
    const std::string note = closedNotePath(path);
    std::array<char, 128> text{};
    ssize_t length = -1;
    int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
        struct stat noteInfo {};
        if (::fstat(fd, &noteInfo) == 0 && S_ISREG(noteInfo.st_mode)) {
            length = ::read(fd, text.data(), text.size() - 1);
        }
        ::close(fd);
    }
    if (length <= 0 || std::string(text.data(), static_cast<size_t>(length)) != fileStamp(info)) {
        return false;
    }
    struct stat log {};
    return ::lstat((path + "-wal").c_str(), &log) != 0 ||
           (S_ISREG(log.st_mode) && log.st_size == 0);
}

// Writes the note of a clean close for the closed file at `path`. Best effort: without the
// note the next start only checks the file.
void noteCleanClose(const std::string& path) {
    if (pathExists(path + "-wal")) {
        return;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A second back, and an odd nanosecond no coarse clock tick lands on.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec - 1, 999999937}};
    const bool stamped =
        ::futimens(fd, times) == 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!stamped) {
        return;
    }
    const std::string note = closedNotePath(path);
    ::unlink(note.c_str());
    fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    const std::string stamp = fileStamp(info);
    const bool written =
        ::write(fd, stamp.data(), stamp.size()) == static_cast<ssize_t>(stamp.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(note.c_str());
    }
}

enum class Attempt { Ok, Damaged, Locked, Failed };

// Only answers that prove the file itself is not a sound database count as damage; a file
// that cannot be opened, read or written (permissions, a directory in the way of its log,
// an I/O error) is left exactly as it is.
Attempt classify(int code) {
    switch (code & 0xFF) {
        case SQLITE_OK:
            return Attempt::Ok;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return Attempt::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Attempt::Locked;
        default:
            return Attempt::Failed;
    }
}

}  // namespace

struct UserStore::Impl {
    mutable std::mutex mutex;
    sqlite3* db = nullptr;
    bool fileBacked = false;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* all = nullptr;
    std::string error;  // what the last failed step said
    WriteObserver observer;
    std::string filePath;      // the open database file; empty in memory
    bool closedClean = false;  // the file opened is as the last clean close left it

    ~Impl() { shut(); }

    void shut() {
        for (sqlite3_stmt** stmt : {&select, &upsert, &remove, &all}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
        if (db != nullptr) {
            const bool closed = sqlite3_close(db) == SQLITE_OK;
            if (closed && fileBacked) {
                noteCleanClose(filePath);
            }
            db = nullptr;
        }
        fileBacked = false;
        filePath.clear();
    }

    int exec(const char* sql) {
        char* message = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            error = message != nullptr ? message : sqlite3_errstr(rc);
        }
        sqlite3_free(message);
        return rc;
    }

    int prepareAll() {
        struct {
            sqlite3_stmt** stmt;
            const char* sql;
        } statements[] = {
            {&select, "SELECT type, value FROM entries WHERE key = ?1"},
            {&upsert,
             "INSERT INTO entries (key, type, value) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"},
            {&remove, "DELETE FROM entries WHERE key = ?1"},
            {&all, "SELECT key, type, value FROM entries ORDER BY key"},
        };
        for (auto& s : statements) {
            int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
            if (rc != SQLITE_OK) {
                error = sqlite3_errmsg(db);
                return rc;
            }
        }
        return SQLITE_OK;
    }

    void openMemory() {
        shut();
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (exec(kSchema) != SQLITE_OK || prepareAll() != SQLITE_OK) {
            engine::log("UserStore: cannot start the in-memory store: %s", error.c_str());
        }
    }

    // The file is created by us first so that it is the owner's alone from the start; the
    // write-ahead log takes the permissions of the database file. A symbolic link is refused
    // rather than followed, so that the mode fix can never reach another file; the mode is
    // fixed on the opened file itself.
    Attempt prepareFile(const std::string& path) {
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) {
            std::filesystem::create_directories(parent, ec);
        }
        closedClean = false;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            // A note left by an earlier file of this name says nothing of this one.
            ::unlink(closedNotePath(path).c_str());
            return Attempt::Ok;
        }
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return Attempt::Failed;
        }
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            int openErrno = errno;
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
                error = "it is a symbolic link";
            } else if (openErrno == EISDIR) {
                error = "it is a directory";
            } else {
                error = std::strerror(openErrno);
            }
            return Attempt::Failed;
        }
        struct stat info {};
        Attempt result = Attempt::Ok;
        if (::fstat(fd, &info) != 0) {
            error = std::strerror(errno);
            result = Attempt::Failed;
        } else if (!S_ISREG(info.st_mode)) {
            error = "it is not a regular file";
            result = Attempt::Failed;
        } else {
            if ((info.st_mode & 0777) != 0600) {
                // Best effort: a file of another owner keeps its mode but may still be usable.
                ::fchmod(fd, 0600);
            }
            closedClean = closedCleanly(path, info);
        }
        ::close(fd);
        return result;
    }

    Attempt tryOpen(const std::string& path) {
        shut();
        error.clear();
        Attempt prepared = prepareFile(path);
        if (prepared != Attempt::Ok) {
            return prepared;
        }
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        if (rc != SQLITE_OK) {
            error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            shut();
            return classify(rc);
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMillis);
        // Exclusive locking keeps the file locked from the first transaction until close, so
        // a second running copy fails at once, and the write-ahead log needs no shared memory.
        // synchronous=FULL syncs the log on every commit: a write that returned survives a
        // power cut, not just a crash of the game.
        const char* setup[] = {
            "PRAGMA locking_mode = EXCLUSIVE",
            "PRAGMA journal_mode = WAL",
            "PRAGMA synchronous = FULL",
            "BEGIN EXCLUSIVE",
            kSchema,
            "COMMIT",
        };
        for (const char* sql : setup) {
            rc = exec(sql);
            if (rc != SQLITE_OK) {
                shut();
                return classify(rc);
            }
        }
        // The full pass reads every page of the file: only after a start that did not end
        // in a clean close, or a change to the file since.
        if (!closedClean) {
            Attempt checked = quickCheck();
            if (checked != Attempt::Ok) {
                shut();
                return checked;
            }
        }
        rc = prepareAll();
        if (rc != SQLITE_OK) {
            shut();
            // A plain SQL error here means tables of another shape: not our store.
            return (rc & 0xFF) == SQLITE_ERROR ? Attempt::Damaged : classify(rc);
        }
        fileBacked = true;
        filePath = path;
        ::unlink(closedNotePath(path).c_str());
        return Attempt::Ok;
    }

    // Damaged when the check finds a fault; a check that cannot run says nothing of the file.
    Attempt quickCheck() {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return classify(rc);
        }
        Attempt result = Attempt::Ok;
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            if (verdict == nullptr || std::strcmp(verdict, "ok") != 0) {
                error = verdict != nullptr ? verdict : "integrity check failed";
                result = Attempt::Damaged;
            }
        } else {
            error = sqlite3_errmsg(db);
            result = classify(rc);
            if (result == Attempt::Ok) {
                result = Attempt::Failed;
            }
        }
        sqlite3_finalize(stmt);
        return result;
    }

    std::optional<Entry> read(const std::string& key) {
        sqlite3_reset(select);
        sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int rc = sqlite3_step(select);
        std::optional<Entry> entry;
        if (rc == SQLITE_ROW) {
            entry = columnsToEntry(select, 0);
        } else if (rc != SQLITE_DONE) {
            engine::log("UserStore: cannot read \"%s\": %s", key.c_str(), sqlite3_errmsg(db));
        }
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return entry;
    }

    static Entry columnsToEntry(sqlite3_stmt* stmt, int first) {
        Entry entry;
        entry.type = static_cast<EntryType>(sqlite3_column_int(stmt, first));
        int column = first + 1;
        switch (sqlite3_column_type(stmt, column)) {
            case SQLITE_INTEGER:
                entry.integer = sqlite3_column_int64(stmt, column);
                entry.real = static_cast<double>(entry.integer);
                break;
            case SQLITE_FLOAT:
                entry.real = sqlite3_column_double(stmt, column);
                break;
            case SQLITE_NULL:
                // SQLite keeps NaN as NULL.
                entry.isNull = true;
                entry.real = std::numeric_limits<double>::quiet_NaN();
                break;
            default: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
                entry.text.assign(text != nullptr ? text : "",
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
            }
        }
        return entry;
    }

    template <typename Bind>
    void write(const std::string& key, EntryType type, Bind bindValue) {
        sqlite3_reset(upsert);
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, static_cast<int>(type));
        bindValue(upsert, 3);
        int rc = sqlite3_step(upsert);
        if (rc != SQLITE_DONE) {
            engine::log("UserStore: cannot write \"%s\": %s", key.c_str(), sqlite3_errmsg(db));
        }
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        if (rc == SQLITE_DONE) {
            reportWrite(key);
        }
    }

    // Tells the observer (when there is one) what the entry of key now holds.
    void reportWrite(const std::string& key);
};

namespace {

std::string entryAsText(const Entry& e) {
    switch (e.type) {
        case EntryType::Text:
            return e.text;
        case EntryType::Bool:
            return e.integer != 0 ? "true" : "false";
        case EntryType::Integer:
            return std::to_string(e.integer);
        case EntryType::Float:
            return formatReal(static_cast<float>(e.real), false);
        case EntryType::Double:
            return formatReal(e.real, false);
    }
    return e.text;
}

std::optional<bool> entryAsBool(const Entry& e) {
    switch (e.type) {
        case EntryType::Bool:
        case EntryType::Integer:
            return e.integer != 0;
        case EntryType::Float:
        case EntryType::Double:
            return e.isNull ? std::nullopt : std::optional<bool>(e.real != 0.0);
        case EntryType::Text: {
            std::string t = trimmed(e.text);
            if (t == "true") {
                return true;
            }
            if (t == "false") {
                return false;
            }
            if (auto n = parseInteger(t)) {
                return *n != 0;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> entryAsInteger(const Entry& e) {
    switch (e.type) {
        case EntryType::Bool:
        case EntryType::Integer:
            return e.integer;
        case EntryType::Float:
        case EntryType::Double:
            // Only values that fit; 2^63 itself is out of range.
            if (std::isfinite(e.real) && e.real >= -9223372036854775808.0 &&
                e.real < 9223372036854775808.0) {
                return static_cast<int64_t>(e.real);
            }
            return std::nullopt;
        case EntryType::Text:
            return parseInteger(e.text);
    }
    return std::nullopt;
}

std::optional<double> entryAsDouble(const Entry& e) {
    switch (e.type) {
        case EntryType::Bool:
        case EntryType::Integer:
            return static_cast<double>(e.integer);
        case EntryType::Float:
        case EntryType::Double:
            return e.real;
        case EntryType::Text:
            return parseReal(e.text);
    }
    return std::nullopt;
}

// One entry as dumpJson prints it: "KEY": value, the value as its JSON type.
void appendJsonMember(std::string& out, const std::string& key, const Entry& entry) {
    appendJsonString(out, key);
    out += ": ";
    switch (entry.type) {
        case EntryType::Bool:
            out += entry.integer != 0 ? "true" : "false";
            break;
        case EntryType::Integer:
            out += std::to_string(entry.integer);
            break;
        case EntryType::Float:
            out += formatReal(static_cast<float>(entry.real), true);
            break;
        case EntryType::Double:
            out += formatReal(entry.real, true);
            break;
        case EntryType::Text:
        default:
            appendJsonString(out, entryAsText(entry));
    }
}

}  // namespace

void UserStore::setWriteObserver(WriteObserver observer) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

void UserStore::Impl::reportWrite(const std::string& key) {
    if (!observer) {
        return;
    }
    std::string line;
    if (auto entry = read(key)) {
        appendJsonMember(line, key, *entry);
    } else {
        appendJsonString(line, key);
        line += ": deleted";
    }
    observer(key, line);
}

UserStore::UserStore() : impl_(std::make_unique<Impl>()) {
    impl_->openMemory();
}

UserStore::~UserStore() = default;

UserStore& UserStore::shared() {
    static UserStore store;
    return store;
}

bool UserStore::open(const std::string& path) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    path_.clear();
    setAsidePath_.clear();
    lastOpenError_ = OpenError::None;
    lastOpenReason_.clear();

    Attempt attempt = impl_->tryOpen(path);
    if (attempt == Attempt::Damaged) {
        std::string reason = impl_->error;
        std::string aside = path + ".damaged-" + timeStamp();
        for (int n = 2; pathExists(aside); ++n) {
            aside = path + ".damaged-" + timeStamp() + "-" + std::to_string(n);
        }
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            // A log left beside it belongs to the damaged file and goes aside with it; the
            // fresh store would only throw it away.
            ::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
            ::unlink((path + "-shm").c_str());
            ::unlink(closedNotePath(path).c_str());
            setAsidePath_ = aside;
            attempt = impl_->tryOpen(path);
            if (attempt == Attempt::Ok) {
                engine::log(
                    "UserStore: %s could not be read (%s); moved it to %s and started a "
                    "fresh store",
                    path.c_str(), reason.c_str(), aside.c_str());
                path_ = path;
                return true;
            }
        } else {
            impl_->error = reason + "; cannot move it aside: " + std::strerror(errno);
            attempt = Attempt::Failed;
        }
    }
    if (attempt == Attempt::Ok) {
        path_ = path;
        return true;
    }
    lastOpenReason_ = impl_->error;
    if (attempt == Attempt::Locked) {
        lastOpenError_ = OpenError::Locked;
        lastOpenReason_ = "in use by another running copy of the game";
        engine::log(
            "UserStore: %s is in use by another running copy of the game; this copy "
            "keeps its data in memory only",
            path.c_str());
    } else {
        lastOpenError_ = OpenError::Unusable;
        engine::log("UserStore: cannot open %s (%s); keeping data in memory only", path.c_str(),
                    impl_->error.c_str());
    }
    impl_->openMemory();
    return false;
}

void UserStore::close() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->openMemory();
    path_.clear();
}

bool UserStore::isOpen() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->fileBacked;
}

std::string UserStore::getStringForKey(const std::string& key, const std::string& defaultValue) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto entry = impl_->read(key);
    return entry ? entryAsText(*entry) : defaultValue;
}

bool UserStore::getBoolForKey(const std::string& key, bool defaultValue) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto entry = impl_->read(key);
    return entry ? entryAsBool(*entry).value_or(defaultValue) : defaultValue;
}

int64_t UserStore::getIntegerForKey(const std::string& key, int64_t defaultValue) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto entry = impl_->read(key);
    return entry ? entryAsInteger(*entry).value_or(defaultValue) : defaultValue;
}

float UserStore::getFloatForKey(const std::string& key, float defaultValue) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto entry = impl_->read(key);
    if (!entry) {
        return defaultValue;
    }
    auto value = entryAsDouble(*entry);
    return value ? static_cast<float>(*value) : defaultValue;
}

double UserStore::getDoubleForKey(const std::string& key, double defaultValue) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto entry = impl_->read(key);
    return entry ? entryAsDouble(*entry).value_or(defaultValue) : defaultValue;
}

void UserStore::setStringForKey(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->write(key, EntryType::Text, [&](sqlite3_stmt* stmt, int index) {
        sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    });
}

void UserStore::setBoolForKey(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->write(key, EntryType::Bool, [&](sqlite3_stmt* stmt, int index) {
        sqlite3_bind_int(stmt, index, value ? 1 : 0);
    });
}

void UserStore::setIntegerForKey(const std::string& key, int64_t value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->write(key, EntryType::Integer,
                 [&](sqlite3_stmt* stmt, int index) { sqlite3_bind_int64(stmt, index, value); });
}

void UserStore::setFloatForKey(const std::string& key, float value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->write(key, EntryType::Float, [&](sqlite3_stmt* stmt, int index) {
        sqlite3_bind_double(stmt, index, static_cast<double>(value));
    });
}

void UserStore::setDoubleForKey(const std::string& key, double value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->write(key, EntryType::Double,
                 [&](sqlite3_stmt* stmt, int index) { sqlite3_bind_double(stmt, index, value); });
}

bool UserStore::hasKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->read(key).has_value();
}

void UserStore::deleteValueForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    sqlite3_stmt* stmt = impl_->remove;
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    bool done = sqlite3_step(stmt) == SQLITE_DONE;
    if (!done) {
        engine::log("UserStore: cannot delete \"%s\": %s", key.c_str(), sqlite3_errmsg(impl_->db));
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (done) {
        impl_->reportWrite(key);
    }
}

void UserStore::flush() {}

std::string UserStore::dumpJson() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    sqlite3_stmt* stmt = impl_->all;
    sqlite3_reset(stmt);
    std::string out = "{";
    bool first = true;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string keyText(key != nullptr ? key : "",
                            static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        Entry entry = Impl::columnsToEntry(stmt, 1);
        out += first ? "\n  " : ",\n  ";
        first = false;
        appendJsonMember(out, keyText, entry);
    }
    if (rc != SQLITE_DONE) {
        engine::log("UserStore: cannot list the entries: %s", sqlite3_errmsg(impl_->db));
    }
    sqlite3_reset(stmt);
    out += first ? "}" : "\n}";
    return out;
}

namespace {

// The first key after every key that starts with `prefix`, or empty when there is none (a
// prefix of nothing but 0xFF bytes).
std::string keyAfterPrefix(std::string prefix) {
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) {
        prefix.pop_back();
    }
    if (!prefix.empty()) {
        prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    }
    return prefix;
}

}  // namespace

size_t UserStore::forEachStringWithPrefix(const std::string& prefix, const EntryVisitor& visit) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A range of the key index, so only the matching entries are read.
    const std::string end = keyAfterPrefix(prefix);
    const char* sql = end.empty()
                          ? "SELECT key, type, value FROM entries WHERE key >= ?1 ORDER BY key"
                          : "SELECT key, type, value FROM entries WHERE key >= ?1 AND key < ?2 "
                            "ORDER BY key";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(impl_->db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        engine::log("UserStore: cannot list the entries under \"%s\": %s", prefix.c_str(),
                    sqlite3_errmsg(impl_->db));
        return 0;
    }
    sqlite3_bind_text(stmt, 1, prefix.data(), static_cast<int>(prefix.size()), SQLITE_STATIC);
    if (!end.empty()) {
        sqlite3_bind_text(stmt, 2, end.data(), static_cast<int>(end.size()), SQLITE_STATIC);
    }
    size_t visited = 0;
    int rc;
    std::string converted;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const std::string_view keyView(key != nullptr ? key : "",
                                       static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        if (keyView.substr(0, prefix.size()) != prefix) {
            continue;
        }
        if (sqlite3_column_int(stmt, 1) == static_cast<int>(EntryType::Text) &&
            sqlite3_column_type(stmt, 2) == SQLITE_TEXT) {
            // Text entries, nearly all of them, are passed on without a copy.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            visit(keyView, std::string_view(text != nullptr ? text : "",
                                            static_cast<size_t>(sqlite3_column_bytes(stmt, 2))));
        } else {
            converted = entryAsText(Impl::columnsToEntry(stmt, 1));
            visit(keyView, converted);
        }
        ++visited;
    }
    if (rc != SQLITE_DONE) {
        engine::log("UserStore: cannot list the entries under \"%s\": %s", prefix.c_str(),
                    sqlite3_errmsg(impl_->db));
    }
    sqlite3_finalize(stmt);
    return visited;
}

}  // namespace engine

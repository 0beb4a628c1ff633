#include "engine/store/UserStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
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
    // A stored integer fills both integer and real; a stored floating-point number fills real and
    // leaves integer 0.
    int64_t integer = 0;
    double real = 0.0;
    // Lets entryAsBool tell a stored NaN from a number, since NaN != 0.0 would count as true.
    bool isNull = false;
};

// A write the store was asked for: a value to put under a key, or the key's removal.
struct Change {
    bool remove = false;
    Entry entry;
};

// How long SQLite keeps retrying a locked file. Another running copy holds its lock until it
// closes, so a longer wait would gain little.
constexpr int kBusyTimeoutMillis = 100;
// The value column has no declared type, so SQLite keeps what was bound: the text "12" stays text.
// WITHOUT ROWID stores the rows in the key's own index, which serves lookups, key order and prefix
// ranges.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " value) WITHOUT ROWID";

// Shortest text that reads back as the same number; JSON has no NaN or infinity.
template <typename T>
std::string formatReal(T value, bool forJson) {
    // Handled first because printf has no JSON form for these. The plain words "nan", "inf" and
    // "-inf" are ones that strtod, and so parseReal, reads back.
    if (!std::isfinite(value)) {
        if (forJson) {
            return "null";
        }
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    }
    // The fewest significant digits that read back exactly (floating-point to_chars is not in
    // every standard library the game is built with).
    constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;
    // Ample room: the whole-number branch prints at most 15 digits and a sign, and the other at
    // most 17 significant digits with sign, point and exponent.
    std::array<char, 64> buffer{};
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // Whole numbers as plain digits ("100", not "1e+02").
        std::snprintf(buffer.data(), buffer.size(), "%.0f", static_cast<double>(value));
        return std::string(buffer.data());
    }
    for (int digits = 1; digits <= kMaxDigits; ++digits) {
        std::snprintf(buffer.data(), buffer.size(), "%.*g", digits, static_cast<double>(value));
        // The comparison is made in T, so the float 0.1f stops at one digit with "0.1", though as
        // a double it differs from 0.1. At max_digits10 digits the text is exact enough for the
        // type, so the last round always leaves a usable result.
        if (static_cast<T>(std::strtod(buffer.data(), nullptr)) == value) {
            break;
        }
    }
    return std::string(buffer.data());
}

std::string trimmed(const std::string& text) {
    const char* spaces = " \t\r\n";
    // Text of nothing but blanks has no first character to keep and gives an empty string, which
    // the parsers treat as no number.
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
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (*begin == '+') {
        ++begin;
    }
    int64_t value = 0;
    auto result = std::from_chars(begin, t.data() + t.size(), value);
    // The whole text must be a number that fits: " 42 " gives 42, while "42x" and a value beyond
    // 64 bits give nothing, so the getter returns its default.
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
    // strtod reports a range error through errno but does not clear it on success, so an older
    // value would be taken for a failure.
    errno = 0;
    double value = std::strtod(t.c_str(), &end);
    // end must reach the last byte, which rejects "1.5kg" and also text with a zero byte inside. A
    // number too large for a double is refused rather than returned as infinity.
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
    // The step depends on what is read: one byte for ASCII and for a bad byte, two to four for a
    // sound sequence.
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
            // The lead byte gives the sequence length. Stray continuation bytes (0x80 to 0xBF) and
            // the leads 0xC0 and 0xC1, which could only start overlong forms, get length 0.
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            // The length test comes before the loop below reads ahead, so a sequence cut off at
            // the end of the text is not read past it.
            bool valid = length > 0 && c <= 0xF4 && i + length <= n;
            for (size_t k = 1; valid && k < length; ++k) {
                valid = (bytes[i + k] & 0xC0) == 0x80;
            }
            if (valid && length == 3) {
                unsigned char c1 = bytes[i + 1];
                // After 0xE0 a second byte under 0xA0 would be an overlong form; after 0xED one
                // from 0xA0 up would be a surrogate, which UTF-8 does not allow.
                valid = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
            } else if (valid && length == 4) {
                unsigned char c1 = bytes[i + 1];
                // After 0xF0 a second byte under 0x90 would be overlong; after 0xF4 one from 0x90
                // up would pass U+10FFFF, the last code point.
                valid = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
            }
            if (valid) {
                out.append(text, i, length);
                i += length;
            } else {
                // One replacement character per bad byte, moving on by a single byte, so that a
                // valid character right after it is kept: 0xC3 followed by "a" gives U+FFFD and
                // then "a".
                out += "\xEF\xBF\xBD";
                ++i;
            }
        }
    }
    out += '"';
}

// Local time to the second, as digits that sort by time. Two calls within one second give the same
// text, so open adds a number when the name is taken.
std::string timeStamp() {
    std::tm t = Clock::current().localNow();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

bool pathExists(const std::string& path) {
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link with no target still counts as taken.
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

// --- A full disk on request -------------------------------------------------------------------
// Store files are opened through a thin layer over the platform's own file system that
// forwards every call, and answers writes with SQLITE_FULL while a full disk is simulated.

std::atomic<bool> diskFull{false};
constexpr const char* kVfsName = "omb-store";

struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;  // the platform's file, in the same allocation right after this one
};

sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file)->real;
}

int shimClose(sqlite3_file* f) {
    sqlite3_file* real = realOf(f);
    return real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
}
int shimRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), out, amount, offset);
}
int shimWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset) {
    if (diskFull.load()) {
        return SQLITE_FULL;
    }
    return realOf(f)->pMethods->xWrite(realOf(f), in, amount, offset);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int shimSync(sqlite3_file* f, int flags) {
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int shimLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int shimUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int shimCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int shimFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int shimSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int shimDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int shimShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int shimShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int shimFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

// The methods of a shim file over a real one of `version` (a file may lack the later ones).
const sqlite3_io_methods* shimMethods(int version) {
    static const sqlite3_io_methods methods[3] = {
        {1, shimClose, shimRead, shimWrite, shimTruncate, shimSync, shimFileSize, shimLock,
         shimUnlock, shimCheckReservedLock, shimFileControl, shimSectorSize,
         shimDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {2, shimClose, shimRead, shimWrite, shimTruncate, shimSync, shimFileSize, shimLock,
         shimUnlock, shimCheckReservedLock, shimFileControl, shimSectorSize,
         shimDeviceCharacteristics, shimShmMap, shimShmLock, shimShmBarrier, shimShmUnmap, nullptr,
         nullptr},
        {3, shimClose, shimRead, shimWrite, shimTruncate, shimSync, shimFileSize, shimLock,
         shimUnlock, shimCheckReservedLock, shimFileControl, shimSectorSize,
         shimDeviceCharacteristics, shimShmMap, shimShmLock, shimShmBarrier, shimShmUnmap,
         shimFetch, shimUnfetch},
    };
    return &methods[std::clamp(version, 1, 3) - 1];
}

sqlite3_vfs* platformVfs();

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    shim->real->pMethods = nullptr;
    int rc = platformVfs()->xOpen(platformVfs(), name, shim->real, flags, outFlags);
    shim->base.pMethods =
        shim->real->pMethods != nullptr ? shimMethods(shim->real->pMethods->iVersion) : nullptr;
    return rc;
}

// The platform's file system with its open replaced, registered once under kVfsName.
sqlite3_vfs* registerShim() {
    static sqlite3_vfs shim = [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        sqlite3_vfs copy = *real;
        copy.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
        copy.zName = kVfsName;
        copy.pNext = nullptr;
        copy.pAppData = real;
        copy.xOpen = shimOpen;
        return copy;
    }();
    static const bool registered = sqlite3_vfs_register(&shim, 0) == SQLITE_OK;
    (void)registered;
    return &shim;
}

sqlite3_vfs* platformVfs() {
    return static_cast<sqlite3_vfs*>(registerShim()->pAppData);
}

// OMB_STORE_KILL_AFTER_WRITES: the write after which a store file kills the process (0: none).
int64_t killAfterWritesFromEnvironment() {
    const char* text = std::getenv("OMB_STORE_KILL_AFTER_WRITES");
    if (text == nullptr) {
        return 0;
    }
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    return end != text && n > 0 ? n : 0;
}

void bindEntry(sqlite3_stmt* stmt, int index, const Entry& entry) {
    switch (entry.type) {
        case EntryType::Bool:
        case EntryType::Integer:
            sqlite3_bind_int64(stmt, index, entry.integer);
            break;
        case EntryType::Float:
        case EntryType::Double:
            sqlite3_bind_double(stmt, index, entry.real);
            break;
        case EntryType::Text:
        default:
            sqlite3_bind_text(stmt, index, entry.text.data(), static_cast<int>(entry.text.size()),
                              SQLITE_STATIC);
    }
}

// Decides what open does next: Damaged moves the file aside and tries again, Locked and Failed
// leave it in place and fall back to memory.
enum class Attempt { Ok, Damaged, Locked, Failed };

// Only answers that prove the file itself is not a sound database count as damage; a file
// that cannot be opened, read or written (permissions, a directory in the way of its log,
// an I/O error) is left exactly as it is.
Attempt classify(int code) {
    // Extended result codes keep the primary code in the low byte; the mask lets codes with and
    // without the extra detail match the same cases.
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

// The database's name, always from the root. SQLite reads a name that begins "file:" as a
// URI where its build turns URIs on (Debian's does), whatever the open flags say: a relative
// "file::memory:?..." would keep the saves in memory and lose them at exit. A name from "/"
// is a plain file name to every build.
std::string fullPath(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return path;
    }
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? "./" + path : full.string();
}

// Why SQLite cannot open a name this long, or nothing. It keeps its journal's name beside the
// database's (eight characters more: "-journal") within its file system's longest name, and
// otherwise says only "unable to open database file".
std::string pathTooLong(const std::string& path) {
    constexpr size_t kJournalSuffix = 8;
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs == nullptr || path.size() + kJournalSuffix <= static_cast<size_t>(vfs->mxPathname)) {
        return {};
    }
    return "its path is " + std::to_string(path.size()) + " bytes long; SQLite opens paths of " +
           "at most " + std::to_string(vfs->mxPathname - static_cast<int>(kJournalSuffix)) +
           " bytes";
}

}  // namespace

struct UserStore::Impl {
    // Recursive: a Transaction holds it for the whole group while each call takes it again.
    mutable std::recursive_mutex mutex;
    sqlite3* db = nullptr;
    bool fileBacked = false;
    // The open group: its depth (0: none), whether a write in it failed, and its changes by
    // key, newest last, kept until the commit in case it fails.
    int depth = 0;
    bool groupFailed = false;
    std::map<std::string, Change> groupChanges;
    // Changes that could not be stored, newest value per key; written with the next commit.
    std::map<std::string, Change> pending;
    bool failing = false;  // the last commit failed (logged once until one succeeds)
    int64_t killAfterWrites = 0;
    int64_t writesDone = 0;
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
        depth = 0;
        groupFailed = false;
        groupChanges.clear();
        pending.clear();
        failing = false;
        killAfterWrites = 0;
        writesDone = 0;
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
            // SQLite may give no message, for instance when memory runs out; the general text for
            // the code stands in.
            error = message != nullptr ? message : sqlite3_errstr(rc);
        }
        // SQLite allocated the message, so its own free must release it; null is allowed.
        sqlite3_free(message);
        return rc;
    }

    // Needs the entries table to exist, since SQLite checks table and column names while
    // preparing. A failure leaves the earlier statements in place for shut to release.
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
        // Closes a file store first, which releases its lock. Its entries are not carried over:
        // the in-memory store starts empty.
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
                                 registerShim()->zName);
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
        killAfterWrites = killAfterWritesFromEnvironment();
        return Attempt::Ok;
    }

    // Damaged when the check finds a fault; a check that cannot run says nothing of the file.
    Attempt quickCheck() {
        sqlite3_stmt* stmt = nullptr;
        // A local statement, since the check runs once per open. It must be finalized on the way
        // out or the connection could not close.
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return classify(rc);
        }
        Attempt result = Attempt::Ok;
        rc = sqlite3_step(stmt);
        // A sound database gives a single row reading "ok"; otherwise the first row already
        // describes a fault, so one step is enough.
        if (rc == SQLITE_ROW) {
            const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            if (verdict == nullptr || std::strcmp(verdict, "ok") != 0) {
                error = verdict != nullptr ? verdict : "integrity check failed";
                result = Attempt::Damaged;
            }
        } else {
            error = sqlite3_errmsg(db);
            result = classify(rc);
            // classify maps just the plain success code to Ok, but the check gave no verdict here,
            // so Ok must not be passed on.
            if (result == Attempt::Ok) {
                result = Attempt::Failed;
            }
        }
        sqlite3_finalize(stmt);
        return result;
    }

    // The change not yet stored for key, the open group's first.
    const Change* unstored(const std::string& key) const {
        if (auto found = groupChanges.find(key); found != groupChanges.end()) {
            return &found->second;
        }
        if (auto found = pending.find(key); found != pending.end()) {
            return &found->second;
        }
        return nullptr;
    }

    // The changes not yet stored under keys that start with prefix, the open group's over
    // the kept ones.
    std::map<std::string, const Change*> unstoredWithPrefix(const std::string& prefix) const {
        std::map<std::string, const Change*> changes;
        for (const auto* source : {&pending, &groupChanges}) {
            for (auto it = source->lower_bound(prefix);
                 it != source->end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
                changes[it->first] = &it->second;
            }
        }
        return changes;
    }

    std::optional<Entry> read(const std::string& key) {
        if (const Change* change = unstored(key)) {
            return change->remove ? std::nullopt : std::optional<Entry>(change->entry);
        }
        return readStored(key);
    }

    std::optional<Entry> readStored(const std::string& key) {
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

    // first is the column of the type tag, with the value right after it: 0 for the select
    // statement, 1 where the key comes first.
    static Entry columnsToEntry(sqlite3_stmt* stmt, int first) {
        Entry entry;
        // A tag outside the enum is kept as it is; the conversions handle it after their switch.
        entry.type = static_cast<EntryType>(sqlite3_column_int(stmt, first));
        int column = first + 1;
        // Goes by how SQLite holds the value, not by the tag, and must be asked before a column is
        // read as text, which may convert it.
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
                // The text call comes before the byte count, so that the count matches the
                // converted text. Taking the length from SQLite keeps zero bytes inside the value.
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
                entry.text.assign(text != nullptr ? text : "",
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
            }
        }
        return entry;
    }

    // Runs the statement of one change inside the open transaction.
    bool step(const std::string& key, const Change& change) {
        sqlite3_stmt* stmt = change.remove ? remove : upsert;
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (!change.remove) {
            sqlite3_bind_int(stmt, 2, static_cast<int>(change.entry.type));
            bindEntry(stmt, 3, change.entry);
        }
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(db);
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE;
    }

    // The outermost group begins: one transaction, which first takes every kept change.
    void beginGroup() {
        if (depth++ > 0) {
            return;
        }
        groupFailed = exec("BEGIN") != SQLITE_OK;
        for (const auto& [key, change] : pending) {
            if (groupFailed) {
                break;
            }
            groupFailed = !step(key, change);
        }
    }

    // One write of the open group.
    void change(const std::string& key, Change change) {
        if (!groupFailed) {
            groupFailed = !step(key, change);
        }
        groupChanges[key] = std::move(change);
    }

    // The end of a group: the outermost commits, or rolls back and keeps its changes.
    bool endGroup() {
        if (depth == 0) {
            return false;
        }
        if (--depth > 0) {
            return !groupFailed;
        }
        if (!groupFailed && exec("COMMIT") != SQLITE_OK) {
            groupFailed = true;
        }
        bool stored = !groupFailed;
        if (stored) {
            std::map<std::string, Change> written = std::move(pending);
            pending.clear();
            for (auto& [key, change] : groupChanges) {
                written[key] = std::move(change);
            }
            groupChanges.clear();
            if (failing) {
                failing = false;
                engine::log("UserStore: saving works again; %zu kept values are stored",
                            written.size());
            }
            for (const auto& entry : written) {
                reportWrite(entry.first);
            }
        } else {
            if (sqlite3_get_autocommit(db) == 0) {
                exec("ROLLBACK");
            }
            for (auto& [key, change] : groupChanges) {
                pending[key] = std::move(change);
            }
            groupChanges.clear();
            if (!failing) {
                failing = true;
                engine::log("UserStore: cannot save (%s); %zu values are kept to save again",
                            error.c_str(), pending.size());
            }
        }
        groupFailed = false;
        return stored;
    }

    // One write: a group of its own unless a group is open.
    bool write(const std::string& key, Change change) {
        bool ok;
        if (depth > 0) {
            this->change(key, std::move(change));
            ok = !groupFailed;
        } else {
            beginGroup();
            this->change(key, std::move(change));
            ok = endGroup();
        }
        countWrite();
        return ok;
    }

    // The crash tests' kill switch (OMB_STORE_KILL_AFTER_WRITES).
    void countWrite() {
        if (killAfterWrites > 0 && ++writesDone == killAfterWrites) {
#ifndef __EMSCRIPTEN__
            ::kill(::getpid(), SIGKILL);
#endif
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
            // Narrowed to float first: 0.1f stored as a double would otherwise print as
            // 0.10000000149011612 instead of "0.1".
            return formatReal(static_cast<float>(e.real), false);
        case EntryType::Double:
            return formatReal(e.real, false);
    }
    // Reached for a tag outside the enum; the text is empty unless the value was held as text or
    // bytes.
    return e.text;
}

// Gives no value when the entry has no clear truth value, so that the getter's default applies.
std::optional<bool> entryAsBool(const Entry& e) {
    switch (e.type) {
        case EntryType::Bool:
        case EntryType::Integer:
            return e.integer != 0;
        case EntryType::Float:
        case EntryType::Double:
            // Infinity counts as true like other nonzero numbers.
            return e.isNull ? std::nullopt : std::optional<bool>(e.real != 0.0);
        case EntryType::Text: {
            std::string t = trimmed(e.text);
            // Exact lower-case words, or a whole number: "2" is true and "0" false, while "TRUE"
            // and "1.5" give nothing.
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

// Gives no value when a whole number cannot be made, so the getter returns its default instead of
// a clipped result.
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
                // The cast drops the fraction toward zero, so -2.9 gives -2. The range test has to
                // come first, as casting a double that does not fit is undefined.
                return static_cast<int64_t>(e.real);
            }
            return std::nullopt;
        case EntryType::Text:
            // Takes whole numbers only: the text "3.7" gives nothing, although a stored double 3.7
            // gives 3.
            return parseInteger(e.text);
    }
    return std::nullopt;
}

std::optional<double> entryAsDouble(const Entry& e) {
    switch (e.type) {
        case EntryType::Bool:
        case EntryType::Integer:
            // Integers beyond 2^53 may lose their last digits here, as a double has 53 bits of
            // precision.
            return static_cast<double>(e.integer);
        case EntryType::Float:
        case EntryType::Double:
            // A stored NaN comes back as NaN, not as the default, because columnsToEntry puts it
            // in real.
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
        // An unknown tag is printed as a string too, so the member stays valid JSON.
        case EntryType::Text:
        default:
            appendJsonString(out, entryAsText(entry));
    }
}

}  // namespace

void UserStore::setWriteObserver(WriteObserver observer) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

void UserStore::Impl::reportWrite(const std::string& key) {
    if (!observer) {
        return;
    }
    std::string line;
    if (auto entry = readStored(key)) {
        appendJsonMember(line, key, *entry);
    } else {
        appendJsonString(line, key);
        line += ": deleted";
    }
    observer(key, line);
}

UserStore::UserStore() : impl_(std::make_unique<Impl>()) {
    // Makes the store usable at once: values set before open live in memory.
    impl_->openMemory();
}

UserStore::~UserStore() = default;

UserStore& UserStore::shared() {
    static UserStore store;
    return store;
}

bool UserStore::open(const std::string& given) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    path_.clear();
    setAsidePath_.clear();
    lastOpenError_ = OpenError::None;
    lastOpenReason_.clear();

    const std::string path = fullPath(given);
    if (std::string tooLong = pathTooLong(path); !tooLong.empty()) {
        lastOpenError_ = OpenError::Unusable;
        lastOpenReason_ = tooLong;
        engine::log("UserStore: cannot open %s (%s); keeping data in memory only", path.c_str(),
                    tooLong.c_str());
        impl_->openMemory();
        return false;
    }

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
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    if (impl_->fileBacked && !impl_->pending.empty()) {
        impl_->beginGroup();
        if (!impl_->endGroup()) {
            engine::log("UserStore: %zu values could not be saved before closing %s",
                        impl_->pending.size(), path_.c_str());
        }
    }
    impl_->openMemory();
    path_.clear();
}

bool UserStore::isOpen() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    return impl_->fileBacked;
}

std::string UserStore::getStringForKey(const std::string& key, const std::string& defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    auto entry = impl_->read(key);
    return entry ? entryAsText(*entry) : defaultValue;
}

bool UserStore::getBoolForKey(const std::string& key, bool defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    auto entry = impl_->read(key);
    return entry ? entryAsBool(*entry).value_or(defaultValue) : defaultValue;
}

int64_t UserStore::getIntegerForKey(const std::string& key, int64_t defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    auto entry = impl_->read(key);
    return entry ? entryAsInteger(*entry).value_or(defaultValue) : defaultValue;
}

float UserStore::getFloatForKey(const std::string& key, float defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    auto entry = impl_->read(key);
    if (!entry) {
        return defaultValue;
    }
    auto value = entryAsDouble(*entry);
    return value ? static_cast<float>(*value) : defaultValue;
}

double UserStore::getDoubleForKey(const std::string& key, double defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    auto entry = impl_->read(key);
    return entry ? entryAsDouble(*entry).value_or(defaultValue) : defaultValue;
}

namespace {

Change put(EntryType type) {
    Change change;
    change.entry.type = type;
    return change;
}

}  // namespace

bool UserStore::setStringForKey(const std::string& key, const std::string& value) {
    Change change = put(EntryType::Text);
    change.entry.text = value;
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    return impl_->write(key, std::move(change));
}

bool UserStore::setBoolForKey(const std::string& key, bool value) {
    Change change = put(EntryType::Bool);
    change.entry.integer = value ? 1 : 0;
    change.entry.real = static_cast<double>(change.entry.integer);
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    return impl_->write(key, std::move(change));
}

bool UserStore::setIntegerForKey(const std::string& key, int64_t value) {
    Change change = put(EntryType::Integer);
    change.entry.integer = value;
    change.entry.real = static_cast<double>(value);
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    return impl_->write(key, std::move(change));
}

bool UserStore::setFloatForKey(const std::string& key, float value) {
    return setDoubleEntry(key, static_cast<int>(EntryType::Float), static_cast<double>(value));
}

bool UserStore::setDoubleForKey(const std::string& key, double value) {
    return setDoubleEntry(key, static_cast<int>(EntryType::Double), value);
}

bool UserStore::setDoubleEntry(const std::string& key, int type, double value) {
    Change change = put(static_cast<EntryType>(type));
    change.entry.real = value;
    // SQLite keeps NaN as NULL, and reads it back as such.
    change.entry.isNull = std::isnan(value);
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    return impl_->write(key, std::move(change));
}

bool UserStore::hasKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    return impl_->read(key).has_value();
}

bool UserStore::deleteValueForKey(const std::string& key) {
    Change change;
    change.remove = true;
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    return impl_->write(key, std::move(change));
}

void UserStore::flush() {
    retryPendingWrites();
}

bool UserStore::retryPendingWrites() {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    if (impl_->pending.empty() || impl_->depth > 0) {
        return impl_->pending.empty();
    }
    impl_->beginGroup();
    return impl_->endGroup();
}

bool UserStore::hasPendingWrites() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    return !impl_->pending.empty();
}

size_t UserStore::pendingWriteCount() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    return impl_->pending.size();
}

void UserStore::simulateFullDisk(bool full) {
    diskFull.store(full);
}

UserStore::Transaction::Transaction(UserStore& store) : store_(store) {
    store_.impl_->mutex.lock();
    store_.impl_->beginGroup();
}

UserStore::Transaction::~Transaction() {
    commit();
}

bool UserStore::Transaction::commit() {
    if (open_) {
        open_ = false;
        stored_ = store_.impl_->endGroup();
        store_.impl_->mutex.unlock();
    }
    return stored_;
}

bool UserStore::runInTransaction(const std::function<void()>& writes) {
    Transaction group(*this);
    writes();
    return group.commit();
}

std::string UserStore::dumpJson() {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
    sqlite3_stmt* stmt = impl_->all;
    sqlite3_reset(stmt);
    // Values not yet stored are part of the store all the same.
    const auto unstored = impl_->unstoredWithPrefix("");
    std::map<std::string, Entry> merged;
    std::string out = "{";
    bool first = true;
    auto append = [&](const std::string& key, const Entry& entry) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        appendJsonMember(out, key, entry);
    };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string keyText(key != nullptr ? key : "",
                            static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        Entry entry = Impl::columnsToEntry(stmt, 1);
        if (unstored.empty()) {
            append(keyText, entry);
        } else {
            merged[std::move(keyText)] = std::move(entry);
        }
    }
    if (rc != SQLITE_DONE) {
        engine::log("UserStore: cannot list the entries: %s", sqlite3_errmsg(impl_->db));
    }
    sqlite3_reset(stmt);
    for (const auto& [key, change] : unstored) {
        if (change->remove) {
            merged.erase(key);
        } else {
            merged[key] = change->entry;
        }
    }
    for (const auto& [key, entry] : merged) {
        append(key, entry);
    }
    out += first ? "}" : "\n}";
    return out;
}

namespace {

// The first key after every key that starts with `prefix`, or empty when there is none (a
// prefix of nothing but 0xFF bytes).
std::string keyAfterPrefix(std::string prefix) {
    // A final 0xFF cannot be raised by one, so it is dropped and the byte before it is raised
    // instead: "a" followed by 0xFF gives "b", and plain "ab" gives "ac".
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) {
        prefix.pop_back();
    }
    if (!prefix.empty()) {
        // After the loop the last byte is at most 0xFE, so adding one cannot wrap. The unsigned
        // steps match SQLite's byte order for keys.
        prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    }
    return prefix;
}

}  // namespace

size_t UserStore::forEachStringWithPrefix(const std::string& prefix, const EntryVisitor& visit) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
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
    // Values not yet stored are visited in their place, in key order with the rest.
    const auto unstored = impl_->unstoredWithPrefix(prefix);
    std::map<std::string, std::string> merged;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const std::string_view keyView(key != nullptr ? key : "",
                                       static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        if (keyView.substr(0, prefix.size()) != prefix) {
            continue;
        }
        if (!unstored.empty()) {
            merged[std::string(keyView)] = entryAsText(Impl::columnsToEntry(stmt, 1));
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
    for (const auto& [key, change] : unstored) {
        if (change->remove) {
            merged.erase(key);
        } else {
            merged[key] = entryAsText(change->entry);
        }
    }
    for (const auto& [key, text] : merged) {
        visit(key, text);
        ++visited;
    }
    return visited;
}

}  // namespace engine

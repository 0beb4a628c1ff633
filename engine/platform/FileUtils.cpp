#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// An empty path stays empty; adding a slash would turn "no root" into the file system's root.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// The error_code overload does not throw; a path that cannot be examined counts as no file, as
// does a directory.
bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

FileUtils& FileUtils::getInstance() {
    static FileUtils instance;
    return instance;
}

FileUtils::FileUtils() : searchPaths_{""} {
    const char* tmp = std::getenv("TMPDIR");
    writablePath_ = withSlash(tmp != nullptr ? tmp : "/tmp");
}

void FileUtils::setAssetRoot(const std::string& root) {
    assetRoot_ = withSlash(root);
}

// Replaces the list, including the initial "" entry: the asset root itself is searched afterwards
// only if "" is among the paths.
void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    for (const auto& path : paths) {
        searchPaths_.push_back(path.empty() ? path : withSlash(path));
    }
}

// Duplicates are compared after the slash is added, so "data" matches "data/". A path already
// listed keeps its place, even when front is true.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string normalised = path.empty() ? path : withSlash(path);
    for (const auto& existing : searchPaths_) {
        if (existing == normalised) {
            return;
        }
    }
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), normalised);
    } else {
        searchPaths_.push_back(normalised);
    }
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) {
        return {};
    }
    if (isAbsolutePath(name)) {
        return isRegularFile(name) ? name : std::string();
    }
    for (const auto& search : searchPaths_) {
        // With the root "/game/", search path "data/" and name "a.json" give "/game/data/a.json";
        // the absolute search path "/mods/" gives "/mods/a.json".
        std::string candidate = isAbsolutePath(search) ? search + name : assetRoot_ + search + name;
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

bool FileUtils::isFileExist(const std::string& name) const {
    return !fullPathForFilename(name).empty();
}

namespace {

// The whole file into `out` (a string or a byte vector), sized from the file first so that it
// is read in place; false (logged) when it cannot be read.
template <typename Bytes>
bool readWhole(const std::string& path, Bytes& out) {
    out.clear();
    // Plain reads rather than a stream: a stream turns a read error (EIO from a failing disk)
    // into an exception, and a failed read must be one logged line like a missing file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        log("FileUtils: cannot read %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info {};
    size_t expected =
        ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    // One byte more than the size, so that the end is seen without growing (files that say
    // nothing of their size, such as those of /proc, grow as they are read).
    out.resize(expected + 1);
    size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            out.resize(out.size() * 2 + 65536);
        }
        ssize_t n = ::read(fd, &out[have], out.size() - have);
        if (n > 0) {
            have += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            log("FileUtils: cannot read %s: %s", path.c_str(), std::strerror(errno));
            ::close(fd);
            out.clear();
            return false;
        }
    }
    ::close(fd);
    out.resize(have);
    return true;
}

}  // namespace

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        log("FileUtils: file not found: %s", name.c_str());
        return {};
    }
    std::string text;
    readWhole(path, text);
    return text;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        log("FileUtils: file not found: %s", name.c_str());
        return {};
    }
    std::vector<uint8_t> data;
    readWhole(path, data);
    return data;
}

void FileUtils::setWritablePath(const std::string& path) {
    writablePath_ = withSlash(path);
    createDirectories(writablePath_);
}

bool FileUtils::createDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // The error code is tested, not the call's result, which is also false when the directory
    // already exists.
    return !ec;
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) {
    fs::path target(fullPath);
    if (target.has_parent_path()) {
        createDirectories(target.parent_path().string());
    }
    return writeFileAtomically(fullPath, data);
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) {
    return writeStringToFile(std::string(data.begin(), data.end()), fullPath);
}

namespace {

// The suffix of the temporary files the safe writes make (and a crash may leave behind).
constexpr const char* kTemporarySuffix = ".tmp";
// Twelve letters of 62 drawn from the system's random source: a name no one can guess ahead.
constexpr int kTemporaryNameLetters = 12;
constexpr int kTemporaryAttempts = 16;
// Files the user names are for the user's other programs too.
constexpr unsigned kOutputFileMode = 0644;

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Every byte, through short writes and interruptions; false with errno set.
bool writeAll(int fd, const std::string& bytes) {
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A rename is durable once the folder that holds it is synced; a folder that cannot be opened
// or synced (some file systems refuse) leaves the rename done all the same.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool failed(const std::string& path, const std::string& why, std::string* reason) {
    if (reason != nullptr) {
        *reason = why;
    } else {
        log("FileUtils: cannot write %s: %s", path.c_str(), why.c_str());
    }
    return false;
}

// `bytes` in a new file beside `path` with an unpredictable name ("PATH.<letters>.tmp"), made
// exclusively (so never through a link), written and synced; its name in `temporary`. False
// with errno set, and nothing left behind.
bool writeTemporary(const std::string& path, const std::string& bytes, unsigned mode,
                    std::string& temporary) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kTemporaryAttempts; ++attempt) {
        temporary = path + ".";
        for (int i = 0; i < kTemporaryNameLetters; ++i) {
            temporary += kLetters[random() % (sizeof kLetters - 1)];
        }
        temporary += kTemporarySuffix;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode & 0777));
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    // The mode is the one asked for as the user's umask narrows it, as for any new file.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = error;
    }
    return ok;
}

// Puts the finished temporary file at `path` only if nothing is there. A hard link refuses an
// existing name, link or not; where the file system has no hard links the name is claimed
// with an exclusive create and the temporary file renamed over the claim.
bool placeWithoutReplacing(const std::string& temporary, const std::string& path) {
    if (::link(temporary.c_str(), path.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        errno = error;
        return false;
    }
    return true;
}

bool writeSafely(const std::string& path, const std::string& bytes, bool replace, unsigned mode,
                 std::string* reason) {
    std::string temporary;
    if (!writeTemporary(path, bytes, mode, temporary)) {
        return failed(path, errno == ENOENT ? "its folder does not exist" : std::strerror(errno),
                      reason);
    }
    const bool placed = replace ? ::rename(temporary.c_str(), path.c_str()) == 0
                                : placeWithoutReplacing(temporary, path);
    if (!placed) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failed(path, error == EEXIST ? "it exists already" : std::strerror(error), reason);
        errno = error;
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}

}  // namespace

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& bytes,
                                    std::string* reason, unsigned mode) {
    return writeSafely(path, bytes, true, mode, reason);
}

bool FileUtils::createFileAtomically(const std::string& path, const std::string& bytes,
                                     std::string* reason, unsigned mode) {
    return writeSafely(path, bytes, false, mode, reason);
}

bool FileUtils::readSideFile(const std::string& path, size_t limit, std::string& out,
                             std::string& reason) {
    out.clear();
    reason.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            reason = "it is a symbolic link";
        } else if (error != ENOENT) {
            reason = std::strerror(error);
        }
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = "it is not a plain file";
    } else if (static_cast<unsigned long long>(info.st_size) > limit) {
        reason = "it is larger than " + std::to_string(limit) + " bytes";
    } else {
        out.resize(static_cast<size_t>(info.st_size));
        size_t have = 0;
        while (have < out.size()) {
            const ssize_t n = ::read(fd, &out[have], out.size() - have);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (n < 0) {
                    reason = std::strerror(errno);
                }
                break;
            }
            have += static_cast<size_t>(n);
        }
        // A file cut short while it was read ends where it ended.
        out.resize(have);
    }
    ::close(fd);
    if (!reason.empty()) {
        out.clear();
        return false;
    }
    return true;
}

bool FileUtils::writeOutputFile(const std::string& path, const std::string& bytes,
                                std::string* reason) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            return failed(path, std::strerror(errno), reason);
        }
        return writeSafely(path, bytes, true, kOutputFileMode, reason);
    }
    if (S_ISDIR(info.st_mode)) {
        return failed(path, "it is a directory", reason);
    }
    if (S_ISREG(info.st_mode)) {
        // Through the user's own link to the file it names, so that the link stays.
        char* resolved = ::realpath(path.c_str(), nullptr);
        const std::string target = resolved != nullptr ? resolved : path;
        std::free(resolved);
        return writeSafely(target, bytes, true, kOutputFileMode, reason);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return failed(path, std::strerror(errno), reason);
    }
    bool ok = writeAll(fd, bytes);
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok || failed(path, std::strerror(error), reason);
}

bool FileUtils::appendToFile(const std::string& path, const std::string& bytes,
                             std::string* reason) {
    // Not blocking: a pipe planted under the name must not hold the game until a reader comes.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        const bool link = ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
        return failed(path, link ? "it is a symbolic link" : std::strerror(error), reason);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(path, std::strerror(error), reason);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(path, "it is not a plain file", reason);
    }
    bool ok = writeAll(fd, bytes);
    int error = ok ? 0 : errno;
    if (!ok && ::ftruncate(fd, info.st_size) != 0) {
        log("FileUtils: cannot cut %s back after a failed write", path.c_str());
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok || failed(path, std::strerror(error), reason);
}

}  // namespace engine

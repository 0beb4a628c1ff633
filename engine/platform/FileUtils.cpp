#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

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

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    for (const auto& path : paths) {
        searchPaths_.push_back(path.empty() ? path : withSlash(path));
    }
}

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
    return !ec;
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) {
    fs::path target(fullPath);
    if (target.has_parent_path()) {
        createDirectories(target.parent_path().string());
    }
    std::ofstream out(fullPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        log("FileUtils: cannot write %s", fullPath.c_str());
        return false;
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) {
    return writeStringToFile(std::string(data.begin(), data.end()), fullPath);
}

}  // namespace engine

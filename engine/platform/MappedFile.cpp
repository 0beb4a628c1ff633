/*
 * Maps a non-empty regular file in the constructor and unmaps it in the destructor, falling back
 * to a heap copy when there is no mapping; data_ and size_ describe whichever holds the bytes.
 */
#include "engine/platform/MappedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#endif

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

MappedFile::MappedFile(const std::string& fullPath) {
#ifndef __EMSCRIPTEN__
    int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    // A failed open ends here without trying the fallback, leaving data_ null and size_ 0.
    if (fd < 0) {
        log("FileUtils: cannot read %s: %s", fullPath.c_str(), std::strerror(errno));
        return;
    }
    struct stat info {};
    // Only regular files are mapped; the rest (and an empty file) are read as they come.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* at =
            ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            data_ = static_cast<const uint8_t*>(at);
            size_ = static_cast<size_t>(info.st_size);
            mapped_ = true;
        }
    }
    ::close(fd);
    // The mapping stays valid after its descriptor is closed.
    if (mapped_) {
        return;
    }
#endif
    bytes_ = FileUtils::getInstance().getDataFromFile(fullPath);
    // Points into bytes_, which must not change from here on.
    data_ = bytes_.data();
    size_ = bytes_.size();
}

MappedFile::~MappedFile() {
#ifndef __EMSCRIPTEN__
    // Otherwise data_ belongs to bytes_, which frees itself.
    if (mapped_) {
        ::munmap(const_cast<uint8_t*>(data_), size_);
    }
#endif
}

}  // namespace engine

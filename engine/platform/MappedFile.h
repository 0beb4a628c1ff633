#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A whole file's bytes, read only: mapped where the system can map files, so that reading a
// large file takes no heap memory (and none is left behind on the thread that read it), else
// read into memory. Empty (logged) when the file cannot be read. Any thread.
class MappedFile {
public:
    explicit MappedFile(const std::string& fullPath);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    [[maybe_unused]] bool mapped_ = false;  // not on the web, which reads every file
    std::vector<uint8_t> bytes_;
};

}  // namespace engine

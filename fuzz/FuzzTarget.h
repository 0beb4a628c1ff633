#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// One fuzz target per file in fuzz/, written as
//   OMB_FUZZ_TARGET(food_data) { ... data, size ... }
// Built by `make fuzz` (clang, libFuzzer) the body is the program's LLVMFuzzerTestOneInput.
// Built into the suite's replay program with the normal compiler it registers under its name,
// so that the seed corpus and every crash kept in fuzz/crashes/ run as ordinary tests. A
// target must never crash, hang or leak on any input; what the parser answers is not checked.
using FuzzFunction = void (*)(const uint8_t* data, size_t size);

// Defined by the replay program.
bool registerFuzzTarget(const char* name, FuzzFunction function);

#ifdef OMB_LIBFUZZER
#define OMB_FUZZ_TARGET(name)                                                 \
    static void name##FuzzOne(const uint8_t* data, size_t size);              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        name##FuzzOne(data, size);                                            \
        return 0;                                                             \
    }                                                                         \
    static void name##FuzzOne(const uint8_t* data, size_t size)
#else
#define OMB_FUZZ_TARGET(name)                                    \
    static void name##FuzzOne(const uint8_t* data, size_t size); \
    [[maybe_unused]] static const bool name##Registered =        \
        registerFuzzTarget(#name, name##FuzzOne);                \
    static void name##FuzzOne(const uint8_t* data, size_t size)
#endif

namespace fuzz {

inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A directory of this process's own for targets whose parser reads a file.
inline const std::string& scratchDir() {
    static const std::string dir = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("omb-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        // Gone again when the process exits.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("omb-fuzz-" + std::to_string(::getpid())),
                ignored);
        });
        return path.string() + "/";
    }();
    return dir;
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz

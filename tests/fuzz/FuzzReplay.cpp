// Replays the inputs kept for one fuzz target: fuzz_replay NAME DIR... runs the target on
// every file of each directory (the seed corpus, the crashes found and fixed) and fails when
// the first directory holds nothing. A crash, a sanitizer finding or a hang fails the test.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, FuzzFunction>& targets() {
    static std::map<std::string, FuzzFunction> registered;
    return registered;
}

}  // namespace

bool registerFuzzTarget(const char* name, FuzzFunction function) {
    targets()[name] = function;
    return true;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET CORPUS_DIR [MORE_DIRS...]\n", argv[0]);
        return 2;
    }
    auto target = targets().find(argv[1]);
    if (target == targets().end()) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    size_t replayed = 0;
    for (int i = 2; i < argc; ++i) {
        std::error_code ec;
        if (!fs::is_directory(argv[i], ec)) {
            if (i == 2) {
                std::fprintf(stderr, "no corpus at %s\n", argv[i]);
                return 1;
            }
            continue;
        }
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(argv[i])) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        if (i == 2 && files.empty()) {
            std::fprintf(stderr, "the corpus at %s is empty\n", argv[i]);
            return 1;
        }
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            // Named before it runs, so that a crash's log says which input it was.
            std::printf("%s\n", file.string().c_str());
            std::fflush(stdout);
            target->second(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("%s: %zu inputs replayed\n", argv[1], replayed);
    return 0;
}

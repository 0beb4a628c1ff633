#pragma once

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/FileUtils.h"

// A temporary asset root for one test: files written into it are what the game finds under
// "data/", "locale/" and so on. The previous root comes back afterwards.
class TestAssets {
public:
    TestAssets() {
        static std::atomic<int> serial{0};
        root_ = std::filesystem::temp_directory_path() /
                ("omb-rules-assets-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(root_);
        previousRoot_ = engine::FileUtils::getInstance().getAssetRoot();
        engine::FileUtils::getInstance().setAssetRoot(root_.string());
    }
    ~TestAssets() {
        engine::FileUtils::getInstance().setAssetRoot(previousRoot_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    void write(const std::string& name, const std::string& contents) const {
        const auto path = root_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }
    void remove(const std::string& name) const { std::filesystem::remove(root_ / name); }
    std::string root() const { return root_.string(); }

private:
    std::filesystem::path root_;
    std::string previousRoot_;
};

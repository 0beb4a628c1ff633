#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Finds and reads asset files, and knows the writable directory.
// An asset name is looked up under each search path in order (relative search paths are
// taken under the asset root); an absolute name is used as it is. Main thread only,
// except the read functions, which touch no shared state beyond the search list.
class FileUtils {
public:
    static FileUtils& getInstance();

    // The directory holding data/, locale/, config/, fonts/, artworks/.
    void setAssetRoot(const std::string& root);
    const std::string& getAssetRoot() const { return assetRoot_; }

    // Search paths, tried in order; "" is the asset root itself.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // Full path of an existing file, or an empty text when no search path holds it.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;

    // Whole-file reads by asset name or full path; empty on failure (logged once per call).
    std::string getStringFromFile(const std::string& name) const;
    std::vector<uint8_t> getDataFromFile(const std::string& name) const;

    // Directory for the store and other files the game writes; always ends with "/".
    void setWritablePath(const std::string& path);
    const std::string& getWritablePath() const { return writablePath_; }

    // Writes a whole file (full path), creating parent directories; false on failure.
    static bool writeStringToFile(const std::string& data, const std::string& fullPath);
    static bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath);
    static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }
    static bool createDirectories(const std::string& path);

private:
    FileUtils();
    std::string assetRoot_;
    std::vector<std::string> searchPaths_;
    std::string writablePath_;
};

}  // namespace engine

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

    // Writes a whole file (full path), creating parent directories; false on failure. The
    // file is replaced as writeFileAtomically does.
    static bool writeStringToFile(const std::string& data, const std::string& fullPath);
    static bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath);

    // Reads a file the game keeps beside its store, whole: never through a link and never
    // from anything but a plain file (a pipe or a device planted under its name would never
    // end), and at most `limit` bytes. False when it cannot be read, with the reason in
    // `reason` (empty when there is simply no such file).
    static bool readSideFile(const std::string& path, size_t limit, std::string& out,
                             std::string& reason);
    // The limit for side files with nothing smaller to say: far above any the game writes.
    static constexpr size_t kLargestSideFile = 64u << 20;

    // Safe writes of the files the game keeps beside its store. The folder must exist. Each
    // returns false on failure with the reason in `reason` when one is asked for, else in one
    // log line; a failed write leaves what was there before as it was.
    //
    // writeFileAtomically replaces `path` with `bytes`: they are written to a fresh file of an
    // unpredictable name in the same folder (created exclusively, never through a link),
    // flushed to the disk, then renamed over `path`. A reader or a crash sees the old file or
    // the new, never a part; a link planted at `path` is replaced, never followed. `mode` is
    // the new file's, less the umask.
    static bool writeFileAtomically(const std::string& path, const std::string& bytes,
                                    std::string* reason = nullptr, unsigned mode = 0600);
    // The same, but `path` must not exist yet (false, EEXIST in errno, when it does): a file
    // for other programs, such as a shared picture, that must not overwrite anything.
    static bool createFileAtomically(const std::string& path, const std::string& bytes,
                                     std::string* reason = nullptr, unsigned mode = 0644);
    // A file the user names (a screenshot, a list of names): a plain file, or a name not yet
    // taken, is replaced whole as writeFileAtomically does, with the mode 0644 less the umask
    // (a link the user
    // made to one is followed to it); a device or a pipe (/dev/stdout, /dev/full) is written
    // into. A directory is refused.
    static bool writeOutputFile(const std::string& path, const std::string& bytes,
                                std::string* reason = nullptr);
    // Appends `bytes` to `path` (made when missing), refusing a link or anything but a plain
    // file; a write that fails part way is cut back so that the file ends as it did.
    static bool appendToFile(const std::string& path, const std::string& bytes,
                             std::string* reason = nullptr);

    static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }
    static bool createDirectories(const std::string& path);

private:
    FileUtils();
    std::string assetRoot_;
    std::vector<std::string> searchPaths_;
    std::string writablePath_;
};

}  // namespace engine

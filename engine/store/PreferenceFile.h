#pragma once

#include <map>
#include <string>

#include "engine/store/SettingsStore.h"

namespace engine {

// The player's settings as a small text file a person can read and edit: one NAME=value a
// line (true or false, or a number), '#' starting a comment. The desktop host owns the one it
// installs as the platform's SettingsStore, in the player's config folder; main thread.
//
// Every write replaces the whole file atomically (a fresh file flushed to the disk, then
// renamed over the old), so a crash leaves the old settings or the new, never a part. A
// write that cannot be stored (the folder is read-only, the disk full) is kept in memory for
// the rest of the run and tried again with the next write or flush; the first failure and the
// recovery each say so in one log line. A line that is not NAME=value, or a value that does
// not read as the type asked for, gives way to the default with a log line; the other
// settings are read as usual, and entries the game does not know are kept.
class PreferenceFile : public SettingsStore {
public:
    // --- The file -------------------------------------------------------------------------
    // Reads `path` (a full path; its folder is made on the first write). No file is an empty
    // one. False, with one log line, when a file is there but cannot be read (not a plain
    // file, too large, no permission): every setting then has its default, and the next
    // write replaces it.
    bool load(const std::string& path);
    const std::string& path() const { return path_; }
    // True while the file holds every write made (always before the first write).
    bool isSaved() const { return saved_; }

    // --- Entries (SettingsStore) ----------------------------------------------------------
    bool getBoolForKey(const std::string& key, bool defaultValue) override;
    float getFloatForKey(const std::string& key, float defaultValue) override;
    bool setBoolForKey(const std::string& key, bool value) override;
    bool setFloatForKey(const std::string& key, float value) override;
    bool hasKey(const std::string& key) override;
    void flush() override;

    // The largest file read; far above any the game writes.
    static constexpr size_t kLargestFile = 64u << 10;

private:
    bool setText(const std::string& key, std::string text);
    bool save();

    std::string path_;
    std::map<std::string, std::string> entries_;  // name → value as the file writes it
    bool saved_ = true;
};

}  // namespace engine

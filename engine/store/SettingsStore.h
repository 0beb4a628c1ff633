#pragma once

#include <string>

namespace engine {

// Where the platform keeps the player's settings (the sound and music switches and volumes,
// vibration, notifications): typed bool and float entries with defaults, apart from the saves'
// protected texts. Each platform chooses the form. The user store is one, and the default: the
// web page and the tests keep settings beside the saves. The desktop keeps them in a text file
// of their own (PreferenceFile), installed at start with setShared. Main thread.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // --- Entries --------------------------------------------------------------------------
    // A missing entry, or one that does not read as the type asked for, gives the default.
    virtual bool getBoolForKey(const std::string& key, bool defaultValue) = 0;
    virtual float getFloatForKey(const std::string& key, float defaultValue) = 0;
    // Each write answers whether it is stored; one that is not stays readable.
    virtual bool setBoolForKey(const std::string& key, bool value) = 0;
    virtual bool setFloatForKey(const std::string& key, float value) = 0;
    virtual bool hasKey(const std::string& key) = 0;
    // Stores what an earlier write could not.
    virtual void flush() = 0;

    // --- The platform's one ---------------------------------------------------------------
    // The store given to setShared, else the shared user store.
    static SettingsStore& shared();
    // Set by the host before the game starts; not owned, and must outlive every user. Null
    // goes back to the user store.
    static void setShared(SettingsStore* store);
};

}  // namespace engine

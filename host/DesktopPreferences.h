#pragma once

#include <string>

namespace engine {
class PreferenceFile;
class UserStore;
}  // namespace engine

// The desktop keeps the player's settings (sound and music, their volumes, vibration,
// notifications) as preferences: a small text file in the config folder, apart from the
// saves, so that they are per machine and easy to read. The consent answer stays with the
// saves, as the record of an answer. Earlier versions kept the settings in the store; the
// first start that finds them there moves them here.
namespace desktop_preferences {

// The preferences' file name in the config folder.
inline constexpr const char* kFileName = "preferences.txt";

// Reads `configDir`/preferences.txt into `file`, then moves the settings the store still
// holds into it (moveFromStore). The host calls this once at start, before the game reads any
// setting, and installs `file` as the platform's settings store.
void open(engine::PreferenceFile& file, const std::string& configDir, engine::UserStore& store);

// Moves every setting an earlier version left in `store` into `file`: a value the file does
// not hold yet is taken (an old choice wins over the default), one it holds already stays (the
// file is newer). Once the file is written the store's copies are deleted, together, so the
// next start moves nothing. When the file cannot be written the store keeps them, the file
// holds them in memory for this run, and the next start tries again; nothing is lost. A
// store entry that does not read as its type is dropped with a log line. The number of
// settings taken into the file.
int moveFromStore(engine::UserStore& store, engine::PreferenceFile& file);

}  // namespace desktop_preferences

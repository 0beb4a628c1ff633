/*
 * Keeps settings as text in a name-to-value map that mirrors a file of NAME=value lines. Loading
 * fills the map, and the getters parse its text on each call, so a malformed value matters only
 * when it is asked for. Both setters turn their value into text and go through one path that
 * updates the map and rewrites the whole file at once. A flag remembers whether the last write
 * succeeded, which decides both what a flush does and when a log line is due. Load must come
 * first, since it sets the path that later writes use.
 */
#include "engine/store/PreferenceFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

// Each line starts with '#', so load skips the header when it reads the file back.
constexpr const char* kHeader =
    "# One More Bite's preferences, one NAME=value a line. The game writes this file anew\n"
    "# whenever a setting changes.\n";
constexpr const char* kWhitespace = " \t\r";

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(kWhitespace);
    // Without this check a blank text would make substr throw, as its start would be npos.
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

// A name the file can hold: printable ASCII with no '=', no '#' first, no space.
bool isName(const std::string& name) {
    if (name.empty() || name[0] == '#') {
        return false;
    }
    for (char c : name) {
        // Bytes above ASCII fail on either kind of char: they are negative where char is signed
        // and above '~' where it is not.
        if (c <= ' ' || c > '~' || c == '=') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool PreferenceFile::load(const std::string& path) {
    path_ = path;
    entries_.clear();
    saved_ = true;
    std::string text;
    std::string reason;
    if (!FileUtils::readSideFile(path, kLargestFile, text, reason)) {
        // A failed read with no reason given means the file does not exist, which counts as a
        // successful load. After a real failure saved_ stays true, so a flush alone does not
        // overwrite the unreadable file.
        if (reason.empty()) {
            return true;  // no file yet
        }
        log("preferences: cannot read %s (%s); every setting has its default", path.c_str(),
            reason.c_str());
        return false;
    }
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        ++lineNumber;
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t equals = line.find('=');
        // The first '=' splits the line: "a=b=c" gives the name a and the value "b=c". A line
        // without one gets an empty name, which isName rejects, so equals is valid further down.
        const std::string name = equals == std::string::npos ? "" : trimmed(line.substr(0, equals));
        if (!isName(name)) {
            log("preferences: %s line %d is not NAME=value; it is left out", path.c_str(),
                lineNumber);
            continue;
        }
        // When a name is repeated, the last line wins.
        entries_[name] = trimmed(line.substr(equals + 1));
    }
    return true;
}

bool PreferenceFile::getBoolForKey(const std::string& key, bool defaultValue) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return defaultValue;
    }
    if (it->second == "true" || it->second == "false") {
        return it->second == "true";
    }
    log("preferences: %s holds %s=%s, which is not true or false; %s is used", path_.c_str(),
        key.c_str(), it->second.c_str(), defaultValue ? "true" : "false");
    return defaultValue;
}

float PreferenceFile::getFloatForKey(const std::string& key, float defaultValue) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return defaultValue;
    }
    const char* text = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text, &end);
    // Rejects empty text, trailing characters ("1.5x"), values out of range (errno) and a literal
    // "inf" or "nan", which strtof accepts without error.
    if (end != text && *end == '\0' && errno == 0 && std::isfinite(value)) {
        return value;
    }
    log("preferences: %s holds %s=%s, which is not a number; %g is used", path_.c_str(),
        key.c_str(), text, static_cast<double>(defaultValue));
    return defaultValue;
}

bool PreferenceFile::setBoolForKey(const std::string& key, bool value) {
    return setText(key, value ? "true" : "false");
}

bool PreferenceFile::setFloatForKey(const std::string& key, float value) {
    // The fewest digits that read back as the same float (0.35, not 0.349999994); nine
    // always do.
    char text[32];
    // 0.35 stops at six digits; a third needs eight, 0.33333334.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) {
            break;
        }
    }
    return setText(key, text);
}

bool PreferenceFile::hasKey(const std::string& key) {
    return entries_.count(key) != 0;
}

void PreferenceFile::flush() {
    if (!saved_) {
        save();
    }
}

bool PreferenceFile::setText(const std::string& key, std::string text) {
    if (!isName(key)) {
        log("preferences: '%s' cannot be a name in %s; not stored", key.c_str(), path_.c_str());
        return false;
    }
    // The map changes before the write, so after a failed save the getters still return the new
    // value although the result is false.
    entries_[key] = std::move(text);
    return save();
}

bool PreferenceFile::save() {
    std::string text = kHeader;
    for (const auto& [name, value] : entries_) {
        text += name + "=" + value + "\n";
    }
    std::string reason;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    std::filesystem::create_directories(folder, ec);
    // The write is skipped if the folder could not be made; the reason then comes from ec.
    const bool written = !ec && FileUtils::writeFileAtomically(path_, text, &reason, 0644);
    if (ec) {
        reason = ec.message();
    }
    // Comparing with the previous outcome logs only the change from saved to failed and back, not
    // each repeated failure.
    if (!written && saved_) {
        log("preferences: cannot write %s (%s); the settings are kept for this run only, and "
            "each change tries again",
            path_.c_str(), reason.c_str());
    } else if (written && !saved_) {
        log("preferences: %s written again", path_.c_str());
    }
    saved_ = written;
    return written;
}

}  // namespace engine

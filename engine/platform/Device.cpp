/*
 * Holds the language, region, country and tablet flag in one process-wide record, filled from the
 * locale environment on first access and changed by the setters. Language tags from the
 * environment and from the host go through the same parser, so a stored language is lower case and
 * a region is upper case or empty. The getters derive their answers from that record at each call,
 * so a change shows at once.
 */
#include "engine/platform/Device.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace engine {

namespace {

// countrySet tells a country set to empty on purpose from one that was never set.
struct DeviceState {
    std::string language = "en";
    std::string region;
    std::string country;
    bool countrySet = false;
    bool tablet = false;
};

std::string lower(std::string s) {
    for (char& c : s) {
        // The cast to unsigned char matters: std::tolower is undefined for negative values other
        // than EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

bool allAlpha(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c));
    });
}

// "ja", "zh-CN", "zh_TW.UTF-8", "pt_BR@euro" -> language and region.
bool parseTag(const std::string& tag, std::string& language, std::string& region) {
    // "zh_TW.UTF-8" is cut to "zh_TW", then split into "zh" and "TW". "zh-Hant-TW" leaves the
    // region "Hant-TW" and is rejected. The outputs are written only after both checks, so a
    // rejected tag leaves them untouched.
    std::string t = tag.substr(0, tag.find_first_of(".@"));
    size_t sep = t.find_first_of("-_");
    std::string lang = t.substr(0, sep);
    std::string reg = sep == std::string::npos ? "" : t.substr(sep + 1);
    if (lang.size() < 2 || lang.size() > 3 || !allAlpha(lang)) {
        return false;
    }
    if (!reg.empty() && (reg.size() != 2 || !allAlpha(reg))) {
        return false;
    }
    language = lower(lang);
    region = upper(reg);
    return true;
}

DeviceState fromEnvironment() {
    DeviceState s;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set to something other than C or POSIX decides, even if it
        // does not parse; then the defaults stand.
        if (value != nullptr && *value != '\0' && std::string(value) != "C" &&
            std::string(value) != "POSIX") {
            std::string lang, region;
            if (parseTag(value, lang, region)) {
                s.language = lang;
                s.region = region;
            }
            break;
        }
    }
    return s;
}

DeviceState& state() {
    static DeviceState s = fromEnvironment();
    return s;
}

}  // namespace

std::string Device::languageCodeFor(const std::string& language, const std::string& region) {
    std::string lang = lower(language);
    std::string reg = upper(region);
    if (lang == "zh" && (reg == "CN" || reg == "SG" || reg == "MY")) {
        return "sh";
    }
    return lang;
}

std::string Device::getLanguageCode() {
    return languageCodeFor(state().language, state().region);
}
std::string Device::getRawLanguageCode() {
    return state().language;
}
std::string Device::getLanguageRegion() {
    return state().region;
}

std::string Device::getCountryCode() {
    // After setCountryCode("") this returns an empty text instead of falling back to the region.
    return state().countrySet ? state().country : state().region;
}

bool Device::isTablet() {
    return state().tablet;
}

bool Device::setDeviceLanguage(const std::string& tag) {
    std::string lang, region;
    if (!parseTag(tag, lang, region)) {
        return false;
    }
    state().language = lang;
    state().region = region;
    return true;
}

bool Device::setCountryCode(const std::string& country) {
    if (!country.empty() && (country.size() != 2 || !allAlpha(country))) {
        return false;
    }
    state().country = upper(country);
    state().countrySet = true;
    return true;
}

void Device::setTablet(bool tablet) {
    state().tablet = tablet;
}

void Device::resetFromEnvironment() {
    // Replaces the whole record, so the country and the tablet flag go back to their defaults too.
    state() = fromEnvironment();
}

}  // namespace engine

#pragma once

#include <string>

namespace engine {

// Facts about the device the host reports: language, country, tablet. The language comes from
// the host (--device-language) or the environment (LANG); Chinese with the country CN, SG or
// MY is reported as the separate code "sh" (Simplified Chinese). Main thread only.
class Device {
public:
    // ISO 639 code of the device language ("ja", "zh", "en", ...) and, when known, the region
    // ("TW", "CN", ...); "sh" for zh-CN, zh-SG, zh-MY.
    static std::string getLanguageCode();
    // The plain language code as the host gave it (no "sh" rule).
    static std::string getRawLanguageCode();
    static std::string getLanguageRegion();
    // Two-letter upper-case country code; empty when unknown.
    static std::string getCountryCode();
    static bool isTablet();

    // Host settings. "xx" or "xx-CC" / "xx_CC" (case-insensitive); false for anything else.
    static bool setDeviceLanguage(const std::string& tag);
    static bool setCountryCode(const std::string& country);
    static void setTablet(bool tablet);
    // Back to what the environment says (tests).
    static void resetFromEnvironment();

    // The rule alone: "sh" for zh with CN, SG or MY, else the language code.
    static std::string languageCodeFor(const std::string& language, const std::string& region);
};

}  // namespace engine

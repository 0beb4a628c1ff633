#include "host/HostOptions.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#ifndef OMB_VERSION
#define OMB_VERSION "0.0.0"
#endif

namespace {

bool parseInt(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || v < lo || v > hi) {
        return false;
    }
    out = v;
    return true;
}

bool parseDouble(const std::string& text, double& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == nullptr || *end != '\0' || !(v >= 0.0) || v > 1e7) {
        return false;
    }
    out = v;
    return true;
}

bool parseFrameSize(const std::string& text, int& w, int& h) {
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    long long a = 0, b = 0;
    if (!parseInt(text.substr(0, x), 16, 8192, a) || !parseInt(text.substr(x + 1), 16, 8192, b)) {
        return false;
    }
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool isCountry(const std::string& s) {
    return s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) &&
           std::isalpha(static_cast<unsigned char>(s[1]));
}

bool isLanguageTag(const std::string& s) {
    size_t sep = s.find_first_of("-_");
    std::string lang = s.substr(0, sep);
    if (lang.size() < 2 || lang.size() > 3) {
        return false;
    }
    for (char c : lang) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return sep == std::string::npos || isCountry(s.substr(sep + 1));
}

}  // namespace

std::string hostUsage() {
    return "usage: onemorebite [options]\n"
           "  --headless              no window: offscreen drawing, silent audio\n"
           "                          (runs 60 frames unless --frames, --seconds or --script)\n"
           "  --frames N              stop after N frames\n"
           "  --seconds S             stop after S seconds of game time\n"
           "  --screenshot FILE       write the last frame to FILE as PNG\n"
           "  --script FILE           run a script: wait S | tap NAME | tap X Y | key NAME |\n"
           "                          shot FILE (one command a line, # starts a comment)\n"
           "  --data-dir DIR          where the store and written files live\n"
           "                          (default: $XDG_DATA_HOME/onemorebite)\n"
           "  --seed N                seed of the game's random generator\n"
           "  --frame-size WxH        the device screen in pixels (default 640x960)\n"
           "  --tablet                report a tablet\n"
           "  --safe-insets T,B,L,R   unsafe margins of the frame in pixels (default 0,0,0,0)\n"
           "  --country CC            the device country (two letters)\n"
           "  --device-language xx[-CC]  the device language, e.g. ja, zh-TW, zh-CN\n"
           "  --scene NAME            start the named scene once the game is ready\n"
           "  --dump-store            print the store as JSON and exit\n"
           "  --verbose               also print the game's development lines (draws, texts)\n"
           "  --help, --version\n";
}

ParseResult parseHostOptions(int argc, const char* const* argv, HostOptions& options,
                             std::string& message) {
    auto fail = [&](const std::string& text) {
        message = "onemorebite: " + text + "\n(see onemorebite --help)";
        return ParseResult::ExitFailure;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        // --name=value is accepted as well as --name value.
        size_t eq = arg.find('=');
        bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        auto needValue = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto noValue = [&]() { return !inlineValue; };

        if (arg == "--headless" && noValue()) {
            options.headless = true;
        } else if (arg == "--tablet" && noValue()) {
            options.tablet = true;
        } else if (arg == "--dump-store" && noValue()) {
            options.dumpStore = true;
        } else if (arg == "--verbose" && noValue()) {
            options.verbose = true;
        } else if ((arg == "--help" || arg == "-h") && noValue()) {
            options.help = true;
            message = hostUsage();
            return ParseResult::ExitSuccess;
        } else if (arg == "--version" && noValue()) {
            options.version = true;
            message = std::string("onemorebite ") + OMB_VERSION + "\n";
            return ParseResult::ExitSuccess;
        } else if (arg == "--frames") {
            long long n = 0;
            if (!needValue(value) || !parseInt(value, 0, std::numeric_limits<int>::max(), n)) {
                return fail("--frames needs a whole number of frames, got '" + value + "'");
            }
            options.frames = static_cast<int>(n);
        } else if (arg == "--seconds") {
            if (!needValue(value) || !parseDouble(value, options.seconds)) {
                return fail("--seconds needs a number of seconds, got '" + value + "'");
            }
        } else if (arg == "--screenshot") {
            if (!needValue(value) || value.empty()) {
                return fail("--screenshot needs a file name");
            }
            options.screenshot = value;
        } else if (arg == "--script") {
            if (!needValue(value) || value.empty()) {
                return fail("--script needs a file name");
            }
            options.script = value;
        } else if (arg == "--data-dir") {
            if (!needValue(value) || value.empty()) {
                return fail("--data-dir needs a directory");
            }
            options.dataDir = value;
        } else if (arg == "--seed") {
            long long n = 0;
            if (!needValue(value) || !parseInt(value, 0, 0xFFFFFFFFLL, n)) {
                return fail("--seed needs a number from 0 to 4294967295, got '" + value + "'");
            }
            options.seed = static_cast<uint32_t>(n);
        } else if (arg == "--frame-size") {
            if (!needValue(value) ||
                !parseFrameSize(value, options.frameWidth, options.frameHeight)) {
                return fail("--frame-size needs WIDTHxHEIGHT in pixels (16 to 8192), got '" +
                            value + "'");
            }
        } else if (arg == "--safe-insets") {
            bool ok = needValue(value);
            double v[4] = {0, 0, 0, 0};
            size_t start = 0;
            for (int k = 0; ok && k < 4; ++k) {
                size_t comma = value.find(',', start);
                std::string part = value.substr(
                    start, comma == std::string::npos ? std::string::npos : comma - start);
                ok = parseDouble(part, v[k]) &&
                     (k == 3 ? comma == std::string::npos : comma != std::string::npos);
                start = comma + 1;
            }
            if (!ok) {
                return fail("--safe-insets needs TOP,BOTTOM,LEFT,RIGHT in pixels, got '" + value +
                            "'");
            }
            for (int k = 0; k < 4; ++k) {
                options.safeInsets[k] = static_cast<float>(v[k]);
            }
        } else if (arg == "--country") {
            if (!needValue(value) || !isCountry(value)) {
                return fail("--country needs a two-letter country code, got '" + value + "'");
            }
            options.country = value;
        } else if (arg == "--device-language") {
            if (!needValue(value) || !isLanguageTag(value)) {
                return fail("--device-language needs xx or xx-CC, got '" + value + "'");
            }
            options.deviceLanguage = value;
        } else if (arg == "--scene") {
            if (!needValue(value) || value.empty()) {
                return fail("--scene needs a scene name");
            }
            options.scene = value;
        } else {
            return fail("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    return ParseResult::Run;
}

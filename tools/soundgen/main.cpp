// onemorebite-soundgen: renders one sound source of sound/ into a WAV file.
//
//   onemorebite-soundgen [--rate HZ] [--loudness DBFS] [--ceiling DBFS] -o OUT.wav SOURCE.snd
//
// The sound is named after its source file. A faulty source stops the build with the name of
// the sound and the line at fault; the output is written under a temporary name and moved into
// place only when complete, so a failed run never leaves a half-written file behind.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/soundgen/Loudness.h"
#include "tools/soundgen/SourceParser.h"
#include "tools/soundgen/Synth.h"
#include "tools/soundgen/Wav.h"

namespace {

constexpr int kDefaultRate = 22050;
constexpr double kDefaultLoudness = -18.0;  // dBFS, gated RMS: the same for every sound
constexpr double kDefaultCeiling = -1.0;    // dBFS peak

int usage() {
    std::fprintf(stderr,
                 "usage: onemorebite-soundgen [--rate HZ] [--loudness DBFS] [--ceiling DBFS] "
                 "-o OUT.wav SOURCE.snd\n");
    return 2;
}

bool parseArg(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    int rate = kDefaultRate;
    double loudness = kDefaultLoudness;
    double ceiling = kDefaultCeiling;
    std::string output;
    std::string source;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        double v = 0.0;
        if ((arg == "--rate" || arg == "--loudness" || arg == "--ceiling" || arg == "-o") &&
            i + 1 < argc) {
            const char* value = argv[++i];
            if (arg == "-o") {
                output = value;
            } else if (!parseArg(value, v)) {
                return usage();
            } else if (arg == "--rate") {
                if (v < 8000 || v > 96000) {
                    std::fprintf(stderr, "onemorebite-soundgen: rate %s is outside 8000..96000\n",
                                 value);
                    return 2;
                }
                rate = static_cast<int>(v);
            } else if (arg == "--loudness") {
                loudness = v;
            } else {
                ceiling = v;
            }
        } else if (!arg.empty() && arg[0] != '-' && source.empty()) {
            source = arg;
        } else {
            return usage();
        }
    }
    if (source.empty() || output.empty()) {
        return usage();
    }

    auto started = std::chrono::steady_clock::now();
    std::string name = std::filesystem::path(source).stem().string();
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "onemorebite-soundgen: %s: cannot read %s\n", name.c_str(),
                     source.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    soundgen::Song song;
    soundgen::SourceError error;
    if (!soundgen::parseSource(text.str(), name, song, error)) {
        std::fprintf(stderr, "onemorebite-soundgen: %s: %s\n", source.c_str(),
                     soundgen::describe(name, error).c_str());
        return 1;
    }
    std::vector<float> samples = soundgen::render(song, rate);
    soundgen::NormaliseResult levels = soundgen::normalise(samples, rate, loudness, ceiling);
    std::vector<uint8_t> wav = soundgen::encodeWav(samples, rate);

    std::filesystem::path out(output);
    std::error_code ec;
    if (out.has_parent_path()) {
        std::filesystem::create_directories(out.parent_path(), ec);
    }
    std::filesystem::path temp = out;
    temp += ".part";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(wav.data()),
                   static_cast<std::streamsize>(wav.size()));
        if (!file) {
            std::fprintf(stderr, "onemorebite-soundgen: %s: cannot write %s\n", name.c_str(),
                         temp.c_str());
            return 1;
        }
    }
    std::filesystem::rename(temp, out, ec);
    if (ec) {
        std::fprintf(stderr, "onemorebite-soundgen: %s: cannot write %s: %s\n", name.c_str(),
                     output.c_str(), ec.message().c_str());
        std::filesystem::remove(temp, ec);
        return 1;
    }
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    std::printf("soundgen: %-22s %6.2f s  loudness %6.1f dBFS  peak %5.1f dBFS%s  (%.0f ms)\n",
                name.c_str(), static_cast<double>(samples.size()) / rate, levels.levels.loudness,
                levels.levels.peak, levels.limited ? "  peak-limited" : "", ms);
    return 0;
}

// onemorebite-soundgen: renders one sound source of sound/ into a WAV file.
//
//   onemorebite-soundgen [--rate HZ] [--loudness DBFS] [--ceiling DBFS] -o OUT.wav SOURCE.snd
//
// The sound is named after its source file. A faulty source stops the build with the name of
// the sound and the line at fault; the output is written under a temporary name and moved into
// place only when complete, so a failed run never leaves a half-written file behind.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cli/CommandLine.h"
#include "tools/soundgen/Loudness.h"
#include "tools/soundgen/SourceParser.h"
#include "tools/soundgen/Synth.h"
#include "tools/soundgen/Wav.h"

namespace {

constexpr int kDefaultRate = 22050;
constexpr double kDefaultLoudness = -18.0;  // dBFS, gated RMS: the same for every sound
constexpr double kDefaultCeiling = -1.0;    // dBFS peak

}  // namespace

int main(int argc, char** argv) {
    int rate = kDefaultRate;
    double loudness = kDefaultLoudness;
    double ceiling = kDefaultCeiling;
    std::string output;
    std::string source;
    CLI::App app("Renders one sound source of sound/ into a WAV file.", "onemorebite-soundgen");
    app.add_option("--rate", rate, "sample rate in Hz")
        ->check(CLI::Range(8000, 96000))
        ->capture_default_str();
    app.add_option("--loudness", loudness, "loudness of the sound in dBFS (gated RMS)")
        ->capture_default_str();
    app.add_option("--ceiling", ceiling, "highest peak in dBFS")->capture_default_str();
    app.add_option("-o", output, "the WAV file to write")->required()->option_text("OUT.wav");
    app.add_option("source", source, "the .snd source")->required()->option_text("SOURCE.snd");
    if (int code = tools::parseCommandLine(app, argc, argv); code >= 0) {
        return code;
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

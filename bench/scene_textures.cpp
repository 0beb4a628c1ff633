// Texture memory per scene: the most the pictures alive take (four bytes a pixel, cached or only
// shown) while each scene is on screen, and while a fade leads to it, on a 640 x 960 phone, a
// tall phone and a tablet, the most of the four languages. The figures are the screenshot
// tool's, which brings every scene into each of its states (and prints them); the aim is
// 64 MiB in every scene. Counters: SCENE_MiB, and most_MiB (the most of the scenes, fades
// left out: both scenes of a fade keep their pictures until it ends).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

#ifndef OMB_BUILD_DIR
#define OMB_BUILD_DIR "build"
#endif

namespace fs = std::filesystem;

const std::string kTool = std::string(OMB_BUILD_DIR) + "/bin/onemorebite-screenshots";
const char* const kLanguages[] = {"ja", "zh-TW", "zh-CN", "en"};
constexpr const char* kReportMark = "texture MiB at most, by scene: ";

// The tool's figures of one frame and language ("home" -> MiB); empty when it failed.
std::map<std::string, double> sceneFigures(const std::string& frame, const std::string& language) {
    const fs::path findings = fs::temp_directory_path() /
                              ("omb-bench-scene-textures-" + std::to_string(::getpid()) + ".txt");
    const std::string command = kTool + " --frame " + frame + " --lang " + language +
                                " --findings " + findings.string() + " 2>/dev/null";
    std::map<std::string, double> figures;
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) {
        return figures;
    }
    char line[2048];
    std::string report;
    while (std::fgets(line, sizeof line, out) != nullptr) {
        const std::string text(line);
        const size_t at = text.find(kReportMark);
        if (at != std::string::npos) {
            report = text.substr(at + std::string(kReportMark).size());
        }
    }
    const int status = ::pclose(out);
    fs::remove(findings);
    if (status != 0) {
        return {};
    }
    // "consent 50.1, fade to home 55.6, game 50.1, ..."
    std::stringstream items(report);
    std::string item;
    while (std::getline(items, item, ',')) {
        const size_t space = item.find_last_of(' ');
        const size_t first = item.find_first_not_of(' ');
        if (space == std::string::npos || first == std::string::npos || space <= first) {
            continue;
        }
        std::string scene = item.substr(first, space - first);
        std::replace(scene.begin(), scene.end(), ' ', '_');
        figures[scene] = std::atof(item.c_str() + space + 1);
    }
    return figures;
}

void BM_SceneTextureMemory(benchmark::State& state, const std::string& frame) {
    if (!fs::exists(kTool)) {
        state.SkipWithError("the screenshot tool is not built");
        return;
    }
    std::map<std::string, double> most;
    for (auto _ : state) {
        for (const char* language : kLanguages) {
            const std::map<std::string, double> figures = sceneFigures(frame, language);
            if (figures.empty()) {
                state.SkipWithError("the screenshot tool failed");
                return;
            }
            for (const auto& [scene, mib] : figures) {
                most[scene] = std::max(most[scene], mib);
            }
        }
    }
    double mostOfScenes = 0;
    for (const auto& [scene, mib] : most) {
        state.counters[scene + "_MiB"] = mib;
        if (scene.rfind("fade_to_", 0) != 0) {
            mostOfScenes = std::max(mostOfScenes, mib);
        }
    }
    state.counters["most_MiB"] = mostOfScenes;
    state.counters["aim_MiB"] = 64;
}
BENCHMARK_CAPTURE(BM_SceneTextureMemory, phone, std::string("phone"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneTextureMemory, tall, std::string("tall"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneTextureMemory, tablet, std::string("tablet"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

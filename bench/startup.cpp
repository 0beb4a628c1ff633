// The cold start and the memory of the game, each beside its reference measured in the same run:
//  - cold start: the host started headless until its first game-scene frame is drawn (the
//    moment a script line after that frame reports it, not the end of the process), beside
//    decoding the PNG files of the atlases it loads (every common one, as any start does) once
//    on one thread. Aim: within 1.0x. Also beside the game scene's own atlases only, and beside
//    a process that only decodes the same pages on as many threads as it may use cores (aim:
//    within 1.2x; run pinned, taskset -c 0-3). The host plays in Japanese, the language of the
//    pages the references decode. Also reported: the same host doing nothing (--version), what
//    starting the program and its libraries costs before any of the game's own work.
//  - memory: the peak resident memory of one headless life (the e2e life script), beside the
//    decoded pixels of the atlases it loads. Aim: within 1.3x. Split, at the most resident
//    moment seen, into the process's own memory (anon_MiB, beside the pixels: ratio_anon) and
//    the pages of the files it maps (file_MiB: the program, its libraries, the fonts).
// Also reported: the texture memory of all the atlases the build makes, per language and in all.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/HostProcess.h"
#include "engine/core/WorkerThreads.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "game/shell/SplashScene.h"

namespace {

#ifndef OMB_BUILD_DIR
#define OMB_BUILD_DIR "build"
#endif
#ifndef OMB_SOURCE_DIR
#define OMB_SOURCE_DIR "."
#endif

namespace fs = std::filesystem;

const std::string kHost = std::string(OMB_BUILD_DIR) + "/bin/onemorebite";
const std::string kArtworks = std::string(OMB_BUILD_DIR) + "/assets/artworks/";
const std::string kLifeScript =
    std::string(OMB_SOURCE_DIR) + "/tests/e2e_game/life_to_death.script";
// Reports the scene on screen once the first frame is drawn.
const std::string kFirstFrameScript = std::string(OMB_SOURCE_DIR) + "/bench/first_frame.script";

const char* const kLanguageFolders[] = {"ja/", "zh/", "sh/", "en/"};

// The atlases a start decodes, whatever its first scene (SplashScene::atlasFiles): the pages
// every language loads and those of one language, and on a 640 x 960 phone no atlas of a
// screen shape. Japanese unless told: the language of the headless life.
std::vector<std::string> startAtlases(const std::string& languageFolder = "ja/") {
    engine::FileUtils& assets = engine::FileUtils::getInstance();
    assets.setAssetRoot(std::string(OMB_BUILD_DIR) + "/assets");
    assets.setSearchPaths({""});
    std::vector<std::string> files;
    for (const std::string& plist : SplashScene::atlasFiles(languageFolder)) {
        files.push_back(std::string(OMB_BUILD_DIR) + "/assets/" +
                        fs::path(plist).replace_extension(".png").string());
    }
    return files;
}

// Of those, the ones the game scene itself asks for (GameScene::loadAtlases).
std::vector<std::string> gameAtlases(const std::string& languageFolder = "ja/") {
    std::vector<std::string> files;
    for (const std::string& png : startAtlases(languageFolder)) {
        if (fs::path(png).stem().string().rfind("Record-", 0) != 0) {
            files.push_back(png);
        }
    }
    return files;
}

// Width x height x 4 of a PNG, from its header.
size_t decodedBytes(const std::string& png) {
    std::vector<uint8_t> head(24);
    FILE* f = std::fopen(png.c_str(), "rb");
    if (f == nullptr) {
        return 0;
    }
    size_t n = std::fread(head.data(), 1, head.size(), f);
    std::fclose(f);
    if (n < 24) {
        return 0;
    }
    auto be32 = [&](int at) {
        return (static_cast<size_t>(head[at]) << 24) | (static_cast<size_t>(head[at + 1]) << 16) |
               (static_cast<size_t>(head[at + 2]) << 8) | head[at + 3];
    };
    return be32(16) * be32(20) * 4;
}

using Run = HostRun;

// What a run of the host watches besides its time: nothing, what it reports on /dev/fd/3, or
// its memory meanwhile.
enum class Watch { Time, Report, Memory };

// Runs the host with these arguments in a fresh data directory; its wall time and peak memory,
// and what `watch` names.
Run runHost(std::vector<std::string> args, Watch watch = Watch::Time) {
    fs::path data = fs::temp_directory_path() / ("omb-bench-start-" + std::to_string(::getpid()));
    fs::remove_all(data);
    args.insert(args.begin(), {"--headless", "--data-dir", data.string()});
    Run run = watch == Watch::Memory ? runHostProcessSampled(kHost, args)
                                     : runHostProcess(kHost, args, watch == Watch::Report);
    fs::remove_all(data);
    return run;
}

// A process that does nothing but decode these atlases, largest first, on as many threads as
// it may use cores: what a start could take at the least on the same cores.
double decodeProcessSeconds(std::vector<std::string> files) {
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return decodedBytes(a) > decodedBytes(b);
    });
    auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::atomic<size_t> next{0};
        std::vector<std::thread> threads;
        for (size_t t = 0; t < engine::usableCores(); ++t) {
            threads.emplace_back([&] {
                for (size_t i = next++; i < files.size(); i = next++) {
                    engine::Image image;
                    image.initWithImageFile(files[i]);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return 0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Decoding these atlases once, one after the other on this thread.
double decodeOnceSeconds(const std::vector<std::string>& files) {
    auto start = std::chrono::steady_clock::now();
    for (const std::string& png : files) {
        engine::Image image;
        image.initWithImageFile(png);
        benchmark::DoNotOptimize(image.getData());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ColdStartToGameScene(benchmark::State& state) {
    if (!fs::exists(kHost)) {
        state.SkipWithError("the host is not built");
        return;
    }
    const std::vector<std::string> started = startAtlases();
    const std::vector<std::string> game = gameAtlases();
    double ours = 0, reference = 0, gameOnly = 0, decodeProcess = 0, whole = 0, idle = 0;
    for (auto _ : state) {
        Run run =
            runHost({"--scene", "game", "--device-language", "ja", "--script", kFirstFrameScript},
                    Watch::Report);
        if (!run.ok || run.report.rfind("game\n", 0) != 0) {
            state.SkipWithError("the host failed, or its first frame was not the game scene");
            return;
        }
        ours += run.reportSeconds;
        whole += run.seconds;
        idle += runHostProcess(kHost, {"--version"}).seconds;
        reference += decodeOnceSeconds(started);
        gameOnly += decodeOnceSeconds(game);
        decodeProcess += decodeProcessSeconds(started);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["start_s"] = ours / n;
    // The process to its end (its shut-down included), and the program doing nothing.
    state.counters["process_s"] = whole / n;
    state.counters["program_only_s"] = idle / n;
    state.counters["decode_once_s"] = reference / n;
    state.counters["ratio"] = ours / reference;
    // Beside the game scene's own atlases only (the start decodes the record scene's too).
    state.counters["decode_game_atlases_s"] = gameOnly / n;
    state.counters["ratio_game_atlases"] = ours / gameOnly;
    // Beside a process that only decodes the same pages on the same cores (aim: within 1.2x).
    state.counters["decode_process_s"] = decodeProcess / n;
    state.counters["ratio_decode_process"] = ours / decodeProcess;
}
BENCHMARK(BM_ColdStartToGameScene)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeadlessLifePeakMemory(benchmark::State& state) {
    if (!fs::exists(kHost)) {
        state.SkipWithError("the host is not built");
        return;
    }
    long peakKb = 0;
    Run most;
    for (auto _ : state) {
        Run run = runHost(
            {"--seed", "7", "--scene", "game", "--device-language", "ja", "--script", kLifeScript},
            Watch::Memory);
        if (!run.ok) {
            state.SkipWithError("the host failed");
            return;
        }
        peakKb = std::max(peakKb, run.maxRssKb);
        if (run.sampledRssKb > most.sampledRssKb) {
            most = run;
        }
    }
    size_t pixels = 0, gamePixels = 0;
    for (const std::string& png : startAtlases()) {
        pixels += decodedBytes(png);
    }
    for (const std::string& png : gameAtlases()) {
        gamePixels += decodedBytes(png);
    }
    // What a phone loads at start in the language that needs the most (aim: 64 MiB).
    size_t phonePixels = 0;
    for (const char* folder : kLanguageFolders) {
        size_t bytes = 0;
        for (const std::string& png : startAtlases(folder)) {
            bytes += decodedBytes(png);
        }
        phonePixels = std::max(phonePixels, bytes);
    }
    const double mib = 1024.0 * 1024.0;
    state.counters["peak_MiB"] = static_cast<double>(peakKb) * 1024.0 / mib;
    state.counters["atlas_pixels_MiB"] = static_cast<double>(pixels) / mib;
    state.counters["game_atlas_pixels_MiB"] = static_cast<double>(gamePixels) / mib;
    state.counters["phone_start_pixels_MiB"] = static_cast<double>(phonePixels) / mib;
    state.counters["ratio"] = static_cast<double>(peakKb) * 1024.0 / static_cast<double>(pixels);
    state.counters["anon_MiB"] = static_cast<double>(most.sampledAnonKb) / 1024.0;
    state.counters["file_MiB"] = static_cast<double>(most.sampledFileKb) / 1024.0;
    state.counters["ratio_anon"] =
        static_cast<double>(most.sampledAnonKb) * 1024.0 / static_cast<double>(pixels);
}
BENCHMARK(BM_HeadlessLifePeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Texture memory of every atlas the build makes (decoded RGBA), per language folder and in all,
// beside the 64 MiB aim for the pictures.
void BM_AtlasTextureMemory(benchmark::State& state) {
    std::map<std::string, size_t> byFolder;
    for (auto _ : state) {
        byFolder.clear();
        for (const auto& entry : fs::recursive_directory_iterator(kArtworks)) {
            if (entry.path().extension() == ".png") {
                std::string folder = entry.path().parent_path().filename().string();
                byFolder[folder == "artworks" ? "common" : folder] +=
                    decodedBytes(entry.path().string());
            }
        }
    }
    size_t all = 0;
    for (const auto& [folder, bytes] : byFolder) {
        state.counters[folder + "_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
        all += bytes;
    }
    state.counters["all_MiB"] = static_cast<double>(all) / (1024.0 * 1024.0);
    state.counters["aim_MiB"] = 64;
}
BENCHMARK(BM_AtlasTextureMemory)->Iterations(1);

}  // namespace

// Process CPU per drawn frame in a window (run it under Xvfb where there is no display: `make
// bench` does), beside the LÖVE reference drawing the same scene in the same run:
//  - the busy scene of bench/BusyScene.h (60 moving sprites and 30 labels), and an empty frame;
//  - on SDL's OpenGL renderer and on its software renderer, which is how the window's renderer
//    is chosen where OpenGL has no GPU under it (SdlRenderer::WindowBackend::AUTO);
//  - an idle window (nothing moving): frames that draw nothing.
// The reference runs bench/love/main.lua with `love` when it is installed and is skipped
// otherwise. Aim: at most 0.8x LÖVE's process CPU per drawn frame. Where OpenGL runs on the CPU
// our renderer caps its rasterizer threads (SdlRenderer::capCpuRasterizerThreads); LÖVE runs as
// installed, and once more on the same cap to show how much of the difference that is.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "bench/BusyScene.h"
#include "engine/platform/View.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

#ifndef OMB_SOURCE_DIR
#define OMB_SOURCE_DIR "."
#endif

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kFrames = 600;

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

enum class Load { BUSY, EMPTY };

// A window of the design size with the director drawing into it.
class WindowBench {
public:
    WindowBench(SdlRenderer::WindowBackend backend, Load load) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error_ = std::string("no display: ") + SDL_GetError();
            return;
        }
        window_ = SDL_CreateWindow("bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   kWidth, kHeight, 0);
        if (window_ == nullptr) {
            error_ = std::string("no window: ") + SDL_GetError();
            return;
        }
        renderer_ = SdlRenderer::createForWindow(window_, kWidth, kHeight, false, backend);
        if (!renderer_) {
            error_ = "no renderer";
            return;
        }
        Director& director = Director::getInstance();
        director.reset();
        view_.setFrameSize(kWidth, kHeight);
        view_.setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::FIXED_WIDTH);
        director.setView(&view_);
        director.setRenderer(renderer_.get());
        if (load == Load::BUSY) {
            director.runWithScene(bench::busyScene());
        } else {
            director.runWithScene(Scene::create());
        }
        for (int i = 0; i < 10; ++i) {  // glyphs rendered, textures uploaded
            frame();
        }
    }
    ~WindowBench() {
        Director& director = Director::getInstance();
        director.reset();
        director.setRenderer(nullptr);
        director.setView(nullptr);
        renderer_.reset();
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    const std::string& error() const { return error_; }
    const char* backendName() const { return renderer_ ? renderer_->backendName() : ""; }

    // One frame as the host runs it: events, update, draw (always, for a drawn frame).
    void frame() {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
        Director& director = Director::getInstance();
        uint64_t before = director.getDrawCount();
        director.mainLoop(1.0f / 60.0f);
        if (director.getDrawCount() == before) {
            director.drawScene();
        }
    }

private:
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    View view_;
    std::string error_;
};

// LP_NUM_THREADS as this run was given it, before our window renderer caps it for itself.
const std::string kGivenRasterizerThreads = [] {
    const char* value = std::getenv("LP_NUM_THREADS");
    return std::string(value != nullptr ? value : "");
}();

// Process CPU milliseconds per frame of LÖVE drawing the same load; negative when `love` is
// not installed or fails. LÖVE runs with the rasterizer threads this run was given, or with
// `threads` when that is not empty.
double loveMsPerFrame(Load load, const std::string& threads = "") {
    if (std::system("command -v love > /dev/null 2>&1") != 0) {
        return -1.0;
    }
    FontFace face = FontResolver::resolve(bench::kBusyFont);
    std::string command = std::string("timeout 300 love ") + OMB_SOURCE_DIR + "/bench/love " +
                          (load == Load::BUSY ? "busy" : "empty") + " " + std::to_string(kFrames) +
                          " '" + face.path + "' 2>/dev/null";
    // The child inherits the variable; ours is put back after it started.
    const char* ours = std::getenv("LP_NUM_THREADS");
    const std::string kept = ours != nullptr ? ours : "";
    const std::string& given = threads.empty() ? kGivenRasterizerThreads : threads;
    if (given.empty()) {
        unsetenv("LP_NUM_THREADS");
    } else {
        setenv("LP_NUM_THREADS", given.c_str(), 1);
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (ours != nullptr) {
        setenv("LP_NUM_THREADS", kept.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
    if (pipe == nullptr) {
        return -1.0;
    }
    double ms = -1.0;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::sscanf(line, "cpu_ms_per_frame %lf", &ms);
    }
    pclose(pipe);
    return ms;
}

double ourMsPerFrame(WindowBench& bench, int frames) {
    double start = processCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        bench.frame();
    }
    return (processCpuSeconds() - start) * 1000.0 / frames;
}

// Our window frame on one backend (0: chosen as the host chooses, 1: OpenGL, 2: software).
void BM_WindowFrame(benchmark::State& state, Load load) {
    const SdlRenderer::WindowBackend backends[] = {SdlRenderer::WindowBackend::AUTO,
                                                   SdlRenderer::WindowBackend::ACCELERATED,
                                                   SdlRenderer::WindowBackend::SOFTWARE};
    WindowBench bench(backends[state.range(0)], load);
    if (!bench.error().empty()) {
        state.SkipWithError(bench.error().c_str());
        return;
    }
    state.SetLabel(bench.backendName());
    for (auto _ : state) {
        bench.frame();
    }
}
BENCHMARK_CAPTURE(BM_WindowFrame, busy, Load::BUSY)
    ->DenseRange(0, 2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrame, empty, Load::EMPTY)
    ->DenseRange(0, 2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The goal: ours (the backend the host would choose) beside LÖVE, in one run.
void BM_WindowFrameBesideLove(benchmark::State& state, Load load) {
    WindowBench bench(SdlRenderer::WindowBackend::AUTO, load);
    if (!bench.error().empty()) {
        state.SkipWithError(bench.error().c_str());
        return;
    }
    double ours = 0.0;
    for (auto _ : state) {
        ours = ourMsPerFrame(bench, kFrames);
    }
    double love = loveMsPerFrame(load);
    state.SetLabel(std::string(bench.backendName()) + (love < 0 ? ", love not installed" : ""));
    state.counters["ours_ms"] = ours;
    if (love > 0) {
        state.counters["love_ms"] = love;
        state.counters["ratio"] = ours / love;
        // LÖVE on as many rasterizer threads as ours draws with (where OpenGL runs on the CPU):
        // how much of the lead is the thread cap.
        double capped = loveMsPerFrame(load, std::to_string(SdlRenderer::kCpuRasterizerThreads));
        if (capped > 0) {
            state.counters["love_capped_ms"] = capped;
            state.counters["ratio_capped"] = ours / capped;
        }
    }
}
BENCHMARK_CAPTURE(BM_WindowFrameBesideLove, busy, Load::BUSY)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrameBesideLove, empty, Load::EMPTY)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// An idle window: the scene has nothing moving, so a frame draws nothing (the host then waits
// for events instead of spinning). CPU per loop turn and the draws it made.
void BM_IdleWindow(benchmark::State& state) {
    WindowBench bench(SdlRenderer::WindowBackend::AUTO, Load::EMPTY);
    if (!bench.error().empty()) {
        state.SkipWithError(bench.error().c_str());
        return;
    }
    Director& director = Director::getInstance();
    director.mainLoop(1.0f / 60.0f);
    uint64_t before = director.getDrawCount();
    for (auto _ : state) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
        director.mainLoop(1.0f / 60.0f);
    }
    state.counters["draws"] = static_cast<double>(director.getDrawCount() - before);

    // A second of the host's own loop, which waits for events while nothing is drawn: the share
    // of one core it keeps.
    const double cpuStart = processCpuSeconds();
    const Uint64 wallStart = SDL_GetTicks64();
    while (SDL_GetTicks64() - wallStart < 1000) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
        uint64_t drawn = director.getDrawCount();
        director.mainLoop(1.0f / 60.0f);
        if (director.getDrawCount() == drawn) {
            SDL_WaitEventTimeout(nullptr, 15);
        }
    }
    const double wall = static_cast<double>(SDL_GetTicks64() - wallStart) / 1000.0;
    state.counters["idle_cpu_percent"] = 100.0 * (processCpuSeconds() - cpuStart) / wall;
}
BENCHMARK(BM_IdleWindow)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

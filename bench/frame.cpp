// One frame (update and draw) of a busy scene: 60 atlas sprites that move and 30 labels, at the
// design resolution 640 x 960 on the offscreen renderer. Target: 4 ms median on a 2-core machine.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/BusyScene.h"
#include "engine/platform/View.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

class FrameBench {
public:
    // The view and the renderer are set before the scene is built and run, because the warm-up
    // frames below already draw with them.
    FrameBench() {
        Director& director = Director::getInstance();
        director.reset();
        view_.setFrameSize(640, 960);
        view_.setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_WIDTH);
        director.setView(&view_);
        renderer_ = SdlRenderer::createOffscreen(640, 960);
        director.setRenderer(renderer_.get());

        auto scene = bench::busyScene();
        director.runWithScene(std::move(scene));
        // Warm up: glyphs rendered, textures uploaded.
        for (int i = 0; i < 5; ++i) {
            director.mainLoop(1.0f / 60.0f);
        }
    }
    // The director was handed plain pointers to members of this object. The scene is dropped
    // first, while the renderer still exists, and then both pointers are cleared before the
    // members are destroyed.
    ~FrameBench() {
        Director::getInstance().reset();
        Director::getInstance().setRenderer(nullptr);
        Director::getInstance().setView(nullptr);
    }

private:
    View view_;
    std::unique_ptr<SdlRenderer> renderer_;
};

void BM_Frame60Sprites30Labels(benchmark::State& state) {
    FrameBench bench;
    Director& director = Director::getInstance();
    // Read after the warm-up in FrameBench, so its five frames do not count as draws of the
    // measured loop.
    uint64_t drawsBefore = director.getDrawCount();
    for (auto _ : state) {
        // A fixed step moves the sprites equally far in each frame, however long the frame took to
        // compute.
        director.mainLoop(1.0f / 60.0f);
    }
    // A value of 1 means that each pass of the loop drew once; less means that some frames were
    // skipped.
    state.counters["draws_per_frame"] = static_cast<double>(director.getDrawCount() - drawsBefore) /
                                        static_cast<double>(state.iterations());
}
BENCHMARK(BM_Frame60Sprites30Labels)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same scene with nothing moving: an idle frame draws nothing.
void BM_IdleFrame(benchmark::State& state) {
    // Used here for its view and renderer. Its busy scene is thrown away by the reset below, after
    // which neither is set again, so this benchmark relies on reset() leaving both installed.
    FrameBench bench;
    Director& director = Director::getInstance();
    director.getActionManager();
    director.reset();
    auto scene = Scene::create();
    scene->addChild(Label::createWithTTF("idle", "fonts/JK_Gothic_M.ttf", 30));
    director.runWithScene(std::move(scene));
    // The new scene's first draw happens here, ahead of the count, so that the loop starts from a
    // settled screen.
    director.mainLoop(1.0f / 60.0f);
    uint64_t drawsBefore = director.getDrawCount();
    for (auto _ : state) {
        director.mainLoop(1.0f / 60.0f);
    }
    // A total and not a rate, so even one stray draw in a long run shows; an idle scene should
    // give 0.
    state.counters["draws"] = static_cast<double>(director.getDrawCount() - drawsBefore);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

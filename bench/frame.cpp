// One frame (update and draw) of a busy scene: 60 atlas sprites that move and 30 labels, at the
// design resolution 640 x 960 on the offscreen renderer. Target: 4 ms median on a 2-core machine.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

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

std::shared_ptr<Texture> makeAtlas() {
    Image image(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Round pictures with soft edges in four colours, one per 128 x 128 quarter.
            float dx = static_cast<float>(x % 128) - 64, dy = static_cast<float>(y % 128) - 64;
            float d = std::sqrt(dx * dx + dy * dy);
            uint8_t a = d < 56 ? 255 : d < 64 ? static_cast<uint8_t>((64 - d) * 32) : 0;
            int q = (x / 128) + 2 * (y / 128);
            image.setPixel(x, y, q == 0 ? 220 : 40, q == 1 ? 200 : 60, q >= 2 ? 200 : 30, a);
        }
    }
    return std::make_shared<Texture>(std::move(image), "bench-atlas");
}

class FrameBench {
public:
    FrameBench() {
        Director& director = Director::getInstance();
        director.reset();
        view_.setFrameSize(640, 960);
        view_.setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_WIDTH);
        director.setView(&view_);
        renderer_ = SdlRenderer::createOffscreen(640, 960);
        director.setRenderer(renderer_.get());

        auto scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(250, 240, 220, 255)), -1);
        auto atlas = makeAtlas();
        for (int i = 0; i < 60; ++i) {
            Rect quarter(static_cast<float>((i % 2) * 128), static_cast<float>(((i / 2) % 2) * 128),
                         128, 128);
            auto sprite = Sprite::createWithTexture(atlas, quarter);
            sprite->setScale(0.5f + 0.01f * static_cast<float>(i % 30));
            sprite->setPosition(40.0f + static_cast<float>(i % 10) * 60.0f,
                                80.0f + static_cast<float>(i / 10) * 140.0f);
            float dir = i % 2 == 0 ? 1.0f : -1.0f;
            sprite->runAction(RepeatForever::create(
                Sequence::create(MoveBy::create(0.5f, Vec2(20 * dir, 10)),
                                 MoveBy::create(0.5f, Vec2(-20 * dir, -10)))));
            scene->addChild(std::move(sprite), i % 5);
        }
        const char* texts[] = {"今日のごはん", "Day 12",  "寿司",
                               "STAMINA 100",  "胃袋 50", "再吃一口！"};
        for (int i = 0; i < 30; ++i) {
            auto label = Label::createWithTTF(texts[i % 6] + std::string(" ") + std::to_string(i),
                                              "fonts/JK_Gothic_M.ttf",
                                              20.0f + static_cast<float>(i % 4) * 8);
            label->setTextColor(Color4B(20, 20, 20, 255));
            label->setPosition(100.0f + static_cast<float>(i % 3) * 220.0f,
                               60.0f + static_cast<float>(i / 3) * 90.0f);
            scene->addChild(std::move(label), 10);
        }
        director.runWithScene(std::move(scene));
        // Warm up: glyphs rendered, textures uploaded.
        for (int i = 0; i < 5; ++i) {
            director.mainLoop(1.0f / 60.0f);
        }
    }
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
    uint64_t drawsBefore = director.getDrawCount();
    for (auto _ : state) {
        director.mainLoop(1.0f / 60.0f);
    }
    state.counters["draws_per_frame"] = static_cast<double>(director.getDrawCount() - drawsBefore) /
                                        static_cast<double>(state.iterations());
}
BENCHMARK(BM_Frame60Sprites30Labels)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same scene with nothing moving: an idle frame draws nothing.
void BM_IdleFrame(benchmark::State& state) {
    FrameBench bench;
    Director& director = Director::getInstance();
    director.getActionManager();
    director.reset();
    auto scene = Scene::create();
    scene->addChild(Label::createWithTTF("idle", "fonts/JK_Gothic_M.ttf", 30));
    director.runWithScene(std::move(scene));
    director.mainLoop(1.0f / 60.0f);
    uint64_t drawsBefore = director.getDrawCount();
    for (auto _ : state) {
        director.mainLoop(1.0f / 60.0f);
    }
    state.counters["draws"] = static_cast<double>(director.getDrawCount() - drawsBefore);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

/*
 * Builds the same scene on each call: positions, scales, layers and texts come from loop indices,
 * not random numbers, so runs can be compared. busyScene takes one in-memory texture from
 * makeAtlas, shares it among the sprites, then adds labels that cycle through kBusyTexts. The
 * caller owns the returned scene.
 */
#pragma once

// The busy scene of the frame benchmarks: 60 atlas sprites that move and 30 labels (Japanese,
// Chinese and Latin) on an opaque background, at the design resolution 640 x 960. The LÖVE
// reference (bench/love/main.lua) draws the same.

#include <cmath>
#include <memory>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Action.h"
#include "engine/scene/Scene.h"

namespace bench {

inline std::shared_ptr<engine::Texture> makeAtlas() {
    engine::Image image(256, 256);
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
    return std::make_shared<engine::Texture>(std::move(image), "bench-atlas");
}

inline const char* const kBusyTexts[] = {"今日のごはん", "Day 12",  "寿司",
                                         "STAMINA 100",  "胃袋 50", "再吃一口！"};
constexpr const char* kBusyFont = "fonts/JK_Gothic_M.ttf";

inline std::unique_ptr<engine::Scene> busyScene() {
    using namespace engine;
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(250, 240, 220, 255)), -1);
    auto atlas = makeAtlas();
    for (int i = 0; i < 60; ++i) {
        // Four sprites in a row show the four quarters: i = 3 takes column 1 and row 1, so its
        // rect starts at (128, 128).
        Rect quarter(static_cast<float>((i % 2) * 128), static_cast<float>(((i / 2) % 2) * 128),
                     128, 128);
        auto sprite = Sprite::createWithTexture(atlas, quarter);
        sprite->setScale(0.5f + 0.01f * static_cast<float>(i % 30));
        // Ten columns 60 apart and six rows 140 apart: i = 37 lands in column 7, row 3, at (460,
        // 500).
        sprite->setPosition(40.0f + static_cast<float>(i % 10) * 60.0f,
                            80.0f + static_cast<float>(i / 10) * 140.0f);
        // Neighbours set off in opposite directions. The second move takes back the first, so a
        // sprite is home again after 1 s and does not drift however long the benchmark runs.
        float dir = i % 2 == 0 ? 1.0f : -1.0f;
        sprite->runAction(RepeatForever::create(Sequence::create(
            MoveBy::create(0.5f, Vec2(20 * dir, 10)), MoveBy::create(0.5f, Vec2(-20 * dir, -10)))));
        scene->addChild(std::move(sprite), i % 5);
    }
    for (int i = 0; i < 30; ++i) {
        // The index makes each text unique although the words repeat every six labels: i = 7 gives
        // "Day 12 7" at size 20 + 3 * 8 = 44.
        auto label = Label::createWithTTF(kBusyTexts[i % 6] + std::string(" ") + std::to_string(i),
                                          kBusyFont, 20.0f + static_cast<float>(i % 4) * 8);
        label->setTextColor(Color4B(20, 20, 20, 255));
        label->setPosition(100.0f + static_cast<float>(i % 3) * 220.0f,
                           60.0f + static_cast<float>(i / 3) * 90.0f);
        scene->addChild(std::move(label), 10);
    }
    return scene;
}

}  // namespace bench

#pragma once

#include <memory>

#include "engine/render/Image.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Node.h"

// Draws one node alone into a fresh offscreen target (design units = pixels, y up) and gives
// back the pixels.
inline engine::Image drawAlone(engine::Node& node, int width, int height,
                               engine::Color4B clear = engine::Color4B(0, 0, 0, 255)) {
    auto renderer = engine::SdlRenderer::createOffscreen(width, height);
    engine::Image out;
    if (!renderer) {
        return out;
    }
    renderer->setDesignToPixel({1, 0, 0, -1, 0, static_cast<float>(height)});
    renderer->beginFrame(clear);
    node.visit(*renderer, engine::DrawState{});
    renderer->endFrame();
    renderer->readPixels(out);
    return out;
}

inline uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return (static_cast<uint32_t>(r) << 24) | (static_cast<uint32_t>(g) << 16) |
           (static_cast<uint32_t>(b) << 8) | a;
}

/*
 * Maps quads and clip rectangles from design units to pixels through designToPixel_ and hands them
 * to the backend's virtual calls, with the top of clips_ as the clip in force.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

namespace engine {

void Renderer::drawQuad(Texture* texture, const Vec2 corners[4], const Vec2 uvs[4],
                        const Color4B& color) {
    Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position = designToPixel_.apply(corners[i]);
        v[i].uv = uvs[i];
        v[i].color = color;
    }
    // The two triangles share the edge between corners 1 and 2.
    static const int kIndices[6] = {0, 1, 2, 2, 1, 3};
    drawTriangles(texture, v, 4, kIndices, 6);
    ++quadCount_;
}

void Renderer::drawSolidQuad(const Vec2 corners[4], const Color4B& color) {
    static const Vec2 kNoUv[4] = {};
    drawQuad(nullptr, corners, kNoUv, color);
}

void Renderer::pushClip(const Rect& worldRect) {
    Vec2 a = designToPixel_.apply(worldRect.origin);
    Vec2 b = designToPixel_.apply({worldRect.getMaxX(), worldRect.getMaxY()});
    // Turning y over swaps top and bottom, hence min and abs.
    Rect pixel(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    if (!clips_.empty()) {
        const Rect& outer = clips_.back();
        float x0 = std::max(pixel.getMinX(), outer.getMinX());
        float y0 = std::max(pixel.getMinY(), outer.getMinY());
        float x1 = std::min(pixel.getMaxX(), outer.getMaxX());
        float y1 = std::min(pixel.getMaxY(), outer.getMaxY());
        // Disjoint clips give an empty one: 150..200 inside 0..100 has x0 = 150, x1 = 100, width
        // 0.
        pixel = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    // Stored already intersected, so popClip restores the outer clip by dropping the last entry.
    clips_.push_back(pixel);
    applyClip();
}

void Renderer::popClip() {
    if (!clips_.empty()) {
        clips_.pop_back();
    }
    applyClip();
}

void Renderer::applyClip() {
    if (clips_.empty()) {
        setPixelClip(nullptr);
    } else {
        // Points into clips_, so it holds only until the next push or pop.
        setPixelClip(&clips_.back());
    }
}

}  // namespace engine

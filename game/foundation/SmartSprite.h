#pragma once

#include <memory>
#include <string>

#include "engine/render/PolygonOutline.h"
#include "engine/render/Sprite.h"

namespace engine {
class Texture;
struct SpriteFrame;
}  // namespace engine

// A sprite whose hit test can ignore its transparent parts by testing the touch against its
// triangle mesh. A sprite built from an image has the two triangles of its quad; one built from
// a PicturePolygon (the automatic outline of the opaque pixels) follows the picture's outline.
// Owned by its parent like any node. Main thread only.
class SmartSprite : public engine::Sprite {
public:
    static std::unique_ptr<SmartSprite> create();
    static std::unique_ptr<SmartSprite> create(const std::string& file);
    static std::unique_ptr<SmartSprite> create(const std::string& file, const engine::Rect& rect);
    static std::unique_ptr<SmartSprite> create(const engine::PicturePolygon& polygon);
    // No frame: no sprite.
    static std::unique_ptr<SmartSprite> createWithSpriteFrame(
        std::shared_ptr<engine::SpriteFrame> frame);
    static std::unique_ptr<SmartSprite> createWithSpriteFrameName(const std::string& name);
    static std::unique_ptr<SmartSprite> createWithTexture(std::shared_ptr<engine::Texture> texture);
    static std::unique_ptr<SmartSprite> createWithTexture(std::shared_ptr<engine::Texture> texture,
                                                          const engine::Rect& rect,
                                                          bool rotated = false);

    void setIgnoreTransparent(bool ignore) { ignoreTransparent_ = ignore; }
    bool isIgnoreTransparent() const { return ignoreTransparent_; }

    // Inside the bounding box and, with ignoreTransparent on, inside one of the triangles.
    bool hitTest(const engine::Vec2& worldPoint) const;
    bool transparentHitTest(const engine::Vec2& worldPoint) const { return hitTest(worldPoint); }

    // The triangles the hit test uses, in the sprite's own space.
    const engine::PolygonInfo& getHitPolygon() const;

    // Edge-sign test; points on an edge count as inside. A degenerate triangle (its corners on
    // one line) holds only the points of its edges.
    static bool isPointInTriangle(const engine::Vec2& p, const engine::Vec2& a,
                                  const engine::Vec2& b, const engine::Vec2& c);
    // True when any triangle of `polygon` (indices three at a time) holds `p`; fewer than three
    // indices hold nothing.
    static bool isPointInPolygon(const engine::PolygonInfo& polygon, const engine::Vec2& p);

private:
    bool ignoreTransparent_ = false;
    bool ownPolygon_ = false;
    engine::PolygonInfo polygon_;
};

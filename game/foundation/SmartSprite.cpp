/*
 * Builds sprites from files, frames, textures or outlined pictures and decides whether a touch
 * lands on them. A hit test first checks the bounding box in the parent's space and then, if
 * transparent parts are to be ignored, looks for a triangle holding the point in the sprite's own
 * space. The triangles come from the outline given at creation or else from the base sprite's
 * current mesh. The two geometry functions keep no state and serve SmartButton as well.
 */
#include "game/foundation/SmartSprite.h"

#include <algorithm>
#include <utility>

#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"

std::unique_ptr<SmartSprite> SmartSprite::create() {
    return std::make_unique<SmartSprite>();
}

std::unique_ptr<SmartSprite> SmartSprite::create(const std::string& file) {
    auto sprite = std::make_unique<SmartSprite>();
    sprite->setTexture(file);
    return sprite;
}

std::unique_ptr<SmartSprite> SmartSprite::create(const std::string& file,
                                                 const engine::Rect& rect) {
    auto sprite = std::make_unique<SmartSprite>();
    // The rectangle is applied only when the file gave a texture; the sprite is returned either
    // way.
    if (sprite->setTexture(file)) {
        sprite->setTextureRect(rect);
    }
    return sprite;
}

std::unique_ptr<SmartSprite> SmartSprite::create(const engine::PicturePolygon& polygon) {
    auto sprite = std::make_unique<SmartSprite>();
    if (polygon.frame) {
        sprite->setSpriteFrame(polygon.frame);
    }
    sprite->polygon_ = polygon.polygon;
    // From here on the hit test keeps to this outline, even if the sprite is given another picture
    // later.
    sprite->ownPolygon_ = true;
    return sprite;
}

std::unique_ptr<SmartSprite> SmartSprite::createWithSpriteFrame(
    std::shared_ptr<engine::SpriteFrame> frame) {
    // Callers must check for null here, while the other creation functions return a sprite even if
    // there is no picture.
    if (!frame) {
        return nullptr;
    }
    auto sprite = std::make_unique<SmartSprite>();
    sprite->setSpriteFrame(std::move(frame));
    return sprite;
}

std::unique_ptr<SmartSprite> SmartSprite::createWithSpriteFrameName(const std::string& name) {
    auto sprite = std::make_unique<SmartSprite>();
    sprite->setSpriteFrame(name);
    return sprite;
}

std::unique_ptr<SmartSprite> SmartSprite::createWithTexture(
    std::shared_ptr<engine::Texture> texture) {
    auto sprite = std::make_unique<SmartSprite>();
    sprite->setTexture(std::move(texture));
    return sprite;
}

std::unique_ptr<SmartSprite> SmartSprite::createWithTexture(
    std::shared_ptr<engine::Texture> texture, const engine::Rect& rect, bool rotated) {
    auto sprite = std::make_unique<SmartSprite>();
    if (texture) {
        sprite->setTexture(std::move(texture));
        sprite->setTextureRect(rect, rotated, rect.size);
    }
    return sprite;
}

const engine::PolygonInfo& SmartSprite::getHitPolygon() const {
    return ownPolygon_ ? polygon_ : getPolygonInfo();
}

bool SmartSprite::hitTest(const engine::Vec2& worldPoint) const {
    // The bounding box is compared in the parent's space. Without a parent, the world point is
    // used unchanged.
    engine::Vec2 inParent =
        getParent() != nullptr ? getParent()->convertToNodeSpace(worldPoint) : worldPoint;
    if (!getBoundingBox().containsPoint(inParent)) {
        return false;
    }
    if (!ignoreTransparent_) {
        return true;
    }
    return isPointInPolygon(getHitPolygon(), convertToNodeSpace(worldPoint));
}

bool SmartSprite::isPointInTriangle(const engine::Vec2& p, const engine::Vec2& a,
                                    const engine::Vec2& b, const engine::Vec2& c) {
    // s and t are the weights of b and c, scaled by twice the signed area. With a (0,0), b (4,0),
    // c (0,4) and p (1,1), both are 4 and area is 16, so p is inside; p (3,3) gives 12 and 12,
    // whose sum exceeds 16.
    float s = a.y * c.x - a.x * c.y + (c.y - a.y) * p.x + (a.x - c.x) * p.y;
    float t = a.x * b.y - a.y * b.x + (a.y - b.y) * p.x + (b.x - a.x) * p.y;
    // Weights of opposite sign put the point outside for either winding, so the area is not
    // needed.
    if ((s < 0.0f && t > 0.0f) || (s > 0.0f && t < 0.0f)) {
        return false;
    }
    float area = -b.y * c.x + a.y * (c.x - b.x) + a.x * (b.y - c.y) + b.x * c.y;
    if (area == 0.0f) {
        // The sign test alone would take in the whole line through the corners (and, for a
        // triangle shrunk to a point, the whole plane); only the edges themselves belong.
        auto onSegment = [&p](const engine::Vec2& u, const engine::Vec2& v) {
            // A zero cross product places p on the line through u and v; the range checks then
            // limit it to the stretch between them. If u and v coincide, the product is zero for
            // every p and only the range checks decide.
            float cross = (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
            return cross == 0.0f && p.x >= std::min(u.x, v.x) && p.x <= std::max(u.x, v.x) &&
                   p.y >= std::min(u.y, v.y) && p.y <= std::max(u.y, v.y);
        };
        return onSegment(a, b) || onSegment(b, c) || onSegment(c, a);
    }
    // Both weights must lie on the side of the winding, so that a point on an edge is inside
    // (and a point just past one is not) whichever way the corners run.
    if (area < 0.0f) {
        return s <= 0.0f && t <= 0.0f && s + t >= area;
    }
    return s >= 0.0f && t >= 0.0f && s + t <= area;
}

bool SmartSprite::isPointInPolygon(const engine::PolygonInfo& polygon, const engine::Vec2& p) {
    const auto& v = polygon.vertices;
    const auto& idx = polygon.indices;
    if (idx.size() < 3) {
        return false;
    }
    // One or two indices left over at the end are not used.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        // A triangle that refers to a missing vertex is skipped instead of being read past the end
        // of the list; the others still count.
        if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) {
            continue;
        }
        if (isPointInTriangle(p, v[idx[i]], v[idx[i + 1]], v[idx[i + 2]])) {
            return true;
        }
    }
    return false;
}

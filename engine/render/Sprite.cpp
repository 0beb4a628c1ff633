/*
 * Turns a texture, or a region of one, into a textured quad for the renderer. The factories build
 * an empty sprite and pass it to the setters, which record the texture, region, rotation and trim
 * offset and set the node's content size. Picture changes also discard the current polygon, so a
 * custom one has to be set after the picture. At draw time the stored region is placed inside the
 * content size, flipped, transformed and paired with texture coordinates.
 */
#include "engine/render/Sprite.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

namespace engine {

Sprite::Sprite() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

Sprite::~Sprite() = default;

std::unique_ptr<Sprite> Sprite::create() {
    return std::make_unique<Sprite>();
}

std::unique_ptr<Sprite> Sprite::create(const std::string& file) {
    auto sprite = std::make_unique<Sprite>();
    sprite->setTexture(file);
    return sprite;
}

std::unique_ptr<Sprite> Sprite::create(const std::string& file, const Rect& rect) {
    auto sprite = std::make_unique<Sprite>();
    // The rectangle is applied only once the texture has loaded; otherwise a missing file would
    // still give the sprite a content size.
    if (sprite->setTexture(file)) {
        sprite->setTextureRect(rect);
    }
    return sprite;
}

std::unique_ptr<Sprite> Sprite::createWithSpriteFrameName(const std::string& name) {
    auto sprite = std::make_unique<Sprite>();
    sprite->setSpriteFrame(name);
    return sprite;
}

std::unique_ptr<Sprite> Sprite::createWithSpriteFrame(std::shared_ptr<SpriteFrame> frame) {
    auto sprite = std::make_unique<Sprite>();
    if (frame) {
        sprite->setSpriteFrame(std::move(frame));
    } else {
        log("Sprite: no sprite frame given");
    }
    return sprite;
}

std::unique_ptr<Sprite> Sprite::createWithTexture(std::shared_ptr<Texture> texture) {
    auto sprite = std::make_unique<Sprite>();
    sprite->setTexture(std::move(texture));
    return sprite;
}

std::unique_ptr<Sprite> Sprite::createWithTexture(std::shared_ptr<Texture> texture,
                                                  const Rect& rect, bool rotated) {
    auto sprite = std::make_unique<Sprite>();
    if (texture) {
        // Assigns the member directly because the next call sets the region and everything derived
        // from it; setTexture() would first select the whole texture.
        sprite->texture_ = std::move(texture);
        sprite->setTextureRect(rect, rotated, rect.size);
    }
    return sprite;
}

bool Sprite::setTexture(const std::string& file) {
    std::shared_ptr<Texture> texture = TextureCache::getInstance().addImage(file);
    if (!texture) {
        return false;  // the cache said why, in one line
    }
    setTexture(std::move(texture));
    return true;
}

// Selects the whole texture, unrotated. Null is accepted and clears the picture, reducing the
// content size to zero, unlike a null sprite frame, which is ignored.
void Sprite::setTexture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
    frame_.reset();
    if (texture_) {
        setTextureRect(Rect(Vec2(), texture_->getContentSize()), false, texture_->getContentSize());
    } else {
        setTextureRect(Rect(), false, Size());
    }
}

bool Sprite::setSpriteFrame(const std::string& frameName) {
    std::shared_ptr<SpriteFrame> frame =
        SpriteFrameCache::getInstance().getSpriteFrameByName(frameName);
    if (!frame) {
        return false;
    }
    setSpriteFrame(std::move(frame));
    return true;
}

void Sprite::setSpriteFrame(std::shared_ptr<SpriteFrame> frame) {
    if (!frame) {
        return;
    }
    // The fields are copied out before the pointer is moved from. Content size takes the untrimmed
    // size, so layout stays the same however much the packer cut away.
    texture_ = frame->texture;
    rect_ = frame->rect;
    rotated_ = frame->rotated;
    offset_ = frame->offset;
    frame_ = std::move(frame);
    polygonDirty_ = true;
    customPolygon_ = false;
    setContentSize(frame_->originalSize);
    markDirty();
}

std::shared_ptr<SpriteFrame> Sprite::getSpriteFrame() const {
    if (frame_) {
        return frame_;
    }
    if (!texture_) {
        return nullptr;
    }
    // Without a stored frame, each call builds a new object that the sprite does not keep, so
    // isFrameDisplayed() returns false for it.
    auto frame = std::make_shared<SpriteFrame>();
    frame->texture = texture_;
    frame->rect = rect_;
    frame->rotated = rotated_;
    frame->offset = offset_;
    frame->originalSize = getContentSize();
    return frame;
}

// Compares identity, not contents: two frames with equal fields are different, and setting a
// texture or rectangle afterwards makes this false.
bool Sprite::isFrameDisplayed(const std::shared_ptr<SpriteFrame>& frame) const {
    return frame && frame_ == frame;
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    rect_ = rect;
    rotated_ = rotated;
    // With no offset, draw() centres the region in untrimmedSize. The frame is dropped because it
    // no longer describes what is shown.
    offset_ = Vec2();
    frame_.reset();
    polygonDirty_ = true;
    customPolygon_ = false;
    setContentSize(untrimmedSize);
    markDirty();
}

void Sprite::setFlippedX(bool flipped) {
    if (flippedX_ != flipped) {
        flippedX_ = flipped;
        markDirty();
    }
}

void Sprite::setFlippedY(bool flipped) {
    if (flippedY_ != flipped) {
        flippedY_ = flipped;
        markDirty();
    }
}

std::unique_ptr<Sprite> Sprite::create(const PolygonInfo& polygon) {
    auto sprite = std::make_unique<Sprite>();
    if (sprite->setTexture(polygon.filename)) {
        if (polygon.rect.size.width > 0 && polygon.rect.size.height > 0) {
            sprite->setTextureRect(polygon.rect);
        }
        // Must come last, since both setTexture() and setTextureRect() clear the custom polygon
        // flag.
        sprite->setPolygonInfo(polygon);
    }
    return sprite;
}

void Sprite::setPolygonInfo(const PolygonInfo& polygon) {
    polygon_ = polygon;
    polygonDirty_ = false;
    customPolygon_ = true;
}

const PolygonInfo& Sprite::getPolygonInfo() const {
    // Built on first request after a picture change and then cached, which is why the fields are
    // mutable. The quad covers the whole content size, including trimmed margins; its two
    // triangles share the edge between vertices 1 and 2.
    if (polygonDirty_ && !customPolygon_) {
        const Size& s = getContentSize();
        polygon_.vertices = {{0, 0}, {s.width, 0}, {0, s.height}, {s.width, s.height}};
        polygon_.indices = {0, 1, 2, 2, 1, 3};
        polygonDirty_ = false;
    }
    return polygon_;
}

void Sprite::draw(Renderer& renderer, const DrawState& state) {
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0 || state.opacity == 0) {
        return;
    }
    const Size& original = getContentSize();
    // The offset moves the region's centre away from the centre of the original box. With original
    // width 100, region width 40 and offset 10, x0 is 30 + 10 = 40 and x1 is 80; flipping then
    // gives 60 and 20, so the edges swap sides.
    float x0 = (original.width - rect_.size.width) / 2.0f + offset_.x;
    float y0 = (original.height - rect_.size.height) / 2.0f + offset_.y;
    float x1 = x0 + rect_.size.width;
    float y1 = y0 + rect_.size.height;
    // Flipping mirrors the corners inside the original box; each keeps its texture coordinate.
    if (flippedX_) {
        x0 = original.width - x0;
        x1 = original.width - x1;
    }
    if (flippedY_) {
        y0 = original.height - y0;
        y1 = original.height - y1;
    }
    const AffineTransform& t = state.transform;
    // Order is bottom-left, bottom-right, top-left, top-right before flipping; the uv entries
    // below must follow it.
    Vec2 corners[4] = {t.apply({x0, y0}), t.apply({x1, y0}), t.apply({x0, y1}), t.apply({x1, y1})};

    float tw = static_cast<float>(texture_->getPixelsWide());
    float th = static_cast<float>(texture_->getPixelsHigh());
    Vec2 uv[4];
    if (!rotated_) {
        float left = rect_.origin.x / tw, right = (rect_.origin.x + rect_.size.width) / tw;
        float top = rect_.origin.y / th, bottom = (rect_.origin.y + rect_.size.height) / th;
        // Texture rows count downwards while sprite y points up, so the lower corners take the
        // larger v.
        uv[0] = {left, bottom};
        uv[1] = {right, bottom};
        uv[2] = {left, top};
        uv[3] = {right, top};
    } else {
        // The packer turned the picture 90 degrees clockwise: its left edge runs along the top
        // of the region.
        float left = rect_.origin.x / tw, right = (rect_.origin.x + rect_.size.height) / tw;
        // The rectangle's size is that of the upright picture, so width and height swap in the
        // texture: origin (10, 20) with size 30 by 50 covers x 10 to 60 and y 20 to 50.
        float top = rect_.origin.y / th, bottom = (rect_.origin.y + rect_.size.width) / th;
        uv[0] = {left, top};
        uv[1] = {left, bottom};
        uv[2] = {right, top};
        uv[3] = {right, bottom};
    }
    renderer.drawQuad(texture_.get(), corners, uv, Color4B(state.color, state.opacity));
}

}  // namespace engine

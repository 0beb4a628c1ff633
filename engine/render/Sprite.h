#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

struct SpriteFrame;
class Texture;

// Triangles over a sprite's picture in the sprite's own space (vertices in points, y up, three
// indices a triangle). A plain sprite has the two triangles of its quad; AutoPolygon makes one
// that follows the opaque pixels of an image (`filename`, `rect` in its pixels).
struct PolygonInfo {
    std::vector<Vec2> vertices;
    std::vector<unsigned short> indices;
    std::string filename;
    Rect rect;
};

// A picture on screen: a sprite frame of an atlas, an image file, or a part of a texture. Its
// content size is the picture's original (untrimmed) size. A missing file or frame gives an
// empty sprite (size 0, draws nothing) and one log line, never a null pointer.
class Sprite : public Node {
public:
    Sprite();
    ~Sprite() override;

    static std::unique_ptr<Sprite> create();
    static std::unique_ptr<Sprite> create(const std::string& file);
    static std::unique_ptr<Sprite> create(const std::string& file, const Rect& rect);
    static std::unique_ptr<Sprite> createWithSpriteFrameName(const std::string& name);
    static std::unique_ptr<Sprite> createWithSpriteFrame(std::shared_ptr<SpriteFrame> frame);
    static std::unique_ptr<Sprite> createWithTexture(std::shared_ptr<Texture> texture);
    static std::unique_ptr<Sprite> createWithTexture(std::shared_ptr<Texture> texture,
                                                     const Rect& rect, bool rotated = false);
    // The picture of the polygon's image and rectangle; the polygon becomes the sprite's.
    static std::unique_ptr<Sprite> create(const PolygonInfo& polygon);

    // False (logged, picture unchanged) when the file or frame is missing.
    bool setTexture(const std::string& file);
    void setTexture(std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> getTexture() const { return texture_; }
    bool setSpriteFrame(const std::string& frameName);
    void setSpriteFrame(std::shared_ptr<SpriteFrame> frame);
    // The frame the sprite shows now (built from its texture and rectangle).
    std::shared_ptr<SpriteFrame> getSpriteFrame() const;
    bool isFrameDisplayed(const std::shared_ptr<SpriteFrame>& frame) const;
    // Part of the texture (pixels, top-left origin); the content size follows.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    const Vec2& getOffsetPosition() const { return offset_; }

    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    // Additive blending is not needed by the game; sprites blend with straight alpha.

    const PolygonInfo& getPolygonInfo() const;
    void setPolygonInfo(const PolygonInfo& polygon);

    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    std::shared_ptr<Texture> texture_;
    std::shared_ptr<SpriteFrame> frame_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    mutable PolygonInfo polygon_;
    mutable bool polygonDirty_ = true;
    bool customPolygon_ = false;
};

}  // namespace engine

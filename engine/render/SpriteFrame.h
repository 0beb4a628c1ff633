#pragma once

#include <memory>
#include <string>

#include "engine/core/Types.h"

namespace engine {

class Texture;

// A picture inside a texture: its rectangle in the texture (pixels, top-left origin), whether
// the packer rotated it by 90 degrees clockwise, and how the trimmed rectangle sits in the
// original picture (offset of its centre from the original centre, y up; original size).
struct SpriteFrame {
    std::shared_ptr<Texture> texture;
    Rect rect;  // in the texture; width and height of the picture before rotation
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::string name;

    static std::shared_ptr<SpriteFrame> createWithTexture(std::shared_ptr<Texture> texture);
    static std::shared_ptr<SpriteFrame> createWithTexture(std::shared_ptr<Texture> texture,
                                                          const Rect& rect);
};

}  // namespace engine

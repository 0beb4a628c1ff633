/*
 * Builds frames from a texture: the short form makes a rectangle of the whole picture and hands on
 * to the other, and both return null for a null texture.
 */
#include "engine/render/SpriteFrame.h"

#include "engine/render/Texture.h"

namespace engine {

std::shared_ptr<SpriteFrame> SpriteFrame::createWithTexture(std::shared_ptr<Texture> texture) {
    if (!texture) {
        return nullptr;
    }
    // Sized before the move below, which leaves the texture pointer empty.
    Rect rect(0, 0, static_cast<float>(texture->getPixelsWide()),
              static_cast<float>(texture->getPixelsHigh()));
    return createWithTexture(std::move(texture), rect);
}

std::shared_ptr<SpriteFrame> SpriteFrame::createWithTexture(std::shared_ptr<Texture> texture,
                                                            const Rect& rect) {
    if (!texture) {
        return nullptr;
    }
    auto frame = std::make_shared<SpriteFrame>();
    frame->texture = std::move(texture);
    frame->rect = rect;
    frame->originalSize = rect.size;
    return frame;
}

}  // namespace engine

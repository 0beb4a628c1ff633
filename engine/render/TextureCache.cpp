#include "engine/render/TextureCache.h"

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

namespace engine {

TextureCache& TextureCache::getInstance() {
    static TextureCache* cache = new TextureCache();
    return *cache;
}

std::shared_ptr<Texture> TextureCache::addImage(const std::string& name) {
    if (name.empty()) {
        log("TextureCache: empty image name");
        return nullptr;
    }
    auto it = textures_.find(name);
    if (it != textures_.end()) {
        return it->second;
    }
    Image image;
    if (!image.initWithImageFile(name)) {
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(std::move(image), name);
    textures_[name] = texture;
    return texture;
}

std::shared_ptr<Texture> TextureCache::getTextureForKey(const std::string& name) const {
    auto it = textures_.find(name);
    return it != textures_.end() ? it->second : nullptr;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.use_count() == 1) {
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& name) {
    textures_.erase(name);
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

}  // namespace engine

#pragma once

#include <map>
#include <memory>
#include <string>

namespace engine {

class Texture;

// Textures loaded from image files, by asset name. A texture stays cached while anything uses
// it; `removeUnusedTextures` drops the ones only the cache still holds. Main thread only.
class TextureCache {
public:
    static TextureCache& getInstance();

    // The cached texture or a fresh load; null (logged) when the file is missing or broken.
    std::shared_ptr<Texture> addImage(const std::string& name);
    std::shared_ptr<Texture> getTextureForKey(const std::string& name) const;
    void removeUnusedTextures();
    void removeTextureForKey(const std::string& name);
    void removeAllTextures();
    size_t getTextureCount() const { return textures_.size(); }

private:
    std::map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace engine

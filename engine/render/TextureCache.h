#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Image;
class Renderer;
class Texture;

// Textures loaded from image files, by asset name. A texture stays cached while anything uses
// it; `removeUnusedTextures` drops the ones only the cache still holds. With a renderer set, a
// loaded picture is uploaded at once and its pixels freed (its alpha mask stays for outlines).
// Main thread only.
class TextureCache {
public:
    static TextureCache& getInstance();

    // The cached texture or a fresh load; null (logged) when the file is missing or broken.
    std::shared_ptr<Texture> addImage(const std::string& name);
    // Loads the pictures not cached yet: decoded in parallel on worker threads, each uploaded
    // on this thread as soon as it is decoded. The number now cached of those named.
    size_t preload(const std::vector<std::string>& names);
    // Where pictures are uploaded as they load (the director sets its renderer); may be null.
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    // Bytes held for the cached pictures: in memory here, and their renderer copies (RGBA).
    size_t memoryBytes() const;
    size_t pixelBytes() const;
    std::shared_ptr<Texture> getTextureForKey(const std::string& name) const;
    void removeUnusedTextures();
    void removeTextureForKey(const std::string& name);
    void removeAllTextures();
    size_t getTextureCount() const { return textures_.size(); }

private:
    std::shared_ptr<Texture> adopt(const std::string& name, Image image,
                                   std::vector<uint64_t> mask = {});

    std::map<std::string, std::shared_ptr<Texture>> textures_;
    Renderer* renderer_ = nullptr;
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Types.h"
#include "engine/render/Image.h"

namespace engine {

// A picture that nodes draw from: the pixels (kept in memory) and, once drawn, the renderer's
// copy of them. Shared by the sprites and frames that use it (std::shared_ptr); the texture
// cache keeps the ones loaded from files. `markUpdated` after changing the pixels makes the
// renderer upload them again. Main thread only.
class Texture {
public:
    explicit Texture(Image image, std::string path = "");
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int getPixelsWide() const { return image_.getWidth(); }
    int getPixelsHigh() const { return image_.getHeight(); }
    Size getContentSize() const {
        return {static_cast<float>(image_.getWidth()), static_cast<float>(image_.getHeight())};
    }
    const std::string& getPath() const { return path_; }
    const Image& getImage() const { return image_; }
    Image& editImage() { return image_; }
    void markUpdated() { ++version_; }
    uint64_t getVersion() const { return version_; }

    // The renderer's own copy (backend data, managed by the renderer).
    struct BackendData {
        virtual ~BackendData() = default;
    };
    BackendData* backendData(const void* owner) const {
        return backendOwner_ == owner ? backend_.get() : nullptr;
    }
    void setBackendData(const void* owner, std::unique_ptr<BackendData> data) {
        backendOwner_ = owner;
        backend_ = std::move(data);
    }

private:
    Image image_;
    std::string path_;
    uint64_t version_ = 1;
    const void* backendOwner_ = nullptr;
    std::unique_ptr<BackendData> backend_;
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "engine/render/Image.h"

namespace engine {

// A picture that nodes draw from: its pixels and, once drawn, the renderer's copy of them.
// Shared by the sprites and frames that use it (std::shared_ptr); the texture cache keeps the
// ones loaded from files.
//
// Two kinds: RGBA pictures, and one-channel coverage pages (glyphs), which draw white with the
// coverage as alpha so that the vertex colour tints them. A change of the pixels goes to the
// renderer at the next draw: `markUpdated` uploads the whole picture again, `writeCoverage` only
// the rectangle it wrote.
//
// A picture loaded from a file can let go of its pixels once the renderer holds them
// (`setReleaseAfterUpload`); it then keeps only its alpha mask (one bit a pixel, what outlines
// of hit-tested pictures are traced from) and decodes the file again if a renderer ever needs
// the pixels anew. Main thread only.
class Texture {
public:
    enum class Format { RGBA, COVERAGE };

    explicit Texture(Image image, std::string path = "");
    // A picture from a file whose pixels only the renderer holds (decoded straight into its
    // memory): its size and file here, and the alpha mask once set.
    static std::shared_ptr<Texture> createHeldByRenderer(int width, int height, std::string path);
    // A blank coverage page.
    static std::shared_ptr<Texture> createCoverage(int width, int height,
                                                   std::string name = "glyphs");
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    Format getFormat() const { return format_; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const {
        return {static_cast<float>(width_), static_cast<float>(height_)};
    }
    const std::string& getPath() const { return path_; }

    // RGBA pixels; empty for coverage pages and once released. `pixels()` also decodes a
    // released picture again.
    const Image& getImage() const { return image_; }
    const Image& pixels();
    Image& editImage() { return image_; }
    void markUpdated();

    // Coverage pages: one byte a pixel, rows top to bottom.
    const std::vector<uint8_t>& getCoverage() const { return coverage_; }
    // Copies a w x h block of pixels in this texture's format (rows `pitch` bytes apart) to
    // (x, y); only that block is uploaded again.
    void writePixels(int x, int y, int w, int h, const uint8_t* src, int pitch);
    // A larger picture keeping what it holds at the same place (new pixels are clear).
    void grow(int width, int height);

    // Whether the pixel's alpha is above zero (from the pixels, or from the mask once released).
    bool isOpaque(int x, int y) const;
    // RGBA pictures from files: free the pixels once a renderer holds them.
    void setReleaseAfterUpload(bool release) { releaseAfterUpload_ = release; }
    bool releasesAfterUpload() const { return releaseAfterUpload_; }
    bool hasPixels() const { return !image_.isEmpty() || !coverage_.empty(); }
    // Called by the renderer once its copy is complete.
    void uploaded();
    // The alpha mask kept once the pixels go (one bit a pixel, rows top to bottom); any thread.
    // A mask made ahead (where the picture was decoded) is given with setAlphaMask.
    static std::vector<uint64_t> alphaMaskOf(const Image& image);
    // The same of RGBA pixels anywhere in memory, rows `pitch` bytes apart, into `mask` (which
    // the caller may have sized already, so that it lives on the caller's thread's heap).
    static void alphaMaskOf(const uint8_t* rgba, int width, int height, size_t pitch,
                            std::vector<uint64_t>& mask);
    void setAlphaMask(std::vector<uint64_t> mask);
    // Bytes held in memory by this object (pixels, coverage and mask), not the renderer's copy.
    size_t memoryBytes() const;
    // Four bytes a pixel of every RGBA picture alive, wherever its pixels are (here or in the
    // renderer): what the pictures cost a phone's texture memory, cached or only shown.
    static size_t liveRgbaBytes();

    uint64_t getVersion() const { return version_; }
    // What changed since the renderer's last upload (pixels, top-left origin); empty when
    // nothing or when `fullUpload` says the whole picture must go.
    const Rect& getDirtyRect() const { return dirty_; }
    bool needsFullUpload() const { return fullUpload_; }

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
    Texture() = default;
    void addDirty(const Rect& r);
    // This picture's part of liveRgbaBytes, added (+1) or taken away (-1).
    void countLive(int sign) const;

    Format format_ = Format::RGBA;
    int width_ = 0;
    int height_ = 0;
    Image image_;
    std::vector<uint8_t> coverage_;
    std::vector<uint64_t> mask_;  // released pictures: one bit a pixel, alpha > 0
    std::string path_;
    bool releaseAfterUpload_ = false;
    uint64_t version_ = 1;
    Rect dirty_;
    bool fullUpload_ = true;
    const void* backendOwner_ = nullptr;
    std::unique_ptr<BackendData> backend_;
};

}  // namespace engine

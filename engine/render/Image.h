#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Allocates bytes without clearing them first: pixels about to be overwritten (decoded or copied
// in) are not written twice.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
    template <typename U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Pixels in memory: RGBA, 8 bits a channel, rows top to bottom. Loads PNG/JPEG files (asset
// names or full paths) and writes PNG files. WebP files are read through the host's decoder
// when it has one (a web page, where the browser decodes them); a WebP stands in for a PNG of
// the same name that is not there. A failed load leaves an empty image and logs one line. A
// file declaring more than kMaxSide pixels a side or kMaxPixels in all is refused before it is
// decoded. Any thread (it touches no shared state), but setHostDecoder before any load.
class Image {
public:
    // Decodes the picture file at `path` (full path) into `width` x `height` RGBA pixels at
    // `out`, rows `pitch` bytes apart; false when it cannot.
    using HostDecoder = bool (*)(const std::string& path, uint8_t* out, int width, int height,
                                 size_t pitch);
    // The host's decoder of WebP files; null (the default) leaves them unreadable.
    static void setHostDecoder(HostDecoder decoder);
    // The file of a picture by asset name or full path: the file itself, else, where the host
    // decodes WebP, "name.webp" for a missing "name.png"; empty when neither is there.
    static std::string fileOfPicture(const std::string& name);

    // Largest picture we decode: 16384 a side and 64 megapixels (256 MiB as RGBA) in all, four
    // times the largest atlas page.
    static constexpr int kMaxSide = 16384;
    static constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

    // Makes, once and for the whole process, the pixel-format records SDL shares between the
    // pictures it decodes. Called on the main thread before pictures are decoded on several
    // threads at once: SDL hands every new picture the one record of its layout, which would
    // otherwise be made by whichever decoding thread came first.
    static void prepareForDecodingThreads();
    // The width and height an encoded PNG, JPEG or WebP file declares, read from its header
    // alone; false for other formats and broken headers (such files are not decoded at all).
    static bool declaredSize(const uint8_t* data, size_t size, int& width, int& height);
    // The same from the first bytes of a file (full path); false also for a size beyond the
    // limits below and a header found further in than those bytes.
    static bool declaredSizeOfFile(const std::string& path, int& width, int& height);
    static bool sizeWithinLimits(int width, int height);
    // Whether encoded file contents can hold the picture their header declares, before any
    // memory is made for it: a PNG whose compressed data could never inflate to its rows (or,
    // for a picture compressed far better than pictures are, does not when tried) declares a
    // size it does not have. True for a JPEG (whose decoder allocates as it reads) and for
    // what is no picture at all (refused later by the decoder).
    static bool dataCanHoldDeclaredSize(const uint8_t* data, size_t size);

    Image() = default;
    Image(int width, int height);

    // By asset name or full path; false (logged) when missing or not an image.
    bool initWithImageFile(const std::string& name);
    // Encoded file contents (PNG or JPEG; a WebP is read from its file, by the host).
    bool initWithImageData(const uint8_t* data, size_t size);
    // Decodes encoded file contents (PNG or JPEG, never WebP) into memory the caller holds: `width`
    // x `height` RGBA pixels, rows `pitch` bytes apart, as a renderer's texture memory is. False
    // when the file is not such a picture of exactly that size (what was written then is
    // undefined). Any thread.
    static bool decodeInto(const uint8_t* data, size_t size, uint8_t* out, int width, int height,
                           size_t pitch);
    bool initWithRawData(const uint8_t* rgba, int width, int height);
    // The picture as PNG bytes; false when it is empty or cannot be encoded.
    bool encodePng(std::string& png) const;
    // PNG, replacing the file whole (see FileUtils::writeFileAtomically); the folder must exist.
    // False (logged) on failure.
    bool saveToFile(const std::string& fullPath) const;

    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    const uint8_t* getData() const { return pixels_.data(); }
    uint8_t* getData() { return pixels_.data(); }
    size_t getDataLen() const { return pixels_.size(); }
    // RGBA of one pixel (0 outside).
    uint32_t getPixel(int x, int y) const;
    void setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Copies `src` with its top-left corner at (x, y), clipped.
    void blit(const Image& src, int x, int y);

private:
    // The WebP at `path`, of the size its header declares, through the host's decoder.
    bool initWithHostDecoder(const std::string& path, int width, int height);
    static bool decodePngInto(const uint8_t* data, size_t size, uint8_t* out, int width, int height,
                              size_t pitch);
    static bool decodeJpegInto(const uint8_t* data, size_t size, uint8_t* out, int width,
                               int height, size_t pitch);

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t, UninitialisedAllocator<uint8_t>> pixels_;
};

}  // namespace engine

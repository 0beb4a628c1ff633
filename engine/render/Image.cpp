#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MappedFile.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// Pictures are for the user's other programs too (viewers, the file manager).
constexpr unsigned kPictureFileMode = 0644;

uint32_t bigEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// The size in a PNG's first chunk, which the format requires to be its header.
bool pngSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 24 || std::memcmp(data, kSignature, 8) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0) {
        return false;
    }
    width = bigEndian(data + 16, 4);
    height = bigEndian(data + 20, 4);
    return true;
}

// The size in a JPEG's start-of-frame segment, found by walking the segments before it.
bool jpegSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return false;
    }
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {
            return false;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        const uint32_t length = bigEndian(data + at + 2, 2);
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (length < 7 || at + 9 > size) {
                return false;
            }
            height = bigEndian(data + at + 5, 2);
            width = bigEndian(data + at + 7, 2);
            return true;
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2) {
            return false;  // the picture data or the end came before any frame
        }
        at += 2 + length;
    }
    return false;
}

}  // namespace

bool Image::declaredSize(const uint8_t* data, size_t size, int& width, int& height) {
    width = 0;
    height = 0;
    uint32_t w = 0;
    uint32_t h = 0;
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX) ||
        !(pngSize(data, size, w, h) || jpegSize(data, size, w, h))) {
        return false;
    }
    if (w == 0 || h == 0 || w > INT_MAX || h > INT_MAX) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool Image::declaredSizeOfFile(const std::string& path, int& width, int& height) {
    width = 0;
    height = 0;
    uint8_t head[4096];
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ssize_t n = 0;
    do {
        n = ::read(fd, head, sizeof head);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n > 0 && declaredSize(head, static_cast<size_t>(n), width, height) &&
           sizeWithinLimits(width, height);
}

bool Image::sizeWithinLimits(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaxPixels;
}

void Image::prepareForDecodingThreads() {
    // Every layout a PNG or JPEG decodes to here, and the RGBA pictures are converted to;
    // held until the process ends. (SDL shares only the records of layouts without a palette;
    // each paletted surface gets a record of its own, so those need nothing made here.)
    static const bool prepared = [] {
        for (Uint32 layout : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_ARGB8888,
                              SDL_PIXELFORMAT_BGRA32, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR24,
                              SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888}) {
            SDL_AllocFormat(layout);
        }
        return true;
    }();
    (void)prepared;
}

Image::Image(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

bool Image::initWithImageFile(const std::string& name) {
    std::string path = FileUtils::getInstance().fullPathForFilename(name);
    if (path.empty()) {
        log("Image: file not found: %s", name.c_str());
        *this = Image();
        return false;
    }
    MappedFile data(path);
    int width = 0;
    int height = 0;
    if (declaredSize(data.data(), data.size(), width, height) && !sizeWithinLimits(width, height)) {
        log("Image: %s declares %d x %d pixels, more than an image may have (%d a side, %llu "
            "in all)",
            name.c_str(), width, height, kMaxSide, static_cast<unsigned long long>(kMaxPixels));
        *this = Image();
        return false;
    }
    if (!initWithImageData(data.data(), data.size())) {
        log("Image: not a readable image: %s", name.c_str());
        return false;
    }
    return true;
}

bool Image::initWithImageData(const uint8_t* data, size_t size) {
    *this = Image();
    int declaredWidth = 0;
    int declaredHeight = 0;
    // The size is checked before decoding: a small file may declare a picture of gigabytes.
    if (!declaredSize(data, size, declaredWidth, declaredHeight) ||
        !sizeWithinLimits(declaredWidth, declaredHeight)) {
        return false;
    }
    Image decoded;
    decoded.width_ = declaredWidth;
    decoded.height_ = declaredHeight;
    decoded.pixels_.resize(static_cast<size_t>(declaredWidth) * declaredHeight * 4);
    if (!decodeInto(data, size, decoded.pixels_.data(), declaredWidth, declaredHeight,
                    static_cast<size_t>(declaredWidth) * 4)) {
        return false;
    }
    *this = std::move(decoded);
    return true;
}

bool Image::decodeInto(const uint8_t* data, size_t size, uint8_t* out, int width, int height,
                       size_t pitch) {
    int declaredWidth = 0;
    int declaredHeight = 0;
    if (out == nullptr || !declaredSize(data, size, declaredWidth, declaredHeight) ||
        declaredWidth != width || declaredHeight != height || !sizeWithinLimits(width, height) ||
        pitch < static_cast<size_t>(width) * 4 || pitch > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    // Decoded by the loader of the format the header showed, and no other: SDL_image would
    // otherwise guess again from the contents (and take a file with "<svg" in it for a
    // drawing of any size).
    uint32_t pngWidth = 0;
    uint32_t pngHeight = 0;
    if (pngSize(data, size, pngWidth, pngHeight)) {
        return decodePngInto(data, size, out, width, height, pitch);
    }
    return decodeJpegInto(data, size, out, width, height, pitch);
}

bool Image::decodePngInto(const uint8_t* data, size_t size, uint8_t* out, int width, int height,
                          size_t pitch) {
    // libpng writes the rows straight where they belong: no picture in between.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, data, size) == 0) {
        return false;
    }
    if (png.width != static_cast<png_uint_32>(width) ||
        png.height != static_cast<png_uint_32>(height)) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    // The stride counts components, which are bytes at 8 bits a channel. A failed read frees
    // the reader itself.
    return png_image_finish_read(&png, nullptr, out, static_cast<png_int_32>(pitch), nullptr) != 0;
}

bool Image::decodeJpegInto(const uint8_t* data, size_t size, uint8_t* out, int width, int height,
                           size_t pitch) {
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (rw == nullptr) {
        return false;
    }
    SDL_Surface* loaded = IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (loaded == nullptr) {
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        return false;
    }
    const bool fits = rgba->w == width && rgba->h == height;
    if (fits) {
        SDL_LockSurface(rgba);
        for (int y = 0; y < height; ++y) {
            std::memcpy(
                out + static_cast<size_t>(y) * pitch,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(width) * 4);
        }
        SDL_UnlockSurface(rgba);
    }
    SDL_FreeSurface(rgba);
    return fits;
}

bool Image::initWithRawData(const uint8_t* rgba, int width, int height) {
    if (rgba == nullptr || width <= 0 || height <= 0) {
        *this = Image();
        return false;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    return true;
}

bool Image::encodePng(std::string& png) const {
    png.clear();
    if (isEmpty()) {
        return false;
    }
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<size_t>(size));
    };
    return stbi_write_png_to_func(append, &png, width_, height_, 4, pixels_.data(), width_ * 4) !=
           0;
}

bool Image::saveToFile(const std::string& fullPath) const {
    if (isEmpty()) {
        log("Image: nothing to save to %s", fullPath.c_str());
        return false;
    }
    // Encoded in memory first, then put in place whole: a full disk or a planted link never
    // leaves a broken picture, and the folder is the caller's to make.
    std::string png;
    if (!encodePng(png)) {
        log("Image: cannot encode %s", fullPath.c_str());
        return false;
    }
    std::string reason;
    if (!FileUtils::writeFileAtomically(fullPath, png, &reason, kPictureFileMode)) {
        log("Image: cannot write %s: %s", fullPath.c_str(), reason.c_str());
        return false;
    }
    return true;
}

uint32_t Image::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void Image::setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

void Image::fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (size_t i = 0; i + 3 < pixels_.size(); i += 4) {
        pixels_[i] = r;
        pixels_[i + 1] = g;
        pixels_[i + 2] = b;
        pixels_[i + 3] = a;
    }
}

void Image::blit(const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height_; ++sy) {
        int dy = y + sy;
        if (dy < 0 || dy >= height_) {
            continue;
        }
        int x0 = std::max(0, x);
        int x1 = std::min(width_, x + src.width_);
        if (x1 <= x0) {
            continue;
        }
        std::memcpy(&pixels_[(static_cast<size_t>(dy) * width_ + x0) * 4],
                    &src.pixels_[(static_cast<size_t>(sy) * src.width_ + (x0 - x)) * 4],
                    static_cast<size_t>(x1 - x0) * 4);
    }
}

}  // namespace engine

#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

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
    // Decoded as it is read: the file's bytes are not gathered in a buffer first.
    if (!initWithRWops(SDL_RWFromFile(path.c_str(), "rb"))) {
        log("Image: not a readable image: %s", name.c_str());
        return false;
    }
    return true;
}

bool Image::initWithImageData(const uint8_t* data, size_t size) {
    *this = Image();
    if (data == nullptr || size == 0) {
        return false;
    }
    return initWithRWops(SDL_RWFromConstMem(data, static_cast<int>(size)));
}

bool Image::initWithRWops(SDL_RWops* rw) {
    *this = Image();
    if (rw == nullptr) {
        return false;
    }
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (loaded == nullptr) {
        return false;
    }
    // PNGs with alpha decode as RGBA already; only other layouts need converting.
    SDL_Surface* rgba = loaded;
    if (loaded->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (rgba == nullptr) {
            return false;
        }
    }
    width_ = rgba->w;
    height_ = rgba->h;
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < height_; ++y) {
        std::memcpy(
            &pixels_[static_cast<size_t>(y) * width_ * 4],
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
            static_cast<size_t>(width_) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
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

bool Image::saveToFile(const std::string& fullPath) const {
    if (isEmpty()) {
        log("Image: nothing to save to %s", fullPath.c_str());
        return false;
    }
    std::string dir = fullPath.substr(0, fullPath.find_last_of('/'));
    if (dir != fullPath && !dir.empty()) {
        FileUtils::createDirectories(dir);
    }
    if (stbi_write_png(fullPath.c_str(), width_, height_, 4, pixels_.data(), width_ * 4) == 0) {
        log("Image: cannot write %s", fullPath.c_str());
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

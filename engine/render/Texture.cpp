/*
 * Keeps a picture's pixels in main memory, as RGBA or one coverage byte per pixel, and tracks what
 * the renderer still has to upload. Changes widen a dirty rectangle or ask for a full upload, and
 * raise the version. uploaded() clears that state and, where the texture allows it, swaps the
 * pixels for a mask of one bit per pixel, from which isOpaque goes on answering.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Goes by the dimensions of living RGBA textures, whether or not their pixels are still in memory
// here.
std::atomic<size_t> liveRgba{0};

}  // namespace

// Members are initialised in the order the class declares them, so the sizes must stay declared
// ahead of image_, which takes the image over.
Texture::Texture(Image image, std::string path)
    : width_(image.getWidth()),
      height_(image.getHeight()),
      image_(std::move(image)),
      path_(std::move(path)) {
    countLive(1);
}

// What was added must later be subtracted at the same size, so a size may change only after the
// old one has been taken off, as grow does.
void Texture::countLive(int sign) const {
    if (format_ != Format::RGBA) {
        return;
    }
    const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    if (sign > 0) {
        liveRgba += bytes;
    } else {
        liveRgba -= bytes;
    }
}

size_t Texture::liveRgbaBytes() {
    return liveRgba.load();
}

std::shared_ptr<Texture> Texture::createHeldByRenderer(int width, int height, std::string path) {
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = std::max(0, width);
    t->height_ = std::max(0, height);
    t->path_ = std::move(path);
    t->releaseAfterUpload_ = true;
    t->countLive(1);
    return t;
}

std::shared_ptr<Texture> Texture::createCoverage(int width, int height, std::string name) {
    std::shared_ptr<Texture> t(new Texture());
    t->format_ = Format::COVERAGE;
    t->width_ = std::max(1, width);
    t->height_ = std::max(1, height);
    t->coverage_.assign(static_cast<size_t>(t->width_) * t->height_, 0);
    t->path_ = std::move(name);
    return t;
}

Texture::~Texture() {
    countLive(-1);
}

const Image& Texture::pixels() {
    // Decodes again only when a mask stands in for the pixels and there is a path to read. A file
    // whose size has changed is refused, and the image returned is then empty.
    if (image_.isEmpty() && format_ == Format::RGBA && !mask_.empty() && !path_.empty()) {
        Image again;
        if (again.initWithImageFile(path_) && again.getWidth() == width_ &&
            again.getHeight() == height_) {
            image_ = std::move(again);
        } else {
            log("Texture: cannot decode %s again", path_.c_str());
        }
    }
    return image_;
}

void Texture::markUpdated() {
    ++version_;
    fullUpload_ = true;
    // The mask describes the old pixels; uploaded() makes a new one if it drops the image.
    mask_.clear();
}

void Texture::addDirty(const Rect& r) {
    // With no area so far, r is taken alone. Otherwise the box grows round both: 10 by 10 at (0,
    // 0) and 10 by 10 at (20, 5) give 30 by 15 at (0, 0).
    if (dirty_.size.width <= 0 || dirty_.size.height <= 0) {
        dirty_ = r;
    } else {
        float x0 = std::min(dirty_.origin.x, r.origin.x);
        float y0 = std::min(dirty_.origin.y, r.origin.y);
        float x1 = std::max(dirty_.origin.x + dirty_.size.width, r.origin.x + r.size.width);
        float y1 = std::max(dirty_.origin.y + dirty_.size.height, r.origin.y + r.size.height);
        dirty_ = Rect(x0, y0, x1 - x0, y1 - y0);
    }
    ++version_;
}

void Texture::writePixels(int x, int y, int w, int h, const uint8_t* src, int pitch) {
    // A block that sticks out anywhere is refused whole, not clipped.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width_ || y + h > height_ || !hasPixels()) {
        return;
    }
    const size_t bpp = format_ == Format::COVERAGE ? 1 : 4;
    uint8_t* dst = format_ == Format::COVERAGE ? coverage_.data() : image_.getData();
    for (int row = 0; row < h; ++row) {
        std::memcpy(dst + (static_cast<size_t>(y + row) * width_ + x) * bpp,
                    src + static_cast<size_t>(row) * pitch, static_cast<size_t>(w) * bpp);
    }
    addDirty(Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                  static_cast<float>(h)));
}

void Texture::grow(int width, int height) {
    if ((width <= width_ && height <= height_) || !hasPixels()) {
        return;
    }
    // Neither side shrinks: growing 100 by 50 to 80 by 70 gives 100 by 70.
    width = std::max(width, width_);
    height = std::max(height, height_);
    if (format_ == Format::COVERAGE) {
        std::vector<uint8_t> grown(static_cast<size_t>(width) * height, 0);
        for (int row = 0; row < height_; ++row) {
            std::memcpy(&grown[static_cast<size_t>(row) * width],
                        &coverage_[static_cast<size_t>(row) * width_], static_cast<size_t>(width_));
        }
        coverage_ = std::move(grown);
    } else {
        Image grown(width, height);
        grown.blit(image_, 0, 0);
        image_ = std::move(grown);
        // Its bits are numbered by the old width.
        mask_.clear();
    }
    countLive(-1);
    width_ = width;
    height_ = height;
    countLive(1);
    ++version_;
    fullUpload_ = true;
}

bool Texture::isOpaque(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return false;
    }
    size_t i = static_cast<size_t>(y) * width_ + x;
    if (format_ == Format::COVERAGE) {
        return coverage_[i] != 0;
    }
    if (!image_.isEmpty()) {
        return (image_.getPixel(x, y) & 0xff) != 0;
    }
    // Bits are numbered row by row: in a width of 70, pixel (6, 1) is number 76, which is bit 12
    // of word 1.
    return !mask_.empty() && ((mask_[i / 64] >> (i % 64)) & 1u) != 0;
}

void Texture::uploaded() {
    dirty_ = Rect();
    fullUpload_ = false;
    if (!releaseAfterUpload_ || format_ != Format::RGBA || image_.isEmpty()) {
        return;
    }
    // Keep the alpha mask, then let the pixels go.
    if (mask_.size() != (static_cast<size_t>(width_) * height_ + 63) / 64) {
        // A mask that already has the right length is kept. 140 pixels need (140 + 63) / 64 = 3
        // words.
        mask_ = alphaMaskOf(image_);
    }
    image_ = Image();
}

std::vector<uint64_t> Texture::alphaMaskOf(const Image& image) {
    std::vector<uint64_t> mask;
    alphaMaskOf(image.getData(), image.getWidth(), image.getHeight(),
                static_cast<size_t>(image.getWidth()) * 4, mask);
    return mask;
}

void Texture::alphaMaskOf(const uint8_t* rgba, int width, int height, size_t pitch,
                          std::vector<uint64_t>& mask) {
    const size_t n = static_cast<size_t>(std::max(0, width)) * std::max(0, height);
    mask.assign((n + 63) / 64, 0);
    // The bits run on from row to row; a word is gathered in a register and stored once full,
    // and whole words of a row are gathered 64 pixels at a time.
    uint64_t* out = mask.data();
    uint64_t word = 0;
    unsigned used = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* alpha = rgba + static_cast<size_t>(y) * pitch + 3;
        int x = 0;
        while (x < width) {
            // Possible only at a word boundary. With rows of 70, the first row stores a whole word
            // and leaves 6 bits; the second starts at bit 6 and goes pixel by pixel.
            if (used == 0 && width - x >= 64) {
                uint64_t whole = 0;
                for (int k = 0; k < 64; ++k) {
                    whole |= static_cast<uint64_t>(alpha[static_cast<size_t>(x + k) * 4] != 0) << k;
                }
                *out++ = whole;
                x += 64;
                continue;
            }
            word |= static_cast<uint64_t>(alpha[static_cast<size_t>(x) * 4] != 0) << used;
            ++x;
            if (++used == 64) {
                *out++ = word;
                word = 0;
                used = 0;
            }
        }
    }
    // After a multiple of 64 pixels nothing is left and out points past the last word, so the
    // store must be skipped.
    if (used != 0) {
        *out = word;
    }
}

// The bits must be laid out as alphaMaskOf does for this texture's size, since isOpaque indexes
// them that way.
void Texture::setAlphaMask(std::vector<uint64_t> mask) {
    mask_ = std::move(mask);
}

size_t Texture::memoryBytes() const {
    return image_.getDataLen() + coverage_.size() + mask_.size() * sizeof(uint64_t);
}

}  // namespace engine

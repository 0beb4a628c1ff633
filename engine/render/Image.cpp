#include "engine/render/Image.h"

#include <SDL.h>
#include <png.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MappedFile.h"
#include "engine/render/ImageLibrary.h"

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

// Most significant byte first: 0x01 0x02 gives 258. At most four bytes fit in the result.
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
    // 24 bytes cover the signature (8), chunk length (4), chunk type (4), width (4) and height
    // (4). The size test comes first so that the comparisons stay inside the data.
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
    // Skips the two-byte start marker; from here `at` should stand on the 0xFF that opens a
    // segment.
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
        // The length counts its own two bytes but not the two of the marker.
        const uint32_t length = bigEndian(data + at + 2, 2);
        // C4, C8 and CC lie in the frame range but are not frames: Huffman tables, a reserved code
        // and arithmetic coding settings.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // Length (2), precision (1), height (2) and width (2) make 7 bytes, or 9 with the
            // marker. Height is stored before width.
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
        // A segment at 2 with length 16 puts the next marker at 20.
        at += 2 + length;
    }
    return false;
}

// The chunks of a PNG: the header's fields and the total length of the picture data.
struct PngLayout {
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    uint64_t dataBytes = 0;
    std::vector<std::pair<const uint8_t*, size_t>> data;  // each IDAT chunk's contents
};

bool pngLayout(const uint8_t* bytes, size_t size, PngLayout& layout) {
    if (!pngSize(bytes, size, layout.width, layout.height) || size < 33) {
        return false;
    }
    layout.bitDepth = bytes[24];
    layout.colourType = bytes[25];
    layout.interlace = bytes[28];
    size_t at = 8;
    while (at + 12 <= size) {
        const uint32_t length = bigEndian(bytes + at, 4);
        if (length > size - at - 12) {
            break;  // a cut file: what it holds so far
        }
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) {
            layout.data.emplace_back(bytes + at + 8, length);
            layout.dataBytes += length;
        } else if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) {
            break;
        }
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}

// The bytes the picture data of such a PNG inflates to: each row of each pass, and the filter
// byte before it.
uint64_t pngRawBytes(const PngLayout& layout) {
    int channels = 1;
    switch (layout.colourType) {
        case 2:
            channels = 3;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            channels = 1;
    }
    const uint64_t bitsPerPixel = static_cast<uint64_t>(channels) * std::max(1, layout.bitDepth);
    auto rows = [&](uint64_t width, uint64_t height) {
        return width == 0 || height == 0 ? 0 : height * (1 + (width * bitsPerPixel + 7) / 8);
    };
    if (layout.interlace == 0) {
        return rows(layout.width, layout.height);
    }
    // Adam7: where each of the seven passes starts and how far apart its pixels are.
    static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& pass : kPass) {
        const uint64_t w = (layout.width + pass[2] - 1 - pass[0]) / pass[2];
        const uint64_t h = (layout.height + pass[3] - 1 - pass[1]) / pass[3];
        total += rows(layout.width > static_cast<uint32_t>(pass[0]) ? w : 0,
                      layout.height > static_cast<uint32_t>(pass[1]) ? h : 0);
    }
    return total;
}

// Deflate gives at most about 1032 bytes for one it reads; a margin for the stream's framing.
constexpr uint64_t kMostInflatedPerByte = 1033;
constexpr uint64_t kInflateSlack = 4096;
// Pictures compress by far less than this; one declared to inflate further is tried first.
constexpr uint64_t kLikelyInflatedPerByte = 64;
// Below this a declared size is taken at its word: the memory it costs is small.
constexpr uint64_t kTrustedRawBytes = 8ull << 20;

// Whether the picture data inflates to at least `wanted` bytes, found by inflating it into a
// small buffer that is thrown away as it fills.
bool inflatesToAtLeast(const PngLayout& layout, uint64_t wanted) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    std::vector<uint8_t> scratch(64 * 1024);
    uint64_t produced = 0;
    bool ended = false;
    for (size_t chunk = 0; chunk < layout.data.size() && !ended && produced < wanted; ++chunk) {
        stream.next_in = const_cast<Bytef*>(layout.data[chunk].first);
        stream.avail_in = static_cast<uInt>(layout.data[chunk].second);
        while (stream.avail_in > 0 && produced < wanted) {
            stream.next_out = scratch.data();
            stream.avail_out = static_cast<uInt>(scratch.size());
            const int rc = inflate(&stream, Z_NO_FLUSH);
            produced += scratch.size() - stream.avail_out;
            if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) {
                ended = true;
                break;
            }
            if (rc == Z_BUF_ERROR && stream.avail_out != 0) {
                break;  // nothing more to be had from this chunk
            }
        }
    }
    inflateEnd(&stream);
    return produced >= wanted;
}

}  // namespace

bool Image::dataCanHoldDeclaredSize(const uint8_t* data, size_t size) {
    PngLayout layout;
    if (data == nullptr || !pngLayout(data, size, layout)) {
        return true;
    }
    const uint64_t raw = pngRawBytes(layout);
    if (raw > layout.dataBytes * kMostInflatedPerByte + kInflateSlack) {
        return false;
    }
    if (raw <= kTrustedRawBytes || raw <= layout.dataBytes * kLikelyInflatedPerByte) {
        return true;
    }
    return inflatesToAtLeast(layout, raw);
}

// Reads the header only and decodes nothing. On failure both results are 0; on success both are at
// least 1. The limits on an image's size are left to sizeWithinLimits.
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

// The product is taken in 64 bits, as two int sides can overflow an int.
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

// Negative sides become 0, and the zero bytes make every pixel transparent black. The buffer size
// is computed from width_ and height_, so those members must be initialised before pixels_.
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
    if (width > 0 && !dataCanHoldDeclaredSize(data.data(), data.size())) {
        log("Image: %s declares %d x %d pixels, more than its data holds", name.c_str(), width,
            height);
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
        !sizeWithinLimits(declaredWidth, declaredHeight) || !dataCanHoldDeclaredSize(data, size)) {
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

namespace {

// libpng reading from memory; its errors come back here as a jump out of the read.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void readPngBytes(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at) {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

[[noreturn]] void onPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

enum class PngRead { Done, Failed, NotPlain };

// Reads an 8-bit picture without colour management into RGBA rows at `out`. Every chunk's CRC
// is checked as it is read; the zlib stream's own checksum, which proves the same bytes a
// second time, is not computed. NotPlain for pictures of 16 bits a channel or with a colour
// space of their own (gamma, a profile), which libpng's full conversion reads instead.
PngRead readPlainPng(const uint8_t* data, size_t size, uint8_t* out, int width, int height,
                     size_t pitch) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (png == nullptr) {
        return PngRead::Failed;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PngRead::Failed;
    }
    PngSource source{data, size, 0};
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<size_t>(y)] = out + static_cast<size_t>(y) * pitch;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRead::Failed;
    }
    png_set_read_fn(png, &source, readPngBytes);
#if defined(PNG_IGNORE_ADLER32) && defined(PNG_OPTION_ON)
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    const int colour = png_get_color_type(png, info);
    if (png_get_image_width(png, info) != static_cast<png_uint_32>(width) ||
        png_get_image_height(png, info) != static_cast<png_uint_32>(height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRead::Failed;
    }
    if (png_get_bit_depth(png, info) > 8 ||
        png_get_valid(png, info, PNG_INFO_gAMA | PNG_INFO_sRGB | PNG_INFO_iCCP | PNG_INFO_cHRM) !=
            0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRead::NotPlain;
    }
    // Palettes, grey and fewer bits to 8-bit RGB, transparency to alpha, opaque alpha added.
    png_set_expand(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_gray_to_rgb(png);
    }
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0) {
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRead::Failed;
    }
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return PngRead::Done;
}

}  // namespace

bool Image::decodePngInto(const uint8_t* data, size_t size, uint8_t* out, int width, int height,
                          size_t pitch) {
    // libpng writes the rows straight where they belong: no picture in between.
    const PngRead plain = readPlainPng(data, size, out, width, height, pitch);
    if (plain != PngRead::NotPlain) {
        return plain == PngRead::Done;
    }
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
    std::string why;
    const ImageLibrary* library = ImageLibrary::shared(why);
    if (library == nullptr) {
        log("Image: no JPEG decoder (%s)", why.c_str());
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (rw == nullptr) {
        return false;
    }
    SDL_Surface* loaded = library->LoadJPG_RW(rw);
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

// Copies width * height * 4 bytes, so `rgba` must hold that many, with no padding between rows.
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

// Packs red into the top byte and alpha into the lowest: 1, 2, 3, 4 gives 0x01020304. Outside the
// picture it returns 0, the same as a transparent black pixel.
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

// Does nothing on an empty image.
void Image::fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (size_t i = 0; i + 3 < pixels_.size(); i += 4) {
        pixels_[i] = r;
        pixels_[i + 1] = g;
        pixels_[i + 2] = b;
        pixels_[i + 3] = a;
    }
}

// Replaces the pixels, alpha included, without blending. The part of `src` that falls outside is
// cut off.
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
        // With x = -3, a source 10 wide and a target 5 wide, x0 is 0 and x1 is 5: five pixels are
        // copied, starting at source column 3.
        std::memcpy(&pixels_[(static_cast<size_t>(dy) * width_ + x0) * 4],
                    &src.pixels_[(static_cast<size_t>(sy) * src.width_ + (x0 - x)) * 4],
                    static_cast<size_t>(x1 - x0) * 4);
    }
}

}  // namespace engine

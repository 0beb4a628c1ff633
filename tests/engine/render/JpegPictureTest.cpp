/*
 * Checks that JPEG data decodes through an image library opened at run time. The first test
 * encodes its own picture in memory with stb_image_write, so it needs no file on disk, then reads
 * pixels back from the decoded Image. The second asks ImageLibrary for libraries it cannot use and
 * expects null with a message naming the cause.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/render/Image.h"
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

// JPEGs decode through SDL_image, opened by the first of them: a picture of two flat halves
// comes back at its size, opaque, each half near its colour (JPEG is lossy).
TEST(JpegPicture, DecodesThroughTheLibraryOpenedForIt) {
    constexpr int kWidth = 32, kHeight = 16;
    std::string rgb;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The edge at x = 16 falls on a JPEG block boundary, so no block mixes the two
            // colours.
            rgb += x < kWidth / 2 ? std::string("\xC8\x28\x1E", 3) : std::string("\x1E\x50\xDC", 3);
        }
    }
    std::string jpeg;
    // The encoder hands its output over in many pieces, so each is appended; the string travels
    // through the context pointer because a lambda with captures could not become the C callback.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<size_t>(size));
    };
    ASSERT_NE(stbi_write_jpg_to_func(append, &jpeg, kWidth, kHeight, 3, rgb.data(), 95), 0);

    Image image;
    ASSERT_TRUE(
        image.initWithImageData(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()));
    ASSERT_EQ(image.getWidth(), kWidth);
    ASSERT_EQ(image.getHeight(), kHeight);
    // Pixels are packed with red in the top byte and alpha in the lowest. A channel wanted at 200
    // passes from 189 to 211, while alpha must be exactly 255.
    auto near = [](uint32_t pixel, int r, int g, int b) {
        return std::abs(static_cast<int>(pixel >> 24) - r) < 12 &&
               std::abs(static_cast<int>((pixel >> 16) & 0xFF) - g) < 12 &&
               std::abs(static_cast<int>((pixel >> 8) & 0xFF) - b) < 12 && (pixel & 0xFF) == 255;
    };
    EXPECT_TRUE(near(image.getPixel(4, 8), 200, 40, 30)) << std::hex << image.getPixel(4, 8);
    EXPECT_TRUE(near(image.getPixel(28, 8), 30, 80, 220)) << std::hex << image.getPixel(28, 8);
}

TEST(JpegPicture, ALibraryThatIsNotSdlImageSaysWhy) {
    std::string error;
    EXPECT_EQ(ImageLibrary::open("libomb-no-such-library.so.1", error), nullptr);
    EXPECT_NE(error.find("libomb-no-such-library.so.1"), std::string::npos) << error;
    // This library does load, so the failure has to come from looking up the entry point.
    EXPECT_EQ(ImageLibrary::open("libc.so.6", error), nullptr);
    EXPECT_NE(error.find("libc.so.6: the library has no IMG_LoadJPG_RW"), std::string::npos)
        << error;
}

}  // namespace
}  // namespace engine

// Pictures of every PNG layout decode to the same RGBA pixels as libpng's own full conversion
// gives them.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Image.h"

namespace {

// The picture as libpng's simplified reader gives it in RGBA.
std::vector<uint8_t> referenceRgba(const std::vector<uint8_t>& file, int& width, int& height) {
    // libpng requires the struct zeroed and its version set before any simplified-API call.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> out;
    if (png_image_begin_read_from_memory(&png, file.data(), file.size()) == 0) {
        // Empty tells the caller that reading failed; width and height are then left as they were.
        return out;
    }
    width = static_cast<int>(png.width);
    height = static_cast<int>(png.height);
    // The format has to be chosen between the two read calls: it decides both the conversion and
    // the buffer size computed next.
    png.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, out.data(), 0, nullptr) == 0) {
        out.clear();
    }
    return out;
}

TEST(PngDecodeTest, EveryLayoutDecodesAsLibpngConvertsIt) {
    struct Case {
        const char* name;
        png_uint_32 format;
    };
    const Case cases[] = {
        {"grey", PNG_FORMAT_GRAY},
        {"grey and alpha", PNG_FORMAT_GA},
        {"RGB", PNG_FORMAT_RGB},
        {"RGBA", PNG_FORMAT_RGBA},
        {"palette", PNG_FORMAT_RGB_COLORMAP},
        {"palette with transparency", PNG_FORMAT_RGBA_COLORMAP},
    };
    // Unequal sides make a swap of width and height show up in the size checks.
    constexpr int kWidth = 37, kHeight = 23;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pattern with few enough colours for a palette, and clear, half and opaque alpha.
        std::vector<uint8_t> rgba(kWidth * kHeight * 4);
        // Every channel depends only on x % 4 and y % 4, so there are at most 16 colours. At x =
        // 5, y = 2 the pixel is 80, 140, 180 with alpha (10 % 4) * 85 = 170.
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const int x = i % kWidth, y = i / kWidth;
            rgba[i * 4 + 0] = static_cast<uint8_t>((x % 4) * 80);
            rgba[i * 4 + 1] = static_cast<uint8_t>((y % 4) * 70);
            rgba[i * 4 + 2] = static_cast<uint8_t>(((x + y) % 4) * 60);
            rgba[i * 4 + 3] = static_cast<uint8_t>(((x * y) % 4) * 85);
        }
        png_image write{};
        write.version = PNG_IMAGE_VERSION;
        write.width = kWidth;
        write.height = kHeight;
        write.format = PNG_FORMAT_RGBA;
        // Converted into the layout under test by libpng itself, through a first encoding.
        png_alloc_size_t bytes = 0;
        // With a null buffer libpng writes nothing and only reports the size needed, so each
        // encoding takes two calls.
        ASSERT_NE(png_image_write_to_memory(&write, nullptr, &bytes, 0, rgba.data(), 0, nullptr),
                  0);
        std::vector<uint8_t> first(bytes);
        ASSERT_NE(
            png_image_write_to_memory(&write, first.data(), &bytes, 0, rgba.data(), 0, nullptr), 0);
        png_image read{};
        read.version = PNG_IMAGE_VERSION;
        ASSERT_NE(png_image_begin_read_from_memory(&read, first.data(), bytes), 0);
        read.format = c.format;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(read));
        std::vector<uint8_t> colourMap(PNG_IMAGE_COLORMAP_SIZE(read));
        // Layouts without alpha have the clear and half-clear pixels blended onto this colour.
        const png_color background{30, 60, 90};
        ASSERT_NE(png_image_finish_read(&read, &background, pixels.data(), 0, colourMap.data()), 0)
            << read.message;
        png_image out{};
        out.version = PNG_IMAGE_VERSION;
        out.width = kWidth;
        out.height = kHeight;
        out.format = c.format;
        // The read sets how many palette entries it filled, and the writer needs that count to go
        // with the colour map.
        out.colormap_entries = read.colormap_entries;
        png_alloc_size_t fileBytes = 0;
        ASSERT_NE(png_image_write_to_memory(&out, nullptr, &fileBytes, 0, pixels.data(), 0,
                                            colourMap.data()),
                  0);
        std::vector<uint8_t> file(fileBytes);
        ASSERT_NE(png_image_write_to_memory(&out, file.data(), &fileBytes, 0, pixels.data(), 0,
                                            colourMap.data()),
                  0);
        file.resize(fileBytes);

        int width = 0, height = 0;
        // The reference comes from the finished file rather than from the starting pattern,
        // because dropping alpha or going to grey or a palette changes the pixels.
        const std::vector<uint8_t> expected = referenceRgba(file, width, height);
        ASSERT_FALSE(expected.empty());
        engine::Image image;
        ASSERT_TRUE(image.initWithImageData(file.data(), file.size()));
        ASSERT_EQ(image.getWidth(), width);
        ASSERT_EQ(image.getHeight(), height);
        // std::equal reads as many bytes from the image as the reference has, here 37 * 23 * 4 =
        // 3404, so the size checks above must pass first.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.getData()));
    }
}

}  // namespace

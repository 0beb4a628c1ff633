/*
 * Draws a few pictures in memory and registers them as named sprite frames, without reading an
 * image file. loadExampleAtlas paints every shape into one image through a coverage test,
 * describes the regions in a property list built as text, and hands the list and the texture to
 * the frame cache. The rectangles in the paint calls and in the frameEntry calls describe one
 * layout, so they have to change together.
 */
#include "engine/examples/ExampleAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"

namespace engine::examples {

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// Fills the pixels of a region whose coverage test says so, 4x4 samples a pixel.
template <class Inside>
void paint(Image& image, int x0, int y0, int w, int h, Rgba c, Inside inside) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875
                    // of the pixel.
                    hits += inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f) ? 1 : 0;
                }
            }
            if (hits == 0) {
                continue;
            }
            uint32_t old = image.getPixel(x0 + x, y0 + y);
            // The colour's alpha times the covered share: an opaque colour with 8 of 16 hits gives
            // 0.5. Over an all-zero pixel, red 214 then becomes 107 and alpha 127.
            float a = c.a / 255.0f * hits / 16.0f;
            auto mix = [&](int shift, uint8_t v) {
                float o = static_cast<float>((old >> shift) & 0xFF);
                return static_cast<uint8_t>(o * (1 - a) + v * a);
            };
            uint8_t oa = static_cast<uint8_t>(old & 0xFF);
            image.setPixel(x0 + x, y0 + y, mix(24, c.r), mix(16, c.g), mix(8, c.b),
                           static_cast<uint8_t>(std::min(255.0f, oa + a * (255 - oa))));
        }
    }
}

bool inStar(float x, float y, float cx, float cy, float outer, float inner) {
    // The allowed radius swings between inner and outer with the angle. Adding 2.5 pi keeps the
    // fmod argument positive and puts a tip straight up in the picture, where y grows downwards.
    float angle = std::atan2(y - cy, x - cx);
    float r = std::hypot(x - cx, y - cy);
    float sector = std::fmod(angle + 3.14159265f * 2.5f, 2.0f * 3.14159265f / 5.0f);
    // This is 1 at the borders of a sector, the tips, and 0 in its middle, the notches. With radii
    // 23 and 10, a quarter of the way in gives 10 + 13 * 0.5 = 16.5.
    float t = std::abs(sector / (2.0f * 3.14159265f / 5.0f) - 0.5f) * 2.0f;
    return r <= inner + (outer - inner) * t;
}

// A 40 x 24 leaf picture, pixel (px, py) from its top-left.
bool inLeaf(float px, float py) {
    float nx = (px - 20.0f) / 19.0f, ny = (py - 12.0f) / 10.0f;
    // The extra term makes the ellipse thinner to the right and fuller to the left, which gives
    // the leaf its point.
    return nx * nx + ny * ny * (1.0f + nx * 0.4f) <= 1.0f;
}

// For a rotated frame, w and h are the upright size, not the size of the region in the image.
std::string frameEntry(const std::string& name, int x, int y, int w, int h, bool rotated,
                       float offX, float offY, int srcW, int srcH) {
    auto pair = [](float a, float b) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "{%g,%g}", a, b);
        return std::string(buf);
    };
    std::string s = "<key>" + name + "</key><dict>";
    s += "<key>frame</key><string>{" + pair(x, y) + "," + pair(w, h) + "}</string>";
    s += "<key>offset</key><string>" + pair(offX, offY) + "</string>";
    s += std::string("<key>rotated</key>") + (rotated ? "<true/>" : "<false/>");
    s += "<key>sourceColorRect</key><string>{" + pair(0, 0) + "," + pair(w, h) + "}</string>";
    s += "<key>sourceSize</key><string>" + pair(srcW, srcH) + "</string></dict>";
    return s;
}

}  // namespace

void loadExampleAtlas() {
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    // The apple stands for the whole set, so later calls return without painting again.
    if (cache.hasSpriteFrame("example/apple.png")) {
        return;
    }
    Image image(256, 256);
    // apple: a trimmed 56 x 60 region of a 64 x 64 picture, lowered by 2.
    paint(image, 0, 0, 56, 60, {214, 40, 40, 255},
          [](float x, float y) { return std::hypot(x - 28.0f, y - 34.0f) <= 26.0f; });
    // Painted after the red body, so the green covers it where the two overlap.
    paint(image, 0, 0, 56, 60, {70, 150, 40, 255}, [](float x, float y) {
        return std::hypot((x - 36.0f) / 9.0f, (y - 8.0f) / 4.5f) <= 1.0f;
    });
    // leaf: 40 x 24, stored turned 90 degrees clockwise in a 24 x 40 region at (64, 0).
    paint(image, 64, 0, 24, 40, {60, 160, 60, 255},
          [](float x, float y) { return inLeaf(y, 23.999f - x); });
    // star: 48 x 48 at (96, 0).
    paint(image, 96, 0, 48, 48, {250, 200, 20, 255},
          [](float x, float y) { return inStar(x, y, 24.0f, 25.0f, 23.0f, 10.0f); });
    // two blink frames: 32 x 32 at (144, 0) and (176, 0).
    paint(image, 144, 0, 32, 32, {60, 90, 200, 255},
          [](float x, float y) { return std::hypot(x - 16.0f, y - 16.0f) <= 15.0f; });
    paint(image, 176, 0, 32, 32, {200, 90, 200, 255},
          [](float x, float y) { return std::hypot(x - 16.0f, y - 16.0f) <= 9.0f; });
    // buttons: 200 x 64 rounded rectangles at (0, 64) and (0, 128).
    auto rounded = [](float x, float y) {
        // Distance to the rectangle inset by 12, zero inside it: 188 = 200 - 12 and 52 = 64 - 12.
        // Corners become arcs of radius 12; the point (1, 1) has 121 + 121 = 242, more than 144,
        // and stays outside.
        float dx = std::max({12.0f - x, 0.0f, x - 188.0f});
        float dy = std::max({12.0f - y, 0.0f, y - 52.0f});
        return dx * dx + dy * dy <= 144.0f;
    };
    paint(image, 0, 64, 200, 64, {235, 130, 40, 255}, rounded);
    paint(image, 0, 128, 200, 64, {170, 80, 20, 255}, rounded);

    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key>"
        "<dict>";
    // Centred, the 60 rows would leave 2 free above and below in 64; the offset of -2 moves all 4
    // to the top.
    plist += frameEntry("example/apple.png", 0, 0, 56, 60, false, 0, -2, 64, 64);
    // Listed as 40 x 24 although the image holds it as 24 x 40; the rotated flag tells the two
    // apart.
    plist += frameEntry("example/leaf.png", 64, 0, 40, 24, true, 0, 0, 40, 24);
    plist += frameEntry("example/star.png", 96, 0, 48, 48, false, 0, 0, 48, 48);
    plist += frameEntry("example/blink_1.png", 144, 0, 32, 32, false, 0, 0, 32, 32);
    plist += frameEntry("example/blink_2.png", 176, 0, 32, 32, false, 0, 0, 32, 32);
    plist += frameEntry("example/button_off.png", 0, 64, 200, 64, false, 0, 0, 200, 64);
    plist += frameEntry("example/button_on.png", 0, 128, 200, 64, false, 0, 0, 200, 64);
    plist +=
        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict>"
        "</plist>";
    // The image is moved into the texture, so all painting has to be done by now.
    auto texture = std::make_shared<Texture>(std::move(image), "example-atlas");
    cache.addSpriteFramesWithContent(plist, texture, "examples");
}

}  // namespace engine::examples

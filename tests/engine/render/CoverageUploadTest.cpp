#include <cstdlib>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;

namespace {

using CoverageUploadTest = EngineTest;

// A glyph page's coverage goes to the renderer a band of rows at a time: a page taller than
// several bands, and a change that straddles their edges, come out row for row as the coverage
// says (white with that alpha, here over black).
TEST_F(CoverageUploadTest, PagesAndChangesAcrossBandsComeOutAsTheCoverageSays) {
    constexpr int kWide = 1024, kHigh = 200;  // 16-row bands at this width: twelve and a part
    auto coverageAt = [](int x, int y, int round) {
        return static_cast<uint8_t>((x * 7 + y * 13 + round * 101) % 251);
    };
    std::vector<uint8_t> coverage(static_cast<size_t>(kWide) * kHigh);
    for (int y = 0; y < kHigh; ++y) {
        for (int x = 0; x < kWide; ++x) {
            coverage[static_cast<size_t>(y) * kWide + x] = coverageAt(x, y, 0);
        }
    }
    std::shared_ptr<Texture> page = Texture::createCoverage(kWide, kHigh);
    page->writePixels(0, 0, kWide, kHigh, coverage.data(), kWide);
    auto sprite = Sprite::createWithTexture(page);
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);

    auto renderer = SdlRenderer::createOffscreen(kWide, kHigh);
    ASSERT_NE(renderer, nullptr);
    renderer->setDesignToPixel({1, 0, 0, -1, 0, static_cast<float>(kHigh)});
    auto draw = [&] {
        renderer->beginFrame(Color4B(0, 0, 0, 255));
        sprite->visit(*renderer, DrawState{});
        renderer->endFrame();
        Image out;
        EXPECT_TRUE(renderer->readPixels(out));
        return out;
    };
    // Rows 50 to 149 of columns 100 to 899 change: across two band edges, inside the rows.
    constexpr int kX = 100, kY = 50, kW = 800, kH = 100;
    auto expected = [&](int x, int y, int round) {
        const bool changed = round == 1 && x >= kX && x < kX + kW && y >= kY && y < kY + kH;
        return coverageAt(x, y, changed ? 1 : 0);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the whole page" : "a change across bands");
        if (round == 1) {
            std::vector<uint8_t> patch(static_cast<size_t>(kW) * kH);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    patch[static_cast<size_t>(y) * kW + x] = coverageAt(kX + x, kY + y, 1);
                }
            }
            page->writePixels(kX, kY, kW, kH, patch.data(), kW);
        }
        const Image shown = draw();
        ASSERT_EQ(shown.getWidth(), kWide);
        ASSERT_EQ(shown.getHeight(), kHigh);
        int wrong = 0;
        for (int y = 0; y < kHigh; ++y) {
            for (int x = 0; x < kWide; ++x) {
                const int grey = static_cast<int>(shown.getPixel(x, y) >> 24);
                wrong += std::abs(grey - expected(x, y, round)) > 1 ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A page that grows after it was drawn goes to the renderer again at its new size: what it held
// comes out where it was, and the rows it gained are clear until something is written there.
TEST_F(CoverageUploadTest, APageDrawnThenGrownComesOutWholeAtItsNewSize) {
    constexpr int kWide = 256, kHigh = 128, kGrownHigh = 192;
    auto coverageAt = [](int x, int y) { return static_cast<uint8_t>((x * 5 + y * 11) % 251); };
    std::vector<uint8_t> coverage(static_cast<size_t>(kWide) * kHigh);
    for (int y = 0; y < kHigh; ++y) {
        for (int x = 0; x < kWide; ++x) {
            coverage[static_cast<size_t>(y) * kWide + x] = coverageAt(x, y);
        }
    }
    std::shared_ptr<Texture> page = Texture::createCoverage(kWide, kHigh);
    page->writePixels(0, 0, kWide, kHigh, coverage.data(), kWide);

    auto renderer = SdlRenderer::createOffscreen(kWide, kGrownHigh);
    ASSERT_NE(renderer, nullptr);
    renderer->setDesignToPixel({1, 0, 0, -1, 0, static_cast<float>(kGrownHigh)});
    // The page drawn whole at the top of the frame, over black.
    auto draw = [&] {
        auto sprite = Sprite::createWithTexture(page);
        sprite->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        sprite->setPosition(Vec2(0, static_cast<float>(kGrownHigh)));
        renderer->beginFrame(Color4B(0, 0, 0, 255));
        sprite->visit(*renderer, DrawState{});
        renderer->endFrame();
        Image out;
        EXPECT_TRUE(renderer->readPixels(out));
        return out;
    };
    auto wrongPixels = [&](const Image& shown, int rows) {
        int wrong = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < kWide; ++x) {
                const int expected = y < kHigh ? coverageAt(x, y) : 0;
                wrong += std::abs(static_cast<int>(shown.getPixel(x, y) >> 24) - expected) > 1;
            }
        }
        return wrong;
    };
    EXPECT_EQ(wrongPixels(draw(), kHigh), 0);

    page->grow(kWide, kGrownHigh);
    ASSERT_EQ(page->getPixelsHigh(), kGrownHigh);
    EXPECT_EQ(wrongPixels(draw(), kGrownHigh), 0);
}

}  // namespace

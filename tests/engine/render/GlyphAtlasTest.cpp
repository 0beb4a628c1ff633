#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Utf8.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Label.h"
#include "engine/render/Texture.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;

namespace {

class GlyphAtlasTest : public EngineTest {
protected:
    void TearDown() override {
        Label::setGlyphScale(1.0f);
        EngineTest::TearDown();
    }
};

constexpr const char* kFont = "fonts/JK_Gothic_M.ttf";
constexpr int kWidth = 900;
constexpr int kHeight = 160;

// A text of `length` distinct CJK ideographs, different for every `n`.
std::string cjkText(int n, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        appendUtf8(out, static_cast<char32_t>(0x4E00 + (n * length + i) * 7 % 0x5000));
    }
    return out;
}

// One renderer kept for the whole session, as the window keeps its own: the pages it holds are
// updated as glyphs are added, never made afresh.
class Session {
public:
    Session() : renderer_(SdlRenderer::createOffscreen(kWidth, kHeight)) {
        renderer_->setDesignToPixel({1, 0, 0, -1, 0, static_cast<float>(kHeight)});
    }
    bool ok() const { return renderer_ != nullptr; }
    Image draw(const std::string& text, float size, const Color4B& color) {
        auto label = Label::createWithTTF(text, kFont, size);
        label->setTextColor(color);
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        label->setPosition(4, 4);
        renderer_->beginFrame(Color4B::WHITE);
        label->visit(*renderer_, DrawState{});
        renderer_->endFrame();
        Image out;
        renderer_->readPixels(out);
        return out;
    }

private:
    std::unique_ptr<SdlRenderer> renderer_;
};

int differingPixels(const Image& a, const Image& b) {
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y) {
        for (int x = 0; x < a.getWidth(); ++x) {
            n += a.getPixel(x, y) != b.getPixel(x, y) ? 1 : 0;
        }
    }
    return n;
}

int inkedPixels(const Image& a) {
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y) {
        for (int x = 0; x < a.getWidth(); ++x) {
            n += a.getPixel(x, y) != rgba(255, 255, 255) ? 1 : 0;
        }
    }
    return n;
}

// A long session at a tablet's glyph scale: hundreds of distinct texts at several sizes and
// colours fill many glyph pages; every text drawn again at the end looks as it did the first
// time.
TEST_F(GlyphAtlasTest, TextsDrawnLateInALongSessionMatchTheirFirstDrawing) {
    Label::setGlyphScale(2.0f);
    Session session;
    ASSERT_TRUE(session.ok());
    const float sizes[] = {22, 30, 40, 52};
    const Color4B colors[] = {Color4B::BLACK,
                              Color4B(200, 30, 30, 255),
                              Color4B(30, 120, 200, 255),
                              Color4B(90, 60, 20, 255),
                              Color4B(10, 150, 60, 255),
                              Color4B(120, 0, 120, 255),
                              Color4B(250, 120, 0, 255),
                              Color4B(60, 60, 60, 255),
                              Color4B(0, 90, 90, 255),
                              Color4B(140, 140, 0, 255)};
    struct Drawn {
        std::string text;
        float size;
        Color4B color;
        Image first;
    };
    std::vector<Drawn> drawn;
    for (int n = 0; n < 240; ++n) {
        Drawn d{cjkText(n, 7), sizes[n % 4], colors[n % 10], Image()};
        d.first = session.draw(d.text, d.size, d.color);
        ASSERT_GT(inkedPixels(d.first), 200) << "text " << n << " drawn at all";
        drawn.push_back(std::move(d));
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        const Drawn& d = drawn[i];
        Image again = session.draw(d.text, d.size, d.color);
        EXPECT_EQ(differingPixels(d.first, again), 0) << "text " << i << " at size " << d.size;
    }
}

// Glyph pages grow with what they hold, keep text as one byte of coverage a pixel, and are
// shared by every font and size.
TEST_F(GlyphAtlasTest, PagesGrowWithWhatTheyHoldAndAreShared) {
    FontAtlas::clearCache();
    FontAtlas* small = FontAtlas::get(kFont, 20);
    FontAtlas* large = FontAtlas::get(kFont, 40);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    const FontAtlas::Glyph& a = small->glyph(U'A');
    const FontAtlas::Glyph& b = large->glyph(U'B');
    ASSERT_TRUE(a.hasBitmap);
    ASSERT_TRUE(b.hasBitmap);
    EXPECT_EQ(a.page, b.page);
    EXPECT_EQ(a.page->getFormat(), Texture::Format::COVERAGE);
    EXPECT_LE(a.page->getPixelsWide() * a.page->getPixelsHigh(), 128 * 128);
    EXPECT_EQ(a.page->memoryBytes(),
              static_cast<size_t>(a.page->getPixelsWide() * a.page->getPixelsHigh()));

    // Filling it makes it grow; what it held stays where it was.
    const Rect before = a.rect;
    std::vector<uint8_t> firstGlyph;
    auto copyOf = [](const Texture& page, const Rect& r) {
        std::vector<uint8_t> out;
        for (int y = 0; y < static_cast<int>(r.size.height); ++y) {
            for (int x = 0; x < static_cast<int>(r.size.width); ++x) {
                out.push_back(
                    page.getCoverage()[static_cast<size_t>(r.origin.y + y) * page.getPixelsWide() +
                                       static_cast<size_t>(r.origin.x + x)]);
            }
        }
        return out;
    };
    firstGlyph = copyOf(*a.page, before);
    for (char32_t c = 0x4E00; c < 0x4E00 + 60; ++c) {
        large->glyph(c);
    }
    EXPECT_GT(a.page->getPixelsWide() * a.page->getPixelsHigh(), 128 * 128);
    EXPECT_EQ(copyOf(*a.page, before), firstGlyph);
}

// A page doubles until it is as wide as it goes and half as high; from there it grows by a
// quarter of the largest page at a time (the renderer keeps four bytes a pixel of it), and once
// it is full the next glyph starts a page of its own. Every glyph stays where it was put.
TEST_F(GlyphAtlasTest, FullWidthPagesGrowByAQuarterAtATime) {
    FontAtlas::clearCache();
    FontAtlas* atlas = FontAtlas::get(kFont, 96);
    ASSERT_NE(atlas, nullptr);
    struct Placed {
        const Texture* page;
        Rect rect;
        std::vector<uint8_t> coverage;
    };
    auto coverageOf = [](const Texture& page, const Rect& r) {
        std::vector<uint8_t> out;
        for (int y = 0; y < static_cast<int>(r.size.height); ++y) {
            const size_t row = static_cast<size_t>(r.origin.y + y) * page.getPixelsWide();
            for (int x = 0; x < static_cast<int>(r.size.width); ++x) {
                out.push_back(page.getCoverage()[row + static_cast<size_t>(r.origin.x + x)]);
            }
        }
        return out;
    };
    std::vector<std::pair<int, int>> sizes;  // of the first page, each time it changed
    std::shared_ptr<Texture> first;
    std::vector<Placed> placed;
    bool secondPage = false;
    for (char32_t c = 0x4E00; c < 0x4E00 + 4000 && !secondPage; ++c) {
        const FontAtlas::Glyph& g = atlas->glyph(c);
        if (!g.hasBitmap) {
            continue;
        }
        if (!first) {
            first = g.page;
        }
        if (g.page != first) {
            secondPage = true;
            continue;
        }
        const std::pair<int, int> size{first->getPixelsWide(), first->getPixelsHigh()};
        if (sizes.empty() || sizes.back() != size) {
            sizes.push_back(size);
        }
        placed.push_back({g.page.get(), g.rect, coverageOf(*g.page, g.rect)});
    }
    ASSERT_TRUE(secondPage) << "the font ran out of glyphs before the first page was full";
    // Each size in turn (a glyph may find room only after two of them, so some pass unseen),
    // and the last three always seen: the full-width page grows by 256 rows, not by 512.
    const std::vector<std::pair<int, int>> steps = {{128, 128},  {256, 128},  {256, 256},
                                                    {512, 256},  {512, 512},  {1024, 512},
                                                    {1024, 768}, {1024, 1024}};
    auto step = steps.begin();
    for (const auto& size : sizes) {
        step = std::find(step, steps.end(), size);
        ASSERT_NE(step, steps.end()) << size.first << " x " << size.second << " out of turn";
    }
    ASSERT_GE(sizes.size(), 3u);
    const std::vector<std::pair<int, int>> last(sizes.end() - 3, sizes.end());
    const std::vector<std::pair<int, int>> quarterSteps = {{1024, 512}, {1024, 768}, {1024, 1024}};
    EXPECT_EQ(last, quarterSteps);
    int moved = 0;
    for (const Placed& p : placed) {
        moved += coverageOf(*first, p.rect) == p.coverage ? 0 : 1;
    }
    EXPECT_EQ(moved, 0);
}

}  // namespace

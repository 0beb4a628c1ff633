#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/PolygonOutline.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;

namespace {

// Pictures loaded from files let go of their pixels once the renderer holds them.
class TextureMemoryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir_ =
            std::filesystem::temp_directory_path() / ("omb-texture-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // A green disc on a clear 64 x 64 square.
        Image disc(64, 64);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                float dx = x - 31.5f, dy = y - 31.5f;
                if (std::sqrt(dx * dx + dy * dy) < 30) {
                    disc.setPixel(x, y, 20, 200, 40, 255);
                }
            }
        }
        path_ = (dir_ / "disc.png").string();
        ASSERT_TRUE(disc.saveToFile(path_));
    }
    void TearDown() override {
        TextureCache::getInstance().removeAllTextures();
        std::filesystem::remove_all(dir_);
        EngineTest::TearDown();
    }
    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(TextureMemoryTest, PixelsGoOnceDrawnAndOutlinesStillFollowThePicture) {
    auto sprite = Sprite::create(path_);
    ASSERT_NE(sprite->getTexture(), nullptr);
    Texture& texture = *sprite->getTexture();
    EXPECT_EQ(texture.memoryBytes(), 64u * 64u * 4u);
    const PolygonInfo before = PolygonOutline::forSprite(*sprite);
    ASSERT_FALSE(before.vertices.empty());

    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Image drawn = drawAlone(*sprite, 64, 64);
    EXPECT_EQ(drawn.getPixel(32, 32), rgba(20, 200, 40));
    EXPECT_EQ(drawn.getPixel(1, 1), rgba(0, 0, 0)) << "the corners stay clear";

    // Only the alpha mask stays: one bit a pixel.
    EXPECT_TRUE(texture.getImage().isEmpty());
    EXPECT_EQ(texture.memoryBytes(), 64u * 64u / 8u);
    EXPECT_TRUE(texture.isOpaque(32, 32));
    EXPECT_FALSE(texture.isOpaque(1, 1));
    const PolygonInfo after = PolygonOutline::forSprite(*sprite);
    EXPECT_EQ(after.vertices.size(), before.vertices.size());
    for (size_t i = 0; i < before.vertices.size() && i < after.vertices.size(); ++i) {
        EXPECT_EQ(after.vertices[i], before.vertices[i]) << i;
    }

    // A renderer that never saw it (another frame size) gets the pixels decoded again.
    Image again = drawAlone(*sprite, 64, 64);
    EXPECT_EQ(again.getPixel(32, 32), rgba(20, 200, 40));
}

TEST_F(TextureMemoryTest, PicturesMadeInMemoryKeepTheirPixels) {
    Image image(4, 4);
    image.fill(255, 0, 0, 255);
    auto texture = std::make_shared<Texture>(std::move(image), "made");
    auto sprite = Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    drawAlone(*sprite, 4, 4);
    EXPECT_FALSE(texture->getImage().isEmpty());
}

// Atlases load together: decoded on worker threads, uploaded on this one as each is ready. A
// missing or broken file is logged and left out; the others load all the same.
TEST_F(TextureMemoryTest, PicturesPreloadTogetherAndUploadAtOnce) {
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        Image image(32 + i, 16);
        image.fill(static_cast<uint8_t>(40 * i), 100, 200, 255);
        names.push_back((dir_ / ("picture-" + std::to_string(i) + ".png")).string());
        ASSERT_TRUE(image.saveToFile(names.back()));
    }
    const std::string broken = (dir_ / "broken.png").string();
    {
        std::ofstream out(broken);
        out << "not a picture";
    }
    std::vector<std::string> asked = names;
    asked.push_back(broken);
    asked.push_back((dir_ / "missing.png").string());
    asked.push_back(names.front());  // twice

    auto renderer = SdlRenderer::createOffscreen(8, 8);
    ASSERT_NE(renderer, nullptr);
    director().setRenderer(renderer.get());
    TextureCache& cache = TextureCache::getInstance();
    EXPECT_EQ(cache.preload(asked), names.size() + 1);
    director().setRenderer(nullptr);

    EXPECT_TRUE(logged("broken.png"));
    EXPECT_TRUE(logged("missing.png"));
    for (size_t i = 0; i < names.size(); ++i) {
        std::shared_ptr<Texture> texture = cache.getTextureForKey(names[i]);
        ASSERT_NE(texture, nullptr) << names[i];
        EXPECT_EQ(texture->getPixelsWide(), 32 + static_cast<int>(i));
        // Uploaded as it loaded: only the mask is left here.
        EXPECT_TRUE(texture->getImage().isEmpty());
        EXPECT_TRUE(texture->isOpaque(3, 3));
        // The renderer's copy shows the picture.
        auto sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        Image drawn = drawAlone(*sprite, 8, 8);
        EXPECT_EQ(drawn.getPixel(2, 2), rgba(static_cast<uint8_t>(40 * i), 100, 200));
    }
    EXPECT_EQ(cache.pixelBytes(), [&] {
        size_t total = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            total += (32 + i) * 16 * 4;
        }
        return total;
    }());
}

// The software renderer's textures are plain memory: pictures are decoded straight into them,
// and the renderer that loaded them draws them without their pixels ever being held here. A
// picture broken past its header is decoded again the usual way, which says what is wrong;
// this thread does the caller's side work while it waits.
TEST_F(TextureMemoryTest, PicturesDecodeStraightIntoTheRendererThatDrawsThem) {
    // The last one large enough for memory made ahead on a worker.
    auto widthOf = [](size_t i) { return i == 4 ? 720 : 24; };
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        Image image(widthOf(i), 20 + i);
        image.fill(static_cast<uint8_t>(50 * i), 120, 30, 255);
        image.setPixel(0, 0, 0, 0, 0, 0);  // one clear corner, for the mask
        names.push_back((dir_ / ("direct-" + std::to_string(i) + ".png")).string());
        ASSERT_TRUE(image.saveToFile(names.back()));
    }
    // A true header, then the picture cut short.
    const std::string cut = (dir_ / "cut.png").string();
    {
        std::ifstream in(names.front(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(cut, std::ios::binary);
        out << bytes.substr(0, 40);
    }
    std::vector<std::string> asked = names;
    asked.push_back(cut);

    auto renderer = SdlRenderer::createOffscreen(32, 32);
    ASSERT_NE(renderer, nullptr);
    director().setRenderer(renderer.get());
    TextureCache& cache = TextureCache::getInstance();
    int sideWork = 0;
    EXPECT_EQ(cache.preload(asked, [&] { return ++sideWork < 3; }), names.size());
    EXPECT_TRUE(logged("cut.png"));
    EXPECT_EQ(cache.getTextureForKey(cut), nullptr);
    EXPECT_LE(sideWork, 3) << "side work stops once it says it is done";

    renderer->setDesignToPixel({1, 0, 0, -1, 0, 32.0f});
    for (size_t i = 0; i < names.size(); ++i) {
        std::shared_ptr<Texture> texture = cache.getTextureForKey(names[i]);
        ASSERT_NE(texture, nullptr) << names[i];
        EXPECT_EQ(texture->getPixelsHigh(), 20 + static_cast<int>(i));
        EXPECT_TRUE(texture->getImage().isEmpty());
        EXPECT_EQ(texture->memoryBytes(), (widthOf(i) * (20 + i) + 63) / 64 * 8) << "only the mask";
        EXPECT_FALSE(texture->isOpaque(0, 0));
        EXPECT_TRUE(texture->isOpaque(5, 5));
        auto sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        renderer->beginFrame(Color4B(0, 0, 0, 255));
        sprite->visit(*renderer, DrawState{});
        renderer->endFrame();
        Image drawn;
        ASSERT_TRUE(renderer->readPixels(drawn));
        EXPECT_EQ(drawn.getPixel(10, 28), rgba(static_cast<uint8_t>(50 * i), 120, 30)) << i;
        EXPECT_TRUE(texture->getImage().isEmpty()) << "drawn from the renderer's memory";
    }
    director().setRenderer(nullptr);
}

// Pictures started ahead (the first scene's, while the process starts) decode while this thread
// does other work; the preload that asks for them takes them as they come, a broken one is
// decoded again the usual way, which says what is wrong, and one nobody asks for is cached once
// loaded, like any other, until it is dropped as unused. A renderer change lets the loads under
// way finish first.
TEST_F(TextureMemoryTest, PicturesStartedAheadAreTakenByThePreloadThatAsksForThem) {
    auto widthOf = [](size_t i) { return i % 2 == 0 ? 700 : 30; };  // large and small
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        Image image(widthOf(i), 24);
        image.fill(static_cast<uint8_t>(40 * i), 90, 160, 255);
        image.setPixel(0, 0, 0, 0, 0, 0);
        names.push_back((dir_ / ("ahead-" + std::to_string(i) + ".png")).string());
        ASSERT_TRUE(image.saveToFile(names.back()));
    }
    const std::string cut = (dir_ / "cut-ahead.png").string();
    {
        std::ifstream in(names.front(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(cut, std::ios::binary);
        out << bytes.substr(0, 60);
    }
    const std::string unasked = names.back();

    auto renderer = SdlRenderer::createOffscreen(32, 32);
    ASSERT_NE(renderer, nullptr);
    director().setRenderer(renderer.get());
    TextureCache& cache = TextureCache::getInstance();
    std::vector<std::string> ahead = names;
    ahead.push_back(cut);
    cache.prefetch(ahead);
    cache.continueLoads();

    std::vector<std::string> asked(names.begin(), names.end() - 1);
    asked.push_back(cut);
    asked.push_back(names.front());  // twice
    EXPECT_EQ(cache.preload(asked), asked.size() - 1);
    EXPECT_TRUE(logged("cut-ahead.png"));
    EXPECT_EQ(cache.getTextureForKey(cut), nullptr);

    renderer->setDesignToPixel({1, 0, 0, -1, 0, 32.0f});
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        std::shared_ptr<Texture> texture = cache.getTextureForKey(names[i]);
        ASSERT_NE(texture, nullptr) << names[i];
        EXPECT_EQ(texture->getPixelsWide(), widthOf(i));
        EXPECT_TRUE(texture->getImage().isEmpty()) << "decoded into the renderer's memory";
        EXPECT_FALSE(texture->isOpaque(0, 0));
        EXPECT_TRUE(texture->isOpaque(5, 5));
        auto sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        renderer->beginFrame(Color4B(0, 0, 0, 255));
        sprite->visit(*renderer, DrawState{});
        renderer->endFrame();
        Image drawn;
        ASSERT_TRUE(renderer->readPixels(drawn));
        EXPECT_EQ(drawn.getPixel(10, 20), rgba(static_cast<uint8_t>(40 * i), 90, 160)) << i;
    }
    // The one nobody asked for comes in with the loads' end, here the renderer's change.
    director().setRenderer(nullptr);
    ASSERT_NE(cache.getTextureForKey(unasked), nullptr);
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureForKey(unasked), nullptr);

    // Started and left: the renderer's change finishes them before it goes.
    director().setRenderer(renderer.get());
    cache.removeAllTextures();
    cache.prefetch(names);
    director().setRenderer(nullptr);
    EXPECT_EQ(cache.getTextureCount(), names.size());
}

// Decoding into memory laid out as a texture's: rows further apart than the picture is wide,
// the bytes between them untouched; a size other than the file's is refused.
TEST_F(TextureMemoryTest, PicturesDecodeIntoRowsOfAnyPitch) {
    std::ifstream in(path_, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const uint8_t*>(file.data());
    Image reference;
    ASSERT_TRUE(reference.initWithImageData(data, file.size()));

    const size_t pitch = 64 * 4 + 12;
    std::vector<uint8_t> memory(pitch * 64, 0xAB);
    ASSERT_TRUE(Image::decodeInto(data, file.size(), memory.data(), 64, 64, pitch));
    for (int y = 0; y < 64; ++y) {
        EXPECT_EQ(std::memcmp(&memory[y * pitch], reference.getData() + y * 64 * 4, 64 * 4), 0)
            << "row " << y;
        EXPECT_EQ(memory[y * pitch + 64 * 4], 0xAB) << "past row " << y;
    }
    EXPECT_FALSE(Image::decodeInto(data, file.size(), memory.data(), 63, 64, pitch));
    EXPECT_FALSE(Image::decodeInto(data, file.size(), memory.data(), 64, 64, 64 * 4 - 1));
    EXPECT_FALSE(Image::decodeInto(data, 30, memory.data(), 64, 64, pitch)) << "cut short";
}

// The mask of rows of every length against the pixels it stands for: its bits run on from row
// to row (so whole words straddle rows), rows may lie further apart than they are wide, and the
// last word's unused bits stay clear.
TEST(TextureAlphaMask, FollowsEveryPixelWhateverTheWidthAndPitch) {
    struct Case {
        int width, height, padding;
    };
    for (const Case c : {Case{1, 3, 0}, Case{63, 5, 0}, Case{64, 3, 8}, Case{65, 4, 4},
                         Case{130, 7, 0}, Case{200, 3, 12}}) {
        const size_t pitch = static_cast<size_t>(c.width) * 4 + c.padding;
        std::vector<uint8_t> rgba(pitch * c.height, 0xFF);  // padding opaque: must not show
        auto clear = [&](int x, int y) { return (x * 7 + y * 3) % 5 == 0 || x == c.width - 1; };
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                rgba[y * pitch + x * 4 + 3] = clear(x, y) ? 0 : static_cast<uint8_t>(1 + x % 200);
            }
        }
        std::vector<uint64_t> mask;
        Texture::alphaMaskOf(rgba.data(), c.width, c.height, pitch, mask);
        const size_t pixels = static_cast<size_t>(c.width) * c.height;
        ASSERT_EQ(mask.size(), (pixels + 63) / 64) << c.width << " x " << c.height;
        for (size_t bit = 0; bit < mask.size() * 64; ++bit) {
            const bool set = ((mask[bit / 64] >> (bit % 64)) & 1) != 0;
            const bool expected = bit < pixels && !clear(static_cast<int>(bit % c.width),
                                                         static_cast<int>(bit / c.width));
            ASSERT_EQ(set, expected) << c.width << " x " << c.height << ", bit " << bit;
        }
    }
}

}  // namespace

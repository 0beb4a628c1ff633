#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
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

}  // namespace

/*
 * Loads sprite atlases from files and from plist text built inside the tests, then checks the
 * stored frame records and the pixels they give when drawn. Frames enter through
 * addSpriteFramesWithFile or addSpriteFramesWithContent and are looked up by name.
 * Sprite::createWithSpriteFrameName and drawAlone then turn them into an Image whose pixels can be
 * sampled. The frame cache and the texture cache are singletons shared by the tests, so frames
 * have to be removed between tests. Bad input must end in a log line and an empty or partial
 * result, and the later tests pack their own pages to check turned frames and frame edges exactly.
 */
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;

namespace {

// Both caches outlive a single test, so the fixture empties them before and after each one; counts
// and lookups then depend only on what the test itself loads.
class SpriteFrameCacheTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SpriteFrameCache::getInstance().removeSpriteFrames();
        TextureCache::getInstance().removeAllTextures();
    }
    void TearDown() override {
        // The caches are emptied while whatever the base fixture set up is still in place, the
        // reverse of the order in SetUp.
        SpriteFrameCache::getInstance().removeSpriteFrames();
        TextureCache::getInstance().removeAllTextures();
        EngineTest::TearDown();
    }
    SpriteFrameCache& cache() { return SpriteFrameCache::getInstance(); }
};

TEST_F(SpriteFrameCacheTest, ReadsFramesOffsetsSizesAndRotation) {
    ASSERT_EQ(cache().addSpriteFramesWithFile("atlas/fixture.plist"), 3u);
    auto plain = cache().getSpriteFrameByName("plain.png");
    auto turned = cache().getSpriteFrameByName("turned.png");
    auto trimmed = cache().getSpriteFrameByName("trimmed.png");
    // This must be an ASSERT: the lines below dereference all three frames.
    ASSERT_TRUE(plain && turned && trimmed);
    EXPECT_EQ(plain->rect, Rect(0, 0, 16, 16));
    EXPECT_FALSE(plain->rotated);
    EXPECT_TRUE(turned->rotated);
    // The rect of a turned frame keeps the upright size. It is 16 x 8 here, although the packed
    // picture covers 8 columns and 16 rows of the page.
    EXPECT_EQ(turned->rect, Rect(16, 0, 16, 8));
    EXPECT_EQ(turned->originalSize, Size(16, 8));
    // The offset moves the trimmed picture from the centre of its original box, with y up, so -3
    // means three units down.
    EXPECT_EQ(trimmed->offset, Vec2(2, -3));
    EXPECT_EQ(trimmed->originalSize, Size(16, 16));
    EXPECT_EQ(plain->texture, turned->texture) << "one texture for the atlas";
    EXPECT_TRUE(cache().isSpriteFramesWithFileLoaded("atlas/fixture.plist"));
}

// The count covers real frames only: the alias resolves, yet the load reports 1. An alias gives
// back the same frame object as the real name, not a copy.
TEST_F(SpriteFrameCacheTest, FormatThreeWithAliases) {
    ASSERT_EQ(cache().addSpriteFramesWithFile("atlas/format3.plist"), 1u);
    auto frame = cache().getSpriteFrameByName("turned3.png");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->rotated);
    EXPECT_EQ(frame->rect, Rect(16, 0, 16, 8));
    EXPECT_EQ(cache().getSpriteFrameByName("turned3-alias.png"), frame);
}

TEST_F(SpriteFrameCacheTest, RotatedFrameDrawsUpright) {
    cache().addSpriteFramesWithFile("atlas/fixture.plist");
    auto sprite = Sprite::createWithSpriteFrameName("turned.png");
    EXPECT_EQ(sprite->getContentSize(), Size(16, 8));
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // Doubling the size gives each atlas pixel a 2 x 2 block, so the samples stay well clear of
    // the colour seam at x = 16.
    sprite->setScale(2.0f);  // 32 x 16 pixels
    Image out = drawAlone(*sprite, 32, 16);
    ASSERT_FALSE(out.isEmpty());
    // The picture is green on its left half and yellow on its right half.
    EXPECT_EQ(out.getPixel(4, 8), rgba(0, 255, 0));
    // Columns 4 and 27 share row 8. If the picture were drawn still turned, its halves would lie
    // one above the other and both samples would have one colour.
    EXPECT_EQ(out.getPixel(27, 8), rgba(255, 255, 0));
    EXPECT_EQ(out.getPixel(12, 2), rgba(0, 255, 0));
    EXPECT_EQ(out.getPixel(20, 13), rgba(255, 255, 0));
}

TEST_F(SpriteFrameCacheTest, PlainFrameDrawsTopUpAndFlipsOnRequest) {
    cache().addSpriteFramesWithFile("atlas/fixture.plist");
    auto sprite = Sprite::createWithSpriteFrameName("plain.png");
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Image out = drawAlone(*sprite, 16, 16);
    // Row 0 of the image is the top row, so row 2 lies in the upper half of the sprite.
    EXPECT_EQ(out.getPixel(8, 2), rgba(255, 0, 0)) << "red half at the top";
    EXPECT_EQ(out.getPixel(8, 13), rgba(0, 0, 255));
    // The flip has to happen inside the sprite's own box. Mirroring about the bottom-left anchor
    // would move the picture off the target and leave the clear colour at both samples.
    sprite->setFlippedY(true);
    out = drawAlone(*sprite, 16, 16);
    EXPECT_EQ(out.getPixel(8, 2), rgba(0, 0, 255));
    EXPECT_EQ(out.getPixel(8, 13), rgba(255, 0, 0));
}

TEST_F(SpriteFrameCacheTest, TrimmedFrameSitsAtItsOffsetInTheOriginalBox) {
    cache().addSpriteFramesWithFile("atlas/fixture.plist");
    auto sprite = Sprite::createWithSpriteFrameName("trimmed.png");
    // The content size is that of the original 16 x 16 box, not of the 8 x 8 part kept in the
    // atlas, so layout does not depend on trimming.
    EXPECT_EQ(sprite->getContentSize(), Size(16, 16));
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Image out = drawAlone(*sprite, 16, 16);
    // The 8 x 8 white square: centred plus (2, -3) in y-up units -> x 6..13, y-up 1..8, so
    // pixel rows 7..14 from the top.
    EXPECT_EQ(out.getPixel(7, 10), rgba(255, 255, 255));
    // This is the last covered column and row. The two black samples below catch a lost offset:
    // centred without it, the square would cover columns 4..11 and rows 4..11, and so both (4, 10)
    // and (7, 5).
    EXPECT_EQ(out.getPixel(13, 14), rgba(255, 255, 255));
    EXPECT_EQ(out.getPixel(4, 10), rgba(0, 0, 0));
    EXPECT_EQ(out.getPixel(7, 5), rgba(0, 0, 0));
}

TEST_F(SpriteFrameCacheTest, BadAtlasFilesAddNothingAndSayWhy) {
    // Each case gives the words expected in the log and the number of frames added. A file that
    // fails as a whole adds 0, while a frame outside its texture costs only itself, so
    // outside.plist still adds 1.
    struct Case {
        const char* file;
        const char* message;
        size_t frames;
    } cases[] = {
        {"atlas/missing.plist", "not found", 0}, {"atlas/malformed.plist", "malformed", 0},
        {"atlas/notexture.plist", "texture", 0}, {"atlas/outside.plist", "outside", 1},
        {"images/red4x2.png", "malformed", 0},
    };
    for (const Case& c : cases) {
        // Without this, the message of an earlier case could satisfy a later one; "malformed" is
        // expected twice.
        logLines.clear();
        EXPECT_EQ(cache().addSpriteFramesWithFile(c.file), c.frames) << c.file;
        EXPECT_TRUE(logged(c.message)) << c.file;
    }
    // The loop does not empty the cache, so the single frame that was added can still be looked up
    // here.
    EXPECT_TRUE(cache().hasSpriteFrame("inside.png"));
    EXPECT_FALSE(cache().hasSpriteFrame("outside.png"));
}

TEST_F(SpriteFrameCacheTest, MissingFrameGivesAnEmptySpriteAndOneLogLine) {
    auto sprite = Sprite::createWithSpriteFrameName("nowhere.png");
    // A missing frame gives a sprite of zero size, not null, so callers can use the result without
    // a check.
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size::ZERO);
    // The second request for the same name must stay silent; otherwise a sprite created over and
    // over would fill the log.
    auto again = Sprite::createWithSpriteFrameName("nowhere.png");
    int lines = 0;
    for (const auto& l : logLines) {
        lines += l.find("nowhere.png") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
    Image out = drawAlone(*sprite, 4, 4);  // draws nothing, does not crash
    EXPECT_EQ(out.getPixel(2, 2), rgba(0, 0, 0));
}

// A failed change returns false and leaves the sprite as it was: the size is still the 16 x 16 of
// plain.png.
TEST_F(SpriteFrameCacheTest, SetSpriteFrameWithAMissingNameKeepsThePicture) {
    cache().addSpriteFramesWithFile("atlas/fixture.plist");
    auto sprite = Sprite::createWithSpriteFrameName("plain.png");
    EXPECT_FALSE(sprite->setSpriteFrame("gone.png"));
    EXPECT_EQ(sprite->getContentSize(), Size(16, 16));
}

TEST_F(SpriteFrameCacheTest, UnusedTexturesAreDroppedUsedOnesStay) {
    TextureCache& textures = TextureCache::getInstance();
    {
        auto sprite = Sprite::create("images/red4x2.png");
        EXPECT_EQ(sprite->getContentSize(), Size(4, 2));
        cache().addSpriteFramesWithFile("atlas/fixture.plist");
        // One texture belongs to the single image and one to the atlas.
        EXPECT_EQ(textures.getTextureCount(), 2u);
        textures.removeUnusedTextures();
        EXPECT_EQ(textures.getTextureCount(), 2u) << "the sprite and the frames hold them";
    }
    // The sprite died with the block above, and with it the last outside reference to its texture.
    textures.removeUnusedTextures();
    EXPECT_EQ(textures.getTextureCount(), 1u) << "the sprite is gone; the frames still hold theirs";
    // Frames own a share of their texture, so they must go first; removeUnusedTextures drops only
    // what nothing outside the cache holds.
    cache().removeSpriteFrames();
    textures.removeUnusedTextures();
    EXPECT_EQ(textures.getTextureCount(), 0u);
}

TEST_F(SpriteFrameCacheTest, BrokenAndMissingImagesGiveEmptySprites) {
    for (const char* file : {"images/notimage.png", "images/nothing.png", ""}) {
        // Each file has to produce its own log line, so lines from the previous one are dropped.
        logLines.clear();
        auto sprite = Sprite::create(file);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize(), Size::ZERO) << file;
        EXPECT_FALSE(logLines.empty()) << file;
    }
    // The texture cache reports failure as null; it is Sprite::create that turns this into an
    // empty sprite.
    EXPECT_EQ(TextureCache::getInstance().addImage("images/notimage.png"), nullptr);
}

// Numbers in an atlas that no cast may take: the whole atlas or the one frame is refused with
// a line saying why, and the sound frames beside it still load.
TEST_F(SpriteFrameCacheTest, NumbersOutOfRangeAreRefusedBeforeUse) {
    // Builds a plist with a sound good.png and a bad.png whose entries come from the caller. The
    // format is passed with its element tags, so a case can choose a real or an integer.
    auto atlas = [](const std::string& format, const std::string& frame) {
        return "<plist><dict><key>frames</key><dict>"
               "<key>good.png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string></dict>"
               "<key>bad.png</key><dict>" +
               frame + "</dict></dict><key>metadata</key><dict><key>format</key>" + format +
               "</dict></dict></plist>";
    };
    struct Case {
        const char* what;
        std::string plist;
        size_t frames;
        const char* message;
    };
    const std::string two = "<integer>2</integer>";
    // A bad format refuses the atlas, so nothing loads. In format 2 a bad rect or offset drops
    // only bad.png, which leaves 1. The numbers are NaN or too large for the type they would be
    // stored in, and in C++ converting such a floating value to an integer is undefined, so the
    // range has to be checked first.
    const Case cases[] = {
        {"format 3e111", atlas("<real>3e111</real>", ""), 0, "unsupported format"},
        {"format NaN", atlas("<real>nan</real>", ""), 0, "unsupported format"},
        {"format -1", atlas("<integer>-1</integer>", ""), 0, "unsupported format"},
        {"format 1.5", atlas("<real>1.5</real>", ""), 0, "unsupported format"},
        {"a rect of NaN", atlas(two, "<key>frame</key><string>{{-nan,0},{-nan,8}}</string>"), 1,
         "out of range"},
        {"a rect beyond float", atlas(two, "<key>frame</key><string>{{0,0},{1e60,8}}</string>"), 1,
         "out of range"},
        {"an offset of 1e30",
         atlas(two,
               "<key>frame</key><string>{{0,0},{8,8}}</string>"
               "<key>offset</key><string>{1e30,0}</string>"),
         1, "out of range"},
        {"format 0 with a width of 1e300",
         atlas("<integer>0</integer>",
               "<key>x</key><real>0</real><key>y</key><real>0</real>"
               "<key>width</key><real>1e300</real><key>height</key><real>8</real>"),
         0, "out of range"},
    };
    // The plists name no texture; the caller supplies one, and all cases share it.
    auto texture = TextureCache::getInstance().addImage("atlas/fixture.png");
    ASSERT_NE(texture, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with no frames, so a good.png from the previous case cannot hide a
        // failure.
        cache().removeSpriteFrames();
        logLines.clear();
        EXPECT_EQ(cache().addSpriteFramesWithContent(c.plist, texture, c.what), c.frames);
        EXPECT_FALSE(cache().hasSpriteFrame("bad.png"));
        EXPECT_TRUE(logged(c.message));
        // The case name is passed as the atlas name, so this checks that the log says which atlas
        // was refused.
        EXPECT_TRUE(logged(c.what));
    }
}

// A small file declaring a picture of gigabytes is refused from its header, before anything
// is decoded; an unreadable file is one line, as a missing one is.
TEST_F(SpriteFrameCacheTest, ImagesTooLargeOrUnreadableAreMissingPictures) {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> huge = FileUtils::getInstance().getDataFromFile("images/huge60000.png");
    // The file is under 1 KB, yet at four bytes a pixel 60000 x 60000 would need 14.4 GB. The
    // limit therefore has to look at the declared size, not at the size of the file.
    ASSERT_LT(huge.size(), 1024u);
    ASSERT_TRUE(Image::declaredSize(huge.data(), huge.size(), width, height));
    EXPECT_EQ(width, 60000);
    EXPECT_EQ(height, 60000);
    EXPECT_FALSE(Image::sizeWithinLimits(width, height));
    EXPECT_TRUE(Image::sizeWithinLimits(4096, 4096));
    // One pixel past the longest side is refused even when the area is tiny, and a side of zero is
    // refused too.
    EXPECT_FALSE(Image::sizeWithinLimits(Image::kMaxSide + 1, 1));
    EXPECT_FALSE(Image::sizeWithinLimits(0, 10));

    // A JPEG's size comes from its start-of-frame segment, after any other segment.
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46, 0xFF, 0xFF,
                            0xC0, 0x00, 0x11, 0x08, 0xEA, 0x60, 0x00, 0x04, 0x03};
    ASSERT_TRUE(Image::declaredSize(jpeg, sizeof jpeg, width, height));
    // A JPEG frame header stores height before width, so unequal sides show at once if the two are
    // swapped.
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 60000);
    EXPECT_FALSE(Image::declaredSize(jpeg, 12, width, height)) << "cut before the frame";
    EXPECT_FALSE(Image().initWithImageData(jpeg, sizeof jpeg));

    Image image;
    EXPECT_FALSE(image.initWithImageFile("images/huge60000.png"));
    EXPECT_TRUE(image.isEmpty());
    EXPECT_TRUE(logged("60000 x 60000"));
    // The same limit holds for bytes already in memory, not only for files. The texture cache then
    // gives null and the sprite has zero size, as for a missing picture.
    EXPECT_FALSE(image.initWithImageData(huge.data(), huge.size()));
    EXPECT_EQ(TextureCache::getInstance().addImage("images/huge60000.png"), nullptr);
    auto sprite = Sprite::create("images/huge60000.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size::ZERO);

    // Reading /proc/self/mem from its start fails with EIO.
    logLines.clear();
    // A read error gives an empty string, and the log carries both the path and the system's error
    // text. The image and atlas loaders below must fail on the same file as well.
    EXPECT_EQ(FileUtils::getInstance().getStringFromFile("/proc/self/mem"), "");
    EXPECT_TRUE(logged("/proc/self/mem"));
    EXPECT_TRUE(logged("Input/output error"));
    EXPECT_FALSE(image.initWithImageFile("/proc/self/mem"));
    EXPECT_EQ(cache().addSpriteFramesWithFile("/proc/self/mem"), 0u);
}

TEST_F(SpriteFrameCacheTest, ImageRoundTripsThroughPng) {
    Image image(3, 2);
    // The two pixels are opposite corners of a 3 x 2 image, so swapped axes or flipped rows would
    // show. The second is half transparent and must keep its colour unscaled by alpha.
    image.setPixel(0, 0, 10, 20, 30, 255);
    image.setPixel(2, 1, 200, 100, 50, 128);
    std::string path = ::testing::TempDir() + "omb_image_roundtrip.png";
    ASSERT_TRUE(image.saveToFile(path));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(path));
    EXPECT_EQ(back.getPixel(0, 0), rgba(10, 20, 30, 255));
    EXPECT_EQ(back.getPixel(2, 1), rgba(200, 100, 50, 128));
    EXPECT_FALSE(Image().saveToFile(path)) << "an empty image is not written";
}

}  // namespace

namespace {

// This fixture leaves the caches alone, so the test removes its own frames at the end.
class LargeTurnedFrameTest : public EngineTest {};

// Large turned frames once came out misplaced on the software renderer while small ones were
// right; a 400 x 200 picture checks the whole area.
TEST_F(LargeTurnedFrameTest, DrawsUprightEverywhere) {
    const int w = 400, h = 200;
    // The page is 208 x 408: the picture's sides swapped, because it is stored turned, plus a
    // margin of 4 pixels all round.
    Image atlas(h + 8, w + 8);
    // Gives the upright picture, counted from its top left: a red band of 20 rows over green on
    // the left and yellow on the right. It serves both to pack the page and to check the result,
    // and a wrong turn or mirroring moves at least one colour.
    auto colourAt = [&](int px, int py) -> Color4B {
        if (py < 20) {
            return Color4B(255, 0, 0, 255);
        }
        return px < w / 2 ? Color4B(0, 255, 0, 255) : Color4B(255, 255, 0, 255);
    };
    // For example, picture pixel (0, 0) lands at (203, 4) and (0, 199) at (4, 4), so the top edge
    // of the picture becomes the right edge of the packed area.
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            Color4B c = colourAt(px, py);
            // Packed a quarter turn clockwise at (4, 4).
            atlas.setPixel(4 + (h - 1 - py), 4 + px, c.r, c.g, c.b, c.a);
        }
    }
    std::string plist =
        "<plist><dict><key>frames</key><dict><key>big.png</key><dict>"
        "<key>frame</key><string>{{4,4},{400,200}}</string><key>offset</key><string>{0,0}</string>"
        "<key>rotated</key><true/><key>sourceSize</key><string>{400,200}</string></dict></dict>"
        "<key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>";
    auto texture = std::make_shared<Texture>(std::move(atlas), "big");
    ASSERT_EQ(SpriteFrameCache::getInstance().addSpriteFramesWithContent(plist, texture, "big"),
              1u);
    auto sprite = Sprite::createWithSpriteFrameName("big.png");
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Image out = drawAlone(*sprite, w, h);
    // Every seventh pixel in both directions covers the whole area without comparing all 80000.
    for (int y = 2; y < h - 2; y += 7) {
        for (int x = 2; x < w - 2; x += 7) {
            // This skips columns 198..202 and rows 18..22 around the seams.
            if (std::abs(x - w / 2) < 3 || std::abs(y - 20) < 3) {
                continue;  // edges may blend
            }
            Color4B c = colourAt(x, y);
            ASSERT_EQ(out.getPixel(x, y), rgba(c.r, c.g, c.b)) << "at " << x << "," << y;
        }
    }
    // The flip has to mirror the upright picture, not the turned one in the atlas. Only left and
    // right change places; a flip along the wrong axis would move the red band to the bottom.
    sprite->setFlippedX(true);
    out = drawAlone(*sprite, w, h);
    EXPECT_EQ(out.getPixel(10, 100), rgba(255, 255, 0)) << "mirrored: yellow on the left";
    EXPECT_EQ(out.getPixel(390, 100), rgba(0, 255, 0));
    EXPECT_EQ(out.getPixel(200 + 50, 5), rgba(255, 0, 0)) << "still red on top";
    SpriteFrameCache::getInstance().removeSpriteFrames();
}

}  // namespace

namespace {

// As above, the test removes its own frame because this fixture does not clear the caches.
class UprightFrameEdgeTest : public EngineTest {};

// Texture coordinates are fractions of the page in float; on a 41-pixel-wide page the frame
// edge at x = 1 comes back from them as 0.999..., which the software renderer once truncated,
// drawing the neighbour's column at the frame's left edge.
TEST_F(UprightFrameEdgeTest, FrameEdgesAreExactOnAnyPageSize) {
    const int pageWidth = 41, pageHeight = 10;
    Image atlas(pageWidth, pageHeight);
    for (int y = 0; y < pageHeight; ++y) {
        for (int x = 0; x < pageWidth; ++x) {
            // The frame's columns 1..20 are green and the rest of the page is red, so one column
            // taken from either neighbour shows as red.
            const bool inFrame = x >= 1 && x < 21;
            atlas.setPixel(x, y, inFrame ? 0 : 255, inFrame ? 255 : 0, 0, 255);
        }
    }
    std::string plist =
        "<plist><dict><key>frames</key><dict><key>edge.png</key><dict>"
        "<key>frame</key><string>{{1,0},{20,10}}</string><key>offset</key><string>{0,0}</string>"
        "<key>rotated</key><false/><key>sourceSize</key><string>{20,10}</string></dict></dict>"
        "<key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>";
    auto texture = std::make_shared<Texture>(std::move(atlas), "edge");
    ASSERT_EQ(SpriteFrameCache::getInstance().addSpriteFramesWithContent(plist, texture, "edge"),
              1u);
    auto sprite = Sprite::createWithSpriteFrameName("edge.png");
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // The target has exactly the size of the frame, so output column 0 comes from page column 1
    // and output column 19 from page column 20.
    Image out = drawAlone(*sprite, 20, 10);
    for (int y = 0; y < 10; ++y) {
        ASSERT_EQ(out.getPixel(0, y), rgba(0, 255, 0)) << "left edge, row " << y;
        ASSERT_EQ(out.getPixel(19, y), rgba(0, 255, 0)) << "right edge, row " << y;
    }
    SpriteFrameCache::getInstance().removeSpriteFrames();
}

}  // namespace

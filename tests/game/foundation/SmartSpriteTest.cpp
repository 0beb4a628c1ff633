/*
 * Checks how a touch is matched against the visible part of a picture: first a single triangle,
 * then a polygon given as vertices and index triples, then sprites placed in a node tree. The
 * sprite tests use a disc of radius 40 in a square picture, whose corners are transparent. Their
 * points are written in the parent's space, and world() converts them into the world coordinates
 * that hitTest() expects.
 */
#include <gtest/gtest.h>

#include "engine/render/PolygonOutline.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "game/foundation/SmartSprite.h"
#include "tests/support/TestPictures.h"

using engine::Vec2;

namespace {

TEST(IsPointInTriangle, EdgeSignTest) {
    const Vec2 a(0, 0), b(10, 0), c(0, 10);
    struct Case {
        Vec2 p;
        bool inside;
    };
    // Edges and corners count as inside, so (5, 5) on the slanted edge is a hit while (6, 6) is
    // not. There is no margin: y = -0.01 is already a miss.
    const Case cases[] = {
        {{2, 2}, true},       {{0, 0}, true},   {{10, 0}, true},     {{5, 5}, true},  // on the edge
        {{5, 0}, true},       {{0, 5}, true},   {{6, 6}, false},     {{-1, 1}, false},
        {{1, -0.01f}, false}, {{11, 0}, false}, {{0, 10.5f}, false},
    };
    for (const Case& c2 : cases) {
        // Either winding of the same triangle.
        EXPECT_EQ(SmartSprite::isPointInTriangle(c2.p, a, b, c), c2.inside)
            << c2.p.x << "," << c2.p.y;
        // Swapping two corners flips the sign of the edge tests, so neither sign alone may stand
        // for inside.
        EXPECT_EQ(SmartSprite::isPointInTriangle(c2.p, a, c, b), c2.inside)
            << c2.p.x << "," << c2.p.y << " clockwise";
    }
}

TEST(IsPointInTriangle, DegenerateTrianglesHoldOnlyTheirEdges) {
    const Vec2 a(0, 0), b(5, 5), c(10, 10);
    EXPECT_FALSE(SmartSprite::isPointInTriangle({5, 6}, a, b, c));
    EXPECT_FALSE(SmartSprite::isPointInTriangle({3, 0}, a, b, c));
    // For a point on the common line all three edge signs are zero, so signs alone would accept
    // (20, 20); the extent of the triangle has to be checked as well.
    EXPECT_FALSE(SmartSprite::isPointInTriangle({20, 20}, a, b, c));  // on the line, past it
    EXPECT_TRUE(SmartSprite::isPointInTriangle({7, 7}, a, b, c));
    const Vec2 dot(4, 4);
    // With all corners in one place the edges have no length and the signs are zero for whatever
    // point is asked, yet only the dot itself may hit.
    EXPECT_FALSE(SmartSprite::isPointInTriangle({1, 2}, dot, dot, dot));
    EXPECT_TRUE(SmartSprite::isPointInTriangle(dot, dot, dot, dot));
}

TEST(IsPointInPolygon, NeedsAWholeTriangle) {
    engine::PolygonInfo polygon;
    polygon.vertices = {{0, 0}, {10, 0}, {0, 10}};
    // Two indices do not make a triangle, so there is nothing to hit.
    polygon.indices = {0, 1};
    EXPECT_FALSE(SmartSprite::isPointInPolygon(polygon, {1, 1}));
    polygon.indices = {0, 1, 2};
    EXPECT_TRUE(SmartSprite::isPointInPolygon(polygon, {1, 1}));
    polygon.indices = {0, 1, 7};  // an index past the vertices is skipped, not read
    EXPECT_FALSE(SmartSprite::isPointInPolygon(polygon, {1, 1}));
}

class SmartSpriteTest : public ::testing::Test {
protected:
    void SetUp() override { discFile_ = savePicture(drawDisc(40), "smart_sprite_disc.png"); }

    // The sprite under a parent that moves and scales it, so the test goes through both spaces.
    SmartSprite* place(std::unique_ptr<SmartSprite> sprite) {
        // The fixture owns the parent and the parent owns the sprite, so the pointer returned
        // stays valid until place() is called again or the test ends.
        parent_ = engine::Node::create();
        parent_->setPosition(Vec2(100, 200));
        parent_->setScale(2.0f);
        SmartSprite* s = parent_->addChild(std::move(sprite));
        s->setPosition(Vec2(0, 0));  // anchor in the middle: the picture spans -40..40
        return s;
    }
    // With the parent at (100, 200) and scale 2, the point (-37, 37) becomes (26, 274).
    Vec2 world(float x, float y) const { return parent_->convertToWorldSpace(Vec2(x, y)); }

    std::string discFile_;
    std::unique_ptr<engine::Node> parent_;
};

TEST_F(SmartSpriteTest, OutlinedSpriteIgnoresItsTransparentCorners) {
    engine::PicturePolygon polygon = engine::PicturePolygon::fromFile(discFile_);
    ASSERT_NE(polygon.frame, nullptr);
    SmartSprite* sprite = place(SmartSprite::create(polygon));
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 80.0f);

    // About 52 units from the centre, so outside the disc of radius 40, but still inside the
    // square, which reaches to 40 on both axes.
    const Vec2 corner = world(-37, 37);
    const Vec2 centre = world(0, 0);
    const Vec2 outside = world(45, 0);
    EXPECT_TRUE(sprite->hitTest(corner));  // ignoreTransparent is off
    EXPECT_FALSE(sprite->hitTest(outside));
    sprite->setIgnoreTransparent(true);
    EXPECT_FALSE(sprite->hitTest(corner));
    EXPECT_FALSE(sprite->transparentHitTest(corner));
    EXPECT_TRUE(sprite->hitTest(centre));
    // Two units inside the rim: the outline has to follow the disc closely enough not to cut this
    // off.
    EXPECT_TRUE(sprite->hitTest(world(0, -38)));
    EXPECT_FALSE(sprite->hitTest(outside));
}

TEST_F(SmartSpriteTest, SpriteFromAnImageTestsItsQuad) {
    SmartSprite* sprite = place(SmartSprite::create(discFile_));
    sprite->setIgnoreTransparent(true);
    EXPECT_TRUE(sprite->hitTest(world(-37, 37)));
    // Six indices are two triangles, which is the full rectangle. Without an outline the
    // transparent corner therefore stays touchable, even with ignoreTransparent on.
    EXPECT_EQ(sprite->getHitPolygon().indices.size(), 6u);
}

TEST_F(SmartSpriteTest, ConstructorsOfThePlatformSprite) {
    // A null frame gives no sprite at all, while a missing file, tested below, still gives a
    // sprite that cannot be hit.
    EXPECT_EQ(SmartSprite::createWithSpriteFrame(nullptr), nullptr);
    auto fromFile = SmartSprite::create(discFile_);
    ASSERT_TRUE(fromFile->getTexture());
    auto part = SmartSprite::create(discFile_, engine::Rect(0, 0, 20, 10));
    EXPECT_FLOAT_EQ(part->getContentSize().width, 20.0f);
    auto frame = SmartSprite::createWithSpriteFrame(fromFile->getSpriteFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->getContentSize().height, 80.0f);
    auto texture = SmartSprite::createWithTexture(fromFile->getTexture());
    EXPECT_FLOAT_EQ(texture->getContentSize().width, 80.0f);
    auto region =
        SmartSprite::createWithTexture(fromFile->getTexture(), engine::Rect(0, 0, 30, 40), false);
    EXPECT_FLOAT_EQ(region->getContentSize().width, 30.0f);
    auto missing = SmartSprite::create("no_such_picture.png");
    EXPECT_FALSE(missing->hitTest(Vec2(1, 1)));
    // The frame stays empty when the picture cannot be read, so callers can test it before
    // building a sprite from the polygon.
    EXPECT_FALSE(engine::PicturePolygon::fromFile("no_such_picture.png").frame);
}

}  // namespace

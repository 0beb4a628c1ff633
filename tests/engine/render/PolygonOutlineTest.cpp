/*
 * Checks that PolygonOutline turns the opaque pixels of a picture into triangles that follow its
 * shape. Each picture is described by a function of x and y; the tests draw it, generate the
 * outline and compare the triangles with the same function. covers() answers for one point, and
 * expectFollowsPixels() asks it for every pixel centre, forgiving those close to an edge. Other
 * tests probe single points, empty pictures and a picture stored turned on an atlas page.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Image.h"
#include "engine/render/PolygonOutline.h"
#include "tests/support/TestPictures.h"

using engine::PolygonInfo;
using engine::PolygonOutline;
using engine::Rect;
using engine::Vec2;

namespace {

// Whether a point lies inside one of the outline's triangles (the points tested are pixel
// centres, never on an edge, so a plain sign test is enough).
bool covers(const PolygonInfo& polygon, float x, float y) {
    const auto& v = polygon.vertices;
    const auto& idx = polygon.indices;
    // The sign tells on which side of the line from a to b the point lies. With a = (0, 0), b =
    // (10, 0) and the point (5, 2) it is 10 * 2 - 0 * 5 = 20, so positive.
    auto side = [x, y](const Vec2& a, const Vec2& b) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    // Written as i + 2 < size because size - 2 would wrap round to a huge number for an empty
    // list.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const float s1 = side(v[idx[i]], v[idx[i + 1]]);
        const float s2 = side(v[idx[i + 1]], v[idx[i + 2]]);
        const float s3 = side(v[idx[i + 2]], v[idx[i]]);
        // Both signs are accepted, so triangles may be wound either way.
        if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) {
            return true;
        }
    }
    return false;
}

// Every opaque pixel well inside the shape is covered and every transparent pixel well away
// from it is not; within `margin` pixels of the edge the simplified outline may go either way.
void expectFollowsPixels(const PolygonInfo& polygon, int width, int height,
                         const std::function<bool(int, int)>& opaque, int margin = 2) {
    // Tells whether a pixel of the given kind lies within the margin. Everything outside the
    // picture counts as transparent, so opaque pixels along the border are forgiven like those at
    // any other edge.
    auto near = [&](int x, int y, bool value) {
        for (int dy = -margin; dy <= margin; ++dy) {
            for (int dx = -margin; dx <= margin; ++dx) {
                int nx = x + dx, ny = y + dy;
                bool inside = nx >= 0 && ny >= 0 && nx < width && ny < height && opaque(nx, ny);
                if (inside == value) {
                    return true;
                }
            }
        }
        return false;
    };
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool hit = covers(polygon, x + 0.5f, y + 0.5f);
            // A missed opaque pixel is an error only if no transparent one is near; the check
            // below is the mirror image.
            if (opaque(x, y) && !hit && !near(x, y, false)) {
                ADD_FAILURE() << "opaque pixel " << x << "," << y << " missed";
                ++wrong;
            }
            if (!opaque(x, y) && hit && !near(x, y, true)) {
                ADD_FAILURE() << "transparent pixel " << x << "," << y << " hit";
                ++wrong;
            }
            // Stops at the sixth failure, so that a badly wrong outline doesn't flood the output.
            if (wrong > 5) {
                return;
            }
        }
    }
}

TEST(PolygonOutline, DiscLeavesOutItsCorners) {
    engine::Image disc = drawDisc(50);
    PolygonInfo polygon = PolygonOutline::generate(disc, Rect(0, 0, 100, 100));
    ASSERT_GE(polygon.indices.size(), 3u);
    EXPECT_EQ(polygon.indices.size() % 3, 0u);
    EXPECT_LT(polygon.indices.size() / 3, 120u);  // simplified, not one per pixel edge
    EXPECT_TRUE(covers(polygon, 50, 50));
    EXPECT_TRUE(covers(polygon, 50, 1.5f));
    // (5, 5) is 45 off the centre both ways, and 45² + 45² = 4050 is more than 50² = 2500, so it
    // lies outside the disc.
    EXPECT_FALSE(covers(polygon, 5, 5));
    EXPECT_FALSE(covers(polygon, 95, 95));
    expectFollowsPixels(polygon, 100, 100, [](int x, int y) {
        double dx = x + 0.5 - 50, dy = y + 0.5 - 50;
        return dx * dx + dy * dy <= 2500.0;
    });
}

TEST(PolygonOutline, FollowsConcaveShapesIslandsAndCorners) {
    struct Case {
        const char* name;
        int width, height;
        std::function<bool(int, int)> opaque;
    };
    // The shapes cover what a single convex outline can't: notches, separate parts, parts that
    // meet only at a corner, and strokes three pixels wide.
    const Case cases[] = {
        {"L shape", 60, 60, [](int x, int y) { return x < 20 || y < 20; }},
        {"two islands", 80, 30,
         [](int x, int y) {
             return (x >= 5 && x < 30 && y >= 5 && y < 25) ||
                    (x >= 50 && x < 75 && y >= 5 && y < 25);
         }},
        {"comb", 70, 40, [](int x, int y) { return y < 10 || (x % 20 < 8 && y < 36); }},
        {"corner-touching squares", 40, 40,
         [](int x, int y) { return (x < 20 && y < 20) || (x >= 20 && y >= 20); }},
        {"checkerboard of blocks", 48, 48,
         [](int x, int y) { return ((x / 8) + (y / 8)) % 2 == 0; }},
        {"thin diagonal", 40, 40, [](int x, int y) { return std::abs(x - y) <= 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Image image = drawPicture(c.width, c.height, c.opaque);
        PolygonInfo polygon =
            PolygonOutline::generate(image, Rect(0, 0, float(c.width), float(c.height)));
        ASSERT_GE(polygon.indices.size(), 3u);
        // covers() looks vertices up without a range check, so a bad index has to end the test
        // before it is called.
        for (unsigned short i : polygon.indices) {
            ASSERT_LT(i, polygon.vertices.size());
        }
        expectFollowsPixels(polygon, c.width, c.height, c.opaque);
    }
}

TEST(PolygonOutline, NotchOfAnLIsAMiss) {
    engine::Image image = drawPicture(60, 60, [](int x, int y) { return x < 20 || y < 20; });
    PolygonInfo polygon = PolygonOutline::generate(image, Rect(0, 0, 60, 60));
    EXPECT_TRUE(covers(polygon, 10, 50));
    EXPECT_TRUE(covers(polygon, 50, 10));
    EXPECT_FALSE(covers(polygon, 40, 40));
}

TEST(PolygonOutline, NothingOpaqueGivesNoTriangles) {
    engine::Image empty = drawPicture(30, 30, [](int, int) { return false; });
    EXPECT_TRUE(PolygonOutline::generate(empty, Rect(0, 0, 30, 30)).indices.empty());
    // Specks below the smallest island are left out.
    engine::Image speck = drawPicture(30, 30, [](int x, int y) { return x == 10 && y == 10; });
    EXPECT_TRUE(PolygonOutline::generate(speck, Rect(0, 0, 30, 30)).indices.empty());
    // A default-constructed image must give no triangles either, even when a 30 by 30 part is
    // asked for.
    EXPECT_TRUE(PolygonOutline::generate(engine::Image(), Rect(0, 0, 30, 30)).indices.empty());
}

TEST(PolygonOutline, ReadsAPartOfAnAtlasPageRotatedOrNot) {
    // The picture: an L, 30 wide and 20 high, opaque along its bottom row and left column.
    auto letter = [](int x, int y) { return y < 6 || x < 6; };
    // Page: the plain picture at (10, 5) and the packer's clockwise turn of it at (50, 5).
    engine::Image page(100, 60);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            uint8_t a = letter(x, y) ? 255 : 0;
            // The corner (0, 0) of the L lands on (10, 24) in the plain copy and on (50, 5) in the
            // turned one; the end of its bottom row, (29, 0), lands on (39, 24) and (50, 34).
            page.setPixel(10 + x, 5 + (19 - y), 255, 255, 255, a);  // rows run top down
            page.setPixel(50 + y, 5 + x, 255, 255, 255, a);         // bottom row down the left
        }
    }
    // The rectangle gives the place on the page but the size before turning: both calls pass 30 by
    // 20, though the turned copy takes up 20 by 30 pixels.
    PolygonInfo plain = PolygonOutline::generate(page, Rect(10, 5, 30, 20), false);
    PolygonInfo turned = PolygonOutline::generate(page, Rect(50, 5, 30, 20), true);
    // Both outlines come back in the upright picture's own coordinates, with y up from its bottom
    // row, so one function checks them both.
    expectFollowsPixels(plain, 30, 20, letter, 1);
    expectFollowsPixels(turned, 30, 20, letter, 1);
}

}  // namespace

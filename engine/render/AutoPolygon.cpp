/*
 * Scans a region of an image row by row, keeps the outer corners of the pixels whose alpha passes
 * the threshold, and wraps them in a convex hull that is cut into triangles. The overload taking a
 * file name loads the image, hands it to the other overload and adds the name to the result. When
 * no pixel passes, the result has its rect but no vertices or indices.
 */
#include "engine/render/AutoPolygon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Image.h"

namespace engine {

namespace {

// Positive when o, a, b turn counter-clockwise with y up, negative when clockwise, zero when they
// lie on one line.
float cross(const Vec2& o, const Vec2& a, const Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Andrew's monotone chain; counter-clockwise, no repeated end point.
std::vector<Vec2> convexHull(std::vector<Vec2> points) {
    std::sort(points.begin(), points.end(),
              [](const Vec2& a, const Vec2& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    // unique only removes neighbours, so it relies on the sort. Duplicates are common: the bottom
    // of one row is the top of the next.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) {
        return points;
    }
    std::vector<Vec2> hull(points.size() * 2);
    size_t k = 0;
    for (const Vec2& p : points) {
        // Testing <= 0 rather than < 0 also drops points in the middle of a straight edge.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    // The way back starts at the last point but one, as the last is already in the hull; t stops
    // it from popping the lower chain.
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        const Vec2& p = points[i - 1];
        while (k >= t && cross(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    // The way back ends by adding the first point again, so it is cut off.
    hull.resize(k - 1);
    return hull;
}

}  // namespace

PolygonInfo AutoPolygon::generatePolygon(const std::string& file, const Rect& rect,
                                         float threshold) {
    Image image;
    if (!image.initWithImageFile(file)) {
        log("AutoPolygon: no image %s", file.c_str());
        PolygonInfo empty;
        empty.filename = file;
        return empty;
    }
    PolygonInfo info = generatePolygon(image, rect, threshold);
    info.filename = file;
    return info;
}

PolygonInfo AutoPolygon::generatePolygon(const Image& image, const Rect& wanted, float threshold) {
    PolygonInfo info;
    Rect rect = wanted.size.width > 0 && wanted.size.height > 0
                    ? wanted
                    : Rect(0, 0, static_cast<float>(image.getWidth()),
                           static_cast<float>(image.getHeight()));
    info.rect = rect;
    int x0 = static_cast<int>(rect.origin.x), y0 = static_cast<int>(rect.origin.y);
    int w = static_cast<int>(rect.size.width), h = static_cast<int>(rect.size.height);
    // 0.05 gives 12.75, cut to 12, so alpha 13 and up counts.
    auto limit = static_cast<uint32_t>(std::clamp(threshold, 0.0f, 1.0f) * 255.0f);
    std::vector<Vec2> points;
    for (int y = 0; y < h; ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < w; ++x) {
            // getPixel has alpha in its low byte and gives 0 outside the image, so a rect reaching
            // past the edge meets transparent pixels there.
            if ((image.getPixel(x0 + x, y0 + y) & 0xFF) > limit) {
                if (left < 0) {
                    left = x;
                }
                right = x;
            }
        }
        if (left < 0) {
            continue;
        }
        // Pixel corners, turned to y up.
        float top = static_cast<float>(h - y), bottom = static_cast<float>(h - y - 1);
        // Only a row's outermost pixels can touch the hull. With h = 10, row 0 spans y 10 to 9,
        // measured from the rect's lower edge.
        points.insert(points.end(), {{static_cast<float>(left), top},
                                     {static_cast<float>(left), bottom},
                                     {static_cast<float>(right + 1), top},
                                     {static_cast<float>(right + 1), bottom}});
    }
    std::vector<Vec2> hull = convexHull(std::move(points));
    if (hull.size() < 3) {
        return info;
    }
    info.vertices = hull;
    // Five hull points give (0,1,2), (0,2,3), (0,3,4); a fan from point 0 covers the shape because
    // it is convex.
    for (size_t i = 1; i + 1 < hull.size(); ++i) {
        info.indices.push_back(0);
        info.indices.push_back(static_cast<unsigned short>(i));
        info.indices.push_back(static_cast<unsigned short>(i + 1));
    }
    return info;
}

}  // namespace engine

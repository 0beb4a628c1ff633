#pragma once

#include <string>

#include "engine/render/Sprite.h"

namespace engine {

class Image;

// Outlines the opaque part of a picture: the convex hull of the pixels whose alpha exceeds a
// threshold, as a fan of triangles in the picture's own space (points, y up). Used for hit
// tests that ignore transparent corners. A missing image gives an empty polygon (logged).
class AutoPolygon {
public:
    // `rect` in the image's pixels (zero: the whole image); threshold 0..1 of full alpha.
    static PolygonInfo generatePolygon(const std::string& file, const Rect& rect = Rect::ZERO,
                                       float threshold = 0.05f);
    static PolygonInfo generatePolygon(const Image& image, const Rect& rect, float threshold);
};

}  // namespace engine

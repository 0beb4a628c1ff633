#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Types.h"
#include "engine/render/Sprite.h"

namespace engine {

class Image;
struct SpriteFrame;

// The automatic outline of a picture: triangles that cover its opaque pixels and leave out the
// transparent ones around them, so that a round button can ignore touches in its corners.
// Each 4-connected island of opaque pixels is traced along its pixel edges, the outline is
// simplified to within `tolerance` pixels and cut into triangles (ear clipping; an outline that
// cannot be cut falls back to its convex hull). Holes inside an island count as part of it.
// Pure functions of the pixels; any thread.
class PolygonOutline {
public:
    struct Options {
        uint8_t alphaThreshold = 0;  // a pixel is opaque when its alpha is above this
        float tolerance = 1.0f;      // pixels the simplified outline may stray from the edge
        int minIslandPixels = 3;     // smaller specks are left out
    };

    // The outline of the part `rect` of `image` (pixels, top-left origin; for a rotated frame,
    // `rect` holds the picture's own width and height and the region in the image is turned 90
    // degrees clockwise, as atlas packers store it). Vertices are in the picture's own space:
    // points, y up, origin at the picture's bottom-left corner. Empty when nothing is opaque.
    static PolygonInfo generate(const Image& image, const Rect& rect, bool rotated = false);
    static PolygonInfo generate(const Image& image, const Rect& rect, bool rotated,
                                const Options& options);

    // The outline of what `sprite` shows, in the sprite's node space (trim offsets and flips
    // applied); the sprite's own quad when it shows no picture.
    static PolygonInfo forSprite(const Sprite& sprite);
    static PolygonInfo forSprite(const Sprite& sprite, const Options& options);

private:
    static PolygonInfo trace(const std::function<bool(int, int)>& opaqueAt, const Rect& rect,
                             bool rotated, const Options& options);
};

// A picture together with its automatic outline: what a sprite that follows the outline of its
// opaque pixels is built from (see SmartSprite).
struct PicturePolygon {
    std::shared_ptr<SpriteFrame> frame;
    PolygonInfo polygon;  // in the sprite's node space

    // From an image file or a sprite frame of the loaded atlases; no frame (and no triangles)
    // when the picture is missing.
    static PicturePolygon fromFile(const std::string& file);
    static PicturePolygon fromFrameName(const std::string& frameName);
};

}  // namespace engine

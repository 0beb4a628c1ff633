#include "engine/render/PolygonOutline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// Beyond this many corners a pixel-exact outline is not worth cutting up; its hull serves.
constexpr size_t kMaxExactPoints = 4000;
// Indices are 16-bit.
constexpr size_t kMaxVertices = 65535;

struct Corner {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Corner& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Corner& o) const { return !(*this == o); }
};

double cross(const Corner& o, const Corner& a, const Corner& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Opaque pixels of the picture in its own orientation: x right, y up from the bottom row.
class Mask {
public:
    // `opaqueAt(x, y)`: whether the pixel at (x, y) of the whole picture counts as opaque.
    Mask(const std::function<bool(int, int)>& opaqueAt, const Rect& rect, bool rotated) {
        width_ = std::max(0, static_cast<int>(std::lround(rect.size.width)));
        height_ = std::max(0, static_cast<int>(std::lround(rect.size.height)));
        int ox = static_cast<int>(std::lround(rect.origin.x));
        int oy = static_cast<int>(std::lround(rect.origin.y));
        bits_.assign(static_cast<size_t>(width_) * height_, 0);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                // A rotated region holds the picture turned 90 degrees clockwise: the picture's
                // bottom row runs down the region's left column.
                int tx = rotated ? ox + y : ox + x;
                int ty = rotated ? oy + x : oy + (height_ - 1 - y);
                bits_[index(x, y)] = opaqueAt(tx, ty) ? 1 : 0;
            }
        }
    }

    int width() const { return width_; }
    int height() const { return height_; }
    bool opaque(int x, int y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ && bits_[index(x, y)] != 0;
    }
    size_t index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> bits_;
};

struct Island {
    int id = 0;
    int startX = 0;  // its top-left pixel
    int startY = 0;
    int pixels = 0;
};

// Labels the 4-connected islands of opaque pixels, scanning from the top row down so that the
// first pixel met of each island is its top-left one.
std::vector<Island> labelIslands(const Mask& mask, std::vector<int>& labels) {
    labels.assign(static_cast<size_t>(mask.width()) * mask.height(), 0);
    std::vector<Island> islands;
    std::vector<std::pair<int, int>> stack;
    for (int y = mask.height() - 1; y >= 0; --y) {
        for (int x = 0; x < mask.width(); ++x) {
            if (!mask.opaque(x, y) || labels[mask.index(x, y)] != 0) {
                continue;
            }
            Island island;
            island.id = static_cast<int>(islands.size()) + 1;
            island.startX = x;
            island.startY = y;
            stack.assign(1, {x, y});
            labels[mask.index(x, y)] = island.id;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                ++island.pixels;
                const int dx[4] = {1, -1, 0, 0};
                const int dy[4] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    int nx = cx + dx[k];
                    int ny = cy + dy[k];
                    if (mask.opaque(nx, ny) && labels[mask.index(nx, ny)] == 0) {
                        labels[mask.index(nx, ny)] = island.id;
                        stack.emplace_back(nx, ny);
                    }
                }
            }
            islands.push_back(island);
        }
    }
    return islands;
}

// Walks the outer edge of one island along pixel corners, the island on the left, so the loop
// runs counter-clockwise. Where two of the island's pixels touch only at a corner the walk
// turns left, keeping to 4-connectivity. Only corners where the direction changes are kept.
std::vector<Corner> traceOutline(const Mask& mask, const std::vector<int>& labels,
                                 const Island& island) {
    auto inside = [&](int x, int y) {
        return mask.opaque(x, y) && labels[mask.index(x, y)] == island.id;
    };
    // The pixel whose centre is half a step along (sx, sy) from corner (vx, vy).
    auto pixelAt = [&](int vx, int vy, int sx, int sy) {
        return inside(vx + (sx - 1) / 2, vy + (sy - 1) / 2);
    };
    const int startX = island.startX + 1;
    const int startY = island.startY + 1;
    const int startDx = -1;
    const int startDy = 0;
    int vx = startX, vy = startY, dx = startDx, dy = startDy;
    std::vector<Corner> loop;
    const size_t limit = 4 * static_cast<size_t>(mask.width() + 1) * (mask.height() + 1);
    for (size_t step = 0; step < limit; ++step) {
        int lx = -dy, ly = dx;  // left of the direction of travel
        int ndx = dx, ndy = dy;
        if (!pixelAt(vx, vy, dx + lx, dy + ly)) {
            ndx = lx;
            ndy = ly;
        } else if (pixelAt(vx, vy, dx - lx, dy - ly)) {
            ndx = -lx;
            ndy = -ly;
        }
        if (ndx != dx || ndy != dy) {
            loop.push_back({static_cast<double>(vx), static_cast<double>(vy)});
        }
        dx = ndx;
        dy = ndy;
        vx += dx;
        vy += dy;
        if (vx == startX && vy == startY && dx == startDx && dy == startDy) {
            break;
        }
    }
    return loop;
}

double distanceToSegment(const Corner& p, const Corner& a, const Corner& b) {
    double vx = b.x - a.x, vy = b.y - a.y;
    double len2 = vx * vx + vy * vy;
    double t =
        len2 > 0.0 ? std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / len2, 0.0, 1.0) : 0.0;
    double ex = a.x + t * vx - p.x, ey = a.y + t * vy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Douglas-Peucker on the open chain points[first..last], appending the kept points after
// `first` (exclusive) up to `last` (inclusive).
void simplifyChain(const std::vector<Corner>& points, size_t first, size_t last, double tolerance,
                   std::vector<Corner>& out) {
    double worst = -1.0;
    size_t at = first;
    for (size_t i = first + 1; i < last; ++i) {
        double d = distanceToSegment(points[i], points[first], points[last]);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (worst > tolerance) {
        simplifyChain(points, first, at, tolerance, out);
        simplifyChain(points, at, last, tolerance, out);
    } else {
        out.push_back(points[last]);
    }
}

std::vector<Corner> simplifyLoop(const std::vector<Corner>& loop, double tolerance) {
    if (loop.size() < 4 || tolerance <= 0.0) {
        return loop;
    }
    // Split the loop at its first point and the point farthest from it.
    size_t far = 0;
    double best = -1.0;
    for (size_t i = 1; i < loop.size(); ++i) {
        double dx = loop[i].x - loop[0].x, dy = loop[i].y - loop[0].y;
        if (dx * dx + dy * dy > best) {
            best = dx * dx + dy * dy;
            far = i;
        }
    }
    std::vector<Corner> closed = loop;
    closed.push_back(loop[0]);
    std::vector<Corner> out{loop[0]};
    simplifyChain(closed, 0, far, tolerance, out);
    simplifyChain(closed, far, closed.size() - 1, tolerance, out);
    out.pop_back();  // the first point again
    return out;
}

void dropStraightPoints(std::vector<Corner>& loop) {
    bool changed = true;
    while (changed && loop.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < loop.size() && loop.size() >= 3; ++i) {
            const Corner& a = loop[(i + loop.size() - 1) % loop.size()];
            const Corner& b = loop[i];
            const Corner& c = loop[(i + 1) % loop.size()];
            if (a == b || std::fabs(cross(a, b, c)) < 1e-9) {
                loop.erase(loop.begin() + static_cast<long>(i));
                changed = true;
            }
        }
    }
}

bool insideOrOn(const Corner& p, const Corner& a, const Corner& b, const Corner& c) {
    double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// Ear clipping of a counter-clockwise loop; false when no ear can be found (the loop crosses
// itself).
bool triangulate(const std::vector<Corner>& loop, std::vector<std::array<Corner, 3>>& triangles) {
    std::vector<size_t> ring(loop.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        ring[i] = i;
    }
    while (ring.size() > 3) {
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            size_t ia = ring[(i + ring.size() - 1) % ring.size()];
            size_t ib = ring[i];
            size_t ic = ring[(i + 1) % ring.size()];
            const Corner& a = loop[ia];
            const Corner& b = loop[ib];
            const Corner& c = loop[ic];
            double turn = cross(a, b, c);
            if (turn < 0.0) {
                continue;  // a reflex corner is never an ear
            }
            bool ear = true;
            if (turn > 0.0) {
                for (size_t j : ring) {
                    if (j == ia || j == ib || j == ic) {
                        continue;
                    }
                    const Corner& p = loop[j];
                    if (p != a && p != b && p != c && insideOrOn(p, a, b, c)) {
                        ear = false;
                        break;
                    }
                }
            }
            if (!ear) {
                continue;
            }
            if (turn > 0.0) {
                triangles.push_back({a, b, c});
            }
            ring.erase(ring.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            return false;
        }
    }
    if (ring.size() == 3 && cross(loop[ring[0]], loop[ring[1]], loop[ring[2]]) > 0.0) {
        triangles.push_back({loop[ring[0]], loop[ring[1]], loop[ring[2]]});
    }
    return true;
}

// Counter-clockwise convex hull (monotone chain).
std::vector<Corner> convexHull(std::vector<Corner> points) {
    std::sort(points.begin(), points.end(), [](const Corner& a, const Corner& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) {
        return points;
    }
    std::vector<Corner> hull(2 * points.size());
    size_t k = 0;
    for (const Corner& p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

void append(PolygonInfo& info, const std::vector<std::array<Corner, 3>>& triangles) {
    for (const auto& t : triangles) {
        if (info.vertices.size() + 3 > kMaxVertices) {
            return;
        }
        for (const Corner& p : t) {
            auto it = std::find_if(info.vertices.begin(), info.vertices.end(), [&p](const Vec2& v) {
                return v.x == static_cast<float>(p.x) && v.y == static_cast<float>(p.y);
            });
            size_t index = static_cast<size_t>(it - info.vertices.begin());
            if (it == info.vertices.end()) {
                info.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
            }
            info.indices.push_back(static_cast<unsigned short>(index));
        }
    }
}

}  // namespace

PolygonInfo PolygonOutline::generate(const Image& image, const Rect& rect, bool rotated) {
    return generate(image, rect, rotated, Options{});
}

PolygonInfo PolygonOutline::generate(const Image& image, const Rect& rect, bool rotated,
                                     const Options& options) {
    return trace(
        [&](int x, int y) { return (image.getPixel(x, y) & 0xff) > options.alphaThreshold; }, rect,
        rotated, options);
}

PolygonInfo PolygonOutline::trace(const std::function<bool(int, int)>& opaqueAt, const Rect& rect,
                                  bool rotated, const Options& options) {
    PolygonInfo info;
    Mask mask(opaqueAt, rect, rotated);
    std::vector<int> labels;
    for (const Island& island : labelIslands(mask, labels)) {
        if (island.pixels < options.minIslandPixels) {
            continue;
        }
        std::vector<Corner> outline = traceOutline(mask, labels, island);
        std::vector<Corner> simple = simplifyLoop(outline, options.tolerance);
        dropStraightPoints(simple);
        std::vector<std::array<Corner, 3>> triangles;
        if (simple.size() < 3 || !triangulate(simple, triangles)) {
            // The simplified loop crossed itself; the pixel-exact one cannot, but it may touch
            // itself at a corner. Failing both, the island's convex hull still covers it.
            triangles.clear();
            std::vector<Corner> exact = outline;
            dropStraightPoints(exact);
            if (exact.size() < 3 || exact.size() > kMaxExactPoints ||
                !triangulate(exact, triangles)) {
                triangles.clear();
                std::vector<Corner> hull = convexHull(outline);
                for (size_t i = 1; i + 1 < hull.size(); ++i) {
                    triangles.push_back({hull[0], hull[i], hull[i + 1]});
                }
            }
        }
        append(info, triangles);
    }
    return info;
}

PolygonInfo PolygonOutline::forSprite(const Sprite& sprite) {
    return forSprite(sprite, Options{});
}

PolygonInfo PolygonOutline::forSprite(const Sprite& sprite, const Options& options) {
    const std::shared_ptr<Texture>& texture = sprite.getTexture();
    const Rect& rect = sprite.getTextureRect();
    if (!texture || rect.size.width <= 0 || rect.size.height <= 0) {
        return sprite.getPolygonInfo();
    }
    // A picture that let go of its pixels keeps the mask of its opaque ones, which is all an
    // outline at the default threshold needs.
    PolygonInfo info =
        options.alphaThreshold == 0 && texture->getImage().isEmpty()
            ? trace([&](int x, int y) { return texture->isOpaque(x, y); }, rect,
                    sprite.isTextureRectRotated(), options)
            : generate(texture->pixels(), rect, sprite.isTextureRectRotated(), options);
    // A trimmed picture sits inside its original box as the sprite draws it.
    const Size& original = sprite.getContentSize();
    float x0 = (original.width - rect.size.width) / 2.0f + sprite.getOffsetPosition().x;
    float y0 = (original.height - rect.size.height) / 2.0f + sprite.getOffsetPosition().y;
    for (Vec2& v : info.vertices) {
        v.x += x0;
        v.y += y0;
        if (sprite.isFlippedX()) {
            v.x = original.width - v.x;
        }
        if (sprite.isFlippedY()) {
            v.y = original.height - v.y;
        }
    }
    return info;
}

PicturePolygon PicturePolygon::fromFile(const std::string& file) {
    std::unique_ptr<Sprite> sprite = Sprite::create(file);
    if (!sprite->getTexture()) {
        return {};
    }
    return {sprite->getSpriteFrame(), PolygonOutline::forSprite(*sprite)};
}

PicturePolygon PicturePolygon::fromFrameName(const std::string& frameName) {
    std::unique_ptr<Sprite> sprite = Sprite::createWithSpriteFrameName(frameName);
    if (!sprite->getTexture()) {
        return {};
    }
    return {sprite->getSpriteFrame(), PolygonOutline::forSprite(*sprite)};
}

}  // namespace engine

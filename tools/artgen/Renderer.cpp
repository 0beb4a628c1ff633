/*
 * Turns a picture's resolved operations into premultiplied float pixels, painting them in list
 * order so that later ones cover earlier ones. Plain shapes become coverage values between 0 and 1
 * that are blended pixel by pixel, while text and emoji are first rendered by SDL_ttf and then
 * merged in. Groups recurse: their children are drawn on a separate layer, which is changed as a
 * whole and laid over the target. Fonts are found through fontconfig, kept open for reuse and
 * opened, rendered and closed under one process-wide lock, because pictures may be drawn on
 * several threads. A failure deep in the drawing travels up as an exception and leaves as a
 * message naming the picture.
 */
#include "tools/artgen/Renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace artgen {

namespace {

// The lock is not recursive, and renderBlended and freeSurface take it themselves, so calling
// either while already holding it would deadlock.
std::mutex& fontMutex() {
    static std::mutex m;
    return m;
}

// Glyph surfaces are made and freed under the font lock. SDL shares one pixel-format record
// among all surfaces of a format and counts its users under a spinlock of its own; the lock
// here makes that hand-over visible to ThreadSanitizer as well, and costs little beside the
// drawing done outside it.
SDL_Surface* renderBlended(TTF_Font* font, const std::string& text) {
    std::lock_guard<std::mutex> lock(fontMutex());
    // White keeps the glyph colour neutral: for text only the alpha is read back, and the
    // operation's paint supplies the colour.
    return TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
}

void freeSurface(SDL_Surface* surface) {
    std::lock_guard<std::mutex> lock(fontMutex());
    SDL_FreeSurface(surface);
}

// Carries a failure out of nested draw calls, however deep the groups go. Renderer::render catches
// just this type, so other exceptions pass through it.
struct DrawError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

float clamp01(double v) {
    return static_cast<float>(v < 0 ? 0 : v > 1 ? 1 : v);
}

// A single colour is stored in `top`, which is also the answer for a box without height, where the
// division would fail. With top 10 and bottom 20, y = 12.5 gives t = 0.25, a quarter of the way to
// the lower colour; rows outside the box keep the nearer end colour. The result is still straight,
// not premultiplied.
Rgba colourAt(const Paint& p, double y, double top, double bottom) {
    if (!p.gradient || bottom <= top)
        return p.top;
    double t = std::clamp((y - top) / (bottom - top), 0.0, 1.0);
    auto mix = [&](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    return {mix(p.top.r, p.bottom.r), mix(p.top.g, p.bottom.g), mix(p.top.b, p.bottom.b),
            mix(p.top.a, p.bottom.a)};
}

// Source-over for a premultiplied target and a straight colour, so the colour is multiplied by its
// alpha here. Red with alpha 0.5 at coverage 0.5 gives a = 0.25: a transparent pixel becomes red
// 0.25, alpha 0.25, and an already painted one keeps 0.75 of its value.
void blend(float* d, const Rgba& c, float coverage) {
    float a = c.a * coverage;
    if (a <= 0)
        return;
    float k = 1 - a;
    d[0] = c.r * a + d[0] * k;
    d[1] = c.g * a + d[1] * k;
    d[2] = c.b * a + d[2] * k;
    d[3] = a + d[3] * k;
}

// Paints every pixel of the box whose coverage function gives something above 0.
template <typename F>
void paintArea(Image& dst, double bx0, double by0, double bx1, double by1, const Paint& paint,
               double top, double bottom, F&& coverage) {
    if (paint.none)
        return;
    // Cutting the box to the image lets shapes hang over the edges or lie wholly outside; in the
    // latter case the loops do not run.
    int x0 = std::max(0, static_cast<int>(std::floor(bx0)));
    int y0 = std::max(0, static_cast<int>(std::floor(by0)));
    int x1 = std::min(dst.width, static_cast<int>(std::ceil(bx1)));
    int y1 = std::min(dst.height, static_cast<int>(std::ceil(by1)));
    for (int y = y0; y < y1; ++y) {
        // Coverage is sampled at pixel centres, hence the 0.5 added to both coordinates. The
        // colour depends on y alone, so once per row is enough.
        double py = y + 0.5;
        Rgba c = colourAt(paint, py, top, bottom);
        for (int x = x0; x < x1; ++x) {
            float cov = coverage(x + 0.5, py);
            if (cov > 0)
                blend(dst.at(x, y), c, cov);
        }
    }
}

// Signed distance to the outline, negative inside. It measures to a smaller box shrunk by r and
// then subtracts r, which rounds the corners. With hw 10, hh 5 and r 2, a point 13 to the right of
// the centre gives qx = 5 and qy = -3, so 5 - 2 = 3 pixels outside; the centre itself gives -3 - 2
// = -5.
double roundRectDistance(double px, double py, double cx, double cy, double hw, double hh,
                         double r) {
    // A radius larger than half the shorter side would turn the inner box inside out; limited this
    // way it gives a pill shape.
    r = std::min({r, hw, hh});
    double qx = std::fabs(px - cx) - (hw - r);
    double qy = std::fabs(py - cy) - (hh - r);
    double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// Approximates the signed distance by dividing the ellipse equation by the length of its gradient.
// It is zero exactly on the outline and less accurate further away: radii 10 and 5 with a point at
// dx 11, dy 0 give 0.21 / 0.22, about 0.95 instead of 1.
double ellipseDistance(double px, double py, double cx, double cy, double rx, double ry) {
    double dx = px - cx, dy = py - cy;
    double f = dx * dx / (rx * rx) + dy * dy / (ry * ry) - 1;
    double gx = 2 * dx / (rx * rx), gy = 2 * dy / (ry * ry);
    double g = std::sqrt(gx * gx + gy * gy);
    // The gradient vanishes at the centre, so the distance to the nearest part of the outline is
    // returned directly.
    if (g < 1e-9)
        return -std::min(rx, ry);
    return f / g;
}

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    double vx = bx - ax, vy = by - ay;
    double len2 = vx * vx + vy * vy;
    // t is the position of the nearest point along the segment, held between the ends, which is
    // what makes stroke ends round. For (0,0) to (10,0) and the point (13,4), t is cut from 1.3 to
    // 1 and the distance is 5. A segment of length zero counts as a point.
    double t = len2 > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0, 1.0) : 0;
    double dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

// The bounding box {min x, min y, max x, max y} of points given as x, y pairs.
std::array<double, 4> pointBounds(const std::vector<double>& pts) {
    // Without points the box stays inverted, so the callers find an empty area and paint nothing.
    std::array<double, 4> box{1e9, 1e9, -1e9, -1e9};
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        box[0] = std::min(box[0], pts[i]);
        box[1] = std::min(box[1], pts[i + 1]);
        box[2] = std::max(box[2], pts[i]);
        box[3] = std::max(box[3], pts[i + 1]);
    }
    return box;
}

// Antialiased polygon fill (non-zero winding): four sub-rows per pixel, exact coverage along x.
void fillPolygon(Image& dst, const std::vector<double>& pts, const Paint& paint) {
    if (paint.none)
        return;
    size_t n = pts.size() / 2;
    auto [minX, minY, maxX, maxY] = pointBounds(pts);
    int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    int x1 = std::min(dst.width, static_cast<int>(std::ceil(maxX)) + 1);
    int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    int y1 = std::min(dst.height, static_cast<int>(std::ceil(maxY)) + 1);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int kSub = 4;
    std::vector<float> row(x1 - x0 + 1);
    std::vector<std::pair<double, int>> xs;
    for (int y = y0; y < y1; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int s = 0; s < kSub; ++s) {
            // The samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel's height.
            double sy = y + (s + 0.5) / kSub;
            xs.clear();
            for (size_t i = 0; i < n; ++i) {
                double ax = pts[2 * i], ay = pts[2 * i + 1];
                double bx = pts[2 * ((i + 1) % n)], by = pts[2 * ((i + 1) % n) + 1];
                // A horizontal edge never crosses a sample row, and the division for x below needs
                // by - ay to be non-zero.
                if (ay == by)
                    continue;
                bool up = ay < by;
                double lo = up ? ay : by, hi = up ? by : ay;
                // The lower bound is included and the upper one is not, so a vertex shared by two
                // edges is counted once when the outline passes through it. Counting it twice
                // would upset the winding for the rest of the row.
                if (sy < lo || sy >= hi)
                    continue;
                double x = ax + (sy - ay) * (bx - ax) / (by - ay);
                xs.push_back({x, up ? 1 : -1});
            }
            std::sort(xs.begin(), xs.end());
            int wind = 0;
            // Walking the crossings from left to right, the stretch up to the next crossing is
            // inside while the winding sum is not zero. Overlapping parts that turn the same way
            // therefore stay filled.
            for (size_t k = 0; k + 1 < xs.size(); ++k) {
                wind += xs[k].second;
                if (wind == 0)
                    continue;
                // Clipping to the image columns keeps the indices into `row` valid.
                double a = std::max(xs[k].first, static_cast<double>(x0));
                double b = std::min(xs[k + 1].first, static_cast<double>(x1));
                if (b <= a)
                    continue;
                int ia = static_cast<int>(std::floor(a)), ib = static_cast<int>(std::floor(b));
                float w = 1.0f / kSub;
                // Each sub-row adds up to a quarter per pixel, in proportion to the width covered.
                // A span from 2.25 to 5.5 adds 0.1875 to pixel 2, 0.25 to pixels 3 and 4, and
                // 0.125 to pixel 5.
                if (ia == ib) {
                    row[ia - x0] += static_cast<float>((b - a) * w);
                } else {
                    row[ia - x0] += static_cast<float>((ia + 1 - a) * w);
                    for (int x = ia + 1; x < ib; ++x)
                        row[x - x0] += w;
                    // A span clipped at the right edge ends exactly on x1, which is no pixel of
                    // the image and would receive nothing anyway.
                    if (ib < x1)
                        row[ib - x0] += static_cast<float>((b - ib) * w);
                }
            }
        }
        Rgba c = colourAt(paint, y + 0.5, minY, maxY);
        for (int x = x0; x < x1; ++x) {
            // Four full quarters make 1; the limit catches sums that rounding pushes slightly
            // above it.
            float cov = std::min(row[x - x0], 1.0f);
            if (cov > 0)
                blend(dst.at(x, y), c, cov);
        }
    }
}

// Draws src over dst at (ox, oy) with an opacity.
void composite(Image& dst, const Image& src, int ox, int oy, float opacity) {
    for (int y = 0; y < src.height; ++y) {
        int dy = y + oy;
        if (dy < 0 || dy >= dst.height)
            continue;
        for (int x = 0; x < src.width; ++x) {
            int dx = x + ox;
            if (dx < 0 || dx >= dst.width)
                continue;
            const float* s = src.at(x, y);
            // The source is premultiplied, so opacity scales its colour and alpha alike and the
            // colour is not multiplied by alpha again. Alpha 0.5 at opacity 0.5 leaves 0.75 of the
            // target.
            float a = s[3] * opacity;
            if (a <= 0)
                continue;
            float* d = dst.at(dx, dy);
            float k = 1 - a;
            for (int c = 0; c < 3; ++c)
                d[c] = s[c] * opacity + d[c] * k;
            d[3] = a + d[3] * k;
        }
    }
}

// Three box blurs in a row approximate a Gaussian; works on one channel.
void blurChannel(std::vector<float>& a, int w, int h, double radius) {
    // The window is 2r + 1 samples wide. Radius 6 gives r = 3, a window of 7, and the three passes
    // together spread a pixel by up to 9 in each direction. Even radius 0 blurs a little, since r
    // is at least 1.
    int r = std::max(1, static_cast<int>(std::round(radius / 2)));
    std::vector<float> tmp(a.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {  // horizontal
            double sum = 0;
            // The first window is summed in full, with the edge pixel repeated beyond the border
            // so that values at the edges are not thinned.
            for (int x = -r; x <= r; ++x)
                sum += a[y * w + std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                tmp[y * w + x] = static_cast<float>(sum / (2 * r + 1));
                // Sliding the window adds the sample entering on the right and drops the one
                // leaving on the left, so the cost per pixel does not grow with r. This needs the
                // input unchanged during the pass, hence the second buffer; the vertical half
                // writes back into `a`.
                sum += a[y * w + std::min(x + r + 1, w - 1)] - a[y * w + std::max(x - r, 0)];
            }
        }
        for (int x = 0; x < w; ++x) {  // vertical
            double sum = 0;
            for (int y = -r; y <= r; ++y)
                sum += tmp[std::clamp(y, 0, h - 1) * w + x];
            for (int y = 0; y < h; ++y) {
                a[y * w + x] = static_cast<float>(sum / (2 * r + 1));
                sum += tmp[std::min(y + r + 1, h - 1) * w + x] - tmp[std::max(y - r, 0) * w + x];
            }
        }
    }
}

// Scales a straight-alpha ARGB8888 surface into a premultiplied image of the given size,
// averaging several bilinear taps per pixel when shrinking.
Image scaleSurface(SDL_Surface* s, int tw, int th) {
    Image out(tw, th);
    SDL_LockSurface(s);
    const uint8_t* base = static_cast<const uint8_t*>(s->pixels);
    auto fetch = [&](int x, int y, float* px) {
        x = std::clamp(x, 0, s->w - 1);
        y = std::clamp(y, 0, s->h - 1);
        // Pixels are read as 32-bit values at x * 4, so the surface must have four bytes per
        // pixel; rows are found by pitch, which may be larger than the visible width.
        uint32_t v = *reinterpret_cast<const uint32_t*>(base + y * s->pitch + x * 4);
        uint8_t r, g, b, a;
        SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
        float fa = a / 255.0f;
        // Multiplying by alpha before interpolating keeps the hidden colour of transparent pixels
        // from bleeding into the edges.
        px[0] = r / 255.0f * fa;
        px[1] = g / 255.0f * fa;
        px[2] = b / 255.0f * fa;
        px[3] = fa;
    };
    double sx = static_cast<double>(s->w) / tw, sy = static_cast<double>(s->h) / th;
    // One tap per source pixel spanned, rounded up: shrinking 136 pixels to 40 is a factor of 3.4
    // and takes 4 taps along x. Enlarging takes a single tap.
    int nx = std::max(1, static_cast<int>(std::ceil(sx))),
        ny = std::max(1, static_cast<int>(std::ceil(sy)));
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < ny; ++j) {
                for (int i = 0; i < nx; ++i) {
                    // Maps the tap's centre into source coordinates, where pixel i has its centre
                    // at i + 0.5. Shrinking 100 to 50, the two taps of target pixel 0 land on 0.0
                    // and 1.0, thus averaging source pixels 0 and 1.
                    double fx = (x + (i + 0.5) / nx) * sx - 0.5;
                    double fy = (y + (j + 0.5) / ny) * sy - 0.5;
                    int ix = static_cast<int>(std::floor(fx)),
                        iy = static_cast<int>(std::floor(fy));
                    float tx = static_cast<float>(fx - ix), ty = static_cast<float>(fy - iy);
                    float p00[4], p10[4], p01[4], p11[4];
                    fetch(ix, iy, p00);
                    fetch(ix + 1, iy, p10);
                    fetch(ix, iy + 1, p01);
                    fetch(ix + 1, iy + 1, p11);
                    for (int c = 0; c < 4; ++c) {
                        float top = p00[c] + (p10[c] - p00[c]) * tx;
                        float bot = p01[c] + (p11[c] - p01[c]) * tx;
                        acc[c] += top + (bot - top) * ty;
                    }
                }
            }
            float* d = out.at(x, y);
            for (int c = 0; c < 4; ++c)
                d[c] = acc[c] / (nx * ny);
        }
    }
    SDL_UnlockSurface(s);
    return out;
}

// Keeps only the shape: each colour is replaced by the tint and the alpha is multiplied by the
// tint's alpha. A gradient runs over the full image height, which for a group layer is the height
// of the picture and not that of its contents.
void applyTint(Image& img, const Paint& tint) {
    if (tint.none)
        return;
    for (int y = 0; y < img.height; ++y) {
        Rgba c = colourAt(tint, y + 0.5, 0, img.height);
        for (int x = 0; x < img.width; ++x) {
            float* p = img.at(x, y);
            float a = p[3] * c.a;
            p[0] = c.r * a;
            p[1] = c.g * a;
            p[2] = c.b * a;
            p[3] = a;
        }
    }
}

// Returns an empty string on success and a message otherwise; `file` and `index` are set only on
// success.
std::string fcLookup(const std::string& family, bool bold, std::string& file, int& index) {
    static std::once_flag once;
    std::call_once(once, [] { FcInit(); });
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // fontconfig expects both substitutions on the pattern before a match is asked for.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!match)
        return "fontconfig finds no font for " + family;
    FcChar8* fam = nullptr;
    FcChar8* path = nullptr;
    int idx = 0;
    std::string err;
    // A match is the nearest installed font, which may be of another family altogether. Comparing
    // the names turns such a silent replacement into an error.
    if (FcPatternGetString(match, FC_FAMILY, 0, &fam) != FcResultMatch ||
        std::string(reinterpret_cast<char*>(fam)) != family) {
        err = "font '" + family + "' is not installed (fonts-noto-cjk, fonts-noto-color-emoji)";
    } else if (FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch) {
        err = "fontconfig gives no file for " + family;
    } else {
        // A font file can be a collection of several faces, and the index selects the one that
        // matched. The path belongs to the match, so it is copied before the match is destroyed.
        FcPatternGetInteger(match, FC_INDEX, 0, &idx);
        file = reinterpret_cast<char*>(path);
        index = idx;
    }
    FcPatternDestroy(match);
    return err;
}

// Every other key, "ja" included, gets the Japanese family.
std::string familyOf(const std::string& which) {
    if (which == "zh")
        return "Noto Sans CJK TC";
    if (which == "sh")
        return "Noto Sans CJK SC";
    if (which == "emoji")
        return "Noto Color Emoji";
    return "Noto Sans CJK JP";
}

}  // namespace

// --- Image ---

std::vector<uint8_t> Image::toRgba8() const {
    // Undoes the premultiplication while converting to bytes: red 0.25 with alpha 0.5 becomes red
    // 128, alpha 128. The clamps hold back values that rounding took out of range.
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const float* p = &px[i * 4];
        float a = std::clamp(p[3], 0.0f, 1.0f);
        uint8_t* o = &out[i * 4];
        // There is no colour to recover at zero alpha, and dividing by it must be avoided, so such
        // pixels are written as four zeros.
        if (a <= 0) {
            o[0] = o[1] = o[2] = o[3] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            o[c] = static_cast<uint8_t>(std::lround(std::clamp(p[c] / a, 0.0f, 1.0f) * 255));
        }
        o[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
    return out;
}

// The counterpart of toRgba8, from straight bytes to premultiplied floats. The buffer must hold w
// * h * 4 bytes without row padding.
Image Image::fromRgba8(const uint8_t* rgba, int w, int h) {
    Image img(w, h);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        float a = rgba[i * 4 + 3] / 255.0f;
        for (int c = 0; c < 3; ++c)
            img.px[i * 4 + c] = rgba[i * 4 + c] / 255.0f * a;
        img.px[i * 4 + 3] = a;
    }
    return img;
}

// --- FontSet ---

bool FontSet::locate(const std::string& which, bool bold, std::string& file, int& index,
                     std::string& error) {
    // The cache serves the whole process, and the lock is held during the lookup as well, so
    // fontconfig is queried by one thread at a time. Failures are remembered too: a missing font
    // reports the same message on each later request.
    static std::mutex m;
    static std::map<std::pair<std::string, bool>, std::tuple<std::string, int, std::string>> cache;
    std::lock_guard<std::mutex> lock(m);
    auto key = std::make_pair(which, bold);
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::string f, err;
        int idx = 0;
        err = fcLookup(familyOf(which), bold, f, idx);
        it = cache.emplace(key, std::make_tuple(f, idx, err)).first;
    }
    file = std::get<0>(it->second);
    index = std::get<1>(it->second);
    error = std::get<2>(it->second);
    return error.empty();
}

// Describes the font files by path, face index, size and modification time, so the text changes
// when a font is replaced, installed or removed.
std::string FontSet::identity() {
    std::ostringstream o;
    for (const char* which : {"ja", "zh", "sh", "emoji"}) {
        for (bool bold : {true, false}) {
            std::string file, err;
            int index = 0;
            if (!locate(which, bold, file, index, err)) {
                o << which << ":missing ";
                continue;
            }
            // Zeroed first, so that a failing stat yields size 0 and time 0 instead of random
            // values.
            struct stat st {};
            stat(file.c_str(), &st);
            o << which << bold << ':' << file << '#' << index << ':' << st.st_size << ':'
              << st.st_mtime << ' ';
        }
    }
    return o.str();
}

// However many sets are created, and on whichever threads, SDL_ttf is started once.
FontSet::FontSet() {
    static std::once_flag once;
    std::call_once(once, [] { TTF_Init(); });
}

FontSet::~FontSet() {
    std::lock_guard<std::mutex> lock(fontMutex());
    for (auto& [k, f] : fonts_)
        TTF_CloseFont(f);
    if (emoji_)
        TTF_CloseFont(emoji_);
}

// Opens a font on first use and keeps it until the set is destroyed, so callers must not close it.
// The map is not locked, which means that a set must not be used by two threads at once. Returns
// null with `error` filled on failure, and a failed opening is tried again next time.
TTF_Font* FontSet::text(const std::string& lang, bool bold, int size, int outline,
                        std::string& error) {
    auto key = std::make_tuple(lang, bold, size, outline);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return it->second;
    std::string file;
    int index = 0;
    if (!locate(lang, bold, file, index, error))
        return nullptr;
    std::lock_guard<std::mutex> lock(fontMutex());
    TTF_Font* f = TTF_OpenFontIndex(file.c_str(), size, index);
    if (!f) {
        error = "cannot open " + file + ": " + TTF_GetError();
        return nullptr;
    }
    // The outline is a setting of the opened font, which is why its width is part of the key:
    // sharing one font would outline the plain text as well.
    if (outline > 0)
        TTF_SetFontOutline(f, outline);
    fonts_[key] = f;
    return f;
}

TTF_Font* FontSet::emoji(std::string& error) {
    if (emoji_)
        return emoji_;
    std::string file;
    int index = 0;
    if (!locate("emoji", false, file, index, error))
        return nullptr;
    std::lock_guard<std::mutex> lock(fontMutex());
    // The colour bitmaps of Noto Color Emoji come in one strike, 109 pixels per em.
    emoji_ = TTF_OpenFontIndex(file.c_str(), 109, index);
    if (!emoji_)
        error = "cannot open " + file + ": " + TTF_GetError();
    return emoji_;
}

// --- Renderer ---

bool Renderer::render(const Picture& picture, Image& out, std::string& error) {
    // Starts from a fully transparent image. After a failure `out` holds whatever was drawn up to
    // the faulty operation.
    out = Image(picture.width, picture.height);
    try {
        for (const auto& op : picture.ops)
            draw(op, out);
    } catch (const DrawError& e) {
        error = picture.source + ": picture " + picture.name + ": " + e.what();
        return false;
    }
    return true;
}

// `v` must hold the numbers its kind reads: x, y, width, height, radius for Rect; centre and
// radius for Circle; centre and two radii for Ellipse; centre, radius and two angles for Arc; x, y
// for Text and Emoji; point pairs for Poly and Line. Fills come before strokes, because a stroke
// is centred on the outline and covers the outer part of the fill.
void Renderer::draw(const Op& op, Image& dst) {
    const auto& v = op.v;
    double hw = op.width / 2;
    switch (op.kind) {
        case Op::Rect: {
            double cx = v[0] + v[2] / 2, cy = v[1] + v[3] / 2, ex = v[2] / 2, ey = v[3] / 2;
            paintArea(dst, v[0], v[1], v[0] + v[2], v[1] + v[3], op.fill, v[1], v[1] + v[3],
                      [&](double x, double y) {
                          // A pixel centre on the outline is half covered; coverage reaches 1 half
                          // a pixel inside and 0 half a pixel outside.
                          return clamp01(0.5 - roundRectDistance(x, y, cx, cy, ex, ey, v[4]));
                      });
            // The area grows by half the stroke width plus a pixel for the soft edge, while the
            // gradient still spans the shape alone. At width 4, coverage is full up to 1.5 pixels
            // from the outline and gone at 2.5.
            paintArea(dst, v[0] - hw - 1, v[1] - hw - 1, v[0] + v[2] + hw + 1, v[1] + v[3] + hw + 1,
                      op.stroke, v[1], v[1] + v[3], [&](double x, double y) {
                          double d = roundRectDistance(x, y, cx, cy, ex, ey, v[4]);
                          return clamp01(hw + 0.5 - std::fabs(d));
                      });
            break;
        }
        case Op::Circle:
        case Op::Ellipse: {
            double rx = v[2], ry = op.kind == Op::Circle ? v[2] : v[3];
            // Circles use the true distance; only ellipses need the approximation.
            auto dist = [&](double x, double y) {
                return op.kind == Op::Circle ? std::hypot(x - v[0], y - v[1]) - rx
                                             : ellipseDistance(x, y, v[0], v[1], rx, ry);
            };
            paintArea(dst, v[0] - rx - 1, v[1] - ry - 1, v[0] + rx + 1, v[1] + ry + 1, op.fill,
                      v[1] - ry, v[1] + ry,
                      [&](double x, double y) { return clamp01(0.5 - dist(x, y)); });
            paintArea(dst, v[0] - rx - hw - 1, v[1] - ry - hw - 1, v[0] + rx + hw + 1,
                      v[1] + ry + hw + 1, op.stroke, v[1] - ry, v[1] + ry, [&](double x, double y) {
                          return clamp01(hw + 0.5 - std::fabs(dist(x, y)));
                      });
            break;
        }
        case Op::Poly:
        case Op::Line: {
            if (op.kind == Op::Poly)
                fillPolygon(dst, v, op.fill);
            size_t n = v.size() / 2;
            auto [minX, minY, maxX, maxY] = pointBounds(v);
            // Poly joins its last point to the first, Line stays open. Since a Line stops one
            // segment earlier, the wrap-around of j takes effect for Poly only.
            size_t segs = op.kind == Op::Poly ? n : n - 1;
            paintArea(dst, minX - hw - 1, minY - hw - 1, maxX + hw + 1, maxY + hw + 1, op.stroke,
                      minY, maxY, [&](double x, double y) {
                          // Taking the smallest distance over the segments gives each pixel one
                          // coverage value, so joints are round and a translucent stroke does not
                          // darken where segments meet.
                          double d = 1e9;
                          for (size_t i = 0; i < segs; ++i) {
                              size_t j = (i + 1) % n;
                              d = std::min(d, segmentDistance(x, y, v[2 * i], v[2 * i + 1],
                                                              v[2 * j], v[2 * j + 1]));
                          }
                          return clamp01(hw + 0.5 - d);
                      });
            break;
        }
        case Op::Arc: {
            double cx = v[0], cy = v[1], r = v[2];
            // Angles are in degrees and grow clockwise on screen, as y points downwards; they may
            // be given in either order.
            double a0 = v[3] * M_PI / 180, a1 = v[4] * M_PI / 180;
            if (a1 < a0)
                std::swap(a0, a1);
            double ex0 = cx + r * std::cos(a0), ey0 = cy + r * std::sin(a0);
            double ex1 = cx + r * std::cos(a1), ey1 = cy + r * std::sin(a1);
            paintArea(dst, cx - r - hw - 1, cy - r - hw - 1, cx + r + hw + 1, cy + r + hw + 1,
                      op.stroke, cy - r, cy + r, [&](double x, double y) {
                          double ang = std::atan2(y - cy, x - cx);
                          // atan2 answers between -180 and 180 degrees, so whole turns are added
                          // until the angle is not below the start. For an arc from 270 to 360, a
                          // point at -45 becomes 315 and falls inside the sweep.
                          while (ang < a0)
                              ang += 2 * M_PI;
                          double d;
                          if (ang <= a1) {
                              d = std::fabs(std::hypot(x - cx, y - cy) - r);
                          } else {
                              // Beyond the sweep the nearer end point counts, which gives the arc
                              // round ends.
                              d = std::min(std::hypot(x - ex0, y - ey0),
                                           std::hypot(x - ex1, y - ey1));
                          }
                          return clamp01(hw + 0.5 - d);
                      });
            break;
        }
        case Op::Text:
            drawText(op, dst);
            break;
        case Op::Emoji:
            drawEmoji(op, dst);
            break;
        case Op::Group:
            drawGroup(op, dst);
            break;
    }
}

namespace {

// Empty lines are kept, and the result has at least one entry even for empty text; drawText relies
// on that when it subtracts one from the number of lines.
std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : s) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    lines.push_back(cur);
    return lines;
}

// Coverage (0..1) of a rendered text surface, one float per pixel.
std::vector<float> alphaOf(SDL_Surface* s) {
    std::vector<float> a(static_cast<size_t>(s->w) * s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, as a surface may pad them beyond its width.
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
            uint8_t r, g, b, al;
            SDL_GetRGBA(v, s->format, &r, &g, &b, &al);
            a[static_cast<size_t>(y) * s->w + x] = al / 255.0f;
        }
    }
    SDL_UnlockSurface(s);
    return a;
}

}  // namespace

// Shrinks the text to fit, renders each line, merges the lines into coverage layers and paints
// those with the outline beneath the fill. Vertical placement follows the visible ink and not the
// font's metrics, so text without descenders is still centred.
void Renderer::drawText(const Op& op, Image& dst) {
    std::vector<std::string> lines = splitLines(op.text);
    int size = std::max(4, static_cast<int>(std::lround(op.size)));
    int outline = static_cast<int>(std::lround(op.outlineWidth));
    std::string err;
    // Widths are taken from the font without its outline, so the outline is not counted against
    // maxWidth.
    auto measure = [&](int sz) {
        TTF_Font* f = fonts_.text(op.font, op.bold, sz, 0, err);
        if (!f)
            throw DrawError(err);
        int widest = 0;
        for (const auto& l : lines) {
            int w = 0, h = 0;
            if (!l.empty() && TTF_SizeUTF8(f, l.c_str(), &w, &h) == 0)
                widest = std::max(widest, w);
        }
        return widest;
    };
    double lineHeight = op.lineHeight;
    if (op.maxWidth > 0) {
        int widest = measure(size);
        if (widest > op.maxWidth) {
            // The first guess scales in proportion: size 40 with a widest line of 250 and a limit
            // of 200 gives k = 0.8, size 32, and a line height of 50 becomes 40. Glyph widths do
            // not scale exactly, so the loop then steps down until the text fits or size 4 is
            // reached; the line height keeps the first factor.
            double k = op.maxWidth / widest;
            size = std::max(4, static_cast<int>(std::floor(size * k)));
            lineHeight *= k;
            while (size > 4 && measure(size) > op.maxWidth)
                --size;
        }
    }
    TTF_Font* font = fonts_.text(op.font, op.bold, size, 0, err);
    if (!font)
        throw DrawError(err);
    TTF_Font* outFont = nullptr;
    if (outline > 0 && !op.outline.none) {
        outFont = fonts_.text(op.font, op.bold, size, outline, err);
        if (!outFont)
            throw DrawError(err);
    }

    // Lay the lines out into one coverage layer, then centre its ink on (x, y).
    struct Line {
        std::vector<float> fill, edge;
        int w = 0, h = 0, ew = 0, eh = 0;
    };
    std::vector<Line> rendered;
    int widest = 0;
    for (const auto& l : lines) {
        Line ln;
        if (!l.empty()) {
            SDL_Surface* s = renderBlended(font, l);
            if (!s)
                throw DrawError(std::string("cannot draw text: ") + TTF_GetError());
            ln.fill = alphaOf(s);
            ln.w = s->w;
            ln.h = s->h;
            freeSurface(s);
            if (outFont) {
                SDL_Surface* e = renderBlended(outFont, l);
                if (!e)
                    throw DrawError(std::string("cannot draw text: ") + TTF_GetError());
                ln.edge = alphaOf(e);
                ln.ew = e->w;
                ln.eh = e->h;
                freeSurface(e);
            }
        }
        widest = std::max(widest, ln.w);
        rendered.push_back(std::move(ln));
    }
    // Leaves room around the text for the outline and two spare pixels.
    int pad = outline + 2;
    int lh = static_cast<int>(std::lround(lineHeight));
    int layerW = widest + 2 * pad;
    // Three lines at line height 40, font height 46 and outline 3 give 80 + 46 + 10 = 136 rows.
    int layerH = static_cast<int>(lh * (rendered.size() - 1)) + TTF_FontHeight(font) + 2 * pad;
    std::vector<float> fillA(static_cast<size_t>(layerW) * layerH, 0.0f);
    std::vector<float> edgeA(fillA.size(), 0.0f);
    for (size_t i = 0; i < rendered.size(); ++i) {
        const Line& ln = rendered[i];
        // Alignment places shorter lines relative to the widest one; the block as a whole is
        // aligned on x further down.
        int lx = op.align < 0 ? 0 : op.align > 0 ? widest - ln.w : (widest - ln.w) / 2;
        int ox = pad + lx, oy = pad + static_cast<int>(i) * lh;
        for (int y = 0; y < ln.h; ++y) {
            for (int x = 0; x < ln.w; ++x) {
                float& d = fillA[static_cast<size_t>(oy + y) * layerW + ox + x];
                // Where tall glyphs of neighbouring lines overlap, the larger coverage wins;
                // adding them could go above 1.
                d = std::max(d, ln.fill[static_cast<size_t>(y) * ln.w + x]);
            }
        }
        for (int y = 0; y < ln.eh; ++y) {  // the outlined glyphs are larger by the outline
            for (int x = 0; x < ln.ew; ++x) {
                // Moving the outlined surface back by the outline width puts its glyphs exactly
                // under the plain ones. Parts that would leave the layer are dropped.
                int tx = ox + x - outline, ty = oy + y - outline;
                if (tx < 0 || ty < 0 || tx >= layerW || ty >= layerH)
                    continue;
                float& d = edgeA[static_cast<size_t>(ty) * layerW + tx];
                d = std::max(d, ln.edge[static_cast<size_t>(y) * ln.ew + x]);
            }
        }
    }
    // Finds the first and last rows with visible ink; the threshold ignores traces too faint to
    // see, and one hit settles a row.
    int inkTop = layerH, inkBottom = -1;
    for (int y = 0; y < layerH; ++y) {
        for (int x = 0; x < layerW; ++x) {
            size_t i = static_cast<size_t>(y) * layerW + x;
            if (fillA[i] > 0.02f || edgeA[i] > 0.02f) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
                break;
            }
        }
    }
    if (inkBottom < 0)
        return;  // only blanks
    // x is the left edge, centre or right edge of the widest line, depending on the alignment; the
    // padding is taken off so that it does not shift the text.
    double left = op.align < 0   ? op.v[0] - pad
                  : op.align > 0 ? op.v[0] - widest - pad
                                 : op.v[0] - layerW / 2.0;
    // With ink in rows 12 to 31 the middle is 22, so for y = 100 the layer starts at row 78 and
    // the ink covers rows 90 to 109.
    double top = op.v[1] - (inkTop + inkBottom + 1) / 2.0;
    int ix = static_cast<int>(std::lround(left)), iy = static_cast<int>(std::lround(top));
    auto put = [&](const std::vector<float>& a, const Paint& p) {
        if (p.none)
            return;
        for (int y = 0; y < layerH; ++y) {
            int dy = iy + y;
            if (dy < 0 || dy >= dst.height)
                continue;
            // The gradient runs over the ink rows, for all lines together, so the padding takes no
            // share of it.
            Rgba c = colourAt(p, y, inkTop, inkBottom);
            for (int x = 0; x < layerW; ++x) {
                int dx = ix + x;
                if (dx < 0 || dx >= dst.width)
                    continue;
                float cov = a[static_cast<size_t>(y) * layerW + x];
                if (cov > 0)
                    blend(dst.at(dx, dy), c, cov);
            }
        }
    };
    if (outFont)
        put(edgeA, op.outline);
    put(fillA, op.fill);
}

void Renderer::drawEmoji(const Op& op, Image& dst) {
    std::string err;
    TTF_Font* font = fonts_.emoji(err);
    if (!font)
        throw DrawError(err);
    // First code point: the font must hold it, or the picture would silently show a box.
    const auto* s = reinterpret_cast<const unsigned char*>(op.text.c_str());
    uint32_t cp = 0;
    // The lead byte tells the length of the UTF-8 sequence, and each following byte adds six bits:
    // F0 9F 8D 8E becomes U+1F34E.
    if (s[0] >= 0xF0) {
        cp = ((s[0] & 7u) << 18) | ((s[1] & 63u) << 12) | ((s[2] & 63u) << 6) | (s[3] & 63u);
    } else if (s[0] >= 0xE0) {
        cp = ((s[0] & 15u) << 12) | ((s[1] & 63u) << 6) | (s[2] & 63u);
    } else if (s[0] >= 0xC0) {
        cp = ((s[0] & 31u) << 6) | (s[1] & 63u);
    } else {
        cp = s[0];
    }
    if (!TTF_GlyphIsProvided32(font, cp)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "U+%04X", cp);
        throw DrawError(std::string("emoji ") + buf + " is not in Noto Color Emoji");
    }
    // The whole string is rendered, although only its first code point was checked.
    SDL_Surface* surf = renderBlended(font, op.text);
    if (!surf)
        throw DrawError(std::string("cannot draw emoji: ") + TTF_GetError());
    int tw = std::max(1, static_cast<int>(std::lround(op.size)));
    // The size is a target width and the height follows the bitmap's proportions: a 136 by 128
    // bitmap at size 40 becomes 40 by 38.
    int th = std::max(1, static_cast<int>(std::lround(op.size * surf->h / surf->w)));
    Image img = scaleSurface(surf, tw, th);
    freeSurface(surf);
    applyTint(img, op.tint);
    composite(dst, img, static_cast<int>(std::lround(op.v[0] - tw / 2.0)),
              static_cast<int>(std::lround(op.v[1] - th / 2.0)), 1.0f);
}

// The layer is as large as the target, so children use the same picture coordinates as everything
// else. Opacity is applied to the finished layer, so overlapping children do not shine through
// each other.
void Renderer::drawGroup(const Op& op, Image& dst) {
    Image layer(dst.width, dst.height);
    for (const auto& c : op.children)
        draw(c, layer);
    // Mirrors about the middle of the whole picture, not of the group: something at the left edge
    // moves to the right edge. With an odd width the middle column stays in place.
    if (op.flipX) {
        for (int y = 0; y < layer.height; ++y) {
            for (int x = 0; x < layer.width / 2; ++x) {
                float* a = layer.at(x, y);
                float* b = layer.at(layer.width - 1 - x, y);
                for (int c = 0; c < 4; ++c)
                    std::swap(a[c], b[c]);
            }
        }
    }
    // Flip and tint come before the shadow because the shadow is made from the layer's alpha: it
    // follows the mirrored shape and is weakened by a translucent tint. Its offset is not
    // mirrored.
    applyTint(layer, op.tint);
    if (!op.shadow.none) {
        std::vector<float> a(static_cast<size_t>(layer.width) * layer.height);
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = layer.px[i * 4 + 3];
        blurChannel(a, layer.width, layer.height, op.shadowBlur);
        Image shadow(layer.width, layer.height);
        for (int y = 0; y < layer.height; ++y) {
            Rgba c = colourAt(op.shadow, y + 0.5, 0, layer.height);
            for (int x = 0; x < layer.width; ++x) {
                // The blurred alpha times the shadow colour's alpha, stored premultiplied as
                // composite expects.
                float k = a[static_cast<size_t>(y) * layer.width + x] * c.a;
                float* p = shadow.at(x, y);
                p[0] = c.r * k;
                p[1] = c.g * k;
                p[2] = c.b * k;
                p[3] = k;
            }
        }
        // The shadow goes down first so that the group covers it, and both are faded by the
        // group's opacity.
        composite(dst, shadow, static_cast<int>(std::lround(op.shadowDx)),
                  static_cast<int>(std::lround(op.shadowDy)), static_cast<float>(op.opacity));
    }
    composite(dst, layer, 0, 0, static_cast<float>(op.opacity));
}

}  // namespace artgen

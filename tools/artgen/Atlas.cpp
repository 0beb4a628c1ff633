#include "tools/artgen/Atlas.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace artgen {

namespace {

constexpr int kPad = 1;  // the repeated edge on each side of a frame
constexpr int kMaxPage = 4096;
// Frames larger than this (padded, in pixels) are never stored turned: the game's software
// renderer keeps an upright copy of every turned frame it draws, which for a large picture
// costs more memory than the page area turning saves.
constexpr long long kMaxTurnedArea = 256LL * 256LL;
constexpr uint8_t kInvisibleAlpha = 4;

struct Trimmed {
    std::vector<uint8_t> rgba;           // straight RGBA of the picture
    int w = 0, h = 0;                    // picture size
    int tx = 0, ty = 0, tw = 0, th = 0;  // kept box
};

Trimmed trim(const PackInput& in) {
    Trimmed t;
    t.rgba = in.image->toRgba8();
    t.w = in.image->width;
    t.h = in.image->height;
    int x0 = t.w, y0 = t.h, x1 = -1, y1 = -1;
    if (in.trim) {
        for (int y = 0; y < t.h; ++y) {
            for (int x = 0; x < t.w; ++x) {
                // The faint tail of a soft shadow (under 2 % opacity) cannot be seen.
                if (t.rgba[(static_cast<size_t>(y) * t.w + x) * 4 + 3] > kInvisibleAlpha) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
    }
    if (!in.trim || x1 < 0) {  // kept whole (also a fully transparent picture)
        x0 = y0 = 0;
        x1 = t.w - 1;
        y1 = t.h - 1;
    }
    t.tx = x0;
    t.ty = y0;
    t.tw = x1 - x0 + 1;
    t.th = y1 - y0 + 1;
    return t;
}

// A rectangle of the page, in pixels.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

bool overlaps(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool contains(const Box& outer, const Box& in) {
    return in.x >= outer.x && in.y >= outer.y && in.x + in.w <= outer.x + outer.w &&
           in.y + in.h <= outer.y + outer.h;
}

// Whether a pixel edge of a page side n comes back whole from the way a frame's texture
// coordinates travel: edge / n as a float, which SDL's software renderer multiplies by n again
// and truncates when it copies an upright frame. For some edges of most sizes the result is
// one pixel short, and the frame is drawn shifted or squeezed by a pixel.
bool edgeSurvives(int e, int n) {
    if (n <= 0)
        return false;  // no page has a side of 0 (and 0 / 0 is no coordinate)
    volatile float u = static_cast<float>(e) / static_cast<float>(n);
    volatile float back = u * static_cast<float>(n);
    return static_cast<int>(back) == e;
}
bool edgesSurvive(int n) {
    for (int e = 0; e <= n; ++e) {
        if (!edgeSurvives(e, n))
            return false;
    }
    return true;
}

// The smallest side of at least n whose edges all survive (kMaxPage, a power of two, does).
int safeSide(int n) {
    static std::vector<int> next;
    static std::once_flag once;
    std::call_once(once, [] {
        next.assign(kMaxPage + 1, kMaxPage);
        for (int s = kMaxPage - 1; s >= 1; --s)
            next[s] = edgesSurvive(s) ? s : next[s + 1];
    });
    return next[std::clamp(n, 1, kMaxPage)];
}

// The smallest side of at least `used` for which all of `edges` survive.
int sideFor(int used, const std::vector<int>& edges) {
    int limit = safeSide(used);
    for (int n = used; n < limit; ++n) {
        bool all = true;
        for (size_t i = 0; i < edges.size() && all; ++i)
            all = edgeSurvives(edges[i], n);
        if (all)
            return n;
    }
    return limit;
}

// Maximal-rectangles packing: the free space of the page is kept as the list of the largest
// empty rectangles (which may overlap each other); each box goes into the free rectangle the
// rule likes best, and every free rectangle it touches is split into what is left around it.
class FreeSpace {
public:
    enum Rule { ShortSide, BottomLeft };

    FreeSpace(int w, int h) { free_.push_back({0, 0, w, h}); }

    // Where a w x h box (or h x w turned, when allowed) goes; false when it fits nowhere.
    bool find(int w, int h, bool mayTurn, Rule rule, Box& at, bool& turned) const {
        long long best1 = std::numeric_limits<long long>::max(), best2 = best1;
        bool found = false;
        for (const Box& f : free_) {
            for (int t = 0; t < (mayTurn && w != h ? 2 : 1); ++t) {
                int bw = t ? h : w, bh = t ? w : h;
                if (bw > f.w || bh > f.h)
                    continue;
                long long s1, s2;
                if (rule == ShortSide) {
                    int lw = f.w - bw, lh = f.h - bh;
                    s1 = std::min(lw, lh);
                    s2 = std::max(lw, lh);
                } else {
                    s1 = f.y + bh;
                    s2 = f.x;
                }
                // Upright wins a tie.
                if (s1 < best1 || (s1 == best1 && s2 < best2)) {
                    best1 = s1;
                    best2 = s2;
                    at = {f.x, f.y, bw, bh};
                    turned = t == 1;
                    found = true;
                }
            }
        }
        return found;
    }

    // Marks `used` as taken.
    void take(const Box& used) {
        std::vector<Box> kept, pieces;
        kept.reserve(free_.size() + 4);
        for (const Box& f : free_) {
            if (!overlaps(f, used)) {
                kept.push_back(f);
                continue;
            }
            if (used.x > f.x)
                pieces.push_back({f.x, f.y, used.x - f.x, f.h});
            if (used.x + used.w < f.x + f.w)
                pieces.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
            if (used.y > f.y)
                pieces.push_back({f.x, f.y, f.w, used.y - f.y});
            if (used.y + used.h < f.y + f.h)
                pieces.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
        }
        // Only maximal rectangles stay. An untouched one cannot lie inside a piece (the pieces
        // are parts of free rectangles, which never lie inside each other), so only pieces go:
        // those inside an untouched rectangle or inside another piece (of equal ones, the first
        // stays).
        size_t untouched = kept.size();
        for (size_t i = 0; i < pieces.size(); ++i) {
            bool inside = false;
            for (size_t j = 0; j < untouched && !inside; ++j)
                inside = contains(kept[j], pieces[i]);
            for (size_t j = 0; j < pieces.size() && !inside; ++j) {
                if (j != i && contains(pieces[j], pieces[i]))
                    inside = !contains(pieces[i], pieces[j]) || j < i;
            }
            if (!inside)
                kept.push_back(pieces[i]);
        }
        free_ = std::move(kept);
    }

private:
    std::vector<Box> free_;
};

struct Placement {
    std::vector<Box> boxes;     // padded boxes in the page, as stored
    std::vector<bool> turned;   // stored turned
    int width = 0, height = 0;  // the page: what is used, grown to sides whose edges survive
};

// Packs padded boxes into a page at most `binW` wide and kMaxPage high, in the given order;
// small boxes may be turned where `turning` allows.
bool packInto(const std::vector<std::pair<int, int>>& sizes, const std::vector<size_t>& order,
              int binW, FreeSpace::Rule rule, bool turning, Placement& out) {
    FreeSpace space(binW, kMaxPage);
    out.boxes.assign(sizes.size(), Box{});
    out.turned.assign(sizes.size(), false);
    out.width = out.height = 0;
    for (size_t i : order) {
        Box at;
        bool turned = false;
        const bool mayTurn =
            turning && static_cast<long long>(sizes[i].first) * sizes[i].second <= kMaxTurnedArea;
        if (!space.find(sizes[i].first, sizes[i].second, mayTurn, rule, at, turned))
            return false;
        space.take(at);
        out.boxes[i] = at;
        out.turned[i] = turned;
        out.width = std::max(out.width, at.x + at.w);
        out.height = std::max(out.height, at.y + at.h);
    }
    // The page grows by a few pixels where needed, so that every edge of an upright frame
    // survives (turned frames are copied with rounding and need nothing).
    std::vector<int> xs, ys;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (out.turned[i])
            continue;
        const Box& b = out.boxes[i];
        xs.push_back(b.x + kPad);
        xs.push_back(b.x + b.w - kPad);
        ys.push_back(b.y + kPad);
        ys.push_back(b.y + b.h - kPad);
    }
    out.width = sideFor(out.width, xs);
    out.height = sideFor(out.height, ys);
    return out.width <= binW && out.height <= kMaxPage;
}

std::string xmlEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '&') {
            o += "&amp;";
        } else if (c == '<') {
            o += "&lt;";
        } else if (c == '>') {
            o += "&gt;";
        } else {
            o += c;
        }
    }
    return o;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

bool packAtlas(const std::vector<PackInput>& inputs, AtlasPage& page, std::string& error) {
    std::vector<Trimmed> pics;
    pics.reserve(inputs.size());
    long long totalArea = 0;
    for (const auto& in : inputs) {
        pics.push_back(trim(in));
        totalArea +=
            static_cast<long long>(pics.back().tw + 2 * kPad) * (pics.back().th + 2 * kPad);
    }

    // Padded sizes, and the orders and rules to try: for page widths around the square
    // root of the area, the placement with the smallest cropped page wins.
    std::vector<std::pair<int, int>> sizes;
    int narrowest = 1;
    for (const auto& t : pics) {
        sizes.push_back({t.tw + 2 * kPad, t.th + 2 * kPad});
        narrowest = std::max(narrowest, std::min(sizes.back().first, sizes.back().second));
    }
    std::vector<size_t> byArea(pics.size()), bySide(pics.size());
    for (size_t i = 0; i < pics.size(); ++i)
        byArea[i] = bySide[i] = i;
    auto area = [&](size_t i) { return static_cast<long long>(sizes[i].first) * sizes[i].second; };
    auto side = [&](size_t i) { return std::max(sizes[i].first, sizes[i].second); };
    std::stable_sort(byArea.begin(), byArea.end(), [&](size_t a, size_t b) {
        return area(a) != area(b) ? area(a) > area(b) : side(a) > side(b);
    });
    std::stable_sort(bySide.begin(), bySide.end(), [&](size_t a, size_t b) {
        return side(a) != side(b) ? side(a) > side(b) : area(a) > area(b);
    });
    double root = std::sqrt(static_cast<double>(totalArea));
    std::vector<int> widths;
    for (int k = 0; k <= 120; ++k) {
        int w = static_cast<int>(root * (0.6 + 0.0125 * k));
        w = safeSide(std::clamp(w, narrowest, kMaxPage));
        if (std::find(widths.begin(), widths.end(), w) == widths.end())
            widths.push_back(w);
    }
    if (std::find(widths.begin(), widths.end(), kMaxPage) == widths.end())
        widths.push_back(kMaxPage);
    // A page of one or two pictures saves next to nothing by turning them, and a turned frame
    // drawn at a half-pixel place comes out a shade off the upright picture.
    const bool turning = pics.size() > 2;
    Placement best, trial;
    long long bestArea = std::numeric_limits<long long>::max();
    for (int w : widths) {
        for (const auto* order : {&byArea, &bySide}) {
            for (auto rule : {FreeSpace::ShortSide, FreeSpace::BottomLeft}) {
                if (!packInto(sizes, *order, w, rule, turning, trial))
                    continue;
                long long a = static_cast<long long>(trial.width) * trial.height;
                if (a < bestArea) {
                    bestArea = a;
                    best = trial;
                }
            }
        }
    }
    if (best.boxes.empty() && !pics.empty()) {
        error = "the pictures do not fit in one " + std::to_string(kMaxPage) + "x" +
                std::to_string(kMaxPage) + " page; move some to another atlas";
        return false;
    }
    int pw = std::max(best.width, 1), ph = std::max(best.height, 1);

    page.width = pw;
    page.height = ph;
    page.rgba.assign(static_cast<size_t>(pw) * ph * 4, 0);
    page.frames.clear();
    for (size_t id = 0; id < pics.size(); ++id) {
        const Trimmed& t = pics[id];
        bool turn = best.turned[id];
        Frame f;
        f.names = inputs[id].names;
        f.x = best.boxes[id].x + kPad;
        f.y = best.boxes[id].y + kPad;
        f.w = t.tw;
        f.h = t.th;
        f.rotated = turn;
        f.sourceW = t.w;
        f.sourceH = t.h;
        f.trimX = t.tx;
        f.trimY = t.ty;
        // Stored size in the page, and the page position of upright pixel (u, v); the edge
        // ring repeats the nearest stored pixel.
        int sw = turn ? t.th : t.tw, sh = turn ? t.tw : t.th;
        auto source = [&](int px, int py) -> const uint8_t* {
            px = std::clamp(px, 0, sw - 1);
            py = std::clamp(py, 0, sh - 1);
            int u = turn ? py : px;
            int v = turn ? t.th - 1 - px : py;
            return &t.rgba[(static_cast<size_t>(t.ty + v) * t.w + t.tx + u) * 4];
        };
        for (int py = -1; py <= sh; ++py) {
            for (int px = -1; px <= sw; ++px) {
                int gx = f.x + px, gy = f.y + py;
                if (gx < 0 || gy < 0 || gx >= pw || gy >= ph)
                    continue;
                std::memcpy(&page.rgba[(static_cast<size_t>(gy) * pw + gx) * 4], source(px, py), 4);
            }
        }
        page.frames.push_back(f);
    }
    std::sort(page.frames.begin(), page.frames.end(),
              [](const Frame& a, const Frame& b) { return a.names[0] < b.names[0]; });
    return true;
}

std::string plistText(const AtlasPage& page, const std::string& textureFile) {
    std::vector<std::pair<std::string, const Frame*>> named;
    for (const auto& f : page.frames) {
        for (const auto& n : f.names)
            named.push_back({n, &f});
    }
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string o;
    o += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    o += "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    o += "<plist version=\"1.0\">\n<dict>\n\t<key>frames</key>\n\t<dict>\n";
    for (const auto& [name, f] : named) {
        // Offset: centre of the kept box relative to the picture's centre, y upwards.
        double ox = f->trimX + f->w / 2.0 - f->sourceW / 2.0;
        double oy = f->sourceH / 2.0 - (f->trimY + f->h / 2.0);
        o += "\t\t<key>" + xmlEscape(name) + "</key>\n\t\t<dict>\n";
        o += "\t\t\t<key>frame</key>\n\t\t\t<string>{{" + num(f->x) + "," + num(f->y) + "},{" +
             num(f->w) + "," + num(f->h) + "}}</string>\n";
        o += "\t\t\t<key>offset</key>\n\t\t\t<string>{" + num(ox) + "," + num(oy) + "}</string>\n";
        o += std::string("\t\t\t<key>rotated</key>\n\t\t\t<") + (f->rotated ? "true" : "false") +
             "/>\n";
        o += "\t\t\t<key>sourceColorRect</key>\n\t\t\t<string>{{" + num(f->trimX) + "," +
             num(f->trimY) + "},{" + num(f->w) + "," + num(f->h) + "}}</string>\n";
        o += "\t\t\t<key>sourceSize</key>\n\t\t\t<string>{" + num(f->sourceW) + "," +
             num(f->sourceH) + "}</string>\n";
        o += "\t\t</dict>\n";
    }
    o += "\t</dict>\n\t<key>metadata</key>\n\t<dict>\n";
    o += "\t\t<key>format</key>\n\t\t<integer>2</integer>\n";
    o +=
        "\t\t<key>realTextureFileName</key>\n\t\t<string>" + xmlEscape(textureFile) + "</string>\n";
    o += "\t\t<key>size</key>\n\t\t<string>{" + num(page.width) + "," + num(page.height) +
         "}</string>\n";
    o += "\t\t<key>textureFileName</key>\n\t\t<string>" + xmlEscape(textureFile) + "</string>\n";
    o += "\t</dict>\n</dict>\n</plist>\n";
    return o;
}

bool readPlist(const std::string& path, std::vector<Frame>& frames, std::string& textureFile,
               int& width, int& height, std::string& error) {
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        error = path + ": not a readable XML file";
        return false;
    }
    auto* root = doc.FirstChildElement("plist");
    auto* top = root ? root->FirstChildElement("dict") : nullptr;
    if (!top) {
        error = path + ": no plist dict";
        return false;
    }
    auto valueOf = [](tinyxml2::XMLElement* dict, const char* key) -> tinyxml2::XMLElement* {
        for (auto* k = dict->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
            if (k->GetText() && std::strcmp(k->GetText(), key) == 0) {
                return k->NextSiblingElement();
            }
        }
        return nullptr;
    };
    auto* fr = valueOf(top, "frames");
    auto* meta = valueOf(top, "metadata");
    if (!fr || !meta) {
        error = path + ": frames or metadata missing";
        return false;
    }
    auto* tex = valueOf(meta, "textureFileName");
    auto* size = valueOf(meta, "size");
    if (!tex || !tex->GetText() || !size || !size->GetText() ||
        std::sscanf(size->GetText(), "{%d,%d}", &width, &height) != 2) {
        error = path + ": metadata lacks textureFileName or size";
        return false;
    }
    textureFile = tex->GetText();
    frames.clear();
    for (auto* k = fr->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
        auto* d = k->NextSiblingElement("dict");
        Frame f;
        f.names = {k->GetText() ? k->GetText() : ""};
        auto* frame = valueOf(d, "frame");
        auto* rot = valueOf(d, "rotated");
        auto* scr = valueOf(d, "sourceColorRect");
        auto* ss = valueOf(d, "sourceSize");
        auto* off = valueOf(d, "offset");
        float ox = 0, oy = 0;
        if (!frame || !rot || !scr || !ss || !off || !frame->GetText() || !scr->GetText() ||
            !ss->GetText() || !off->GetText() ||
            std::sscanf(frame->GetText(), "{{%d,%d},{%d,%d}}", &f.x, &f.y, &f.w, &f.h) != 4 ||
            std::sscanf(scr->GetText(), "{{%d,%d},", &f.trimX, &f.trimY) != 2 ||
            std::sscanf(ss->GetText(), "{%d,%d}", &f.sourceW, &f.sourceH) != 2 ||
            std::sscanf(off->GetText(), "{%f,%f}", &ox, &oy) != 2) {
            error = path + ": frame " + f.names[0] + " lacks frame/offset/rotated/sourceSize";
            return false;
        }
        f.rotated = std::strcmp(rot->Name(), "true") == 0;
        frames.push_back(f);
    }
    return true;
}

std::vector<uint8_t> extractFrame(const uint8_t* page, int pageW, int pageH, const Frame& f) {
    std::vector<uint8_t> out(static_cast<size_t>(f.sourceW) * f.sourceH * 4, 0);
    for (int v = 0; v < f.h; ++v) {
        for (int u = 0; u < f.w; ++u) {
            int gx = f.rotated ? f.x + (f.h - 1 - v) : f.x + u;
            int gy = f.rotated ? f.y + u : f.y + v;
            int dx = f.trimX + u, dy = f.trimY + v;
            if (gx < 0 || gy < 0 || gx >= pageW || gy >= pageH)
                continue;
            if (dx < 0 || dy < 0 || dx >= f.sourceW || dy >= f.sourceH)
                continue;
            std::memcpy(&out[(static_cast<size_t>(dy) * f.sourceW + dx) * 4],
                        &page[(static_cast<size_t>(gy) * pageW + gx) * 4], 4);
        }
    }
    return out;
}

bool writePng(const std::string& path, const uint8_t* rgba, int w, int h, std::string& error) {
    // Rows stored unfiltered: the flat colours and clear areas of these pictures pack smaller
    // that way than with per-row filters, and unfiltered rows decode about twice as fast.
    static std::once_flag unfiltered;
    std::call_once(unfiltered, [] { stbi_write_force_png_filter = 0; });
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba, w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool readPng(const std::string& path, std::vector<uint8_t>& rgba, int& w, int& h,
             std::string& error) {
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        error = "cannot read " + path + ": " + stbi_failure_reason();
        return false;
    }
    rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace artgen

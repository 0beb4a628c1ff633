/*
 * Reads finished atlas pages and plain PNG files back from disk and lays them out in a grid on one
 * large picture, which goes out as a PNG. Both entry points take the same path: readPlist gives
 * the frames and the page's file name, readPng its pixels, extractFrame cuts the frames out, and
 * the cells are composited into a float Image that toRgba8 turns back into bytes. Captions are
 * small Pictures drawn by a Renderer and laid over the cells. A failure on the way returns false
 * before writePng is reached.
 */
#include "tools/artgen/Sheet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "tools/artgen/Atlas.h"
#include "tools/artgen/Renderer.h"

namespace fs = std::filesystem;

namespace artgen {

namespace {

// One picture with its own copy of the pixels, so the page it came from can be dropped. `rgba` is
// used as straight-alpha bytes in rows of `w` pixels; whoever draws it must multiply by alpha.
struct Entry {
    std::string name;
    std::string where;  // atlas or "file"
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
};

// Every frame of every atlas page under `artworksDir`, cut back out, by name (aliases too).
bool readAllFrames(const std::string& artworksDir, std::map<std::string, Entry>& out,
                   std::string& error) {
    std::error_code ec;
    std::vector<fs::path> plists;
    for (const auto& e : fs::recursive_directory_iterator(artworksDir, ec)) {
        if (e.path().string().find("/.cache") == std::string::npos &&
            e.path().extension() == ".plist")
            plists.push_back(e.path());
    }
    // A directory that cannot be opened gives an end iterator, so the loop above does nothing and
    // `ec` holds the reason.
    if (ec) {
        error = "cannot read " + artworksDir + ": " + ec.message();
        return false;
    }
    for (const auto& p : plists) {
        std::vector<Frame> frames;
        std::string tex;
        int pw = 0, ph = 0;
        // pw and ph are only there for the call; the cutting below uses the size readPng reports
        // for the decoded page.
        if (!readPlist(p.string(), frames, tex, pw, ph, error))
            return false;
        std::vector<uint8_t> page;
        int w = 0, h = 0;
        if (!readPng((p.parent_path() / tex).string(), page, w, h, error))
            return false;
        for (const auto& f : frames) {
            Entry e{f.names[0], p.stem().string(), extractFrame(page.data(), w, h, f), f.sourceW,
                    f.sourceH};
            // Each alias gets a full copy under its own key. A name met again replaces the earlier
            // entry.
            for (const auto& n : f.names)
                out[n] = e;
        }
    }
    return true;
}

// Draws `e` scaled into the box (x, y, box × box) of `sheet`, over what is there.
void blit(Image& sheet, const Entry& e, int x, int y, int box) {
    // Capping at 1 keeps small pictures from being enlarged. A 280x140 picture in a box of 140
    // gives k = 0.5, so 140x70, placed 35 pixels down.
    double k = std::min({1.0, static_cast<double>(box) / e.w, static_cast<double>(box) / e.h});
    int tw = std::max(1, static_cast<int>(e.w * k)), th = std::max(1, static_cast<int>(e.h * k));
    int ox = x + (box - tw) / 2, oy = y + (box - th) / 2;
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            // Maps the target pixel back to one source pixel; the min keeps rounding in the
            // division from stepping past the last column or row.
            int sx = std::min(e.w - 1, static_cast<int>(tx / k)),
                sy = std::min(e.h - 1, static_cast<int>(ty / k));
            const uint8_t* s = &e.rgba[(static_cast<size_t>(sy) * e.w + sx) * 4];
            float a = s[3] / 255.0f;
            // Nothing is clipped here and at() does not check its range, so the whole box must lie
            // inside the sheet.
            float* d = sheet.at(ox + tx, oy + ty);
            for (int c = 0; c < 3; ++c)
                d[c] = s[c] / 255.0f * a + d[c] * (1 - a);
        }
    }
}

// One line of text centred on (cx, cy) of `sheet`.
bool label(Renderer& renderer, Image& sheet, const std::string& text, const std::string& font,
           double size, int cx, int cy, int maxw, Rgba colour, std::string& error) {
    Picture pic;
    pic.name = "sheet label";
    pic.width = maxw;
    // Size 20 gives a picture 36 pixels high, which leaves room around the single line.
    pic.height = static_cast<int>(size * 1.8);
    Op t;
    t.kind = Op::Text;
    t.v = {maxw / 2.0, pic.height / 2.0};
    t.text = text;
    t.size = size;
    t.font = font;
    t.bold = false;
    t.maxWidth = maxw - 4;
    t.lineHeight = size * 1.2;
    t.fill.none = false;
    t.fill.top = t.fill.bottom = colour;
    pic.ops = {t};
    Image li;
    if (!renderer.render(pic, li, error))
        return false;
    int x0 = cx - maxw / 2, y0 = cy - pic.height / 2;
    for (int y = 0; y < li.height; ++y) {
        for (int x = 0; x < li.width; ++x) {
            // Parts of the caption that overhang the sheet are dropped.
            if (x0 + x < 0 || y0 + y < 0 || x0 + x >= sheet.width || y0 + y >= sheet.height)
                continue;
            const float* s = li.at(x, y);
            float* d = sheet.at(x0 + x, y0 + y);
            // The rendered caption is already premultiplied, so its colour is added as it is;
            // multiplying by alpha again, as blit must for bytes, would darken the glyph edges.
            for (int c = 0; c < 3; ++c)
                d[c] = s[c] + d[c] * (1 - s[3]);
        }
    }
    return true;
}

// rfind with position 0 is a prefix test. An empty `lang` means the base pictures, those with none
// of the three prefixes: "zh/a.png" fails for "" and passes for "zh".
bool inLanguage(const std::string& name, const std::string& lang) {
    bool zh = name.rfind("zh/", 0) == 0, sh = name.rfind("sh/", 0) == 0,
         en = name.rfind("en/", 0) == 0;
    if (lang.empty())
        return !zh && !sh && !en;
    return name.rfind(lang + "/", 0) == 0;
}

}  // namespace

bool makeSheet(const std::string& artworksDir, const std::string& lang, const std::string& filter,
               const std::string& outPng, int& count, std::string& error) {
    std::vector<Entry> entries;
    std::error_code ec;
    std::vector<fs::path> plists, files;
    for (const auto& e : fs::recursive_directory_iterator(artworksDir, ec)) {
        if (e.path().string().find("/.cache") != std::string::npos)
            continue;
        if (e.path().extension() == ".plist")
            plists.push_back(e.path());
    }
    if (ec) {
        error = "cannot read " + artworksDir + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting makes the pages load, and the first error appear, in
    // the same order on each run.
    std::sort(plists.begin(), plists.end());
    std::map<std::string, bool> pageFiles;
    for (const auto& p : plists) {
        std::vector<Frame> frames;
        std::string tex;
        int pw = 0, ph = 0;
        if (!readPlist(p.string(), frames, tex, pw, ph, error))
            return false;
        fs::path texPath = p.parent_path() / tex;
        // Recorded even when no frame of the page matches, because the scan for plain files must
        // skip every page. Both sides use the canonical path, so different spellings of one file
        // compare equal.
        pageFiles[fs::weakly_canonical(texPath).string()] = true;
        std::vector<uint8_t> page;
        int w = 0, h = 0;
        if (!readPng(texPath.string(), page, w, h, error))
            return false;
        for (const auto& f : frames) {
            // Only the first name is tested and shown, so aliases get no cells of their own.
            const std::string& n = f.names[0];
            if (!inLanguage(n, lang))
                continue;
            if (!filter.empty() && n.find(filter) == std::string::npos)
                continue;
            entries.push_back(
                {n, p.stem().string(), extractFrame(page.data(), w, h, f), f.sourceW, f.sourceH});
        }
    }
    if (lang.empty()) {  // the plain image files
        for (const auto& e : fs::recursive_directory_iterator(artworksDir, ec)) {
            if (e.path().extension() != ".png")
                continue;
            if (e.path().string().find("/.cache") != std::string::npos)
                continue;
            if (pageFiles.count(fs::weakly_canonical(e.path()).string()))
                continue;
            // The name is the path below artworksDir, so the filter can match a folder name as
            // well.
            std::string rel = fs::relative(e.path(), artworksDir).string();
            if (!filter.empty() && rel.find(filter) == std::string::npos)
                continue;
            Entry en;
            en.name = rel;
            en.where = "file";
            if (!readPng(e.path().string(), en.rgba, en.w, en.h, error))
                return false;
            entries.push_back(std::move(en));
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // Set before the empty test, so the caller sees 0 when nothing matches.
    count = static_cast<int>(entries.size());
    if (entries.empty()) {
        error = "no picture matches";
        return false;
    }

    // From the top a cell holds 4 pixels of gap, 176 of thumbnail, 2 of gap, 34 of caption and 2
    // to spare, 218 in all.
    const int cellW = 200, thumb = 176, labelH = 34, cellH = thumb + labelH + 8;
    // Fewer than 12 pictures make a narrower sheet; 30 make 12 columns and (30 + 11) / 12 = 3
    // rows. The empty case has to be gone by now, or this would divide by zero.
    int cols = std::min<int>(12, static_cast<int>(entries.size()));
    int rows = (static_cast<int>(entries.size()) + cols - 1) / cols;
    Image sheet(cols * cellW, rows * cellH);
    for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x) {
            float* p = sheet.at(x, y);
            p[0] = p[1] = p[2] = 0.22f;
            p[3] = 1;
        }
    }
    // The renderer keeps a reference to the fonts, so they are declared first and destroyed last.
    // Sharing one set lets the cells reuse fonts already opened.
    FontSet fonts;
    Renderer renderer(fonts);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        int cx = static_cast<int>(i % cols) * cellW, cy = static_cast<int>(i / cols) * cellH;
        double k =
            std::min({1.0, static_cast<double>(thumb) / e.w, static_cast<double>(thumb) / e.h});
        int tw = std::max(1, static_cast<int>(e.w * k)),
            th = std::max(1, static_cast<int>(e.h * k));
        int ox = cx + (cellW - tw) / 2, oy = cy + 4 + (thumb - th) / 2;
        for (int y = 0; y < th; ++y) {
            for (int x = 0; x < tw; ++x) {
                // Checkerboard behind, nearest-neighbour area sample of the picture on top.
                bool light = ((x / 8) + (y / 8)) % 2 == 0;
                float bg = light ? 0.85f : 0.65f;
                // Each thumbnail pixel averages the block of source pixels it covers: at k = 0.5,
                // x = 3 takes columns 6 and 7. The max keeps the block at least one pixel wide and
                // high.
                int sx0 = static_cast<int>(x / k), sy0 = static_cast<int>(y / k);
                int sx1 = std::max(sx0 + 1, static_cast<int>((x + 1) / k));
                int sy1 = std::max(sy0 + 1, static_cast<int>((y + 1) / k));
                float acc[4] = {0, 0, 0, 0};
                int n = 0;
                for (int sy = sy0; sy < std::min(sy1, e.h); ++sy) {
                    for (int sx = sx0; sx < std::min(sx1, e.w); ++sx) {
                        const uint8_t* s = &e.rgba[(static_cast<size_t>(sy) * e.w + sx) * 4];
                        float a = s[3] / 255.0f;
                        // Colours are weighted by alpha before averaging, so hidden colour in
                        // transparent pixels does not bleed in. Opaque white beside transparent
                        // black gives 0.5 at alpha 0.5, which is still white.
                        for (int c = 0; c < 3; ++c)
                            acc[c] += s[c] / 255.0f * a;
                        acc[3] += a;
                        ++n;
                    }
                }
                float* d = sheet.at(ox + x, oy + y);
                // With no source pixel in the block, alpha is 0 and the plain checkerboard shows.
                float a = n ? acc[3] / n : 0;
                for (int c = 0; c < 3; ++c)
                    d[c] = (n ? acc[c] / n : 0) + bg * (1 - a);
                d[3] = 1;
            }
        }
        // Two lines in one picture: the name in white, then the size and origin in pale blue.
        // Inside this loop the variable hides the label() function.
        Picture label;
        label.name = "sheet label";
        label.width = cellW;
        label.height = labelH;
        Op t;
        t.kind = Op::Text;
        t.v = {cellW / 2.0, 10};
        t.text = e.name;
        t.size = 13;
        t.font = "ja";
        t.bold = false;
        t.maxWidth = cellW - 8;
        t.lineHeight = 16;
        t.fill.none = false;
        t.fill.top = t.fill.bottom = {1, 1, 1, 1};
        Op t2 = t;
        char dims[64];
        // snprintf cuts a long page name to fit the buffer.
        std::snprintf(dims, sizeof dims, "%dx%d %s", e.w, e.h, e.where.c_str());
        t2.text = dims;
        t2.v = {cellW / 2.0, 26};
        t2.fill.top = t2.fill.bottom = {0.7f, 0.8f, 1, 1};
        label.ops = {t, t2};
        Image li;
        if (!renderer.render(label, li, error))
            return false;
        for (int y = 0; y < labelH; ++y) {
            for (int x = 0; x < cellW; ++x) {
                const float* s = li.at(x, y);
                float* d = sheet.at(cx + x, cy + thumb + 6 + y);
                for (int c = 0; c < 3; ++c)
                    d[c] = s[c] + d[c] * (1 - s[3]);
            }
        }
    }
    std::vector<uint8_t> rgba = sheet.toRgba8();
    return writePng(outPng, rgba.data(), sheet.width, sheet.height, error);
}

// Loads every frame first, then finds each food's pictures by names built from its type and id.
// Cells follow the order of `foods`.
bool makeFoodSheet(const std::string& artworksDir, const std::vector<CatalogueFood>& foods,
                   int group, const std::string& font, const std::string& outPng, int& count,
                   std::string& error) {
    std::map<std::string, Entry> frames;
    if (!readAllFrames(artworksDir, frames, error))
        return false;
    std::vector<CatalogueFood> shown;
    for (const auto& f : foods) {
        // Types outside 1 to 6 are dropped whatever `group` says, so group 7 selects nothing and
        // ends in the error below.
        if (f.type >= 1 && f.type <= 6 && (group <= 0 || f.type == group))
            shown.push_back(f);
    }
    count = static_cast<int>(shown.size());
    if (shown.empty()) {
        error = "no food to show";
        return false;
    }
    // A cell: the picture (140) on the play paper, the collection icon (100) and the
    // silhouette (86) beside it, the number and the name below.
    const int cellW = 360, cellH = 196, cols = 6;
    // Rounds up: 13 foods need (13 + 5) / 6 = 3 rows. The width stays at six columns, and unused
    // cells show as empty paper.
    const int rows = (count + cols - 1) / cols;
    Image sheet(cols * cellW, rows * cellH);
    for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x) {
            float* p = sheet.at(x, y);
            // A 4-pixel rim inside each cell takes the darker colour, so neighbouring cells are
            // parted by an 8-pixel line.
            bool paper =
                x % cellW >= 4 && x % cellW < cellW - 4 && y % cellH >= 4 && y % cellH < cellH - 4;
            float v = paper ? 1.0f : 0.55f;
            p[0] = v;
            p[1] = paper ? 0.98f : 0.5f;
            p[2] = paper ? 0.94f : 0.45f;
            p[3] = 1;
        }
    }
    FontSet fonts;
    Renderer renderer(fonts);
    char name[96];
    for (int i = 0; i < count; ++i) {
        const CatalogueFood& f = shown[i];
        const int x = (i % cols) * cellW, y = (i / cols) * cellH;
        // Type 3, id 7 becomes "food03_007.png". The buffer is reused for each name below, so
        // every lookup is done before the next one is written.
        std::snprintf(name, sizeof name, "food%02d_%03d.png", f.type, f.id);
        auto pic = frames.find(name);
        if (pic == frames.end()) {
            error = std::string("no picture ") + name + " in " + artworksDir;
            return false;
        }
        // The three boxes share a centre line: 6 + 70, 26 + 50 and 33 + 43 all come to 76 below
        // the cell's top.
        blit(sheet, pic->second, x + 8, y + 6, 140);
        std::snprintf(name, sizeof name, "clct_icon/clct_%02d_%03d.png", f.type, f.id);
        // Unlike the picture itself, a missing icon or silhouette just leaves its place blank.
        if (auto icon = frames.find(name); icon != frames.end())
            blit(sheet, icon->second, x + 154, y + 26, 100);
        std::snprintf(name, sizeof name, "turupower/sub_silhouette/food%02d_%03d.png", f.type,
                      f.id);
        if (auto sil = frames.find(name); sil != frames.end())
            blit(sheet, sil->second, x + 262, y + 33, 86);
        std::snprintf(name, sizeof name, "%d/%d", f.type, f.id);
        std::string text = std::string(name) + "  " + f.name;
        // The caption is 36 pixels high and centred at 168, so it covers 150 to 186, below the
        // picture's end at 146.
        if (!label(renderer, sheet, text, font, 20, x + cellW / 2, y + 168, cellW - 16,
                   Rgba{0.29f, 0.2f, 0.13f, 1}, error))
            return false;
    }
    std::vector<uint8_t> rgba = sheet.toRgba8();
    return writePng(outPng, rgba.data(), sheet.width, sheet.height, error);
}

}  // namespace artgen

#include "engine/render/FontAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

constexpr int kPageSize = 1024;

// Font files the game names that the assets may not carry, and the installed font standing in
// for each. Anything else unknown gets the default.
std::map<std::string, std::string>& aliases() {
    static std::map<std::string, std::string> table = {
        {"fonts/GenYoGothicTW-Medium.ttf", "Noto Sans CJK TC:style=Medium"},
        {"fonts/JK_Gothic_M.ttf", "Noto Sans CJK JP:style=Medium"},
        {"Thonburi", "Noto Sans CJK JP"},
        {"Arial", "Noto Sans CJK JP"},
        {"Helvetica", "Noto Sans CJK JP"},
    };
    return table;
}
const char* kDefaultPattern = "Noto Sans CJK JP";

#ifdef __EMSCRIPTEN__
// A page has no installed fonts to ask fontconfig about: the web site carries cut-down copies
// of the installed faces the patterns name, under these asset names.
FontFace matchPattern(const std::string& pattern) {
    static const std::pair<const char*, const char*> kWebFonts[] = {
        {"Noto Sans CJK TC", "fonts/web/NotoSansCJK-TC.otf"},
        {"Noto Sans CJK", "fonts/web/NotoSansCJK-JP.otf"},
        {"Noto Color Emoji", "fonts/web/NotoColorEmoji.ttf"},
    };
    FontFace face;
    for (const auto& [family, file] : kWebFonts) {
        if (pattern.rfind(family, 0) == 0) {
            face.path = FileUtils::getInstance().fullPathForFilename(file);
            break;
        }
    }
    return face;
}
#else
FontFace matchPattern(const std::string& pattern) {
    FontFace face;
    if (!FcInit()) {
        return face;
    }
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (pat == nullptr) {
        return face;
    }
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            face.path = reinterpret_cast<const char*>(file);
        }
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
            face.index = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return face;
}
#endif

bool ensureTtf() {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        log("FontAtlas: SDL_ttf cannot start: %s", TTF_GetError());
        return false;
    }
    return true;
}

}  // namespace

FontFace FontResolver::resolve(const std::string& font) {
    static std::map<std::string, FontFace> cache;
    auto cached = cache.find(font);
    if (cached != cache.end()) {
        return cached->second;
    }
    FontFace face;
    std::string inAssets = font.empty() ? "" : FileUtils::getInstance().fullPathForFilename(font);
    if (!inAssets.empty()) {
        face.path = inAssets;
    } else {
        auto alias = aliases().find(font);
        face = matchPattern(alias != aliases().end() ? alias->second : kDefaultPattern);
    }
    cache[font] = face;
    return face;
}

const std::vector<FontFace>& FontResolver::fallbacks() {
    static std::vector<FontFace> faces = [] {
        std::vector<FontFace> out;
        for (const char* pattern : {"Noto Sans CJK JP", "Noto Color Emoji"}) {
            FontFace f = matchPattern(pattern);
            if (!f.path.empty()) {
                out.push_back(f);
            }
        }
        return out;
    }();
    return faces;
}

void FontResolver::setAlias(const std::string& fontFile, const std::string& pattern) {
    aliases()[fontFile] = pattern;
}

namespace {
std::map<std::pair<std::string, int>, std::unique_ptr<FontAtlas>>& atlasCache() {
    static auto* cache = new std::map<std::pair<std::string, int>, std::unique_ptr<FontAtlas>>();
    return *cache;
}
std::set<std::string>& reportedFonts() {
    static std::set<std::string> s;
    return s;
}
}  // namespace

FontAtlas* FontAtlas::get(const std::string& font, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(font, pixelSize);
    auto& cache = atlasCache();
    auto it = cache.find(key);
    if (it != cache.end()) {
        return it->second.get();
    }
    if (!ensureTtf()) {
        return nullptr;
    }
    std::unique_ptr<FontAtlas> atlas(new FontAtlas());
    atlas->pixelSize_ = pixelSize;
    FontFace face = FontResolver::resolve(font);
    if (!face.path.empty()) {
        atlas->font_ = TTF_OpenFontIndex(face.path.c_str(), pixelSize, face.index);
        if (atlas->font_ == nullptr && reportedFonts().insert(font).second) {
            log("FontAtlas: cannot open font %s (%s): %s", font.c_str(), face.path.c_str(),
                TTF_GetError());
        }
    }
    for (const FontFace& fb : FontResolver::fallbacks()) {
        if (fb.path == face.path && fb.index == face.index && atlas->font_ != nullptr) {
            continue;
        }
        TTF_Font* f = TTF_OpenFontIndex(fb.path.c_str(), pixelSize, fb.index);
        if (f != nullptr) {
            atlas->fallbackFonts_.push_back(f);
        }
    }
    if (atlas->font_ == nullptr) {
        if (atlas->fallbackFonts_.empty()) {
            if (reportedFonts().insert(font + "#none").second) {
                log("FontAtlas: no usable font for %s", font.c_str());
            }
            cache[key] = nullptr;
            return nullptr;
        }
        atlas->font_ = atlas->fallbackFonts_.front();
        atlas->fallbackFonts_.erase(atlas->fallbackFonts_.begin());
    }
    TTF_SetFontHinting(atlas->font_, TTF_HINTING_LIGHT);
    atlas->ascent_ = static_cast<float>(TTF_FontAscent(atlas->font_));
    atlas->descent_ = static_cast<float>(-TTF_FontDescent(atlas->font_));
    atlas->lineHeight_ = static_cast<float>(TTF_FontLineSkip(atlas->font_));
    for (TTF_Font* f : atlas->fallbackFonts_) {
        // Bitmap fonts (colour emoji) come at one fixed size and are scaled to this one.
        int h = TTF_FontHeight(f);
        float wanted = atlas->ascent_ + atlas->descent_;
        atlas->fallbackScales_.push_back(h > 0 && std::abs(h - wanted) > 2.0f ? wanted / h : 1.0f);
    }
    FontAtlas* raw = atlas.get();
    cache[key] = std::move(atlas);
    return raw;
}

void FontAtlas::clearCache() {
    atlasCache().clear();
}

FontAtlas::~FontAtlas() {
    if (TTF_WasInit() == 0) {
        return;
    }
    if (font_ != nullptr) {
        TTF_CloseFont(font_);
    }
    for (TTF_Font* f : fallbackFonts_) {
        TTF_CloseFont(f);
    }
}

const FontAtlas::Glyph& FontAtlas::glyph(char32_t codepoint) {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) {
        return it->second;
    }
    Glyph g;
    render(codepoint, g);
    return glyphs_.emplace(codepoint, std::move(g)).first->second;
}

float FontAtlas::kerning(char32_t left, char32_t right) {
    if (font_ == nullptr) {
        return 0.0f;
    }
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font_, left, right));
}

bool FontAtlas::place(int w, int h, int& x, int& y, std::shared_ptr<Texture>& page) {
    if (w > kPageSize || h > kPageSize) {
        return false;
    }
    if (!page_ || shelfX_ + w > kPageSize) {
        if (page_ && shelfY_ + shelfHeight_ + h <= kPageSize) {
            shelfY_ += shelfHeight_ + 1;
            shelfX_ = 0;
            shelfHeight_ = 0;
        }
    }
    if (!page_ || shelfY_ + h > kPageSize) {
        Image image(kPageSize, kPageSize);
        page_ = std::make_shared<Texture>(std::move(image), "glyphs");
        shelfX_ = shelfY_ = shelfHeight_ = 0;
    }
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfHeight_ = std::max(shelfHeight_, h);
    page = page_;
    return true;
}

bool FontAtlas::render(char32_t cp, Glyph& out) {
    if (cp == U'\n' || cp == U'\r') {
        return false;
    }
    TTF_Font* font = font_;
    float scale = 1.0f;
    bool fromFallback = false;
    if (font_ == nullptr || !TTF_GlyphIsProvided32(font_, cp)) {
        for (size_t i = 0; i < fallbackFonts_.size(); ++i) {
            if (TTF_GlyphIsProvided32(fallbackFonts_[i], cp)) {
                font = fallbackFonts_[i];
                scale = fallbackScales_[i];
                fromFallback = true;
                break;
            }
        }
    }
    if (font == nullptr) {
        return false;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) {
        return false;
    }
    out.advance = static_cast<float>(advance) * scale;
    if (cp == U' ' || cp == U'\t' || cp == 0x3000) {
        return true;
    }
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) {
        return true;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (rgba == nullptr) {
        return true;
    }
    // Crop to the pixels that show.
    SDL_LockSurface(rgba);
    const auto* px = static_cast<const uint8_t*>(rgba->pixels);
    int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
    bool colored = false;
    for (int y = 0; y < rgba->h; ++y) {
        const uint8_t* row = px + static_cast<size_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            const uint8_t* p = row + x * 4;
            if (p[3] != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
                if (p[0] != p[1] || p[1] != p[2] || p[0] < 250) {
                    colored = true;
                }
            }
        }
    }
    if (x1 < x0 || y1 < y0) {
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        return true;
    }
    int w = x1 - x0 + 1;
    int h = y1 - y0 + 1;
    int ax = 0, ay = 0;
    std::shared_ptr<Texture> page;
    if (!place(w, h, ax, ay, page)) {
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        return true;
    }
    Image& image = page->editImage();
    for (int y = 0; y < h; ++y) {
        std::memcpy(image.getData() + (static_cast<size_t>(ay + y) * kPageSize + ax) * 4,
                    px + static_cast<size_t>(y0 + y) * rgba->pitch + x0 * 4,
                    static_cast<size_t>(w) * 4);
    }
    page->markUpdated();
    int fontAscent = TTF_FontAscent(font);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);

    out.hasBitmap = true;
    out.colored = colored && fromFallback;
    out.page = page;
    out.rect = Rect(static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(w),
                    static_cast<float>(h));
    out.left = (static_cast<float>(x0) + static_cast<float>(std::min(0, minx))) * scale;
    out.top = static_cast<float>(fontAscent - y0) * scale;
    out.width = static_cast<float>(w) * scale;
    out.height = static_cast<float>(h) * scale;
    if (scale != 1.0f) {
        // Scaled bitmap glyphs sit on the baseline like the text around them.
        out.top = out.height * ascent_ / std::max(1.0f, ascent_ + descent_);
    }
    return true;
}

}  // namespace engine

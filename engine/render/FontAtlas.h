#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Utf8.h"

#include "engine/core/Types.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class Texture;

// Where a font name leads: a font file in the assets, else the installed font the alias table
// (through fontconfig) names for it.
struct FontFace {
    std::string path;
    int index = 0;
    bool operator<(const FontFace& o) const {
        return path != o.path ? path < o.path : index < o.index;
    }
};

class FontResolver {
public:
    // The face for a font file or family name; empty path when nothing at all is installed.
    static FontFace resolve(const std::string& font);
    // The faces tried for glyphs the font lacks: CJK, then colour emoji.
    static const std::vector<FontFace>& fallbacks();
    // Starts fontconfig and finds the fallback faces, which the first label would otherwise
    // wait for; safe on any thread, alongside labels on the main thread.
    static void warmUp();
    // Adds or replaces an alias: font file name -> fontconfig pattern.
    static void setAlias(const std::string& fontFile, const std::string& pattern);
    // Font files came since the names were resolved (the web page's later assets): every name
    // is resolved again, and the glyphs of a font whose face changed are drawn anew from the
    // new face. Labels already laid out keep what they show.
    static void refresh();
};

// The glyphs of one font at one pixel size, rendered on demand with SDL_ttf into atlas pages
// shared by all fonts and sizes: text as one-channel coverage (drawn white, so that labels tint
// it), colour-emoji glyphs in their colours. Pages grow with what they hold.
// Glyphs the font lacks come from the fallback faces. Metrics are in pixels. Cached for the
// life of the process; main thread only.
class FontAtlas {
public:
    struct Glyph {
        bool hasBitmap = false;
        bool colored = false;
        std::shared_ptr<Texture> page;
        Rect rect;           // in the page, pixels, top-left origin
        float left = 0.0f;   // from the pen to the bitmap's left edge
        float top = 0.0f;    // from the baseline up to the bitmap's top edge
        float width = 0.0f;  // drawn size (pixels; emoji are scaled to the font size)
        float height = 0.0f;
        float advance = 0.0f;
    };

    // Null (logged once) when the font cannot be opened and no fallback exists.
    static FontAtlas* get(const std::string& font, int pixelSize);
    static void clearCache();

    const Glyph& glyph(char32_t codepoint);
    float kerning(char32_t left, char32_t right);
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // positive, below the baseline
    float lineHeight() const { return lineHeight_; }
    int pixelSize() const { return pixelSize_; }
    ~FontAtlas();

    struct SizedFace;

private:
    friend class FontResolver;
    FontAtlas() = default;
    bool render(char32_t codepoint, Glyph& out);
    // Opens the face `font` resolves to now, if it is another than the one this atlas uses.
    void reopen(const std::string& font);
    // The fallback faces at this size, but for `face` when it opened as the main one.
    static std::vector<SizedFace> openFallbacks(const FontFace& face, bool opened, int pixelSize);
    // Uses these faces, with the metrics of the main one.
    void setFaces(const SizedFace& main, std::vector<SizedFace> fallbacks);

    std::unique_ptr<SizedFace> font_;
    FontFace face_;  // what the font's name led to; empty when a fallback stands in
    std::vector<SizedFace> fallbackFonts_;
    std::map<uint64_t, float> kerning_;
    std::vector<float> fallbackScales_;
    int pixelSize_ = 0;
    float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
    std::map<char32_t, Glyph> glyphs_;
};

}  // namespace engine

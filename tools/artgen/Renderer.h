#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tools/artgen/Picture.h"

typedef struct _TTF_Font TTF_Font;

namespace artgen {

// A picture being drawn: premultiplied RGBA in 0..1, row by row from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<float> px;

    Image() = default;
    Image(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h * 4, 0.0f) {}
    float* at(int x, int y) { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* at(int x, int y) const { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
    // Straight-alpha RGBA bytes, as PNG files hold them.
    std::vector<uint8_t> toRgba8() const;
    static Image fromRgba8(const uint8_t* rgba, int w, int h);
};

// The fonts one drawing thread uses: Noto Sans CJK JP/TC/SC for text, Noto Color Emoji for
// emoji, found through fontconfig and opened on first use. Each thread keeps its own set;
// opening and closing are serialised because the font library is shared.
class FontSet {
public:
    FontSet();  // starts the font library on first use
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // The font file and face index of a language's text font, or of "emoji"; false with a
    // message when it is not installed. Resolved once per process.
    static bool locate(const std::string& which, bool bold, std::string& file, int& index,
                       std::string& error);
    // A short text naming every font file used (with size and time), for cache keys.
    static std::string identity();

    TTF_Font* text(const std::string& lang, bool bold, int size, int outline, std::string& error);
    TTF_Font* emoji(std::string& error);

private:
    std::map<std::tuple<std::string, bool, int, int>, TTF_Font*> fonts_;
    TTF_Font* emoji_ = nullptr;
};

// Draws a picture's operations with antialiased shapes, text and emoji.
class Renderer {
public:
    explicit Renderer(FontSet& fonts) : fonts_(fonts) {}
    // False with a message (naming the picture) when a font or glyph is missing.
    bool render(const Picture& picture, Image& out, std::string& error);

private:
    void draw(const Op& op, Image& dst);
    void drawText(const Op& op, Image& dst);
    void drawEmoji(const Op& op, Image& dst);
    void drawGroup(const Op& op, Image& dst);

    FontSet& fonts_;
    std::string error_;
};

}  // namespace artgen

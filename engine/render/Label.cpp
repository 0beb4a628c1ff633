/*
 * Turns UTF-8 text into placed glyph boxes and draws them as textured quads from a font atlas.
 * Setters that affect the layout store their value and call updateContent, which drops the letter
 * sprites, runs layoutWithSize (repeatedly when shrinking) and leaves one record per code point in
 * glyphs_. draw reads those records, so colours and effects need no new layout. getLetter hands a
 * glyph over to a child sprite, and draw then leaves it out. codepoints_, glyphs_ and letters_
 * share one index and must be rebuilt together. Positions are in design units with y pointing up;
 * atlas metrics are pixels, divided by the glyph scale.
 */
#include "engine/render/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Shared by all labels. It raises the pixel size asked of the atlas, and the layout divides it out
// again, so a label's size in design units stays about the same.
float gGlyphScale = 1.0f;

// A newline is not a space here: layoutWithSize handles it before it asks. 0x3000 is the
// full-width space of CJK text.
bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// Scripts written without spaces: a line may break before or after any of their characters.
bool breaksAnywhere(char32_t c) {
    // Hangul is included (0xAC00 to 0xD7AF), so Korean text may also break inside a word.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFF) ||
           (c >= 0x2600 && c <= 0x27BF);
}

}  // namespace

// One record per code point, newlines included, so an index into the text is an index here. Code
// points without a picture, or that fall in no line, keep hasBitmap false and are skipped when
// drawing. asLetter means a child sprite shows the glyph instead. rect is in the pixels of page;
// origin and size are in design units.
struct Label::Glyph {
    char32_t cp = 0;
    bool hasBitmap = false;
    bool colored = false;
    bool asLetter = false;
    std::shared_ptr<Texture> page;
    Rect rect;
    Vec2 origin;  // bottom-left corner in the label's space
    Size size;
    int line = 0;
};

// Labels already laid out keep their glyphs from the earlier scale until their next updateContent.
void Label::setGlyphScale(float scale) {
    gGlyphScale = std::clamp(scale, 1.0f, 4.0f);
}

float Label::getGlyphScale() {
    return gGlyphScale;
}

Label::Label() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

// Defined here because destroying glyphs_ needs the complete Glyph type, which the header only
// declares.
Label::~Label() = default;

std::unique_ptr<Label> Label::create() {
    return std::make_unique<Label>();
}

std::unique_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                            float fontSize, const Size& dimensions,
                                            TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto label = std::make_unique<Label>();
    // The fields are set directly rather than through the setters, so the text is laid out once,
    // at the end.
    label->fontFile_ = fontFile;
    label->fontSize_ = fontSize > 0 ? fontSize : 12.0f;
    label->width_ = std::max(0.0f, dimensions.width);
    label->height_ = std::max(0.0f, dimensions.height);
    label->hAlign_ = hAlignment;
    label->vAlign_ = vAlignment;
    label->text_ = text;
    utf8ToCodepoints(text, label->codepoints_);
    label->updateContent();
    return label;
}

std::unique_ptr<Label> Label::createWithSystemFont(const std::string& text, const std::string& font,
                                                   float fontSize, const Size& dimensions,
                                                   TextHAlignment hAlignment,
                                                   TextVAlignment vAlignment) {
    return createWithTTF(text, font, fontSize, dimensions, hAlignment, vAlignment);
}

void Label::setString(const std::string& text) {
    // A label from create() still has layoutDirty_ set, so its first setString lays out even when
    // the text is empty like the initial one.
    if (text == text_ && !layoutDirty_) {
        return;
    }
    text_ = text;
    if (!utf8ToCodepoints(text, codepoints_)) {
        log("Label: text is not valid UTF-8; shown with replacement characters");
    }
    updateContent();
}

int Label::getStringLength() const {
    return static_cast<int>(codepoints_.size());
}

int Label::getStringNumLines() {
    return numLines_;
}

void Label::setFontFile(const std::string& fontFile) {
    if (fontFile_ != fontFile) {
        fontFile_ = fontFile;
        updateContent();
    }
}

// Sizes of zero or less are ignored and the old size stays.
void Label::setFontSize(float size) {
    if (size > 0 && size != fontSize_) {
        fontSize_ = size;
        updateContent();
    }
}

float Label::getRenderingFontSize() {
    return renderSize_;
}

std::vector<Rect> Label::getGlyphBoxes() {
    if (layoutDirty_) {
        // Needed for a label that no setter has laid out yet.
        updateContent();
    }
    std::vector<Rect> boxes;
    for (const Glyph& g : glyphs_) {
        // Glyphs without a picture add no box, so positions in the result do not match code-point
        // indexes.
        if (g.hasBitmap && g.size.width > 0 && g.size.height > 0) {
            boxes.emplace_back(g.origin, g.size);
        }
    }
    return boxes;
}

// draw reads the colour afresh, so no layout is needed. Letter sprites hold their own copy and are
// updated here, except colour glyphs, which keep the colours of their picture.
void Label::setTextColor(const Color4B& color) {
    textColor_ = color;
    for (size_t i = 0; i < letters_.size() && i < glyphs_.size(); ++i) {
        if (letters_[i] != nullptr && !glyphs_[i].colored) {
            letters_[i]->setColor(color.rgb());
        }
    }
    markDirty();
}

// Negative values become 0, which means no limit: that side of the label then follows the text.
void Label::setDimensions(float width, float height) {
    width = std::max(0.0f, width);
    height = std::max(0.0f, height);
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        updateContent();
    }
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h != hAlign_ || v != vAlign_) {
        hAlign_ = h;
        vAlign_ = v;
        updateContent();
    }
}

void Label::setHorizontalAlignment(TextHAlignment h) {
    setAlignment(h, vAlign_);
}
void Label::setVerticalAlignment(TextVAlignment v) {
    setAlignment(hAlign_, v);
}

void Label::setLineHeight(float height) {
    if (height != lineHeight_) {
        lineHeight_ = std::max(0.0f, height);
        updateContent();
    }
}

// A height set by hand wins. Otherwise it comes from the atlas of the size actually drawn, turned
// back into design units: size 24 at scale 2 reads the 48-pixel atlas and halves its line height.
// Line spacing is not included.
float Label::getLineHeight() {
    if (lineHeight_ > 0) {
        return lineHeight_;
    }
    FontAtlas* atlas =
        FontAtlas::get(fontFile_, static_cast<int>(std::lround(renderSize_ * gGlyphScale)));
    return atlas != nullptr ? atlas->lineHeight() / gGlyphScale : renderSize_;
}

void Label::setLineSpacing(float spacing) {
    lineSpacing_ = spacing;
    updateContent();
}

void Label::setAdditionalKerning(float kerning) {
    kerning_ = kerning;
    updateContent();
}

void Label::setOverflow(Overflow overflow) {
    if (overflow != overflow_) {
        overflow_ = overflow;
        updateContent();
    }
}

void Label::enableWrap(bool enable) {
    if (enable != wrap_) {
        wrap_ = enable;
        updateContent();
    }
}

void Label::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    shadow_ = true;
    shadowColor_ = color;
    shadowOffset_ = offset;
    shadowBlur_ = blurRadius;
    markDirty();
}

// A size of 0 or less turns the outline off, and getOutlineSize then returns -1.
void Label::enableOutline(const Color4B& color, int size) {
    outline_ = size > 0;
    outlineColor_ = color;
    outlineSize_ = size;
    markDirty();
}

void Label::enableGlow(const Color4B& color) {
    glow_ = true;
    outlineColor_ = color;
    markDirty();
}

void Label::disableEffect() {
    shadow_ = false;
    outline_ = false;
    glow_ = false;
    markDirty();
}

void Label::setAnchorPoint(const Vec2& anchor) {
    Node::setAnchorPoint(anchor);
}

void Label::markLayoutDirty() {
    layoutDirty_ = true;
}

// Breaks the text into lines and places every glyph; true when the result fits the text area
// (for wrapping layouts: every line within the width and the block within a set height; for
// single-line fitting: the longest line within the width).
bool Label::layoutWithSize(float size, bool wrapAtWidth) {
    const size_t n = codepoints_.size();
    // Starts from blank records, because shrinking calls this several times and nothing of an
    // earlier size may remain. This also clears asLetter.
    glyphs_.assign(n, Glyph{});
    for (size_t i = 0; i < n; ++i) {
        glyphs_[i].cp = codepoints_[i];
    }
    // Atlases come in whole pixel sizes: size 12 at scale 1.5 uses 18 pixels. The minimum of 1
    // covers tiny sizes that would round to 0.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(size * gGlyphScale)));
    FontAtlas* atlas = FontAtlas::get(fontFile_, pixelSize);
    if (atlas == nullptr) {
        // Without a font there is nothing to place. Returning true tells updateContent that the
        // text fits, so it does not search for a smaller size.
        numLines_ = 0;
        Node::setContentSize(Size(width_, height_));
        return true;
    }
    const float k = 1.0f / gGlyphScale;
    // Distance the pen moves for one code point: its own advance, the extra kerning and the pair
    // kerning with the code point before it. A newline before it forms no pair.
    auto advanceOf = [&](size_t i) {
        float adv = atlas->glyph(codepoints_[i]).advance * k + kerning_;
        if (i > 0 && codepoints_[i - 1] != U'\n') {
            adv += atlas->kerning(codepoints_[i - 1], codepoints_[i]) * k;
        }
        return adv;
    };

    // Half-open range of code points. The newline that ends a line belongs to no range.
    struct Line {
        size_t begin, end;
    };
    std::vector<Line> lines;
    const float maxWidth =
        wrapAtWidth && width_ > 0 ? width_ : std::numeric_limits<float>::infinity();
    size_t lineStart = 0;
    // Index where a new line could start, or npos when the current line has no such place yet.
    size_t lastBreak = std::string::npos;
    float x = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        char32_t c = codepoints_[i];
        // Closes the line even when it is empty, so "a\n\nb" gives three lines.
        if (c == U'\n') {
            lines.push_back({lineStart, i});
            lineStart = i + 1;
            lastBreak = std::string::npos;
            x = 0.0f;
            continue;
        }
        float adv = advanceOf(i);
        // The 0.01 absorbs rounding in the sum. i > lineStart leaves at least one character on
        // each line, however narrow the area, so the loop moves forward. Spaces may run past the
        // edge and do not start a new line.
        if (x + adv > maxWidth + 0.01f && i > lineStart && !isSpace(c)) {
            size_t breakAt = i;
            // With width 50 and 10 per character, "abc defg" overflows at "e" (60). The last break
            // is index 4, after the space, so the lines are "abc " and "defg". A word with no
            // break before it is split where it overflows: "abcdefg" becomes "abcde" and "fg".
            if (!breaksAnywhere(c) && !breaksAnywhere(codepoints_[i - 1]) &&
                lastBreak != std::string::npos && lastBreak > lineStart) {
                breakAt = lastBreak;  // Latin words move to the next line whole
            }
            lines.push_back({lineStart, breakAt});
            lineStart = breakAt;
            while (lineStart < n && isSpace(codepoints_[lineStart])) {
                ++lineStart;
            }
            lastBreak = std::string::npos;
            x = 0.0f;
            i = lineStart - 1;  // the loop's ++i starts the new line at lineStart
            if (lineStart == 0) {
                break;
            }
            continue;
        }
        // The break lies after this character, so a space stays at the end of its line. The break
        // before a CJK character is found by the overflow test above.
        if (isSpace(c) || breaksAnywhere(c)) {
            lastBreak = i + 1;
        }
        x += adv;
    }
    // The last line has no newline to close it. Empty text gives no lines, while a text ending in
    // a newline gets an empty last line.
    if (lineStart <= n && (n == 0 ? false : true)) {
        lines.push_back({lineStart, n});
    }

    const float fontHeight = (atlas->ascent() + atlas->descent()) * k;
    const float lineHeight =
        (lineHeight_ > 0 ? lineHeight_ : atlas->lineHeight() * k) + lineSpacing_;
    // Widths stop at the last character that is not a space, so trailing spaces do not shift
    // centred or right-aligned lines. Leading spaces count.
    std::vector<float> widths;
    float widest = 0.0f;
    for (const Line& line : lines) {
        float w = 0.0f, trimmed = 0.0f;
        for (size_t i = line.begin; i < line.end; ++i) {
            w += advanceOf(i);
            if (!isSpace(codepoints_[i])) {
                trimmed = w;
            }
        }
        widths.push_back(trimmed);
        widest = std::max(widest, trimmed);
    }
    numLines_ = static_cast<int>(lines.size());
    const float blockHeight = static_cast<float>(lines.size()) * lineHeight;
    // A side set to 0 takes the size of the text. RESIZE_HEIGHT with a set width ignores the set
    // height and follows the lines.
    float contentWidth = width_ > 0 ? width_ : widest;
    float contentHeight = height_ > 0 ? height_ : blockHeight;
    if (overflow_ == Overflow::RESIZE_HEIGHT && width_ > 0) {
        contentHeight = blockHeight;
    }
    // Gap above the first line: an area of 100 with a block of 60 gives 20 for centre and 40 for
    // bottom. It is negative when the block is taller than the area, and the text then starts
    // above the top edge.
    float topOffset = 0.0f;
    if (height_ > 0 && overflow_ != Overflow::RESIZE_HEIGHT) {
        if (vAlign_ == TextVAlignment::CENTER) {
            topOffset = (contentHeight - blockHeight) / 2.0f;
        } else if (vAlign_ == TextVAlignment::BOTTOM) {
            topOffset = contentHeight - blockHeight;
        }
    }
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float pen = 0.0f;
        if (hAlign_ == TextHAlignment::CENTER) {
            pen = (contentWidth - widths[li]) / 2.0f;
        } else if (hAlign_ == TextHAlignment::RIGHT) {
            pen = contentWidth - widths[li];
        }
        // y points up, so lines go down from the content height. The font is centred within its
        // line height: with height 100, line height 30, ascent 18 and descent 6, the first
        // baseline is 100 - 3 - 18 = 79 and the second 49.
        float baseline = contentHeight - topOffset - static_cast<float>(li) * lineHeight -
                         (lineHeight - fontHeight) / 2.0f - atlas->ascent() * k;
        for (size_t i = line.begin; i < line.end; ++i) {
            float adv = advanceOf(i);
            const FontAtlas::Glyph& g = atlas->glyph(codepoints_[i]);
            Glyph& out = glyphs_[i];
            out.line = static_cast<int>(li);
            if (g.hasBitmap) {
                out.hasBitmap = true;
                out.colored = g.colored;
                out.page = g.page;
                out.rect = g.rect;
                // Takes the pair kerning back out of the advance. It moves this glyph's picture,
                // while the extra kerning opens up after it: advance 10, pair -1 and extra 2 draw
                // at pen - 1 and move the pen by 11.
                float kernOnly = adv - g.advance * k - kerning_;
                out.origin = Vec2(pen + kernOnly + g.left * k, baseline + g.top * k - g.height * k);
                out.size = Size(g.width * k, g.height * k);
            }
            pen += adv;
        }
    }
    Node::setContentSize(Size(contentWidth, contentHeight));

    if (wrapAtWidth) {
        // Half a unit of overrun still counts as fitting. When wrapping, overlong words are split,
        // so a line is too wide here if a single character is wider than the area.
        bool widthOk = width_ <= 0 || widest <= width_ + 0.5f;
        bool heightOk = height_ <= 0 || blockHeight <= height_ + 0.5f;
        return widthOk && heightOk;
    }
    return width_ <= 0 || widest <= width_ + 0.5f;
}

void Label::syncLetterSprites() {
    // Letters are children; anything else may have removed them (a text widget clearing the
    // label's children), so only those still attached are removed here.
    const auto& kids = childrenStorage();
    // Collected first and removed afterwards, since removeChild changes the list being searched.
    // Letters are compared by address and not dereferenced, because one removed elsewhere may
    // already be gone.
    std::vector<Node*> attached;
    for (Sprite* letter : letters_) {
        if (letter == nullptr) {
            continue;
        }
        for (const auto& kid : kids) {
            if (kid.get() == letter) {
                attached.push_back(letter);
                break;
            }
        }
    }
    for (Node* n : attached) {
        removeChild(n);
    }
    letters_.clear();
}

void Label::updateContent() {
    // Must come before the new layout: the sprites belong to the old glyphs and their indexes.
    // Pointers from getLetter must not be kept across this call.
    syncLetterSprites();
    layoutDirty_ = false;
    bool shrink = overflow_ == Overflow::SHRINK && width_ > 0;
    if (!shrink) {
        renderSize_ = fontSize_;
        layoutWithSize(fontSize_, wrap_ && width_ > 0);
    } else {
        // Without a set height, shrinking does not wrap: it fits the longest line to the width.
        bool wrapLines = height_ > 0 && wrap_;
        if (layoutWithSize(fontSize_, wrapLines)) {
            renderSize_ = fontSize_;
        } else {
            // The largest whole size at or below the font size that fits.
            int lo = 1, hi = std::max(1, static_cast<int>(std::floor(fontSize_)) - 1);
            // Used when no size fits, so the text is then drawn at size 1.
            int best = 1;
            // Binary search, assuming that a size below a fitting one fits too. If 40 is too large
            // and 25 is the largest that fits, it tries 20, 30, 25, 27 and 26.
            while (lo <= hi) {
                int mid = (lo + hi) / 2;
                if (layoutWithSize(static_cast<float>(mid), wrapLines)) {
                    best = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            renderSize_ = static_cast<float>(best);
            // The last size tried may be one that failed (26 in that case), so the glyphs are
            // placed again at the chosen size.
            layoutWithSize(renderSize_, wrapLines);
        }
    }
    // Empty slots; getLetter creates a sprite when it is first asked for.
    letters_.assign(glyphs_.size(), nullptr);
    markDirty();
}

Sprite* Label::getLetter(int index) {
    if (index < 0 || static_cast<size_t>(index) >= glyphs_.size()) {
        return nullptr;
    }
    Glyph& g = glyphs_[static_cast<size_t>(index)];
    if (!g.hasBitmap) {
        return nullptr;
    }
    if (letters_.size() != glyphs_.size()) {
        letters_.assign(glyphs_.size(), nullptr);
    }
    Sprite*& slot = letters_[static_cast<size_t>(index)];
    if (slot != nullptr) {
        // The slot is a plain pointer and the child list owns the sprite, so it is returned only
        // while it is still found among the children.
        for (const auto& kid : childrenStorage()) {
            if (kid.get() == slot) {
                return slot;
            }
        }
        slot = nullptr;  // removed by someone else
    }
    auto sprite = Sprite::createWithTexture(g.page, g.rect);
    // Scales the atlas pixels to design units: at glyph scale 2 a rect 20 pixels wide has size 10,
    // giving 0.5. The minimum of 1 avoids dividing by zero.
    sprite->setScale(g.size.width / std::max(1.0f, g.rect.size.width),
                     g.size.height / std::max(1.0f, g.rect.size.height));
    sprite->setPosition(g.origin.x + g.size.width / 2.0f, g.origin.y + g.size.height / 2.0f);
    sprite->setColor(g.colored ? Color3B::WHITE : textColor_.rgb());
    sprite->setOpacity(g.colored ? 255 : textColor_.a);
    // draw now skips this glyph, with its shadow and outline, so it is not drawn twice. The flag
    // stays until the next layout, even if the sprite is removed.
    g.asLetter = true;
    slot = addChild(std::move(sprite));
    return slot;
}

void Label::visit(Renderer& renderer, const DrawState& parentState) {
    Node::visit(renderer, parentState);
}

void Label::draw(Renderer& renderer, const DrawState& state) {
    if (state.opacity == 0 || glyphs_.empty()) {
        return;
    }
    const AffineTransform& t = state.transform;
    auto drawGlyph = [&](const Glyph& g, const Vec2& shift, const Color4B& color) {
        float tw = static_cast<float>(g.page->getPixelsWide());
        float th = static_cast<float>(g.page->getPixelsHigh());
        float x0 = g.origin.x + shift.x, y0 = g.origin.y + shift.y;
        float x1 = x0 + g.size.width, y1 = y0 + g.size.height;
        // CLAMP drops a glyph whole when its box leaves the area by more than half a unit; it does
        // not cut it. Shadow and outline copies are tested at their shifted place.
        if (overflow_ == Overflow::CLAMP && (width_ > 0 || height_ > 0)) {
            const Size& s = getContentSize();
            if (x0 < -0.5f || y0 < -0.5f || x1 > s.width + 0.5f || y1 > s.height + 0.5f) {
                return;
            }
        }
        Vec2 corners[4] = {t.apply({x0, y0}), t.apply({x1, y0}), t.apply({x0, y1}),
                           t.apply({x1, y1})};
        // Texture coordinates as fractions of the page: x 64 and width 32 on a 512-pixel page give
        // 0.125 to 0.1875. The rect's y runs down from the top, so the lower corners take the
        // larger v, in the same order as the corners.
        float l = g.rect.origin.x / tw, r = (g.rect.origin.x + g.rect.size.width) / tw;
        float top = g.rect.origin.y / th, bottom = (g.rect.origin.y + g.rect.size.height) / th;
        Vec2 uv[4] = {{l, bottom}, {r, bottom}, {l, top}, {r, top}};
        renderer.drawQuad(g.page.get(), corners, uv, color);
    };
    auto alphaOf = [&](uint8_t a) { return static_cast<uint8_t>(a * state.opacity / 255); };
    // The passes run back to front: all shadows, then all outlines, then the text, so one letter's
    // effects do not cover its neighbour.
    if (shadow_) {
        Color4B c(shadowColor_.rgb(), alphaOf(shadowColor_.a));
        for (const Glyph& g : glyphs_) {
            if (g.hasBitmap && !g.asLetter) {
                drawGlyph(g, Vec2(shadowOffset_.width, shadowOffset_.height), c);
            }
        }
    }
    if (outline_) {
        Color4B c(outlineColor_.rgb(), alphaOf(outlineColor_.a));
        float d = static_cast<float>(outlineSize_);
        // The outline is eight copies of the glyph shifted around it, so each outlined glyph costs
        // eight more quads. Colour glyphs get none.
        const Vec2 shifts[8] = {{-d, 0},  {d, 0}, {0, -d}, {0, d},
                                {-d, -d}, {d, d}, {-d, d}, {d, -d}};
        for (const Glyph& g : glyphs_) {
            if (g.hasBitmap && !g.asLetter && !g.colored) {
                for (const Vec2& s : shifts) {
                    drawGlyph(g, s, c);
                }
            }
        }
    }
    // The inherited colour tints the text channel by channel: 200 under 128 gives 100. Shadow and
    // outline take on the inherited opacity but not this tint.
    Color4B textColor(static_cast<uint8_t>(textColor_.r * state.color.r / 255),
                      static_cast<uint8_t>(textColor_.g * state.color.g / 255),
                      static_cast<uint8_t>(textColor_.b * state.color.b / 255),
                      alphaOf(textColor_.a));
    // White leaves the picture's own colours unchanged, so colour glyphs follow just the opacity.
    Color4B plain(255, 255, 255, state.opacity);
    for (const Glyph& g : glyphs_) {
        if (g.hasBitmap && !g.asLetter) {
            drawGlyph(g, Vec2(), g.colored ? plain : textColor);
        }
    }
}

}  // namespace engine

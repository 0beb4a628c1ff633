#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/scene/Node.h"

namespace engine {

class FontAtlas;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// A text drawn from a glyph atlas of a TTF font. Lines wrap inside the width of the text area
// (Chinese and Japanese anywhere, Latin words at spaces) and at "\n"; lines align left, centre
// or right and the block top, centre or bottom inside the area. With overflow SHRINK the font
// is made smaller until the text fits the area (a width alone: until the longest line fits).
// A font the assets do not hold resolves through the font table to an installed font; glyphs
// missing from the font come from the CJK and colour-emoji fallbacks. getLetter gives a letter as
// a sprite (its colour and opacity can be set one by one). Main thread only.
class Label : public Node {
public:
    enum class Overflow { NONE, CLAMP, SHRINK, RESIZE_HEIGHT };

    Label();
    ~Label() override;

    static std::unique_ptr<Label> create();
    static std::unique_ptr<Label> createWithTTF(const std::string& text,
                                                const std::string& fontFile, float fontSize,
                                                const Size& dimensions = Size::ZERO,
                                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                                TextVAlignment vAlignment = TextVAlignment::TOP);
    // A font family or file name; resolved like TTF fonts.
    static std::unique_ptr<Label> createWithSystemFont(
        const std::string& text, const std::string& font, float fontSize,
        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
        TextVAlignment vAlignment = TextVAlignment::TOP);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Number of letters (code points) of the text.
    int getStringLength() const;
    int getStringNumLines();

    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setSystemFontSize(float size) { setFontSize(size); }
    float getSystemFontSize() const { return fontSize_; }
    void setSystemFontName(const std::string& name) { setFontFile(name); }
    // The size actually drawn (smaller than the font size after shrinking).
    float getRenderingFontSize();

    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }

    void setDimensions(float width, float height);
    Size getDimensions() const { return {width_, height_}; }
    void setWidth(float width) { setDimensions(width, height_); }
    float getWidth() const { return width_; }
    void setHeight(float height) { setDimensions(width_, height); }
    float getHeight() const { return height_; }
    void setMaxLineWidth(float width) { setDimensions(width, height_); }

    void setAlignment(TextHAlignment h) { setHorizontalAlignment(h); }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h);
    void setVerticalAlignment(TextVAlignment v);
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    // Distance between baselines; 0 uses the font's own line height.
    void setLineHeight(float height);
    float getLineHeight();
    void setLineSpacing(float spacing);
    float getLineSpacing() const { return lineSpacing_; }
    void setAdditionalKerning(float kerning);

    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return overflow_; }
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return wrap_; }

    // Effects: a shadow copy under the text and an outline drawn around it.
    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 128),
                      const Size& offset = Size(2, -2), int blurRadius = 0);
    void enableOutline(const Color4B& color, int size = -1);
    void enableGlow(const Color4B& color);
    void disableEffect();
    bool isShadowEnabled() const { return shadow_; }
    Color4B getShadowColor() const { return shadowColor_; }
    Size getShadowOffset() const { return shadowOffset_; }
    int getShadowBlurRadius() const { return shadowBlur_; }
    int getOutlineSize() const { return outline_ ? outlineSize_ : -1; }
    Color4B getEffectColor() const { return outlineColor_; }
    bool isGlowEnabled() const { return glow_; }

    // The letter at a code-point index as a sprite child of the label, or null (spaces and line
    // breaks have none, nor indexes outside the text). The sprites are rebuilt by setString.
    Sprite* getLetter(int index);

    void setAnchorPoint(const Vec2& anchor) override;
    void visit(Renderer& renderer, const DrawState& parentState) override;
    void draw(Renderer& renderer, const DrawState& state) override;

    // The box of every glyph drawn, in the label's own space, after wrapping and shrinking
    // (letters without a picture, such as spaces, have none).
    std::vector<Rect> getGlyphBoxes();

    // Lays the text out again (every setter does it).
    void updateContent();

    // Glyphs are rendered at this many pixels per design unit (the host sets the view's scale so
    // text stays sharp in a large window); 1 to 4.
    static void setGlyphScale(float scale);
    static float getGlyphScale();

private:
    struct Glyph;
    void markLayoutDirty();
    bool layoutWithSize(float size, bool wrapAtWidth);
    void buildLetters();
    void syncLetterSprites();

    std::string text_;
    std::u32string codepoints_;
    std::string fontFile_;
    float fontSize_ = 12.0f;
    float renderSize_ = 12.0f;
    Color4B textColor_ = Color4B::WHITE;
    float width_ = 0.0f;
    float height_ = 0.0f;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    float lineHeight_ = 0.0f;
    float lineSpacing_ = 0.0f;
    float kerning_ = 0.0f;
    Overflow overflow_ = Overflow::NONE;
    bool wrap_ = true;

    bool shadow_ = false;
    Color4B shadowColor_;
    Size shadowOffset_;
    int shadowBlur_ = 0;
    bool outline_ = false;
    Color4B outlineColor_;
    int outlineSize_ = 0;
    bool glow_ = false;

    bool layoutDirty_ = true;
    int numLines_ = 0;
    std::vector<Glyph> glyphs_;
    std::vector<Sprite*> letters_;  // by code-point index; children of this label
};

}  // namespace engine

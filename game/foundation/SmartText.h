#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Label.h"
#include "engine/ui/Widget.h"

// A text widget that understands inline colour tags, so that one localised string can show
// some words in another colour: {tag="red"}DANGER{/tag} shows DANGER and remembers the range
// named red. The tags are stripped from the shown text; a broken tag shows "ERROR". Colours
// are applied per letter on request, after the text is set (every setString rebuilds the
// letters). Otherwise it behaves as the framework's text widget: font, size, colour, text
// area, alignment, effects, press feedback. Registered with the widget factory as
// "SmartText". Owned by its parent node; main thread only.
class SmartText : public engine::ui::Widget {
public:
    // Where the font comes from: a system font name, or a font file of the assets.
    enum class FontType { SYSTEM = 0, TTF = 1 };
    enum class LabelEffect { NORMAL, OUTLINE, SHADOW, GLOW, ALL };

    // One tagged range of the shown text, in code points: start inclusive, end exclusive.
    struct TagRange {
        std::string name;
        int start = 0;
        int end = 0;
    };

    static constexpr const char* kTypeName = "SmartText";

    SmartText();
    ~SmartText() override;
    static std::unique_ptr<SmartText> create();
    static std::unique_ptr<SmartText> create(const std::string& text, const std::string& fontName,
                                             float fontSize);
    // Makes the type known to the widget factory (done once when the program starts).
    static void registerWidgetType();

    // --- Text ---------------------------------------------------------------------------------
    // Parses the tags; invalid UTF-8 keeps the previous text.
    void setString(const std::string& text);
    // The shown, tag-free text.
    const std::string& getString() const;
    int getStringLength() const;
    const std::vector<TagRange>& getTagRanges() const { return tagRanges_; }

    // --- Font and layout ------------------------------------------------------------------
    // A file of that name in the assets is used as a font file; any other name is a system font.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return fontName_; }
    FontType getFontType() const { return type_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setTextAreaSize(const engine::Size& size);
    engine::Size getTextAreaSize() const;
    void setTextHorizontalAlignment(engine::TextHAlignment alignment);
    engine::TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(engine::TextVAlignment alignment);
    engine::TextVAlignment getTextVerticalAlignment() const;
    void setLineHeight(float height);
    float getLineHeight() const;

    // --- Colours ----------------------------------------------------------------------------
    // The untagged letters (the whole label while there are no tags).
    void setTextColor(const engine::Color4B& color);
    // The letters of every range named exactly `name`.
    void setTextColor(const std::string& name, const engine::Color3B& color);
    const engine::Color4B& getTextColor() const;
    // The letter sprite at a code-point index of the shown text; null for spaces.
    engine::Sprite* getLetter(int index);

    // --- Effects -------------------------------------------------------------------------------
    void enableShadow(const engine::Color4B& color = engine::Color4B(0, 0, 0, 128),
                      const engine::Size& offset = engine::Size(2, -2), int blurRadius = 0);
    void enableOutline(const engine::Color4B& color, int outlineSize = 1);
    // Only with a font file.
    void enableGlow(const engine::Color4B& color);
    void disableEffect();
    void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const;
    engine::Color4B getEffectColor() const;
    bool isShadowEnabled() const;
    engine::Size getShadowOffset() const;
    float getShadowBlurRadius() const;
    engine::Color4B getShadowColor() const;
    int getOutlineSize() const;

    // --- Press feedback ---------------------------------------------------------------------
    void setTouchScaleChangeEnabled(bool enabled) { touchScaleChangeEnabled_ = enabled; }
    bool isTouchScaleChangeEnabled() const { return touchScaleChangeEnabled_; }

    // --- Widget ---------------------------------------------------------------------------------
    std::string getDescription() const { return "Label"; }
    std::unique_ptr<SmartText> clone() const;
    void ignoreContentAdaptWithSize(bool ignore) override;
    engine::Size getVirtualRendererSize() const override { return label_->getContentSize(); }
    engine::Node* getVirtualRenderer() override { return label_; }
    engine::Label* getLabel() const { return label_; }
    // Fits the label to the widget now if it is marked for it (drawing does it too).
    void adaptRenderers();
    bool needsRefit() const { return refit_; }

    void visit(engine::Renderer& renderer, const engine::DrawState& parentState) override;

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onContentSizeChanged() override;

    engine::Label* label_ = nullptr;

private:
    void updateContentSizeWithLabel();
    void fitLabel();
    bool inTagRange(int index) const;

    bool touchScaleChangeEnabled_ = false;
    float normalScaleX_ = 1.0f;
    float normalScaleY_ = 1.0f;
    std::string fontName_ = "Thonburi";
    float fontSize_ = 10.0f;
    float onSelectedScaleOffset_ = 0.5f;
    FontType type_ = FontType::SYSTEM;
    bool refit_ = true;
    bool settingSize_ = false;
    std::vector<TagRange> tagRanges_;
    engine::Color4B glowColor_;
};

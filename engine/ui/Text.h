#pragma once

#include <memory>
#include <string>

#include "engine/render/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// The text widget: a TTF label inside a widget. By default the widget takes the label's size;
// with a text area (setTextAreaSize) the label wraps inside that area. With touch scale change
// on, a press scales the label up by 0.5.
class Text : public Widget {
public:
    Text();
    ~Text() override;

    static std::unique_ptr<Text> create();
    static std::unique_ptr<Text> create(const std::string& text, const std::string& fontName,
                                        float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;
    void setFontSize(float size);
    float getFontSize() const;
    void setFontName(const std::string& name);
    const std::string& getFontName() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void setTextAreaSize(const Size& size);
    Size getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTouchScaleChangeEnabled(bool enabled) { touchScaleChange_ = enabled; }
    bool isTouchScaleChangeEnabled() const { return touchScaleChange_; }

    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 128),
                      const Size& offset = Size(2, -2), int blurRadius = 0);
    void enableOutline(const Color4B& color, int size = 1);
    void enableGlow(const Color4B& color);
    void disableEffect();

    // The letter at a code-point index (see Label::getLetter).
    Sprite* getLetter(int index) { return label_->getLetter(index); }
    Label* getLabel() const { return label_; }
    Node* getVirtualRenderer() override { return label_; }
    Size getVirtualRendererSize() const override { return label_->getContentSize(); }
    void ignoreContentAdaptWithSize(bool ignore) override;

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onContentSizeChanged() override;

private:
    void fit();
    Label* label_ = nullptr;
    bool touchScaleChange_ = false;
    bool fitting_ = false;
};

}  // namespace engine::ui

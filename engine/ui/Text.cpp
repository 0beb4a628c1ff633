/*
 * Wraps a label in a widget and keeps their two sizes in step. Setters that can change the text's
 * extent change the label first and then call fit(), which copies the size one way or the other
 * depending on ignoreSize_. A size set on the widget from outside arrives through
 * onContentSizeChanged and takes the same path. Each fit ends by asking the parent for a new
 * layout.
 */
#include "engine/ui/Text.h"

namespace engine::ui {

Text::Text() {
    // Set before the first fit, so the widget takes the label's size rather than forcing its own
    // onto the label.
    ignoreSize_ = true;
    label_ = addChild(Label::create(), -1);
    fit();
}

Text::~Text() = default;

std::unique_ptr<Text> Text::create() {
    return std::make_unique<Text>();
}

std::unique_ptr<Text> Text::create(const std::string& text, const std::string& fontName,
                                   float fontSize) {
    auto widget = std::make_unique<Text>();
    widget->label_->setFontFile(fontName);
    widget->label_->setFontSize(fontSize);
    // Comes last because its fit() then measures the text once, with font and size already in
    // place.
    widget->setString(text);
    return widget;
}

void Text::fit() {
    // setContentSize below can re-enter through onContentSizeChanged; the flag makes that call a
    // no-op instead of a recursion.
    fitting_ = true;
    if (ignoreSize_) {
        setContentSize(label_->getContentSize());
    } else {
        label_->setDimensions(getContentSize().width, getContentSize().height);
    }
    label_->setPosition(getContentSize().width / 2.0f, getContentSize().height / 2.0f);
    fitting_ = false;
    requestParentLayout();
}

void Text::onContentSizeChanged() {
    if (!fitting_) {
        fit();
    }
}

void Text::setString(const std::string& text) {
    label_->setString(text);
    fit();
}

const std::string& Text::getString() const {
    return label_->getString();
}
int Text::getStringLength() const {
    return label_->getStringLength();
}

void Text::setFontSize(float size) {
    label_->setFontSize(size);
    fit();
}

float Text::getFontSize() const {
    return label_->getFontSize();
}

void Text::setFontName(const std::string& name) {
    label_->setFontFile(name);
    fit();
}

const std::string& Text::getFontName() const {
    return label_->getFontFile();
}

void Text::setTextColor(const Color4B& color) {
    label_->setTextColor(color);
}
const Color4B& Text::getTextColor() const {
    return label_->getTextColor();
}

void Text::setTextAreaSize(const Size& size) {
    label_->setDimensions(size.width, size.height);
    // In this mode fit() copies the widget's size to the label, so the widget must take the new
    // area first or the old size would overwrite it.
    if (!ignoreSize_) {
        fitting_ = true;
        setContentSize(size);
        fitting_ = false;
    }
    fit();
}

Size Text::getTextAreaSize() const {
    return label_->getDimensions();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    label_->setHorizontalAlignment(alignment);
    fit();
}

TextHAlignment Text::getTextHorizontalAlignment() const {
    return label_->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    label_->setVerticalAlignment(alignment);
    fit();
}

TextVAlignment Text::getTextVerticalAlignment() const {
    return label_->getVerticalAlignment();
}

void Text::ignoreContentAdaptWithSize(bool ignore) {
    Widget::ignoreContentAdaptWithSize(ignore);
    fit();
}

void Text::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    label_->enableShadow(color, offset, blurRadius);
}
void Text::enableOutline(const Color4B& color, int size) {
    label_->enableOutline(color, size);
    fit();
}
void Text::enableGlow(const Color4B& color) {
    label_->enableGlow(color);
}
void Text::disableEffect() {
    label_->disableEffect();
    fit();
}

void Text::onPressStateChangedToNormal() {
    if (touchScaleChange_) {
        label_->setScale(1.0f);
    }
}

void Text::onPressStateChangedToPressed() {
    if (touchScaleChange_) {
        // No fit() follows, so the widget's content size, and with it the touch rectangle, stays
        // unscaled.
        label_->setScale(1.5f);
    }
}

}  // namespace engine::ui

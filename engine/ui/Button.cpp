/*
 * Three child sprites, one per state, are created once and then shown, hidden, scaled or tinted as
 * the press state changes. Each load call records in a flag whether its picture arrived, lays the
 * children out again and asks the base class to refresh the state. The state handlers and
 * getVirtualRenderer read the pressed and disabled flags to fall back on the normal picture. The
 * title label doesn't exist until the first setTitleText, so code touching it checks for null
 * first.
 */
#include "engine/ui/Button.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

namespace engine::ui {

Button::Button() {
    // The button takes its size from the normal picture until ignoreContentAdaptWithSize(false) is
    // called.
    ignoreSize_ = true;
    // Order -2 keeps the pictures beneath the title, which is added at -1.
    normal_ = addChild(Sprite::create(), -2);
    pressed_ = addChild(Sprite::create(), -2);
    disabled_ = addChild(Sprite::create(), -2);
    pressed_->setVisible(false);
    disabled_->setVisible(false);
    setTouchEnabled(true);
}

Button::~Button() = default;

std::unique_ptr<Button> Button::create() {
    return std::make_unique<Button>();
}

std::unique_ptr<Button> Button::create(const std::string& normalImage,
                                       const std::string& selectedImage,
                                       const std::string& disableImage, TextureResType texType) {
    auto button = std::make_unique<Button>();
    button->loadTextures(normalImage, selectedImage, disableImage, texType);
    return button;
}

// An empty name returns false and leaves the sprite's earlier picture in place; the caller's flag
// then marks that picture as not loaded.
bool Button::loadInto(Sprite* sprite, const std::string& name, TextureResType type) {
    if (name.empty()) {
        return false;
    }
    // A missing picture is reported once, by the frame or texture cache.
    return type == TextureResType::PLIST ? sprite->setSpriteFrame(name) : sprite->setTexture(name);
}

void Button::loadTextures(const std::string& normal, const std::string& selected,
                          const std::string& disabled, TextureResType texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    normalLoaded_ = loadInto(normal_, normal, texType);
    updateContentSize();
    updateBrightState();
}

// Only the normal picture sets the button's size, so here the sprites are just centred again.
void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    pressedLoaded_ = loadInto(pressed_, selected, texType);
    placeRenderers();
    updateBrightState();
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    disabledLoaded_ = loadInto(disabled_, disabled, texType);
    placeRenderers();
    updateBrightState();
}

void Button::setPressedActionEnabled(bool enabled) {
    pressedActionEnabled_ = enabled;
}

void Button::updateContentSize() {
    if (ignoreSize_) {
        // setContentSize can lead back into onContentSizeChanged; the flag mutes that call, since
        // placeRenderers runs below in either case.
        sizing_ = true;
        setContentSize(normal_->getContentSize());
        sizing_ = false;
    }
    placeRenderers();
}

void Button::onContentSizeChanged() {
    if (!sizing_) {
        placeRenderers();
    }
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    // The base call comes first because updateContentSize reads ignoreSize_. While that is false,
    // the current size stays and only the positions are redone.
    Widget::ignoreContentAdaptWithSize(ignore);
    updateContentSize();
}

void Button::placeRenderers() {
    // A button of 80 by 40 puts its pictures and title at (40, 20).
    Vec2 centre(getContentSize().width / 2.0f, getContentSize().height / 2.0f);
    for (Sprite* s : {normal_, pressed_, disabled_}) {
        s->setPosition(centre);
    }
    if (title_ != nullptr) {
        title_->setPosition(centre);
    }
}

Size Button::getVirtualRendererSize() const {
    return normal_->getContentSize();
}

Node* Button::getVirtualRenderer() {
    // Disabled outranks highlighted: a button that is both never answers with the pressed picture.
    if (!bright_) {
        return disabledLoaded_ ? disabled_ : normal_;
    }
    return highlighted_ && pressedLoaded_ ? pressed_ : normal_;
}

// Undoes whatever the other two handlers may have left: the zoom, the grey tint and the hidden
// normal picture.
void Button::onPressStateChangedToNormal() {
    normal_->setVisible(true);
    normal_->setColor(Color3B::WHITE);
    normal_->setScale(1.0f);
    pressed_->setVisible(false);
    pressed_->setScale(1.0f);
    disabled_->setVisible(false);
    if (title_ != nullptr) {
        title_->setScale(1.0f);
    }
}

void Button::onPressStateChangedToPressed() {
    normal_->setColor(Color3B::WHITE);
    disabled_->setVisible(false);
    // With the default zoomScale_ of 0.1 this is 1.1; a negative scale shrinks the button instead.
    // The pressedActionEnabled_ switch matters only when a pressed picture is loaded.
    float zoom = 1.0f + zoomScale_;
    if (pressedLoaded_) {
        normal_->setVisible(false);
        pressed_->setVisible(true);
        pressed_->setScale(pressedActionEnabled_ ? zoom : 1.0f);
        if (title_ != nullptr) {
            title_->setScale(pressedActionEnabled_ ? zoom : 1.0f);
        }
    } else {
        // Without a pressed picture the normal one zooms to show the press.
        normal_->setVisible(true);
        normal_->setScale(zoom);
        pressed_->setVisible(false);
        if (title_ != nullptr) {
            title_->setScale(zoom);
        }
    }
}

void Button::onPressStateChangedToDisabled() {
    pressed_->setVisible(false);
    pressed_->setScale(1.0f);
    normal_->setScale(1.0f);
    if (disabledLoaded_) {
        normal_->setVisible(false);
        disabled_->setVisible(true);
    } else {
        normal_->setVisible(true);
        // The tint stays on the sprite until the normal or pressed handler sets it back to white.
        normal_->setColor(Color3B(128, 128, 128));
        disabled_->setVisible(false);
    }
    if (title_ != nullptr) {
        title_->setScale(1.0f);
    }
}

void Button::setTitleText(const std::string& text) {
    if (title_ == nullptr) {
        // Font, size and colour set before any text exists wait in their fields and take effect
        // here: setTitleFontSize(20) followed by setTitleText creates the label at 20.
        title_ = addChild(Label::createWithTTF(text, titleFont_, titleSize_), -1);
        title_->setTextColor(Color4B(titleColor_));
        // The new label has had no position yet, so it must be centred now.
        placeRenderers();
    } else {
        title_->setString(text);
    }
}

std::string Button::getTitleText() const {
    return title_ != nullptr ? title_->getString() : "";
}

void Button::setTitleFontName(const std::string& font) {
    titleFont_ = font;
    if (title_ != nullptr) {
        title_->setFontFile(font);
    }
}

void Button::setTitleFontSize(float size) {
    titleSize_ = size;
    if (title_ != nullptr) {
        title_->setFontSize(size);
    }
}

void Button::setTitleColor(const Color3B& color) {
    titleColor_ = color;
    if (title_ != nullptr) {
        title_->setTextColor(Color4B(color));
    }
}

}  // namespace engine::ui

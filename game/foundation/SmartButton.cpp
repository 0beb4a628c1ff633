/*
 * Adds long-press events, whole-button scaling and outline hit tests to the base button's state
 * changes. Entering the pressed state enlarges the button if smart scale is on and starts a
 * countdown under one scheduler key; once that has run out, the one-time listener is called and a
 * per-frame repeat under a second key takes over. Leaving for normal or disabled goes through
 * endPress(), which restores the scale and removes both schedules. A touch must pass the base hit
 * test before the stored outline is consulted.
 */
#include "game/foundation/SmartButton.h"

#include "engine/render/Label.h"
#include "engine/render/PolygonOutline.h"
#include "game/foundation/SmartSprite.h"

namespace {
constexpr const char* kLongPressTimerKey = "smart_button_long_press_timer";
constexpr const char* kLongPressTickKey = "smart_button_long_press_tick";
}  // namespace

std::unique_ptr<SmartButton> SmartButton::create() {
    return std::make_unique<SmartButton>();
}

std::unique_ptr<SmartButton> SmartButton::create(const std::string& normalImage,
                                                 const std::string& pressedImage,
                                                 const std::string& disabledImage,
                                                 engine::ui::TextureResType resourceType) {
    auto button = std::make_unique<SmartButton>();
    button->loadTextures(normalImage, pressedImage, disabledImage, resourceType);
    return button;
}

void SmartButton::setSmartScale(bool enabled) {
    smartScale_ = enabled;
    if (enabled) {
        setPressedActionEnabled(false);
    }
}

void SmartButton::setIgnoreTransparent(bool ignore) {
    ignoreTransparent_ = ignore;
    if (ignore && getRendererNormal() != nullptr) {
        hitPolygon_ = engine::PolygonOutline::forSprite(*getRendererNormal());
    }
}

bool SmartButton::hitTest(const engine::Vec2& worldPoint) const {
    bool inRect = Button::hitTest(worldPoint);
    if (!inRect || !ignoreTransparent_) {
        return inRect;
    }
    // The outline was taken from the normal picture, so the point is converted into that picture's
    // space, not the button's.
    engine::Vec2 p = getRendererNormal()->convertToNodeSpace(worldPoint);
    return SmartSprite::isPointInPolygon(hitPolygon_, p);
}

bool SmartButton::isPointInTriangle(const engine::Vec2& p, const engine::Vec2& a,
                                    const engine::Vec2& b, const engine::Vec2& c) {
    return SmartSprite::isPointInTriangle(p, a, b, c);
}

void SmartButton::onPressStateChangedToPressed() {
    Button::onPressStateChangedToPressed();
    if (smartScale_) {
        // The whole button grows instead of its picture (the button zooms a picture that has
        // no pressed counterpart even with its pressed action off).
        getRendererNormal()->setScale(1.0f);
        if (getTitleRenderer() != nullptr) {
            getTitleRenderer()->setScale(1.0f);
        }
        // The zoom is added, not multiplied: a scale of 0.8 with a zoom of 0.1 becomes 0.9. The
        // old value has to be read before setScale(), because endPress() restores exactly what is
        // stored here.
        savedScale_ = getScale();
        setScale(savedScale_ + getZoomScale());
        scaledByPress_ = true;
    }
    longPressRemaining_ = longPressTriggerTime_;
    // A repeat left running from an earlier press would otherwise go on firing during the new
    // countdown.
    unschedule(kLongPressTickKey);
    schedule(
        [this](float dt) {
            // The tick that uses up the countdown still returns, and the event comes on the next
            // one: with 1.0 s and ticks of 0.25 s, the fifth tick fires.
            if (longPressRemaining_ > 0.0f) {
                longPressRemaining_ -= dt;
                return;
            }
            if (longPressOnceListener_) {
                longPressOnceListener_(this);
            }
            unschedule(kLongPressTimerKey);
            schedule(
                [this](float) {
                    if (longPressListener_) {
                        longPressListener_(this);
                    }
                },
                kLongPressTickKey);
        },
        kLongPressTimerKey);
}

void SmartButton::onPressStateChangedToNormal() {
    Button::onPressStateChangedToNormal();
    endPress();
}

void SmartButton::onPressStateChangedToDisabled() {
    Button::onPressStateChangedToDisabled();
    endPress();
}

void SmartButton::endPress() {
    // Only a scale this button's own press changed goes back; a button that was never pressed
    // keeps whatever scale its scene gave it.
    if (scaledByPress_) {
        setScale(savedScale_);
    }
    // Cleared so that a second state change without a new press does not overwrite a scale set in
    // the meantime.
    scaledByPress_ = false;
    unschedule(kLongPressTimerKey);
    unschedule(kLongPressTickKey);
}

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

// The button the scenes build their image buttons from: the framework's button (normal,
// pressed and disabled pictures, a click listener) with three abilities that stay off unless
// switched on: a long-press event (once after a hold time, then every frame while held), press
// feedback that scales the whole button (smart scale), and a hit test that ignores the
// transparent parts of the normal picture by testing the touch against the triangles of its
// automatic outline. Owned by its parent like any node. Main thread only.
class SmartButton : public engine::ui::Button {
public:
    using LongPressCallback = std::function<void(SmartButton* sender)>;

    static std::unique_ptr<SmartButton> create();
    static std::unique_ptr<SmartButton> create(
        const std::string& normalImage, const std::string& pressedImage = "",
        const std::string& disabledImage = "",
        engine::ui::TextureResType resourceType = engine::ui::TextureResType::LOCAL);

    // Switching it on also switches off the button's own zoom of its picture.
    void setSmartScale(bool enabled);
    bool isSmartScale() const { return smartScale_; }

    void setLongPressTriggerTime(float seconds) { longPressTriggerTime_ = seconds; }
    float getLongPressTriggerTime() const { return longPressTriggerTime_; }
    // Every frame once the long press has begun, until release (replaces an earlier one).
    void addLongPressEventListener(LongPressCallback callback) {
        longPressListener_ = std::move(callback);
    }
    // Once, when the long press begins.
    void addLongPressEventOnceListener(LongPressCallback callback) {
        longPressOnceListener_ = std::move(callback);
    }

    // On: the normal picture's outline is taken now (a later change of picture needs another
    // call) and touches outside its triangles miss.
    void setIgnoreTransparent(bool ignore);
    bool isIgnoreTransparent() const { return ignoreTransparent_; }
    const engine::PolygonInfo& getHitPolygon() const { return hitPolygon_; }

    bool hitTest(const engine::Vec2& worldPoint) const override;

    static bool isPointInTriangle(const engine::Vec2& p, const engine::Vec2& a,
                                  const engine::Vec2& b, const engine::Vec2& c);

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;

private:
    void endPress();

    bool smartScale_ = false;
    float savedScale_ = 1.0f;
    bool scaledByPress_ = false;
    float longPressTriggerTime_ = 1.0f;
    float longPressRemaining_ = 1.0f;
    LongPressCallback longPressListener_;
    LongPressCallback longPressOnceListener_;
    bool ignoreTransparent_ = false;
    engine::PolygonInfo hitPolygon_;
};

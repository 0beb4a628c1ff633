#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Node.h"

namespace engine {
class EventListenerTouchOneByOne;
class Touch;
}  // namespace engine

namespace engine::ui {

// Where a widget's image names point: image files or sprite frames of the loaded atlases.
enum class TextureResType { LOCAL = 0, PLIST = 1 };

// How a widget sits in a linear box: alignment across the box's direction and margins.
enum class LinearGravity { NONE, LEFT, TOP, RIGHT, BOTTOM, CENTER_VERTICAL, CENTER_HORIZONTAL };
struct Margin {
    float left = 0, top = 0, right = 0, bottom = 0;
    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
};
struct LinearLayoutParameter {
    LinearGravity gravity = LinearGravity::NONE;
    Margin margin;
    void setGravity(LinearGravity g) { gravity = g; }
    void setMargin(const Margin& m) { margin = m; }
};

// The base of the touchable UI widgets (buttons, text, boxes, scroll views). A touch-enabled
// widget claims touches that land inside its rectangle (and inside every clipping scroll view
// above it) and swallows them by default; it reports began / moved / ended / cancelled to a
// touch listener and a tap (released inside) to a click listener. A disabled widget ignores
// touches. Main thread only.
class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using TouchCallback = std::function<void(Node* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Node* sender)>;

    Widget();
    ~Widget() override;
    static std::unique_ptr<Widget> create();

    // Enabling also brightens; disabling shows the disabled look.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // Touches on a child widget also reach the parent (a scroll view drags under its buttons).
    void setPropagateTouchEvents(bool propagate) { propagateTouchEvents_ = propagate; }
    bool isPropagateTouchEvents() const { return propagateTouchEvents_; }

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // The widget's rectangle (0, 0, content size) in its own space contains the world point.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // Every clipping ancestor (scroll views) contains the point.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;

    // With content adaption ignored (the default for pictures and text) the widget takes the
    // size of what it shows; otherwise its size is set from outside and the content fits it.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return ignoreSize_; }
    virtual Size getVirtualRendererSize() const { return getContentSize(); }
    virtual Node* getVirtualRenderer() { return this; }

    void setLayoutParameter(const LinearLayoutParameter& parameter);
    const LinearLayoutParameter& getLayoutParameter() const { return layoutParameter_; }

    Vec2 getTouchBeganPosition() const { return touchBegan_; }
    Vec2 getTouchMovePosition() const { return touchMoved_; }
    Vec2 getTouchEndPosition() const { return touchEnded_; }

    // Whether the widget draws its children clipped to its rectangle (scroll views do).
    virtual bool isClippingEnabled() const { return false; }

    // Touch handling, public so containers and tests can drive it.
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);
    // A container hears about the touches of the widgets inside it.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

protected:
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    void pushDownEvent();
    void moveEvent();
    void releaseUpEvent();
    void cancelUpEvent();
    void updateBrightState();
    void onEnter() override;
    void onExit() override;
    // Called by linear boxes after they placed their children.
    void requestParentLayout();

    bool enabled_ = true;
    bool bright_ = true;
    bool touchEnabled_ = false;
    bool swallowTouches_ = true;
    bool highlighted_ = false;
    bool propagateTouchEvents_ = true;
    bool ignoreSize_ = false;
    LinearLayoutParameter layoutParameter_;
    Vec2 touchBegan_, touchMoved_, touchEnded_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
    EventListenerTouchOneByOne* touchListener_ = nullptr;
};

}  // namespace engine::ui

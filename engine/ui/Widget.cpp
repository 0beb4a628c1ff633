/*
 * Turns touches from the dispatcher into a highlight, touch callbacks and clicks. onTouchBegan
 * decides whether the widget claims a touch; later moves update highlighted_, and the release
 * reads it to choose between a click and a cancel. Each claimed event goes to the nearest widget
 * ancestor before the widget's own callback runs. The enabled, bright and highlighted flags
 * together select which press-state hook subclasses receive.
 */
#include "engine/ui/Widget.h"

#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

Widget::Widget() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

Widget::~Widget() = default;

std::unique_ptr<Widget> Widget::create() {
    return std::make_unique<Widget>();
}

void Widget::onEnter() {
    Node::onEnter();
}
void Widget::onExit() {
    highlighted_ = false;
    Node::onExit();
}

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    bright_ = bright;
    // Dimming drops a press in progress, so a widget disabled under the finger ends with CANCELED
    // and no click.
    highlighted_ = highlighted_ && bright;
    updateBrightState();
}

void Widget::updateBrightState() {
    if (!bright_) {
        onPressStateChangedToDisabled();
    } else if (highlighted_) {
        onPressStateChangedToPressed();
    } else {
        onPressStateChangedToNormal();
    }
    markDirty();
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) {
        return;
    }
    highlighted_ = highlighted;
    // While the widget is not bright only the flag changes, and the disabled look stays.
    if (bright_) {
        updateBrightState();
    }
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) {
        return;
    }
    touchEnabled_ = enabled;
    EventDispatcher* dispatcher = Director::getInstance().getEventDispatcher();
    if (enabled) {
        auto listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallowTouches_);
        listener->onTouchBegan = [this](Touch* t) { return onTouchBegan(t); };
        listener->onTouchMoved = [this](Touch* t) { onTouchMoved(t); };
        listener->onTouchEnded = [this](Touch* t) { onTouchEnded(t); };
        listener->onTouchCancelled = [this](Touch* t) { onTouchCancelled(t); };
        // The dispatcher takes ownership of the listener; this plain pointer is kept for later
        // removal and for changing the swallow setting.
        touchListener_ = static_cast<EventListenerTouchOneByOne*>(
            dispatcher->addEventListenerWithSceneGraphPriority(std::move(listener), this));
    } else if (touchListener_ != nullptr) {
        dispatcher->removeEventListener(touchListener_);
        touchListener_ = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow) {
    swallowTouches_ = swallow;
    if (touchListener_ != nullptr) {
        touchListener_->setSwallowTouches(swallow);
    }
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    Vec2 p = convertToNodeSpace(worldPoint);
    return Rect(Vec2(), getContentSize()).containsPoint(p);
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    // Starts at the parent, so the widget's own clipping is not tested. Ancestors that are not
    // widgets are passed over, and with no clipping ancestor the result is true.
    for (const Node* p = getParent(); p != nullptr; p = p->getParent()) {
        const auto* w = dynamic_cast<const Widget*>(p);
        if (w != nullptr && w->isClippingEnabled() && !w->hitTest(worldPoint)) {
            return false;
        }
    }
    return true;
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    ignoreSize_ = ignore;
}

void Widget::setLayoutParameter(const LinearLayoutParameter& parameter) {
    layoutParameter_ = parameter;
    requestParentLayout();
}

void Widget::requestParentLayout() {
    // Only the direct parent is asked; if it is not a Layout, nothing happens.
    if (auto* layout = dynamic_cast<Layout*>(getParent())) {
        layout->requestDoLayout();
    }
}

bool Widget::onTouchBegan(Touch* touch) {
    // Clears a highlight left from earlier; otherwise setHighlighted(true) below would return
    // early and the pressed hook would not run.
    highlighted_ = false;
    if (!enabled_ || !touchEnabled_ || !isRunning() || !isVisibleInTree()) {
        return false;
    }
    // A disabled container disables the widgets inside it.
    for (const Node* p = getParent(); p != nullptr; p = p->getParent()) {
        const auto* w = dynamic_cast<const Widget*>(p);
        if (w != nullptr && !w->isEnabled()) {
            return false;
        }
    }
    Vec2 p = touch->getLocation();
    if (!hitTest(p) || !isClippingParentContainsPoint(p)) {
        return false;
    }
    touchBegan_ = p;
    setHighlighted(true);
    // The container hears first because the callback in pushDownEvent may destroy this widget. The
    // same order holds for moves, releases and cancels.
    propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch) {
    touchMoved_ = touch->getLocation();
    // Sliding off the widget removes the highlight and sliding back restores it, so a release
    // counts as a click only if the finger was last seen inside.
    setHighlighted(hitTest(touchMoved_) && isClippingParentContainsPoint(touchMoved_));
    propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch) {
    touchEnded_ = touch->getLocation();
    propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // Read after the propagation, so a container that removes the sender's highlight during ENDED
    // turns the release into a cancel, and before the next line clears it.
    bool highlight = highlighted_;
    setHighlighted(false);
    if (highlight && enabled_) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch* touch) {
    setHighlighted(false);
    propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // By default the event climbs on with its original sender. An override that does not forward
    // it ends the climb there.
    propagateTouchEvent(event, sender, touch);
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // Checked at every step of the climb, so a container with propagation off still hears its
    // children but passes nothing higher.
    if (!propagateTouchEvents_) {
        return;
    }
    for (Node* p = getParent(); p != nullptr; p = p->getParent()) {
        if (auto* w = dynamic_cast<Widget*>(p)) {
            w->interceptTouchEvent(event, sender, touch);
            return;
        }
    }
}

// The callbacks may destroy this widget (a button that closes its dialog): copy them first and
// touch nothing afterwards.
void Widget::pushDownEvent() {
    if (auto cb = touchCallback_) {
        cb(this, TouchEventType::BEGAN);
    }
}

void Widget::moveEvent() {
    if (auto cb = touchCallback_) {
        cb(this, TouchEventType::MOVED);
    }
}

void Widget::releaseUpEvent() {
    // Both are copied before either runs, so a touch callback that replaces the click listener
    // affects the next tap, not this one. ENDED is reported before the click.
    auto touch = touchCallback_;
    auto click = clickCallback_;
    if (touch) {
        touch(this, TouchEventType::ENDED);
    }
    if (click) {
        click(this);
    }
}

void Widget::cancelUpEvent() {
    if (auto cb = touchCallback_) {
        cb(this, TouchEventType::CANCELED);
    }
}

}  // namespace engine::ui

/*
 * Scrolls content by moving one inner Layout behind a clipped view; children added to the view are
 * put into that container. Touches on the view itself and those intercepted from child widgets
 * both feed handlePress, handleMove and handleRelease, which drag the container and then start
 * inertia or a return to the edge. The update method advances either an automatic scroll or
 * inertia, the automatic scroll taking precedence. Scroll moves go through setPositionInternal,
 * which reports edges and movement to the listener. Vertically the container's y runs from
 * minPosition().y, showing the top, to 0, showing the bottom.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"

namespace engine::ui {

namespace {
constexpr float kBounceBackSeconds = 0.3f;
constexpr float kInertiaStopSpeed = 10.0f;  // units per second
constexpr float kInertiaDecay = 3.0f;       // per second, exponential
constexpr float kOutOfBoundsDecay = 20.0f;  // how fast inertia dies past an edge
constexpr double kVelocityWindow = 0.1;     // seconds of drag used for the release speed
}  // namespace

ScrollView::ScrollView() {
    setClippingEnabled(true);
    auto inner = std::make_unique<Layout>();
    inner_ = inner.get();
    // Calls the Node version directly: inner_ is already set, so this class's own addChildImpl
    // would try to add the container to itself.
    Node::addChildImpl(std::move(inner), 1, kInvalidTag, nullptr);
    setTouchEnabled(true);
    scheduleUpdate();
}

ScrollView::~ScrollView() = default;

std::unique_ptr<ScrollView> ScrollView::create() {
    return std::make_unique<ScrollView>();
}

void ScrollView::addChildImpl(std::unique_ptr<Node> child, int z, int tag,
                              const std::string* name) {
    // Before the container exists there is nowhere to redirect to, so the child goes to the view
    // itself.
    if (inner_ == nullptr) {
        Layout::addChildImpl(std::move(child), z, tag, name);
        return;
    }
    Node* raw = child.get();
    if (raw == nullptr) {
        return;
    }
    if (name != nullptr) {
        inner_->addChild(std::move(child), z, *name);
    } else {
        inner_->addChild(std::move(child), z, tag);
    }
}

void ScrollView::onContentSizeChanged() {
    Layout::onContentSizeChanged();
    if (inner_ == nullptr) {
        return;
    }
    // Keep the content's top edge at the view's top when the view changes size.
    setInnerContainerSize(inner_->getContentSize());
}

// The container is never made smaller than the view. Its position is its bottom edge, so y drops
// by the growth to hold the top still: with a view of 100, content growing from 300 to 400 at y =
// -200 moves to -300.
void ScrollView::setInnerContainerSize(const Size& size) {
    const Size& view = getContentSize();
    Size s(std::max(size.width, view.width), std::max(size.height, view.height));
    Size old = inner_->getContentSize();
    Vec2 pos = inner_->getPosition();
    inner_->setContentSize(s);
    pos.y += old.height - s.height;
    // On the first sizing there is no earlier top edge to keep, so the content starts at its top.
    if (old == Size::ZERO) {
        pos.y = view.height - s.height;
    }
    // Clamping comes after the resize because minPosition reads the container's new size.
    setPositionInternal(clamp(pos));
}

const Size& ScrollView::getInnerContainerSize() const {
    return inner_->getContentSize();
}

// The position is used as given, without clamping.
void ScrollView::setInnerContainerPosition(const Vec2& position) {
    setPositionInternal(position);
}

const Vec2& ScrollView::getInnerContainerPosition() const {
    return inner_->getPosition();
}

void ScrollView::setScrollBarEnabled(bool enabled) {
    scrollBar_ = enabled;
    markDirty();
}

// A view 100 high with content 300 high gives y = -200. Content that fits gives 0, so the lower
// bound never exceeds the upper bound of 0 that std::clamp is given.
Vec2 ScrollView::minPosition() const {
    const Size& view = getContentSize();
    const Size& in = inner_->getContentSize();
    return Vec2(std::min(0.0f, view.width - in.width), std::min(0.0f, view.height - in.height));
}

Vec2 ScrollView::clamp(const Vec2& p) const {
    Vec2 lo = minPosition();
    return Vec2(std::clamp(p.x, lo.x, 0.0f), std::clamp(p.y, lo.y, 0.0f));
}

// The 0.01 tolerance keeps rounding at an edge from counting as an overshoot.
bool ScrollView::outOfBounds(const Vec2& p) const {
    Vec2 c = clamp(p);
    return std::abs(c.x - p.x) > 0.01f || std::abs(c.y - p.y) > 0.01f;
}

void ScrollView::dispatch(EventType type) {
    // Calls a copy, so the listener may replace itself during the call.
    if (auto cb = listener_) {
        cb(this, type);
    }
}

void ScrollView::setPositionInternal(Vec2 position) {
    Vec2 before = inner_->getPosition();
    // An unchanged position sends no events.
    if (before == position) {
        return;
    }
    // Moved before the events go out, so a listener reads the new position.
    inner_->setPosition(position);
    reportEdges(before, position);
    dispatch(EventType::CONTAINER_MOVED);
}

// SCROLL_TO events fire only on reaching an edge, BOUNCE events on each move that ends past it.
// With a lowest y of -200, going from -150 to -200 sends SCROLL_TO_TOP, and going on to -210 sends
// just BOUNCE_TOP.
void ScrollView::reportEdges(const Vec2& before, const Vec2& after) {
    Vec2 lo = minPosition();
    // The content's top edge shows when the container is at its lowest y.
    if (after.y <= lo.y + 0.01f && before.y > lo.y + 0.01f) {
        dispatch(EventType::SCROLL_TO_TOP);
    }
    if (after.y >= -0.01f && before.y < -0.01f) {
        dispatch(EventType::SCROLL_TO_BOTTOM);
    }
    if (after.y < lo.y - 0.01f) {
        dispatch(EventType::BOUNCE_TOP);
    }
    if (after.y > 0.01f) {
        dispatch(EventType::BOUNCE_BOTTOM);
    }
}

// Drops the axis the direction does not allow. With resist set, overshoot is damped or clamped;
// inertia passes false and leaves the edges to update. SCROLLING is sent even if the position did
// not change.
void ScrollView::moveInnerBy(const Vec2& rawDelta, bool resist) {
    Vec2 delta = rawDelta;
    if (direction_ == Direction::VERTICAL) {
        delta.x = 0;
    } else if (direction_ == Direction::HORIZONTAL) {
        delta.y = 0;
    } else if (direction_ == Direction::NONE) {
        return;
    }
    Vec2 pos = inner_->getPosition();
    Vec2 next = pos + delta;
    if (resist && outOfBounds(next)) {
        if (bounce_) {
            // Past an edge the content follows the finger at half speed.
            Vec2 c = clamp(next);
            next = c + (next - c) * 0.5f;
            // Already past the edge, the whole step is halved: 5 plus a drag of 10 gives 10. On
            // the crossing step only the part beyond the edge is: -5 plus 15 gives 5.
            if (outOfBounds(pos)) {
                next = pos + delta * 0.5f;
            }
        } else {
            next = clamp(next);
        }
    }
    setPositionInternal(next);
    dispatch(EventType::SCROLLING);
}

// Stops inertia and automatic scrolling, so a touch catches moving content where it is.
void ScrollView::handlePress(const Vec2& location) {
    pressed_ = true;
    dragging_ = false;
    pressStart_ = location;
    lastTouch_ = location;
    samples_.clear();
    inertiaMoving_ = false;
    autoScrolling_ = false;
}

void ScrollView::handleMove(const Vec2& location) {
    if (!pressed_) {
        return;
    }
    if (!dragging_) {
        // lastTouch_ is not updated below the threshold, so the first drag step covers the whole
        // distance since the press.
        if (location.distance(pressStart_) < kDragThreshold) {
            return;
        }
        dragging_ = true;
        dispatch(EventType::SCROLLING_BEGAN);
    }
    Vec2 delta = location - lastTouch_;
    lastTouch_ = location;
    double now = Director::getInstance().getTotalTime();
    samples_.push_back({now, delta});
    // Drops old samples, so the release speed reflects only the last part of the drag.
    while (!samples_.empty() && now - samples_.front().time > kVelocityWindow) {
        samples_.pop_front();
    }
    moveInnerBy(delta, true);
}

void ScrollView::handleRelease() {
    if (!pressed_) {
        return;
    }
    pressed_ = false;
    bool wasDragging = dragging_;
    dragging_ = false;
    // Checked even without a drag, because a press can interrupt a return to the edge and leave
    // the content outside.
    if (outOfBounds(inner_->getPosition())) {
        startAutoScrollTo(clamp(inner_->getPosition()), kBounceBackSeconds, true);
        // Set after the call, since startAutoScrollTo resets it.
        autoIsBounceBack_ = true;
        return;
    }
    if (wasDragging && inertia_ && !samples_.empty()) {
        double now = Director::getInstance().getTotalTime();
        // One extra frame is added because each sample covers the time before it, and the lower
        // limit prevents division by zero. Three moves of 5 units at 60 per second, released at
        // once, give 15 / 0.05 = 300 units per second. A pause before lifting lengthens the span
        // and lowers the speed.
        double span = std::max(1.0 / 60.0, now - samples_.front().time + 1.0 / 60.0);
        Vec2 sum;
        for (const Sample& s : samples_) {
            sum += s.delta;
        }
        velocity_ = sum / static_cast<float>(span);
        if (direction_ == Direction::VERTICAL) {
            velocity_.x = 0;
        } else if (direction_ == Direction::HORIZONTAL) {
            velocity_.y = 0;
        }
        inertiaMoving_ = velocity_.length() > kInertiaStopSpeed;
    }
    // With inertia running, the end is reported later by update.
    if (wasDragging && !inertiaMoving_) {
        dispatch(EventType::SCROLLING_ENDED);
    }
}

bool ScrollView::onTouchBegan(Touch* touch) {
    bool claimed = Widget::onTouchBegan(touch);
    if (claimed) {
        handlePress(touch->getLocation());
    }
    return claimed;
}

void ScrollView::onTouchMoved(Touch* touch) {
    Widget::onTouchMoved(touch);
    handleMove(touch->getLocation());
}

void ScrollView::onTouchEnded(Touch* touch) {
    Widget::onTouchEnded(touch);
    handleRelease();
}

void ScrollView::onTouchCancelled(Touch* touch) {
    Widget::onTouchCancelled(touch);
    handleRelease();
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // The view's own touches already arrive through the onTouch methods and must not be handled
    // twice.
    if (sender == this) {
        return;
    }
    switch (event) {
        case TouchEventType::BEGAN:
            handlePress(touch->getLocation());
            break;
        case TouchEventType::MOVED:
            handleMove(touch->getLocation());
            if (dragging_) {
                // The drag is the scroll view's now: the child's press ends without a click.
                sender->setHighlighted(false);
            }
            break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            handleRelease();
            break;
    }
    Widget::interceptTouchEvent(event, sender, touch);
}

void ScrollView::startAutoScrollTo(const Vec2& target, float seconds, bool attenuated) {
    inertiaMoving_ = false;
    autoScrolling_ = true;
    autoIsBounceBack_ = false;
    autoFrom_ = inner_->getPosition();
    autoTo_ = target;
    autoDuration_ = std::max(0.0f, seconds);
    autoElapsed_ = 0.0f;
    autoAttenuated_ = attenuated;
    // A zero or negative time jumps straight to the target, so update never divides by a zero
    // duration.
    if (autoDuration_ <= 0.0f) {
        autoScrolling_ = false;
        setPositionInternal(target);
        dispatch(EventType::AUTOSCROLL_ENDED);
    }
}

// Leaves the content where it is and sends no event.
void ScrollView::stopAutoScroll() {
    autoScrolling_ = false;
    inertiaMoving_ = false;
}

void ScrollView::scrollByWheel(float delta) {
    // Builds on the pending target so that quick wheel steps add up: from -200, two steps of 30
    // aim at -170 and then -140, even if the first is still moving.
    Vec2 from = autoScrolling_ ? autoTo_ : inner_->getPosition();
    Vec2 target = from;
    if (direction_ == Direction::HORIZONTAL) {
        target.x -= delta;
    } else {
        target.y += delta;
    }
    startAutoScrollTo(clamp(target), 0.15f, true);
}

void ScrollView::update(float dt) {
    if (autoScrolling_) {
        autoElapsed_ += dt;
        float t = std::min(1.0f, autoElapsed_ / autoDuration_);
        // The attenuated curve starts fast and ends gently: at half the time it has covered 1 -
        // 0.125 = 0.875 of the way.
        float e = autoAttenuated_ ? 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t) : t;
        setPositionInternal(t >= 1.0f ? autoTo_ : autoFrom_ + (autoTo_ - autoFrom_) * e);
        if (t >= 1.0f) {
            // Cleared before the events, so a new scroll started by a listener is not cancelled
            // here.
            autoScrolling_ = false;
            dispatch(EventType::AUTOSCROLL_ENDED);
            dispatch(EventType::SCROLLING_ENDED);
        }
        return;
    }
    if (!inertiaMoving_) {
        return;
    }
    Vec2 pos = inner_->getPosition();
    bool out = outOfBounds(pos);
    if (out && !bounce_) {
        setPositionInternal(clamp(pos));
        inertiaMoving_ = false;
        dispatch(EventType::SCROLLING_ENDED);
        return;
    }
    float decay = out ? kOutOfBoundsDecay : kInertiaDecay;
    // The exponential makes the slowdown independent of frame rate. Inside the bounds 300 units
    // per second falls to about 15 after one second; past an edge it drops below the stop speed in
    // about 0.17 seconds.
    velocity_ = velocity_ * std::exp(-decay * dt);
    moveInnerBy(velocity_ * dt, false);
    if (!bounce_ && outOfBounds(inner_->getPosition())) {
        setPositionInternal(clamp(inner_->getPosition()));
        inertiaMoving_ = false;
        dispatch(EventType::SCROLLING_ENDED);
        return;
    }
    if (velocity_.length() < kInertiaStopSpeed) {
        inertiaMoving_ = false;
        // Inertia that dies past an edge turns into a return to it, and SCROLLING_ENDED then comes
        // when that scroll finishes.
        if (outOfBounds(inner_->getPosition())) {
            startAutoScrollTo(clamp(inner_->getPosition()), kBounceBackSeconds, true);
            autoIsBounceBack_ = true;
        } else {
            dispatch(EventType::SCROLLING_ENDED);
        }
    }
}

void ScrollView::jumpToTop() {
    stopAutoScroll();
    setPositionInternal(Vec2(inner_->getPosition().x, minPosition().y));
}

void ScrollView::jumpToBottom() {
    stopAutoScroll();
    setPositionInternal(Vec2(inner_->getPosition().x, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent) {
    stopAutoScroll();
    float lo = minPosition().y;
    // 0 is the top and 100 the bottom: with lo = -200, 25 percent gives -200 + 50 = -150.
    setPositionInternal(
        Vec2(inner_->getPosition().x, lo - lo * std::clamp(percent, 0.0f, 100.0f) / 100.0f));
}

float ScrollView::getScrolledPercentVertical() const {
    float lo = minPosition().y;
    // Content that fits has no scroll range, and dividing by it would fail. Past an edge the
    // result goes below 0 or above 100.
    if (lo >= 0.0f) {
        return 0.0f;
    }
    return (inner_->getPosition().y - lo) / -lo * 100.0f;
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    startAutoScrollTo(Vec2(inner_->getPosition().x, minPosition().y), seconds, attenuated);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    startAutoScrollTo(Vec2(inner_->getPosition().x, 0.0f), seconds, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
    float lo = minPosition().y;
    startAutoScrollTo(
        Vec2(inner_->getPosition().x, lo - lo * std::clamp(percent, 0.0f, 100.0f) / 100.0f),
        seconds, attenuated);
}

void ScrollView::draw(Renderer& renderer, const DrawState& state) {
    Layout::draw(renderer, state);
}

void ScrollView::visit(Renderer& renderer, const DrawState& parentState) {
    // The bar is drawn after this call, so it lies over the content and outside the clip.
    Layout::visit(renderer, parentState);
    const Size& view = getContentSize();
    const Size& inner = inner_->getContentSize();
    if (!scrollBar_ || !isVisible() || inner.height <= view.height + 0.5f ||
        direction_ == Direction::HORIZONTAL) {
        return;
    }
    // A thin bar on the right edge: its length is the visible share, its place the scroll.
    constexpr float kWidth = 4.0f, kMargin = 3.0f;
    // View 100 and content 300 give a bar of about 33; its top edge moves from 97 at the top of
    // the content to about 36 at the bottom. The minimum of 12 keeps it visible for very long
    // content.
    float length = std::max(12.0f, view.height * view.height / inner.height);
    float fraction = getScrolledPercentVertical() / 100.0f;  // 0 top, 1 bottom
    float top = view.height - kMargin - (view.height - 2 * kMargin - length) * fraction;
    AffineTransform t = parentState.transform * getNodeToParentTransform();
    float x0 = view.width - kMargin - kWidth, x1 = view.width - kMargin;
    // When the content is pulled past its bottom, the bar shortens against the margin instead of
    // leaving the view.
    float y0 = std::max(kMargin, top - length), y1 = top;
    Vec2 corners[4] = {t.apply({x0, y0}), t.apply({x1, y0}), t.apply({x0, y1}), t.apply({x1, y1})};
    uint8_t opacity = static_cast<uint8_t>(getOpacity() * parentState.opacity / 255);
    renderer.drawSolidQuad(corners, Color4B(0, 0, 0, static_cast<uint8_t>(110 * opacity / 255)));
}

}  // namespace engine::ui

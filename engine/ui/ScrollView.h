#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "engine/ui/Layout.h"

namespace engine::ui {

// A clipped window onto a larger inner container. Children added to the scroll view go into the
// inner container. Dragging moves the container (within its bounds, or past them with resistance
// when bounce is on, springing back on release); a release keeps the movement going and slows it
// down (inertia). Every change of the container's position reports CONTAINER_MOVED, besides
// SCROLLING, SCROLL_TO_TOP / BOTTOM, BOUNCE_TOP / BOTTOM, and the began / ended events. Touches on
// buttons inside reach the buttons; once the finger has moved a few units the drag belongs to the
// scroll view and the button's press is cancelled. Vertical by default.
class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT,
        CONTAINER_MOVED,
        SCROLLING_BEGAN,
        SCROLLING_ENDED,
        AUTOSCROLL_ENDED,
    };
    using EventCallback = std::function<void(Node* sender, EventType type)>;

    ScrollView();
    ~ScrollView() override;
    static std::unique_ptr<ScrollView> create();

    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    Layout* getInnerContainer() const { return inner_; }
    // At least the view's size; the top edge of the content stays where it was.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isBounceEnabled() const { return bounce_; }
    void setInertiaScrollEnabled(bool enabled) { inertia_ = enabled; }
    bool isInertiaScrollEnabled() const { return inertia_; }
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return scrollBar_; }

    void addEventListener(EventCallback callback) { listener_ = std::move(callback); }

    void jumpToTop();
    void jumpToBottom();
    void jumpToPercentVertical(float percent);
    // 0 at the top, 100 at the bottom.
    float getScrolledPercentVertical() const;
    void scrollToTop(float seconds, bool attenuated = true);
    void scrollToBottom(float seconds, bool attenuated = true);
    void scrollToPercentVertical(float percent, float seconds, bool attenuated = true);
    void stopAutoScroll();
    // Moves the content by `delta` units over a short glide (a mouse wheel): positive shows
    // what lies below. Stops at the edges.
    void scrollByWheel(float delta);
    bool isAutoScrolling() const { return autoScrolling_ || inertiaMoving_; }
    bool isDragging() const { return dragging_; }

    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void update(float dt) override;
    void draw(Renderer& renderer, const DrawState& state) override;
    void visit(Renderer& renderer, const DrawState& parentState) override;

    // How far a finger must move before a press on a child becomes a drag (design units).
    static constexpr float kDragThreshold = 7.0f;

protected:
    void addChildImpl(std::unique_ptr<Node> child, int z, int tag,
                      const std::string* name) override;
    void onContentSizeChanged() override;

private:
    void handlePress(const Vec2& location);
    void handleMove(const Vec2& location);
    void handleRelease();
    void moveInnerBy(const Vec2& delta, bool resist);
    void setPositionInternal(Vec2 position);
    Vec2 minPosition() const;
    Vec2 clamp(const Vec2& p) const;
    bool outOfBounds(const Vec2& p) const;
    void startAutoScrollTo(const Vec2& target, float seconds, bool attenuated);
    void dispatch(EventType type);
    void reportEdges(const Vec2& before, const Vec2& after);

    Layout* inner_ = nullptr;
    Direction direction_ = Direction::VERTICAL;
    bool bounce_ = false;
    bool inertia_ = true;
    bool scrollBar_ = true;
    EventCallback listener_;

    bool pressed_ = false;
    bool dragging_ = false;
    Vec2 pressStart_;
    Vec2 lastTouch_;
    struct Sample {
        double time;
        Vec2 delta;
    };
    std::deque<Sample> samples_;

    bool inertiaMoving_ = false;
    Vec2 velocity_;
    bool autoScrolling_ = false;
    Vec2 autoFrom_, autoTo_;
    float autoDuration_ = 0, autoElapsed_ = 0;
    bool autoAttenuated_ = true;
    bool autoIsBounceBack_ = false;
};

}  // namespace engine::ui

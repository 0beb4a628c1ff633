#pragma once

#include "engine/core/Types.h"

namespace engine {

// How the design resolution fills the frame.
enum class ResolutionPolicy {
    EXACT_FIT,     // both axes stretched
    NO_BORDER,     // the larger scale, parts cut off
    SHOW_ALL,      // the smaller scale, bars on the sides
    FIXED_HEIGHT,  // the design height fills the frame; the visible width follows
    FIXED_WIDTH,   // the design width fills the frame; the visible height follows
};

// The device screen as the game sees it: the frame size in pixels (the phone's screen, or the
// desktop's --frame-size), the design resolution and its policy, the visible part of the design
// space and the safe area (the frame minus insets the host reports, in design units). Owned by
// the host; the director points at it. Main thread only.
//
// A view starts empty (a frame of 0 x 0); until a design resolution is set, design units are
// the frame's pixels.
class View {
public:
    View();

    void setFrameSize(float width, float height);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The design size after the policy (fixed width/height widen it to the frame's ratio).
    Size getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    Vec2 getVisibleOrigin() const;
    Size getVisibleSize() const;
    // Pixels per design unit on each axis.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Unsafe margins of the frame in pixels (notches, rounded corners, home indicator).
    void setSafeAreaInsets(float top, float bottom, float left, float right);
    // The usable rectangle in design units (the visible rectangle minus the insets).
    Rect getSafeAreaRect() const;

    // Design units (y up) to frame pixels (y down) and back.
    AffineTransform getDesignToPixelTransform() const;
    Vec2 convertToDesign(const Vec2& pixel) const;
    Vec2 convertToPixel(const Vec2& design) const;

    // Fixed width or fixed height for a design, from the frame's shape, so that the whole
    // design width or height always shows: portrait frames taller than the design fix the
    // width, wider ones the height; landscape frames narrower than the design turned on its
    // side fix the width, others the height.
    static ResolutionPolicy choosePolicy(const Size& frame, const Size& design);

private:
    void update();
    Size frameSize_;
    Size requestedDesign_;  // empty until set: the design follows the frame
    Size designSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::SHOW_ALL;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    Vec2 viewportOrigin_;  // pixels from the bottom-left corner of the frame
    float insetTop_ = 0, insetBottom_ = 0, insetLeft_ = 0, insetRight_ = 0;
};

}  // namespace engine

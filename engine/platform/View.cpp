/*
 * Maps a design coordinate space onto the frame's pixels under a chosen resolution policy.
 * Changing the frame or the design recomputes the scales, design size and viewport origin together
 * in update(), and the visible area, safe area and conversions are derived from them on request.
 * Insets stay in pixels and are divided by the current scale when read, so they may be set before
 * or after the sizes.
 */
#include "engine/platform/View.h"

#include <algorithm>
#include <cmath>

namespace engine {

View::View() {
    update();
}

void View::setFrameSize(float width, float height) {
    // At least one pixel per side keeps the scales above zero, which the divisions and the inverse
    // transform need.
    frameSize_ = Size(std::max(1.0f, width), std::max(1.0f, height));
    update();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // An invalid size is ignored and the earlier design and policy stay in force.
    if (width <= 0 || height <= 0) {
        return;
    }
    requestedDesign_ = Size(width, height);
    policy_ = policy;
    update();
}

void View::update() {
    if (requestedDesign_.width <= 0 || requestedDesign_.height <= 0) {
        designSize_ = frameSize_;
        scaleX_ = scaleY_ = 1.0f;
        viewportOrigin_ = Vec2::ZERO;
        return;
    }
    // A 1920x1080 frame with a 960x640 design gives sx = 2 and sy = 1.6875. SHOW_ALL takes 1.6875,
    // making the design 1620 pixels wide with 150 at each side; NO_BORDER takes 2, making it 1280
    // high with 100 cut off at top and bottom.
    float sx = frameSize_.width / requestedDesign_.width;
    float sy = frameSize_.height / requestedDesign_.height;
    designSize_ = requestedDesign_;
    switch (policy_) {
        case ResolutionPolicy::EXACT_FIT:
            break;
        case ResolutionPolicy::NO_BORDER:
            sx = sy = std::max(sx, sy);
            break;
        case ResolutionPolicy::SHOW_ALL:
            sx = sy = std::min(sx, sy);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            sx = sy;
            // In the same example the width becomes 1920 / 1.6875 = 1137.8, rounded up to 1138 so
            // that no uncovered strip remains at the edge.
            designSize_.width = std::ceil(frameSize_.width / sx);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            sy = sx;
            designSize_.height = std::ceil(frameSize_.height / sy);
            break;
    }
    scaleX_ = sx;
    scaleY_ = sy;
    // The design rectangle is centred in the frame (bars for SHOW_ALL, cut-off for NO_BORDER).
    viewportOrigin_ = Vec2((frameSize_.width - designSize_.width * sx) / 2.0f,
                           (frameSize_.height - designSize_.height * sy) / 2.0f);
}

Vec2 View::getVisibleOrigin() const {
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        // Only NO_BORDER hides part of the design. At scale 2 a 1080-pixel frame shows 540 of 640
        // units, so the visible part starts at y = 50.
        return Vec2((designSize_.width - frameSize_.width / scaleX_) / 2.0f,
                    (designSize_.height - frameSize_.height / scaleY_) / 2.0f);
    }
    return Vec2::ZERO;
}

Size View::getVisibleSize() const {
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
    }
    return designSize_;
}

void View::setSafeAreaInsets(float top, float bottom, float left, float right) {
    insetTop_ = std::max(0.0f, top);
    insetBottom_ = std::max(0.0f, bottom);
    insetLeft_ = std::max(0.0f, left);
    insetRight_ = std::max(0.0f, right);
}

Rect View::getSafeAreaRect() const {
    Vec2 origin = getVisibleOrigin();
    Size size = getVisibleSize();
    float left = insetLeft_ / scaleX_;
    float right = insetRight_ / scaleX_;
    float top = insetTop_ / scaleY_;
    float bottom = insetBottom_ / scaleY_;
    // Design y points up, so the bottom inset moves the origin and the top one only reduces the
    // height. Insets larger than the visible area give a size of zero, not a negative one.
    return Rect(origin.x + left, origin.y + bottom, std::max(0.0f, size.width - left - right),
                std::max(0.0f, size.height - top - bottom));
}

AffineTransform View::getDesignToPixelTransform() const {
    // px = x * sx + ox; py = frameHeight - (y * sy + oy).
    return {scaleX_, 0, 0, -scaleY_, viewportOrigin_.x, frameSize_.height - viewportOrigin_.y};
}

Vec2 View::convertToDesign(const Vec2& pixel) const {
    return getDesignToPixelTransform().inverse().apply(pixel);
}

Vec2 View::convertToPixel(const Vec2& design) const {
    return getDesignToPixelTransform().apply(design);
}

ResolutionPolicy View::choosePolicy(const Size& frame, const Size& design) {
    float w = frame.width, h = frame.height;
    if (w > h) {
        return w / h < design.width / design.height ? ResolutionPolicy::FIXED_WIDTH
                                                    : ResolutionPolicy::FIXED_HEIGHT;
    }
    // For a 640x960 design (ratio 1.5), a 1080x1920 frame (1.78) fixes the width and a 768x1024
    // frame (1.33) fixes the height. Square frames are handled here too.
    return h / w < design.height / design.width ? ResolutionPolicy::FIXED_HEIGHT
                                                : ResolutionPolicy::FIXED_WIDTH;
}

}  // namespace engine

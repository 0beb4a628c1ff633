/*
 * Places widget children one after another in a column or row, draws an optional solid background
 * and can clip what it draws to its own box. Changes to the type, children or size go through
 * requestDoLayout, which runs doLayout at once unless the type is ABSOLUTE or a pass is already
 * running. The background and clipping setters only store a value and mark the node dirty; visit
 * and draw read those values later.
 */
#include "engine/ui/Layout.h"

#include "engine/render/Renderer.h"

namespace engine::ui {

Layout::Layout() {
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
}

std::unique_ptr<Layout> Layout::create() {
    return std::make_unique<Layout>();
}

// Switching to ABSOLUTE moves nothing: both layout paths return early, so children stay where the
// last pass put them.
void Layout::setLayoutType(Type type) {
    type_ = type;
    requestDoLayout();
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    backgroundType_ = type;
    markDirty();
}

void Layout::setBackGroundColor(const Color3B& color) {
    backgroundColor_ = color;
    markDirty();
}

// Fades the background quad alone; draw multiplies it with the inherited opacity.
void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    backgroundOpacity_ = opacity;
    markDirty();
}

void Layout::setClippingEnabled(bool enabled) {
    clipping_ = enabled;
    markDirty();
}

void Layout::requestDoLayout() {
    if (type_ == Type::ABSOLUTE || layingOut_) {
        return;
    }
    // Laid out at once so that positions read right after adding children are final.
    doLayout();
}

void Layout::forceDoLayout() {
    doLayout();
}

void Layout::doLayout() {
    if (type_ == Type::ABSOLUTE) {
        return;
    }
    // While this is set, requestDoLayout returns, so a change reported during placement cannot
    // start a nested pass.
    layingOut_ = true;
    const Size& box = getContentSize();
    // A column starts at the top edge because y grows upward; a row starts at x = 0.
    float cursor = type_ == Type::VERTICAL ? box.height : 0.0f;
    for (Node* child : getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget == nullptr) {
            continue;
        }
        const LinearLayoutParameter& p = widget->getLayoutParameter();
        Size s(child->getContentSize().width * child->getScaleX(),
               child->getContentSize().height * child->getScaleY());
        Vec2 a = child->isIgnoreAnchorPointForPosition() ? Vec2() : child->getAnchorPoint();
        if (type_ == Type::VERTICAL) {
            float top = cursor - p.margin.top;
            // Converts the child's top edge to its anchor position. In a box 100 high, a child 20
            // high with anchor y 0.5 and margins 10 above and 5 below gets top 90 and y 80, and
            // the cursor moves to 65.
            float y = top - (1.0f - a.y) * s.height;
            float x = p.margin.left + a.x * s.width;
            if (p.gravity == LinearGravity::CENTER_HORIZONTAL) {
                // Unequal margins shift the centred child: box 200, child 50, anchor 0.5 and left
                // margin 10 give 75 + 25 + 10 = 110.
                x = (box.width - s.width) / 2.0f + a.x * s.width + p.margin.left - p.margin.right;
            } else if (p.gravity == LinearGravity::RIGHT) {
                x = box.width - p.margin.right - (1.0f - a.x) * s.width;
            }
            child->setPosition(x, y);
            cursor = top - s.height - p.margin.bottom;
        } else {
            float left = cursor + p.margin.left;
            float x = left + a.x * s.width;
            float y = box.height - p.margin.top - (1.0f - a.y) * s.height;
            if (p.gravity == LinearGravity::CENTER_VERTICAL) {
                y = (box.height - s.height) / 2.0f + a.y * s.height + p.margin.bottom -
                    p.margin.top;
            } else if (p.gravity == LinearGravity::BOTTOM) {
                y = p.margin.bottom + a.y * s.height;
            }
            child->setPosition(x, y);
            cursor = left + s.width + p.margin.right;
        }
    }
    layingOut_ = false;
}

void Layout::visit(Renderer& renderer, const DrawState& parentState) {
    if (!clipping_ || !isVisible()) {
        Widget::visit(renderer, parentState);
        return;
    }
    AffineTransform world = parentState.transform * getNodeToParentTransform();
    const Size& s = getContentSize();
    Vec2 a = world.apply({0, 0});
    Vec2 b = world.apply({s.width, s.height});
    // Mirroring can swap the two corners, so min and abs keep the size non-negative: (50, 0) and
    // (10, 30) become origin (10, 0), size 40 by 30.
    renderer.pushClip(
        Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)));
    Widget::visit(renderer, parentState);
    renderer.popClip();
}

void Layout::draw(Renderer& renderer, const DrawState& state) {
    if (backgroundType_ != BackGroundColorType::SOLID || state.opacity == 0) {
        return;
    }
    const Size& s = getContentSize();
    const AffineTransform& t = state.transform;
    Vec2 corners[4] = {t.apply({0, 0}), t.apply({s.width, 0}), t.apply({0, s.height}),
                       t.apply({s.width, s.height})};
    // Tints by the inherited colour with truncating integer maths: 200 under 128 gives 100.
    Color3B c(static_cast<uint8_t>(backgroundColor_.r * state.color.r / 255),
              static_cast<uint8_t>(backgroundColor_.g * state.color.g / 255),
              static_cast<uint8_t>(backgroundColor_.b * state.color.b / 255));
    renderer.drawSolidQuad(
        corners, Color4B(c, static_cast<uint8_t>(backgroundOpacity_ * state.opacity / 255)));
}

std::unique_ptr<VBox> VBox::create() {
    return std::make_unique<VBox>();
}
std::unique_ptr<VBox> VBox::create(const Size& size) {
    auto box = std::make_unique<VBox>();
    box->setContentSize(size);
    return box;
}
std::unique_ptr<HBox> HBox::create() {
    return std::make_unique<HBox>();
}
std::unique_ptr<HBox> HBox::create(const Size& size) {
    auto box = std::make_unique<HBox>();
    box->setContentSize(size);
    return box;
}

}  // namespace engine::ui

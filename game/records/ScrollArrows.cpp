/*
 * Places four animated arrows at the corners of a list's layer and switches them as the list
 * scrolls. The constructor decides what shows at first; update takes over once setReady(true) has
 * been called, and derives visibility from the inner container's position. The layer owns the
 * sprites, so the stored pointers last as long as it does.
 */
#include "game/records/ScrollArrows.h"

#include <cmath>

#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Action.h"
#include "engine/ui/ScrollView.h"

using engine::Sprite;
using engine::Vec2;

ScrollArrows::ScrollArrows(engine::Node* layer, float topY, float bottomY, bool listOverflows) {
    const float width = layer->getContentSize().width;
    struct Place {
        int tag;
        const char* name;
        Vec2 anchor;
        Vec2 position;
        bool bottom;
    };
    const Place places[] = {
        {kTopLeft, "arrowTopLeft", Vec2::ANCHOR_TOP_LEFT, Vec2(0, topY), false},
        {kTopRight, "arrowTopRight", Vec2::ANCHOR_TOP_RIGHT, Vec2(width, topY), false},
        {kBottomLeft, "arrowBottomLeft", Vec2::ANCHOR_BOTTOM_LEFT, Vec2(0, bottomY), true},
        {kBottomRight, "arrowBottomRight", Vec2::ANCHOR_BOTTOM_RIGHT, Vec2(width, bottomY), true},
    };
    for (const Place& place : places) {
        auto arrow = Sprite::createWithSpriteFrameName("arrow_01.png");
        arrow->setName(place.name);
        arrow->setTag(place.tag);
        arrow->setAnchorPoint(place.anchor);
        arrow->setPosition(place.position);
        arrow->setFlippedY(place.bottom);
        // The top arrows start hidden whatever the list's length.
        arrow->setVisible(place.bottom && listOverflows);
        auto frames = engine::Animation::createWithSpriteFrameNames(
            {"arrow_01.png", "arrow_02.png"}, kFrameSeconds);
        arrow->runAction(engine::RepeatForever::create(engine::Animate::create(frames)));
        // Tags run on from kTopLeft, so tag 102 lands in slot 2; update and arrow rely on the same
        // sum.
        arrows_[place.tag - kTopLeft] = layer->addChild(std::move(arrow));
    }
}

void ScrollArrows::update(const engine::ui::ScrollView& view) {
    const float viewHeight = view.getContentSize().height;
    const float innerHeight = view.getInnerContainerSize().height;
    if (!ready_ || innerHeight <= viewHeight - 100) {
        return;
    }
    // The container's y runs from viewHeight - innerHeight at the top of the list to 0 at its end.
    // With a view of 640 and content of 1000, -360 shows just the bottom arrows, -100 all four and
    // 0 just the top ones. Rounding keeps a leftover such as -0.3 from counting as more below.
    const float y = std::round(view.getInnerContainerPosition().y);
    const bool moreBelow = y < 0;
    const bool moreAbove = y > viewHeight - innerHeight;
    arrows_[kBottomLeft - kTopLeft]->setVisible(moreBelow);
    arrows_[kBottomRight - kTopLeft]->setVisible(moreBelow);
    arrows_[kTopLeft - kTopLeft]->setVisible(moreAbove);
    arrows_[kTopRight - kTopLeft]->setVisible(moreAbove);
}

Sprite* ScrollArrows::arrow(int tag) const {
    return tag >= kTopLeft && tag <= kBottomRight ? arrows_[tag - kTopLeft] : nullptr;
}

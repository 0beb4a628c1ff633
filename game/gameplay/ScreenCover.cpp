/*
 * Stretches pictures over the screen and lays items over a scene that take taps without acting on
 * them. addTouchBlocker() wraps a screenCover() in a menu item, while dimOverlay() scales a button
 * by the same rule around its centre.
 */
#include "game/gameplay/ScreenCover.h"

#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/foundation/SmartButton.h"

using engine::Node;
using engine::Sprite;
using engine::Vec2;

std::unique_ptr<Sprite> screenCover(const std::string& file, float width, float height) {
    auto cover = Sprite::create(file);
    const engine::Size size = cover->getContentSize();
    // Each axis is scaled on its own, so proportions are not kept: a 2 by 4 picture on a 640 by
    // 960 screen gets factors 320 and 240. A picture without a size keeps its scale, which avoids
    // dividing by zero.
    if (size.width > 0 && size.height > 0) {
        cover->setScale(width / size.width, height / size.height);
    }
    return cover;
}

engine::Menu* addTouchBlocker(Node* parent, int z, float width, float height) {
    auto blocker = engine::Menu::create();
    blocker->setPosition(Vec2::ZERO);
    blocker->setName("touchBlocker");
    auto cover = screenCover("none.png", width, height);
    auto item = engine::MenuItemSprite::create(std::move(cover), nullptr, nullptr, [](Node*) {});
    // Anchored at its bottom left, the item spreads up and right from the menu's origin; a centred
    // anchor would leave part of the screen uncovered.
    item->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    item->setPosition(Vec2::ZERO);
    blocker->addChild(std::move(item));
    return parent->addChild(std::move(blocker), z);
}

std::unique_ptr<SmartButton> dimOverlay(const Vec2& centre, const engine::Size& screen,
                                        uint8_t opacity) {
    // One picture serves all three button looks, so a tap does not change the dimming.
    auto overlay = SmartButton::create("black.png", "black.png", "black.png");
    overlay->setName("overlay");
    overlay->setPosition(centre);
    const engine::Size cover = overlay->getContentSize();
    if (cover.width > 0 && cover.height > 0) {
        overlay->setScale(screen.width / cover.width, screen.height / cover.height);
    }
    overlay->setOpacity(opacity);
    overlay->addClickEventListener([](Node*) {});
    return overlay;
}

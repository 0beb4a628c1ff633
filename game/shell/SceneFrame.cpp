/*
 * Works out a screen's shape and places a background and its header on it. The shape decides which
 * extra atlas is loaded, if one is needed. coverScreen has to run before topOf or headerTop is
 * asked about the same background, because both depend on the scale it sets.
 */
#include "game/shell/SceneFrame.h"

#include <algorithm>

#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Node.h"
#include "game/shell/Game.h"

namespace {

constexpr float kPhoneDesignWidth = 640.0f;
// Screens at least as tall as the tall backgrounds (640 x 1387, a 9 : 19.5 phone) show those;
// the slack takes in phones a few units shorter.
constexpr float kTallBackgroundHeight = 1387.0f;
constexpr float kTallBackgroundSlack = 8.0f;

constexpr const char* kTabletAtlas = "artworks/Game-Tablet.plist";
constexpr const char* kTallAtlas = "artworks/Game-Tall.plist";

}  // namespace

namespace sceneframe {

bool isTallPhone(bool tablet, const engine::Size& screen) {
    // The height is compared after scaling the width to 640: 1125 x 2436 becomes about 1386, which
    // passes with the slack, while 750 x 1334 becomes about 1138 and does not. The width test also
    // guards the division.
    return !tablet && screen.width > 0 &&
           screen.height * kPhoneDesignWidth / screen.width + kTallBackgroundSlack >=
               kTallBackgroundHeight;
}

bool isTallPhone(bool tablet) {
    return isTallPhone(tablet, Game::SCREEN_SIZE);
}

std::string shapeAtlas(bool tablet, const engine::Size& screen) {
    if (tablet)
        return kTabletAtlas;
    if (isTallPhone(tablet, screen))
        return kTallAtlas;
    return "";
}

std::string shapeAtlas(bool tablet) {
    return shapeAtlas(tablet, Game::SCREEN_SIZE);
}

void loadShapeAtlas(bool tablet) {
    const std::string shape = shapeAtlas(tablet);
    if (shape.empty())
        return;
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    if (!frames.isSpriteFramesWithFileLoaded(shape))
        frames.addSpriteFramesWithFile(shape);
}

void coverScreen(engine::Node* background) {
    const engine::Size picture = background->getContentSize();
    if (picture.width <= 0 || picture.height <= 0)
        return;
    // The larger ratio wins, so the other side may overhang: a 640 x 1000 picture on an 800 x 1200
    // screen is scaled by 1.25, to 800 x 1250.
    const engine::Size screen = Game::SCREEN_SIZE;
    background->setScale(
        std::max({1.0f, screen.width / picture.width, screen.height / picture.height}));
}

float topOf(const engine::Node* node) {
    // The part above the anchor is added to the position: y 500, anchor 0.5, height 1000 and scale
    // 1.2 give 1100.
    return node->getPositionY() +
           (1.0f - node->getAnchorPoint().y) * node->getContentSize().height * node->getScaleY();
}

float headerTop(const engine::Node* background) {
    return std::min(topOf(background), Game::SCREEN_SAFE_TOP);
}

}  // namespace sceneframe

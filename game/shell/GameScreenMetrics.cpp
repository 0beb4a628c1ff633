#include <algorithm>
#include <cmath>

#include "engine/platform/View.h"
#include "game/shell/Game.h"

// The screen metrics of the game context: where the visible area and its safe part lie in
// design units, computed from the view once at start and read by every scene's layout.

namespace {

// Screen shapes: a long side below 1.775 times the short side is the wide (tablet-like) type.
constexpr float kWideScreenRatio = 1.775f;
constexpr float kBaseLong = 1136.0f;
constexpr float kBaseShort = 640.0f;
// The usable area's long extent is capped, centred, per screen type and orientation.
constexpr float kCapWideLandscape = 852.0f;
constexpr float kCapWidePortrait = 1136.0f;
constexpr float kCapTallLandscape = 1246.0f;
constexpr float kCapTallPortrait = 1266.0f;

// Rounded to the nearest integer (halves away from zero), then made non-negative.
float safeComponent(float value) {
    return std::max(0.0f, std::round(value));
}

}  // namespace

engine::Size Game::SCREEN_SIZE;
engine::Size Game::SCREEN_GL_SIZE;
engine::Vec2 Game::SCREEN_CENTER;
engine::Size Game::SCREEN_BASE_SIZE;
float Game::SCREEN_SAFE_LEFT = 0;
float Game::SCREEN_SAFE_RIGHT = 0;
float Game::SCREEN_SAFE_BOTTOM = 0;
float Game::SCREEN_SAFE_TOP = 0;
float Game::SCREEN_SAFE_WIDTH = 0;
float Game::SCREEN_SAFE_HEIGHT = 0;

Game::ScreenMetrics Game::computeScreenMetrics(const engine::View& view) {
    const engine::Vec2 origin = view.getVisibleOrigin();
    const engine::Size visible = view.getVisibleSize();
    const engine::Rect safe = view.getSafeAreaRect();
    const engine::Size frame = view.getFrameSize();
    const float sx = safeComponent(safe.origin.x);
    const float sy = safeComponent(safe.origin.y);
    const float sw = safeComponent(safe.size.width);
    const float sh = safeComponent(safe.size.height);

    ScreenMetrics m;
    m.size = engine::Size(origin.x + visible.width, origin.y + visible.height);
    m.glSize = frame;
    m.center = engine::Vec2(origin.x + visible.width / 2, origin.y + visible.height / 2);
    float ratio;
    if (frame.width > frame.height) {
        m.baseSize = engine::Size(kBaseLong, kBaseShort);
        m.screenOrientation = 1;
        ratio = frame.width / frame.height;
    } else {
        m.baseSize = engine::Size(kBaseShort, kBaseLong);
        m.screenOrientation = 0;
        ratio = frame.height / frame.width;
    }
    m.screenType = ratio < kWideScreenRatio ? 1 : 0;

    m.safeLeft = sx;
    m.safeRight = sx + sw;
    m.safeBottom = sy;
    m.safeTop = sy + sh;
    const bool landscape = m.screenOrientation == 1;
    const float cap = m.screenType == 1 ? (landscape ? kCapWideLandscape : kCapWidePortrait)
                                        : (landscape ? kCapTallLandscape : kCapTallPortrait);
    if (landscape && sw > cap) {
        m.safeLeft += (sw - cap) / 2;
        m.safeRight -= (sw - cap) / 2;
    } else if (!landscape && sh > cap) {
        m.safeBottom += (sh - cap) / 2;
        m.safeTop -= (sh - cap) / 2;
    }
    m.safeWidth = m.safeRight - m.safeLeft;
    m.safeHeight = m.safeTop - m.safeBottom;
    return m;
}

void Game::applyScreenMetrics(const ScreenMetrics& m) {
    SCREEN_SIZE = m.size;
    SCREEN_GL_SIZE = m.glSize;
    SCREEN_CENTER = m.center;
    SCREEN_BASE_SIZE = m.baseSize;
    SCREEN_SAFE_LEFT = m.safeLeft;
    SCREEN_SAFE_RIGHT = m.safeRight;
    SCREEN_SAFE_BOTTOM = m.safeBottom;
    SCREEN_SAFE_TOP = m.safeTop;
    SCREEN_SAFE_WIDTH = m.safeWidth;
    SCREEN_SAFE_HEIGHT = m.safeHeight;
    screenType = m.screenType;
    screenOrientation = m.screenOrientation;
}

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Types.h"

namespace engine {
class Menu;
class Node;
class Sprite;
}  // namespace engine
class SmartButton;

// Full-screen covers shared by the game scene's dialogs and its Turu panels.

// A full-screen picture ("black.png" dims, "none.png" is clear) stretched over the screen.
std::unique_ptr<engine::Sprite> screenCover(const std::string& file, float width, float height);

// A clear menu over the whole screen, named "touchBlocker", that keeps touches off what lies
// below it; added to parent at z.
engine::Menu* addTouchBlocker(engine::Node* parent, int z, float width, float height);

// The dimming "overlay" of a panel: "black.png" stretched over the screen around centre at the
// given opacity, swallowing taps.
std::unique_ptr<SmartButton> dimOverlay(const engine::Vec2& centre, const engine::Size& screen,
                                        uint8_t opacity);

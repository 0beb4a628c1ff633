#pragma once

#include "engine/core/Types.h"

namespace engine {
class Node;
namespace ui {
class ScrollView;
}
}  // namespace engine

// The mouse wheel of the window and the script's wheel line: which list a point scrolls, and
// by how much one notch moves it.
constexpr float kWheelNotchUnits = 60.0f;  // about a row of the game's lists

// The top-most visible, enabled scroll view under a design point, or null.
engine::ui::ScrollView* scrollViewAt(engine::Node* node, const engine::Vec2& point);

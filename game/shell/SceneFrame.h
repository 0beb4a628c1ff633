#pragma once

#include <string>

#include "engine/core/Types.h"

namespace engine {
class Node;
}

// Where a scene's frame sits on the screen, the same for every scene. The background is
// scaled evenly until it covers the screen, and the header (the home and sound buttons, the
// title logo) hangs from its top edge; on screens taller than the picture that edge lies above
// the safe area (under a notch or a status bar), so the header hangs from the safe top instead
// wherever that is lower. Screens as tall as a 9 : 19.5 phone show backgrounds drawn for their
// shape, tablets sheets of their own. Reads the context's screen metrics; main thread.
namespace sceneframe {

// --- The screen's shape -------------------------------------------------------------------------
// A phone at least as tall as the tall backgrounds (640 x 1387 design units).
bool isTallPhone(bool tablet, const engine::Size& screen);
bool isTallPhone(bool tablet);
// The atlas (its plist) of the pictures only this shape shows: the tablet sheets, the tall
// backgrounds, or "" where the common pictures serve.
std::string shapeAtlas(bool tablet, const engine::Size& screen);
std::string shapeAtlas(bool tablet);
// Loads the shape's atlas unless it is loaded already (a screen that changed its shape).
void loadShapeAtlas(bool tablet);

// --- Placing the frame --------------------------------------------------------------------------
// Scales a background evenly until it covers the whole screen, never below its drawn size.
void coverScreen(engine::Node* background);
// The top edge of a node, in its parent's space.
float topOf(const engine::Node* node);
// The line the header hangs from: the background's top edge, or the safe top where that is
// lower.
float headerTop(const engine::Node* background);

}  // namespace sceneframe

#pragma once

#include <memory>

#include "engine/scene/Scene.h"

// The framework's living example: sprites from an atlas (a trimmed frame, a rotated frame,
// flipping, a frame animation), Japanese, Chinese and colour-emoji labels, a button, a menu,
// a vertical scroll view of boxes and a timed sequence. Every node a script may tap has a name:
// "demoButton", "demoMenuApple", "demoMenuLabel", "demoScroll", "demoCounter", "demoAppear".
std::unique_ptr<engine::Scene> createFrameworkDemoScene();

// Registers "framework-demo" with the scene registry (idempotent).
void registerFrameworkDemo();

// Puts the demo's atlas ("demo/apple.png", "demo/leaf.png" (stored rotated), "demo/star.png",
// "demo/button_off.png", "demo/button_on.png", "demo/blink_1.png", "demo/blink_2.png") into the
// sprite frame cache; drawn in code, so the demo needs no files.
void loadFrameworkDemoAtlas();

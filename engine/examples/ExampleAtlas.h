#pragma once

// The examples' sprite atlas, drawn in code so that they need no files: an image and a plist
// of the format atlas packers write, handed to the sprite frame cache like any atlas file.
// Frames: "example/apple.png" (trimmed: 56 x 60 of a 64 x 64 picture), "example/leaf.png"
// (stored turned 90 degrees), "example/star.png", "example/blink_1.png", "example/blink_2.png",
// "example/button_off.png", "example/button_on.png". Main thread.
namespace engine::examples {

// Puts the frames into the sprite frame cache (once).
void loadExampleAtlas();

}  // namespace engine::examples

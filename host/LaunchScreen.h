#pragma once

// What the window shows while the game gets ready. The splash scene, and the consent question
// pushed over it, draw nothing of their own; without a picture of the host's the window would
// stay black for the two seconds they take. The host lays its launch picture under them and
// lets the change to the next scene veil it as it veils the splash.
namespace launch_screen {

// The generated picture, under the assets' "artworks" folder.
constexpr const char* kPicture = "launch.png";

// Lays the picture under the running scene when it is the splash scene, and watches the frames
// for the scene change that ends it. A picture that cannot be loaded is logged and the
// window keeps its plain clear colour.
void install();

}  // namespace launch_screen

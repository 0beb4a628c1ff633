#pragma once

#include <cstdint>
#include <vector>

namespace engine {
class Node;
class Renderer;
class Scene;
}  // namespace engine

// The keyboard's and the game pad's focus: for players without a mouse or a touch screen, the
// arrow keys, Tab and the pad's d-pad or stick move a ring over the buttons a finger could tap
// now, and Enter (or A) taps the one under the ring. Buttons under a dialog's or a panel's
// full-screen blocker are out of reach, as they are for a finger. One focus for the program,
// kept by key_bindings; main thread only.
namespace key_focus {

enum class Move { Next, Previous, Up, Down, Left, Right };

// The buttons a player could tap now in `scene`, in drawing order: shown, enabled, on screen
// (inside the list that holds them, if any) and drawn above the topmost full-screen blocker.
std::vector<engine::Node*> reachable(engine::Scene& scene);

class Focus {
public:
    // Moves the ring in `scene`: the first press shows it on the first button (reading order),
    // later ones go to the next in reading order (Next, Previous) or to the nearest button the
    // way an arrow points. False when the scene has no button to focus.
    bool move(engine::Scene& scene, Move move);
    // The focused button, if it is still there and reachable in `scene`; else nothing, and
    // the ring is gone.
    engine::Node* current(engine::Scene& scene);
    bool shown() const { return node_ != nullptr; }
    // Hides the ring (a mouse click, a touch, another scene).
    void clear() {
        node_ = nullptr;
        serial_ = 0;
        sceneSerial_ = 0;
    }
    // Draws the ring around the focused button, over the frame.
    void draw(engine::Renderer& renderer);

private:
    // The focused node and the scene it was focused in, each known by its serial as well: a
    // pointer alone could name a newer node at a freed one's address.
    engine::Node* node_ = nullptr;
    uint64_t serial_ = 0;
    uint64_t sceneSerial_ = 0;
};

}  // namespace key_focus

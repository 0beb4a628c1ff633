#pragma once

#include <string>
#include <vector>

#include "engine/scene/EventDispatcher.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

// The desktop's keys and game-pad buttons. A press stands for a tap on one of the running
// scene's buttons, found by its node name: the first name of the scene's list that a player
// could touch now (shown and enabled) is tapped in its middle, so a panel's or dialog's
// full-screen blocker stops a key exactly as it stops a finger. A few inputs act on the window
// instead (quit, full screen).
namespace key_bindings {

enum class Action {
    None,
    Primary,     // eat, else the next day; the OK of a message
    Skip,        // don't eat
    NextDay,     //
    TuruPower,   // open the Turu power panel
    Back,        // close the open panel or dialog, else leave the scene
    Quit,        // end the program
    FullScreen,  // toggle the window's full screen
};

// The keys and pad buttons the game knows, whatever library reports them (the window host
// turns SDL's codes into these).
enum class Key { Enter, Space, Backspace, N, T, Right, Left, Up, Down, Back, F11, Q };
enum class PadButton { A, B, X, Y, Start, LeftShoulder, RightShoulder };

// One key (with Ctrl or not) or one game-pad button.
struct Input {
    bool pad = false;
    int code = 0;  // a Key, or a PadButton when `pad`
    bool ctrl = false;

    static Input key(Key k, bool withCtrl = false) {
        return Input{false, static_cast<int>(k), withCtrl};
    }
    static Input padButton(PadButton b) { return Input{true, static_cast<int>(b), false}; }
};

Action actionFor(const Input& input);
// The buttons `action` taps in the scene named `scene` (as gameSceneName gives it), first
// choice first.
const std::vector<std::string>& buttonsFor(const std::string& scene, Action action);

// The names scripts use for inputs: "enter", "space", "backspace", "n", "t", "right", "left",
// "up", "down", "back" (or "esc"), "f11", "ctrl+q" for keys; "a", "b", "x", "y", "start",
// "back", "leftshoulder", "rightshoulder" for pad buttons. False for a name not among them.
bool keyByName(const std::string& name, Input& input);
bool padButtonByName(const std::string& name, Input& input);
// The script name of an input, empty when it has none.
std::string nameOf(const Input& input);

// What a press did besides taps: the host carries these out on its window.
struct Effects {
    bool tapped = false;
    bool quit = false;
    bool fullScreen = false;
};
// Presses `input` in the running scene: the framework's key event (keys with an engine code),
// then the action's tap. Quit ends the director as well.
Effects press(const Input& input);

// The node named `name` a player could tap now in `root`, the last drawn when several are;
// nullptr when none is shown and enabled.
engine::Node* touchableNamed(engine::Node& root, const std::string& name);
// Shown (visible up to the root, not faded out) and taking touches: an enabled widget, or an
// enabled item of an enabled menu.
bool isTouchable(const engine::Node& node);

}  // namespace key_bindings

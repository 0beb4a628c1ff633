#pragma once

#include <string>
#include <vector>

#include "engine/scene/EventDispatcher.h"
#include "host/KeyFocus.h"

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
    // The keyboard's focus ring (Enter, Space and the pad's A tap the button under it).
    FocusNext,
    FocusPrevious,
    FocusUp,
    FocusDown,
    FocusLeft,
    FocusRight,  // the right arrow: the next day while no ring is shown
};

// The keys and pad buttons the game knows, whatever library reports them (the window host
// turns SDL's codes into these).
enum class Key { Enter, Space, Backspace, N, T, Right, Left, Up, Down, Back, F11, Q, Tab, BackTab };
enum class PadButton {
    A,
    B,
    X,
    Y,
    Start,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight
};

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
// "up", "down", "tab", "shift+tab", "back" (or "esc"), "f11", "ctrl+q" for keys; "a", "b",
// "x", "y", "start", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright"
// for pad buttons (the left stick moves as the d-pad). False for a name not among them.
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
// then the action's tap, or the focus ring's move or tap. Quit ends the director as well.
Effects press(const Input& input);

// The program's keyboard focus; its ring is drawn over the frame (see installFocusRing).
key_focus::Focus& focus();
// Draws the focus ring over every frame the director draws.
void installFocusRing();
// A finger or the mouse took over: the ring goes.
void pointerUsed();

// The node named `name` a player could tap now in `root`, the last drawn when several are;
// nullptr when none is shown and enabled.
engine::Node* touchableNamed(engine::Node& root, const std::string& name);
// Shown (visible up to the root, not faded out) and taking touches: an enabled widget, or an
// enabled item of an enabled menu.
bool isTouchable(const engine::Node& node);

}  // namespace key_bindings

#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "host/KeyBindings.h"

// Writes the frame on screen to `path` as PNG (see FileUtils::writeOutputFile: the folder
// must exist, a device is written into); false with the reason. For `shot` and --screenshot.
bool writeFrame(const std::string& path, std::string& reason);

// Runs a host script, a line at a time, against the running scene:
//   wait S      let S seconds of game time pass
//   frames N    let exactly N frames pass (the commands after it run on the Nth frame from
//               here); replays wait this way
//   tap NAME    tap the centre of the node named NAME (searched in the running scene)
//   tap X Y     tap at design coordinates
//   key NAME    press a key as the window does: enter, space, backspace, n, t, right, left,
//               up, down, back (or esc), f11, ctrl+q (see host/KeyBindings.h)
//   pad NAME    press a game-pad button: a, b, x, y, start, leftshoulder,
//               rightshoulder
//   down X Y [FINGER]
//   move X Y [FINGER]
//   up X Y [FINGER]
//               put a finger down at design coordinates, move it there, lift it there
//               (FINGER tells fingers apart, 0 the mouse when left out)
//   seed N      the session's random seed (a number from 0 to 4294967295), used when no
//               --seed is given; at most one, before or among the others
//   drag X1 Y1 X2 Y2 SECONDS
//               a finger put down at X1 Y1, moved evenly to X2 Y2 over SECONDS of game time
//               (one move a frame) and lifted there; the script goes on after the lift
//   wheel X Y NOTCHES
//               turn the mouse wheel over X Y: the list under the point scrolls by NOTCHES
//               (positive shows what lies below, negative what lies above)
//   shot FILE   write the current frame to FILE as PNG
//   names FILE  write the running scene's name (as --scene takes it) on the first line of
//               FILE, then the names of its visible nodes a player can touch, one a line
// Blank lines and lines starting with # are skipped. A file that cannot be read (a directory,
// more than 16 MiB), or a line that is not one of these (a number that is not finite or out of
// its command's range among them), fails the load with a message naming the line. A shot or
// names file that cannot be written counts as a failed command; no folder is made for it.
class ScriptRunner {
public:
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, std::string& error);

    // Runs the commands due before a frame of dt seconds; returns false once the script is done.
    bool advance(float dt);
    bool isDone() const {
        return next_ >= commands_.size() && waitLeft_ <= 0.0 && waitFrames_ <= 0 &&
               drag_ == nullptr;
    }
    // The `seed` line's number, if the script has one.
    std::optional<uint32_t> seed() const { return seed_; }
    // Commands that could not be carried out (a missing node, a failed shot).
    int failures() const { return failures_; }
    // Set by `key f11` (the window host toggles full screen).
    bool takeFullScreenToggle() {
        bool t = fullScreenToggle_;
        fullScreenToggle_ = false;
        return t;
    }
    // Set by `focus out` (false) and `focus in` (true): the window lost or got the focus, so
    // the game went to the background or came back.
    std::optional<bool> takeFocusChange() {
        std::optional<bool> change = focusChange_;
        focusChange_.reset();
        return change;
    }
    // What the recorded session's dialogs and clipboard answered (`answer dialog N`, `answer
    // clipboard 0|1`), in order, for the desktop bridge to give again.
    const std::map<std::string, std::deque<std::string>>& answers() const { return answers_; }

private:
    enum class Kind {
        Wait,
        Frames,
        TapName,
        TapPoint,
        Key,
        Shot,
        Names,
        Drag,
        Wheel,
        Down,
        Move,
        Up,
        Focus,
    };
    struct Command {
        Kind kind;
        double seconds = 0;
        std::string text;
        engine::Vec2 point;
        engine::Vec2 to;  // where a drag ends
        int finger = 0;
        int frames = 0;
        key_bindings::Input input;
        int line = 0;
    };
    void run(const Command& c);
    bool writeNames(const std::string& path, std::string& reason) const;
    // Moves the finger of the drag under way on by dt; true while it is still down.
    bool continueDrag(float dt);

    std::vector<Command> commands_;
    size_t next_ = 0;
    double waitLeft_ = 0.0;
    int waitFrames_ = 0;
    std::optional<uint32_t> seed_;
    int failures_ = 0;
    // The drag under way, if any.
    const Command* drag_ = nullptr;
    double dragElapsed_ = 0.0;
    bool fullScreenToggle_ = false;
    std::optional<bool> focusChange_;
    std::map<std::string, std::deque<std::string>> answers_;
};

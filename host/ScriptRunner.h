#pragma once

#include <string>
#include <vector>

#include "engine/core/Types.h"

// Runs a host script, a line at a time, against the running scene:
//   wait S      let S seconds of game time pass
//   tap NAME    tap the centre of the node named NAME (searched in the running scene)
//   tap X Y     tap at design coordinates
//   key NAME    press and release a key (back, enter, space, left, right, up, down, f11)
//   shot FILE   write the current frame to FILE as PNG
//   names FILE  write the running scene's name (as --scene takes it) on the first line of
//               FILE, then the names of its visible nodes a player can touch, one a line
// Blank lines and lines starting with # are skipped. A file that cannot be read, or a line
// that is not one of these, fails the load with a message naming the line.
class ScriptRunner {
public:
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, std::string& error);

    // Runs the commands due before a frame of dt seconds; returns false once the script is done.
    bool advance(float dt);
    bool isDone() const { return next_ >= commands_.size() && waitLeft_ <= 0.0; }
    // Commands that could not be carried out (a missing node, a failed shot).
    int failures() const { return failures_; }
    // Set by `key f11` (the window host toggles full screen).
    bool takeFullScreenToggle() {
        bool t = fullScreenToggle_;
        fullScreenToggle_ = false;
        return t;
    }

private:
    enum class Kind { Wait, TapName, TapPoint, Key, Shot, Names };
    struct Command {
        Kind kind;
        double seconds = 0;
        std::string text;
        engine::Vec2 point;
        int line = 0;
    };
    void run(const Command& c);
    bool writeNames(const std::string& path) const;

    std::vector<Command> commands_;
    size_t next_ = 0;
    double waitLeft_ = 0.0;
    int failures_ = 0;
    bool fullScreenToggle_ = false;
};

#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "engine/core/Types.h"
#include "host/KeyBindings.h"

// Writes a session as a script that --script replays: a header of comments saying how to
// replay it, the seed, then every input as a script line, each after a wait of whole frames
// (`frames N`). The host steps the game by a fixed frame time while it records, so the replay
// sees every input on the frame it came.
class InputRecorder {
public:
    // `replayOptions` are the command-line options the replay must be given again.
    InputRecorder(std::ostream& out, uint32_t seed, const std::string& replayOptions);
    // Records `line` as an input of frame `frame` (the number of frames stepped before it).
    void add(int frame, const std::string& line);
    // Ends the script at the session's last frame (`frames` frames were stepped in all).
    void finish(int frames);

private:
    // Says once that the stream failed; the host reports it again at exit.
    void noteFailure();

    std::ostream& out_;
    int lastFrame_ = 0;
    bool failureNoted_ = false;
};

// The window's input: mouse, fingers, wheel, keys and game pads, turned into the game's
// touches and key presses (through key_bindings), each recorded when a recorder is given.
// Game pads are opened as SDL announces them and closed when they go.
class WindowInput {
public:
    struct Geometry {
        // A mouse event's place to design units (SDL gives it in frame pixels where the
        // renderer has a logical size).
        std::function<engine::Vec2(float x, float y)> pointToDesign;
        // A finger's place (0..1 across the frame) to design units.
        std::function<engine::Vec2(float x, float y)> fingerToDesign;
        // A place in window points (the wheel's, which SDL leaves as the window has it) to
        // design units; without it the wheel turns where the mouse last moved.
        std::function<engine::Vec2(float x, float y)> windowToDesign;
    };
    explicit WindowInput(Geometry geometry, InputRecorder* recorder = nullptr);
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    // Handles one event before the frame `frame` is stepped; false when it is not an input.
    bool handle(const SDL_Event& e, int frame);
    // Set by Ctrl+Q and F11; the host acts on its window.
    bool takeQuit() { return take(quit_); }
    bool takeFullScreen() { return take(fullScreen_); }
    int openPads() const { return static_cast<int>(pads_.size()); }

private:
    static bool take(bool& flag) {
        bool was = flag;
        flag = false;
        return was;
    }
    void record(int frame, const std::string& line);
    void pressPad(key_bindings::PadButton button, int frame);
    // The left stick moves the focus like the d-pad: one step each time it is pushed past
    // half way, again only after it came back near the middle.
    void stickMoved(Uint8 axis, Sint16 value, int frame);

    Geometry geometry_;
    InputRecorder* recorder_;
    bool mouseDown_ = false;
    engine::Vec2 mouse_;
    bool quit_ = false;
    bool fullScreen_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    int stickX_ = 0;  // -1, 0 or 1: where the left stick was last pushed
    int stickY_ = 0;
};

// A design coordinate as scripts write it: enough digits to read back the same float.
std::string scriptNumber(float value);

/*
 * Turns SDL events into touches, scrolling and key presses for the running game, and can write the
 * same inputs down as a script to replay. The host gives handle() each event with the number of
 * frames stepped so far; handle() acts on the game first and then records a line, when there is a
 * recorder. The recorder turns the gap between two inputs into a frame wait, so frame numbers must
 * not go backwards. Requests to quit or switch full screen are only kept as flags until the host
 * takes them.
 */
#include "host/WindowInput.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScrollView.h"
#include "host/KeyBindings.h"
#include "host/ScrollTarget.h"

// Nine significant digits bring any finite float back unchanged: 0.1f is written as 0.100000001,
// while 300 stays 300. The longest result, such as -1.23456789e-38, fits the buffer with room to
// spare.
std::string scriptNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

namespace {

using key_bindings::Key;
using key_bindings::PadButton;

// Maps an SDL key code to the game's key. False means the key has no use here, and `key` is then
// left unset, so callers must check the result before reading it.
bool keyFromSdl(SDL_Keycode code, Key& key) {
    switch (code) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            key = Key::Enter;
            return true;
        case SDLK_SPACE:
            key = Key::Space;
            return true;
        case SDLK_BACKSPACE:
            key = Key::Backspace;
            return true;
        case SDLK_n:
            key = Key::N;
            return true;
        case SDLK_t:
            key = Key::T;
            return true;
        case SDLK_RIGHT:
            key = Key::Right;
            return true;
        case SDLK_LEFT:
            key = Key::Left;
            return true;
        case SDLK_UP:
            key = Key::Up;
            return true;
        case SDLK_DOWN:
            key = Key::Down;
            return true;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            key = Key::Back;
            return true;
        case SDLK_F11:
            key = Key::F11;
            return true;
        case SDLK_q:
            key = Key::Q;
            return true;
        case SDLK_TAB:
            // Shift is read from SDL's current modifier state, not from the event, so that Tab and
            // Shift+Tab become two different keys.
            key = (SDL_GetModState() & KMOD_SHIFT) != 0 ? Key::BackTab : Key::Tab;
            return true;
        default:
            return false;
    }
}

// Same contract as keyFromSdl: on false `pad` is not written. Buttons left out of the list, such
// as the stick clicks, do nothing.
bool padFromSdl(Uint8 button, PadButton& pad) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            pad = PadButton::A;
            return true;
        case SDL_CONTROLLER_BUTTON_B:
            pad = PadButton::B;
            return true;
        case SDL_CONTROLLER_BUTTON_X:
            pad = PadButton::X;
            return true;
        case SDL_CONTROLLER_BUTTON_Y:
            pad = PadButton::Y;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            pad = PadButton::Start;
            return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            pad = PadButton::LeftShoulder;
            return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            pad = PadButton::RightShoulder;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            pad = PadButton::DpadUp;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            pad = PadButton::DpadDown;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            pad = PadButton::DpadLeft;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            pad = PadButton::DpadRight;
            return true;
        default:
            return false;
    }
}

// Builds the start of a script line from a verb and a point, for example "down 12.5 300"; callers
// append a finger or a notch count after a space.
std::string at(const char* verb, const engine::Vec2& p) {
    return std::string(verb) + " " + scriptNumber(p.x) + " " + scriptNumber(p.y);
}

}  // namespace

// Keeps a reference to the stream, so `out` must outlive the recorder. The header is flushed at
// once, so a write that fails at the start is noticed before any input comes.
InputRecorder::InputRecorder(std::ostream& out, uint32_t seed, const std::string& replayOptions)
    : out_(out) {
    out_ << "# One More Bite replay: every input of a session, each after a wait of whole "
            "frames,\n"
            "# and what its dialogs and clipboard answered. Replay it with (FILE is this file,\n"
            "# DIR a fresh data folder; leave out --headless to watch it in a window):\n"
            "#   onemorebite --headless --data-dir DIR --script FILE"
         << replayOptions
         << "\n"
            "# It replays from the store the session started from: record with a fresh\n"
            "# --data-dir too.\n"
            "seed "
         << seed << "\n";
    out_.flush();
    noteFailure();
}

void InputRecorder::add(int frame, const std::string& line) {
    // Several inputs on one frame share a single wait. After an input on frame 5, one on frame 12
    // writes "frames 7" first, and a second one on frame 12 writes only its own line.
    if (frame > lastFrame_) {
        out_ << "frames " << frame - lastFrame_ << "\n";
        lastFrame_ = frame;
    }
    out_ << line << "\n";
    // A session that crashes still leaves its replay.
    out_.flush();
    noteFailure();
}

void InputRecorder::noteFailure() {
    // A failed stream stays failed and ignores later writes, so the flag keeps this from logging
    // again on every input. Callers flush first, because a buffered write may only fail then.
    if (!out_ && !failureNoted_) {
        failureNoted_ = true;
        engine::log("the replay cannot be written any more: the session goes on unrecorded");
    }
}

void InputRecorder::finish(int frames) {
    // A replay steps once more after its last command, as the session stepped the frame its
    // last input came before.
    if (frames - 1 > lastFrame_) {
        // With 10 frames stepped and the last input on frame 4, this waits 5 frames, up to frame
        // 9; the replay's own last step makes the tenth.
        out_ << "frames " << frames - 1 - lastFrame_ << "\n";
        lastFrame_ = frames - 1;
    }
    out_.flush();
    noteFailure();
}

WindowInput::WindowInput(Geometry geometry, InputRecorder* recorder)
    : geometry_(std::move(geometry)), recorder_(recorder) {}

// Closes the pads that are still open, so this must run while SDL's controller subsystem is up.
WindowInput::~WindowInput() {
    for (auto& [id, pad] : pads_) {
        SDL_GameControllerClose(pad);
    }
}

// Shared by real buttons and the stick. A button whose name comes back empty still acts but leaves
// no line in the script.
void WindowInput::pressPad(PadButton button, int frame) {
    const auto input = key_bindings::Input::padButton(button);
    key_bindings::press(input);
    const std::string name = key_bindings::nameOf(input);
    if (!name.empty()) {
        record(frame, "pad " + name);
    }
}

// Two thresholds keep a stick that trembles around one value from pressing again and again. Going
// right, 17000 presses once, 12000 changes nothing, and only a value below 8000 arms it for
// another press. A jump straight from right to left presses left without passing the middle, since
// the direction differs from the held one.
void WindowInput::stickMoved(Uint8 axis, Sint16 value, int frame) {
    constexpr int kPushed = 16000;  // of 32767
    constexpr int kBack = 8000;
    int* held = nullptr;
    PadButton towards[2];
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        held = &stickX_;
        towards[0] = PadButton::DpadLeft;
        towards[1] = PadButton::DpadRight;
    } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        held = &stickY_;  // SDL's y grows downwards
        towards[0] = PadButton::DpadUp;
        towards[1] = PadButton::DpadDown;
    } else {
        return;
    }
    if (std::abs(value) < kBack) {
        *held = 0;
    } else if (std::abs(value) >= kPushed) {
        const int way = value < 0 ? -1 : 1;
        if (*held != way) {
            *held = way;
            pressPad(towards[way < 0 ? 0 : 1], frame);
        }
    }
}

void WindowInput::record(int frame, const std::string& line) {
    if (recorder_ != nullptr) {
        recorder_->add(frame, line);
    }
}

bool WindowInput::handle(const SDL_Event& e, int frame) {
    engine::Director& director = engine::Director::getInstance();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // The place is kept for every button and every motion, pressed or not, because the
            // wheel falls back on it when there is no windowToDesign.
            mouse_ = geometry_.pointToDesign(static_cast<float>(e.button.x),
                                             static_cast<float>(e.button.y));
            // SDL also sends made-up mouse events for touches. They are skipped, since the finger
            // events below already deliver the same touch and it would otherwise count twice.
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                key_bindings::pointerUsed();
                mouseDown_ = true;
                director.injectTouchBegan(0, mouse_);
                record(frame, at("down", mouse_));
            }
            return true;
        case SDL_MOUSEMOTION:
            mouse_ = geometry_.pointToDesign(static_cast<float>(e.motion.x),
                                             static_cast<float>(e.motion.y));
            if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID) {
                director.injectTouchMoved(0, mouse_);
                record(frame, at("move", mouse_));
            }
            return true;
        case SDL_MOUSEBUTTONUP:
            mouse_ = geometry_.pointToDesign(static_cast<float>(e.button.x),
                                             static_cast<float>(e.button.y));
            // No check for made-up events is needed here: mouseDown_ is set only by a real left
            // press, so a release without one is dropped.
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                director.injectTouchEnded(0, mouse_);
                record(frame, at("up", mouse_));
            }
            return true;
        case SDL_MOUSEWHEEL:
            if (geometry_.windowToDesign) {
                mouse_ = geometry_.windowToDesign(static_cast<float>(e.wheel.mouseX),
                                                  static_cast<float>(e.wheel.mouseY));
            }
            if (auto* view = scrollViewAt(director.getRunningScene(), mouse_)) {
                // A notch moves the content by about a row; a turn away from the player shows
                // what lies above.
                const int notches =
                    e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y;
                view->scrollByWheel(static_cast<float>(notches) * kWheelNotchUnits);
                record(frame, at("wheel", mouse_) + " " + std::to_string(notches));
            }
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const engine::Vec2 p = geometry_.fingerToDesign(e.tfinger.x, e.tfinger.y);
            // Finger 0 is the mouse, so touch ids are shifted up by one: an SDL id of 0 becomes 1
            // and 1234 becomes 235. The same id must come out for down, move and up, or the game
            // could not match them.
            const int id = 1 + static_cast<int>(e.tfinger.fingerId % 1000);
            const char* verb = "up";
            if (e.type == SDL_FINGERDOWN) {
                key_bindings::pointerUsed();
                director.injectTouchBegan(id, p);
                verb = "down";
            } else if (e.type == SDL_FINGERMOTION) {
                director.injectTouchMoved(id, p);
                verb = "move";
            } else {
                director.injectTouchEnded(id, p);
            }
            record(frame, at(verb, p) + " " + std::to_string(id));
            return true;
        }
        case SDL_KEYDOWN: {
            // Auto-repeat is dropped, so a key held down acts once. It still counts as handled.
            if (e.key.repeat != 0) {
                return true;
            }
            Key key;
            if (!keyFromSdl(e.key.keysym.sym, key)) {
                return true;
            }
            const auto input = key_bindings::Input::key(key, (e.key.keysym.mod & KMOD_CTRL) != 0);
            const key_bindings::Effects effects = key_bindings::press(input);
            // Or-ed in, so that a later key in the same batch of events cannot clear a request the
            // host has not taken yet.
            quit_ = quit_ || effects.quit;
            fullScreen_ = fullScreen_ || effects.fullScreen;
            const std::string name = key_bindings::nameOf(input);
            // Quitting and full screen change nothing a replay shows.
            if (!name.empty() && !effects.quit && !effects.fullScreen) {
                record(frame, "key " + name);
            }
            return true;
        }
        case SDL_KEYUP:
            return true;
        case SDL_CONTROLLERBUTTONDOWN: {
            PadButton button;
            // Presses act on the way down; the release events are accepted and ignored.
            if (padFromSdl(e.cbutton.button, button)) {
                pressPad(button, frame);
            }
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
            stickMoved(e.caxis.axis, e.caxis.value, frame);
            return true;
        case SDL_CONTROLLERBUTTONUP:
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // `which` is the device index here, an instance id once opened.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                // Opening a pad that is already open returns the same controller with one more
                // reference. Closing it here gives that reference back, so each pad in the map
                // holds exactly one.
                if (pads_.count(id) != 0) {
                    SDL_GameControllerClose(pad);
                } else {
                    pads_[id] = pad;
                }
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            // For a removal `which` is the instance id, the key used in pads_. A device that was
            // never opened as a pad is not found and needs no closing.
            auto it = pads_.find(e.cdevice.which);
            if (it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
            }
            return true;
        }
        default:
            return false;
    }
}

/*
 * Reads a text script of input commands, one to a line, and plays it against the running director
 * frame by frame. parse() checks the whole text before anything runs and turns it into a command
 * list, keeping the seed and the recorded answers aside. advance() then takes each frame's time
 * and runs commands until one has to last: a wait, a frame count or a drag. run() carries out a
 * single command through the director, the key bindings or the list under a point. A bad line ends
 * parse() at once with an error, while a tap, wheel or output command that fails during play is
 * logged, counted in failures_ and passed over.
 */
#include "host/ScriptRunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"
#include "game/shell/GameScenes.h"
#include "host/ScrollTarget.h"

namespace {

// Larger script files are refused rather than read: a script is a few hundred lines, a long
// recorded session a few megabytes, and a path such as /dev/zero has no end.
constexpr size_t kLargestScriptBytes = 16u << 20;
// A number of more characters than this is no number a script needs (a float's digits, a
// sign, an exponent); a million-digit one is refused before it is read.
constexpr size_t kLongestNumber = 32;
// The ranges a script's numbers must fall in: game time (about eleven days), design
// coordinates (the design is 640 x 960; frames go to 8192 pixels) and wheel notches.
constexpr double kLongestSeconds = 1e6;
constexpr double kFarthestPoint = 1e5;
constexpr double kMostNotches = 1e4;
// How much of a bad line its error message quotes.
constexpr size_t kLongestQuotedLine = 80;

// A finite decimal number from `lo` to `hi`.
bool number(const std::string& s, double& out, double lo = -kFarthestPoint,
            double hi = kFarthestPoint) {
    if (s.empty() || s.size() > kLongestNumber) {
        return false;
    }
    // strtod leaves `end` at the first character it could not use; anything but the closing zero
    // there, as in "1.5s", means the word is not a number.
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(s.c_str(), &end);
    // strtod also reads "inf", "nan" and hexadecimal; the range check turns away the first two.
    if (end == nullptr || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < lo ||
        value > hi) {
        return false;
    }
    // Written only on success, so a caller's starting value survives a refused word.
    out = value;
    return true;
}

// A whole number from 0 to `most`.
bool whole(const std::string& s, unsigned long long most, unsigned long long& out) {
    // strtoull would accept a sign and wrap "-1" round to a huge value, so only digits get
    // through. The largest 64-bit number has 20 digits; a 20-digit one above it is caught by errno
    // below.
    if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    // Unlike number(), this changes `out` even when the value turns out to be above `most`.
    out = std::strtoull(s.c_str(), nullptr, 10);
    return errno == 0 && out <= most;
}

// The whole file, when it is a file of at most kLargestScriptBytes; else why not.
bool readScript(const std::string& path, std::string& text, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Opening a directory for reading succeeds, and only the read would fail, so it is told apart
    // here with a plainer reason.
    if (S_ISDIR(info.st_mode)) {
        why = "it is a directory";
        ::close(fd);
        return false;
    }
    // Devices and pipes say nothing of their size: they are read up to the limit and no further.
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal came in before any byte was read; nothing is lost by reading again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            why = std::strerror(errno);
            break;
        }
        // The end of the file is the one way out with success; the breaks all lead to the cleanup
        // below with `why` set.
        if (n == 0) {
            ::close(fd);
            return true;
        }
        // Tested before the append, so the text never grows past the limit; a file of exactly 16
        // MiB still passes.
        if (text.size() + static_cast<size_t>(n) > kLargestScriptBytes) {
            why = "it is larger than 16 MiB";
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // A half-read script is dropped, so the caller never sees part of one.
    text.clear();
    return false;
}

// A line as an error message quotes it: a long one is cut (between characters) and marked.
std::string shown(const std::string& line) {
    if (line.size() <= kLongestQuotedLine) {
        return line;
    }
    size_t end = kLongestQuotedLine;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If a three-byte character starts at
    // byte 79, byte 80 is such a byte, so the cut moves back to 79 and the character is left out
    // whole.
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
        --end;
    }
    return line.substr(0, end) + "...";
}

}  // namespace

bool ScriptRunner::load(const std::string& path, std::string& error) {
    std::string text;
    std::string why;
    // When the file cannot be read, parse() is not reached and the commands of an earlier script
    // stay as they were.
    if (!readScript(path, text, why)) {
        error = "cannot read script " + path + ": " + why;
        return false;
    }
    return parse(text, error);
}

bool ScriptRunner::parse(const std::string& text, std::string& error) {
    // Starts afresh from any earlier script. drag_ has to be reset along with the list, because it
    // points at an element of commands_. After a false return the list holds just the commands
    // before the bad line.
    commands_.clear();
    next_ = 0;
    waitLeft_ = 0.0;
    waitFrames_ = 0;
    seed_.reset();
    drag_ = nullptr;
    answers_.clear();
    focusChange_.reset();
    std::istringstream lines(text);
    std::string line;
    int number_ = 0;
    while (std::getline(lines, line)) {
        // Blank lines and comments count too, so the number in a message is the one an editor
        // shows.
        ++number_;
        // getline takes off only the '\n'. The word split would skip the '\r' of a Windows line
        // end anyway; removing it keeps it out of quoted lines.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        // A # makes a comment only at the start of a line's first word: "wait 1 # pause" has four
        // words and is refused.
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        // Sets the error and gives false, so a branch can report and leave parse() in one
        // statement.
        auto bad = [&](const std::string& why) {
            error = "script line " + std::to_string(number_) + ": " + why + ": " + shown(line);
            return false;
        };
        Command c;
        c.line = number_;
        double a = 0, b = 0;
        if (w[0] == "wait") {
            if (w.size() != 2 || !number(w[1], a, 0, kLongestSeconds)) {
                return bad("wait needs a number of seconds from 0 to 1000000");
            }
            c.kind = Kind::Wait;
            c.seconds = a;
        } else if (w[0] == "frames") {
            unsigned long long n = 0;
            if (w.size() != 2 || !whole(w[1], 100000000ULL, n)) {
                return bad("frames needs a whole number of frames");
            }
            c.kind = Kind::Frames;
            // The limit of 100000000 keeps this cast within a 32-bit int.
            c.frames = static_cast<int>(n);
        } else if (w[0] == "seed") {
            unsigned long long n = 0;
            if (w.size() != 2 || !whole(w[1], 4294967295ULL, n)) {
                return bad("seed needs a whole number from 0 to 4294967295");
            }
            if (seed_) {
                return bad("a second seed");
            }
            // The seed is a setting for the whole script, not a step in it: it never enters
            // commands_, and its place among the lines makes no difference.
            seed_ = static_cast<uint32_t>(n);
            continue;
        } else if (w[0] == "down" || w[0] == "move" || w[0] == "up") {
            double finger = 0;
            // The finger is read as a decimal and then compared with its whole part, so 2.5 is
            // refused. The range test inside number() comes first and keeps the cast to int within
            // bounds.
            if ((w.size() != 3 && w.size() != 4) || !number(w[1], a) || !number(w[2], b) ||
                (w.size() == 4 &&
                 (!number(w[3], finger, 0, 1000) || finger != static_cast<int>(finger)))) {
                return bad(w[0] +
                           " needs X Y (from -100000 to 100000) and an optional finger number "
                           "from 0 to 1000");
            }
            c.kind = w[0] == "down" ? Kind::Down : w[0] == "move" ? Kind::Move : Kind::Up;
            c.point = engine::Vec2(static_cast<float>(a), static_cast<float>(b));
            // Stays 0 when no finger is given, which is also the finger that drag uses.
            c.finger = static_cast<int>(finger);
        } else if (w[0] == "answer") {
            // A recorded session's answers are given again in order, whenever they are asked.
            if (w.size() != 3 || (w[1] != "dialog" && w[1] != "clipboard") ||
                !(w[2] == "0" || w[2] == "1" ||
                  (w[1] == "dialog" && (w[2] == "-1" || w[2] == "-2")))) {
                return bad("answer needs dialog -2, -1, 0 or 1, or clipboard 0 or 1");
            }
            // Kept apart by kind: the order of the lines is preserved among dialog answers and
            // among clipboard answers, but not between the two.
            answers_[w[1]].push_back(w[2]);
            continue;
        } else if (w[0] == "focus") {
            if (w.size() != 2 || (w[1] != "in" && w[1] != "out")) {
                return bad("focus needs in or out");
            }
            c.kind = Kind::Focus;
            c.text = w[1];
        } else if (w[0] == "pad") {
            if (w.size() != 2 || !key_bindings::padButtonByName(w[1], c.input)) {
                return bad(
                    "pad needs one of a, b, x, y, start, leftshoulder, rightshoulder, dpup, "
                    "dpdown, dpleft, dpright");
            }
            // Pad buttons run as key commands; the pad flag inside c.input is what tells the two
            // apart.
            c.kind = Kind::Key;
        } else if (w[0] == "tap") {
            // The number of words decides: "tap 5" looks for a node named 5, and three words have
            // to be two numbers. A node whose name contains a space cannot be tapped by name.
            if (w.size() == 3 && number(w[1], a) && number(w[2], b)) {
                c.kind = Kind::TapPoint;
                c.point = engine::Vec2(static_cast<float>(a), static_cast<float>(b));
            } else if (w.size() == 2) {
                c.kind = Kind::TapName;
                c.text = w[1];
            } else {
                return bad("tap needs a node name or X Y");
            }
        } else if (w[0] == "key") {
            if (w.size() != 2 || !key_bindings::keyByName(w[1], c.input)) {
                return bad(
                    "key needs one of enter, space, backspace, n, t, right, left, up, down, "
                    "tab, shift+tab, back, f11, ctrl+q");
            }
            c.kind = Kind::Key;
            c.text = w[1];
        } else if (w[0] == "names") {
            if (w.size() != 2) {
                return bad("names needs a file name");
            }
            c.kind = Kind::Names;
            c.text = w[1];
        } else if (w[0] == "drag") {
            double v[5];
            bool ok = w.size() == 6;
            for (size_t i = 0; ok && i < 4; ++i) {
                ok = number(w[i + 1], v[i]);
            }
            // `ok` is tested first, so w[5] is read only when the line has its six words. Zero
            // seconds is refused because continueDrag() divides by the duration.
            if (!ok || !number(w[5], v[4], 0, kLongestSeconds) || v[4] <= 0) {
                return bad(
                    "drag needs X1 Y1 X2 Y2 (from -100000 to 100000) and a number of seconds "
                    "above 0, at most 1000000");
            }
            c.kind = Kind::Drag;
            c.point = engine::Vec2(static_cast<float>(v[0]), static_cast<float>(v[1]));
            c.to = engine::Vec2(static_cast<float>(v[2]), static_cast<float>(v[3]));
            c.seconds = v[4];
        } else if (w[0] == "wheel") {
            double notches = 0;
            if (w.size() != 4 || !number(w[1], a) || !number(w[2], b) ||
                !number(w[3], notches, -kMostNotches, kMostNotches)) {
                return bad(
                    "wheel needs X Y (from -100000 to 100000) and a number of notches from "
                    "-10000 to 10000");
            }
            c.kind = Kind::Wheel;
            c.point = engine::Vec2(static_cast<float>(a), static_cast<float>(b));
            // For a wheel command this field holds the notches, not a time; run() reads it back
            // that way.
            c.seconds = notches;
        } else if (w[0] == "shot") {
            if (w.size() != 2) {
                return bad("shot needs a file name");
            }
            c.kind = Kind::Shot;
            c.text = w[1];
        } else {
            return bad("unknown command '" + w[0] + "'");
        }
        commands_.push_back(c);
    }
    return true;
}

// True while the script still has something to wait for, false once its last command is done.
// Commands with no wait between them all run in one call, and so within the same frame.
bool ScriptRunner::advance(float dt) {
    // A drag that ends in this call falls through, so the command after it runs in the same frame.
    if (drag_ != nullptr && continueDrag(dt)) {
        return true;
    }
    if (waitFrames_ > 0) {
        // After "frames 3" the next two calls count down to 2 and 1 and return, and the third
        // reaches 0 and goes on with the script.
        if (--waitFrames_ > 0) {
            return true;
        }
    }
    if (waitLeft_ > 0.0) {
        waitLeft_ -= dt;
        // Rounding can leave a tiny rest of a wait that is really over; up to a millionth of a
        // second counts as done instead of costing one more frame.
        if (waitLeft_ > 1e-6) {
            return true;
        }
        // Time past the end of a wait is dropped, not taken off the next one: at 0.04 s a frame,
        // "wait 0.1" takes three frames, and two in a row take six, not five.
        waitLeft_ = 0.0;
    }
    while (next_ < commands_.size()) {
        // next_ moves on before the command runs, so the next call resumes after it.
        const Command& c = commands_[next_++];
        if (c.kind == Kind::Wait) {
            waitLeft_ = c.seconds;
            // A wait of zero does not give up the frame; the script goes straight on.
            if (waitLeft_ > 0.0) {
                return true;
            }
            continue;
        }
        if (c.kind == Kind::Frames) {
            waitFrames_ = c.frames;
            if (waitFrames_ > 0) {
                return true;
            }
            continue;
        }
        run(c);
        // run() has only put the finger down; the first movement comes with the next frame's time.
        if (drag_ != nullptr) {
            return true;
        }
    }
    return false;
}

bool ScriptRunner::continueDrag(float dt) {
    engine::Director& director = engine::Director::getInstance();
    dragElapsed_ += dt;
    // Capped at 1 so that a long frame cannot carry the finger past its goal. A one-second drag
    // from x 0 to 100 at 0.25 s a frame moves to 25, 50, 75 and 100, and the fourth call also
    // lifts the finger.
    const double t = std::min(1.0, dragElapsed_ / drag_->seconds);
    const engine::Vec2 at = drag_->point + (drag_->to - drag_->point) * static_cast<float>(t);
    director.injectTouchMoved(0, at);
    if (t < 1.0) {
        return true;
    }
    director.injectTouchEnded(0, drag_->to);
    drag_ = nullptr;
    return false;
}

namespace {

// Lists a parent before its children and siblings in getChildren() order, which is what lets
// findTapTarget() search from the back. The root's own name is not compared.
void collectNamed(engine::Node& node, const std::string& name, std::vector<engine::Node*>& out) {
    for (engine::Node* child : node.getChildren()) {
        if (child->getName() == name) {
            out.push_back(child);
        }
        collectNamed(*child, name, out);
    }
}

// The node a player could tap under that name: panels reuse names ("cancel" is on both the Turu
// power and the revive panel), so the visible one wins, the last drawn when several are; a
// name only hidden nodes carry still gives the first, whose tap then does nothing.
engine::Node* findTapTarget(engine::Node& root, const std::string& name) {
    std::vector<engine::Node*> named;
    collectNamed(root, name, named);
    for (auto it = named.rbegin(); it != named.rend(); ++it) {
        // Visibility is all that is asked: a disabled button is still picked and gets its tap.
        if ((*it)->isVisibleInTree()) {
            return *it;
        }
    }
    return named.empty() ? nullptr : named.front();
}

}  // namespace

void ScriptRunner::run(const Command& c) {
    engine::Director& director = engine::Director::getInstance();
    switch (c.kind) {
        case Kind::TapPoint:
            director.tap(c.point);
            break;
        case Kind::TapName: {
            engine::Scene* scene = director.getRunningScene();
            engine::Node* node = scene != nullptr ? findTapTarget(*scene, c.text) : nullptr;
            if (node == nullptr) {
                engine::log("script line %d: no node named %s on screen", c.line, c.text.c_str());
                ++failures_;
                break;
            }
            const engine::Size& s = node->getContentSize();
            // The middle is given in the node's own units and then converted, so the scale and
            // position of its parents are taken into account.
            director.tap(node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2)));
            break;
        }
        case Kind::Key:
            // Only the full-screen wish is passed on as a flag for the host to act on; for a quit,
            // press() has already ended the director.
            if (key_bindings::press(c.input).fullScreen) {
                fullScreenToggle_ = true;
            }
            break;
        case Kind::Focus:
            // Holds one change at a time: "focus out" followed by "focus in" with no wait between
            // them leaves just the second.
            focusChange_ = c.text == "in";
            break;
        case Kind::Down:
            director.injectTouchBegan(c.finger, c.point);
            break;
        case Kind::Move:
            director.injectTouchMoved(c.finger, c.point);
            break;
        case Kind::Up:
            director.injectTouchEnded(c.finger, c.point);
            break;
        case Kind::Shot: {
            std::string reason;
            if (!writeFrame(c.text, reason)) {
                engine::log("script line %d: cannot write the shot %s: %s", c.line, c.text.c_str(),
                            reason.c_str());
                ++failures_;
            }
            break;
        }
        case Kind::Names: {
            std::string reason;
            if (!writeNames(c.text, reason)) {
                engine::log("script line %d: cannot write the names %s: %s", c.line, c.text.c_str(),
                            reason.c_str());
                ++failures_;
            }
            break;
        }
        case Kind::Drag:
            director.injectTouchBegan(0, c.point);
            // Points into commands_, which holds still while the script plays; adding or removing
            // commands during a drag would leave this pointer dangling.
            drag_ = &c;
            dragElapsed_ = 0.0;
            break;
        case Kind::Wheel: {
            engine::Scene* scene = director.getRunningScene();
            engine::ui::ScrollView* view = scrollViewAt(scene, c.point);
            if (view == nullptr) {
                engine::log("script line %d: no list under %.0f %.0f", c.line, c.point.x,
                            c.point.y);
                ++failures_;
                break;
            }
            view->scrollByWheel(static_cast<float>(c.seconds) * kWheelNotchUnits);
            break;
        }
        // advance() handles these two itself and does not hand them on.
        case Kind::Wait:
        case Kind::Frames:
            break;
    }
}

namespace {

void collectTouchable(const engine::Node& node, std::vector<std::string>& out) {
    for (const engine::Node* child : node.getChildren()) {
        // Nodes without a name are left out, since a script could not tap them by name, but their
        // children are still visited. A name carried by two touchable nodes is listed twice, and
        // nodes lying under a blocker are listed as well.
        if (!child->getName().empty() && key_bindings::isTouchable(*child)) {
            out.push_back(child->getName());
        }
        collectTouchable(*child, out);
    }
}

}  // namespace

// Captures, encodes and then writes, and the first step to fail gives the reason. The output file
// is not touched until a complete PNG is in memory.
bool writeFrame(const std::string& path, std::string& reason) {
    engine::Image frame;
    std::string png;
    if (!engine::Director::getInstance().captureFrame(frame)) {
        reason = "there is no frame to read";
        return false;
    }
    if (!frame.encodePng(png)) {
        reason = "the frame cannot be encoded as PNG";
        return false;
    }
    return engine::FileUtils::writeOutputFile(path, png, &reason);
}

bool ScriptRunner::writeNames(const std::string& path, std::string& reason) const {
    const engine::Scene* running = engine::Director::getInstance().getRunningScene();
    const engine::Scene* shown = running;
    // During a scene change the director runs the transition, so the names are taken from the
    // scene coming in.
    if (const auto* transition = dynamic_cast<const engine::TransitionScene*>(running)) {
        shown = transition->getInScene();
    }
    std::vector<std::string> names;
    if (shown != nullptr) {
        collectTouchable(*shown, names);
    }
    // The scene's name fills the first line and the node names follow, one to a line; with nothing
    // to touch the file has that first line alone.
    std::string text = gameSceneName(running) + "\n";
    for (const std::string& name : names) {
        text += name + "\n";
    }
    return engine::FileUtils::writeOutputFile(path, text, &reason);
}

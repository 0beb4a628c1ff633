#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/View.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Application.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

// One frame size, tablet or not, in one device language: the game started as the desktop host
// starts it (headless), with a store of its own, and the means to bring a scene into a state
// and picture it. Scenes are driven as a player would: taps on named nodes, game time passed.
// Time passes without drawing; only the pictures are drawn.
class ShotSession {
public:
    struct Setup {
        int frameWidth = 640;
        int frameHeight = 960;
        bool tablet = false;
        std::string deviceLanguage = "ja";
        std::string dataDir;
        uint32_t seed = 1;
    };

    ShotSession() = default;
    ~ShotSession();
    ShotSession(const ShotSession&) = delete;
    ShotSession& operator=(const ShotSession&) = delete;

    // Starts the game on that frame; false with a message on stderr when it cannot.
    bool start(const Setup& setup);

    // Replaces whatever runs by this scene, without a fade, and lets its first frame run.
    void run(std::unique_ptr<engine::Scene> scene);
    // Lets game time pass.
    void wait(double seconds);
    // The visible node of that name in the running scene (depth first), or null.
    engine::Node* find(const std::string& name) const;
    // Taps the middle of the visible node of that name; false when there is none.
    bool tap(const std::string& name);
    // Game time passes without drawing, unless a scene needs its frames (it pictures itself).
    void draw(bool on);
    // Draws the running scene into path (PNG); false when it cannot be written.
    bool shot(const std::string& path);

    const Setup& setup() const { return setup_; }

private:
    Setup setup_;
    std::unique_ptr<engine::SdlRenderer> renderer_;
    engine::View view_;
    std::unique_ptr<engine::Application> app_;
    bool started_ = false;
};

// A state of a scene worth a picture: its file name (without ".png"), how to reach it from
// a fresh start of the session (false when the state could not be reached) and, where reaching
// it changed what later states share, how to put that back once it is pictured.
struct ShotState {
    ShotState(std::string name, std::function<bool(ShotSession&)> reach,
              std::function<void()> restore = {})
        : name(std::move(name)), reach(std::move(reach)), restore(std::move(restore)) {}

    std::string name;
    std::function<bool(ShotSession&)> reach;
    std::function<void()> restore;
};

// The states of each scene, in the order they are pictured. A scene adds its own states in a
// file of its own (see GameSceneShots.cpp) and names its function in main.cpp.
std::vector<ShotState> gameSceneShots();

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/platform/View.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Application.h"
#include "tools/screenshots/ScreenModel.h"
#include "tools/screenshots/Snapshot.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

// One frame size, tablet or not, with its unsafe insets, in one device language: the game
// started as the desktop host starts it on a first launch (headless, from the splash scene, in
// a country that asks for consent), with a store of its own, and the means to bring a scene
// into a state, picture it and read it back as items, sounds and stored values. Scenes are
// driven as a player would: taps on named nodes, game time passed. Time passes without
// drawing; only the pictures are drawn. The wall clock is the session's own: it starts every
// state on the same date and moves only with the game time waited.
class ShotSession {
public:
    struct Setup {
        int frameWidth = 640;
        int frameHeight = 960;
        bool tablet = false;
        // Unsafe margins in pixels: top, bottom, left, right.
        float safeInsets[4] = {0, 0, 0, 0};
        std::string deviceLanguage = "ja";
        std::string country = "DE";
        std::string dataDir;
        uint32_t seed = 1;
    };
    // The local date every state starts on.
    static constexpr int kYear = 2027, kMonth = 1, kDay = 2, kHour = 10;

    ShotSession() = default;
    ~ShotSession();
    ShotSession(const ShotSession&) = delete;
    ShotSession& operator=(const ShotSession&) = delete;

    // Starts the game on that frame; false with a message on stderr when it cannot. The
    // splash scene runs and the consent question waits for answerConsent.
    bool start(const Setup& setup);

    // The texts (title, message, two buttons) of the last native dialog the game asked for in
    // this state (the consent question, an alert); none is answered. Empty when none was.
    const std::vector<std::string>& dialog() const { return dialog_; }
    // Answers the consent dialog as the player's tap would.
    bool answerConsent(bool granted);

    // Puts the wall clock back on the session's date and forgets the sounds played.
    void beginState();
    // What the running scene shows now, on this frame's screen and safe area.
    ScreenModel model() const;
    // The sounds played since the state began.
    const std::vector<Snapshot::Sound>& sounds() const { return sounds_; }
    // Every stored entry, protected ones as they read back.
    Snapshot::Store storedValues() const;

    // Replaces whatever runs by this scene, without a fade, and lets its first frame run.
    void run(std::unique_ptr<engine::Scene> scene);
    // Lets game time pass.
    void wait(double seconds);
    // Lets what the desktop's services still owe the game arrive (their worker threads'
    // results, handed to the game at once, without a frame): a state looks the same on every
    // run.
    void settle();
    // The visible node of that name in the running scene (depth first), or null.
    engine::Node* find(const std::string& name) const;
    // Taps the middle of the visible node of that name; false when there is none.
    bool tap(const std::string& name);
    // Game time passes without drawing, unless a scene needs its frames (it pictures itself).
    void draw(bool on);
    // Draws the running scene into path (PNG); false when it cannot be written.
    bool shot(const std::string& path);

    const Setup& setup() const { return setup_; }

    // The most texture memory (every picture alive, engine::Texture::liveRgbaBytes) after any
    // frame of the session, by the scene on screen ("home", "record", ...), and while a fade
    // leads to it ("fade to record"): both scenes keep their pictures until it ends.
    const std::map<std::string, size_t>& mostTextureBytes() const { return mostTextureBytes_; }

private:
    void deliverResults();
    // Notes the texture memory of the frame just run.
    void noteTextures();

    Setup setup_;
    engine::TestClock clock_;
    std::vector<std::string> dialog_;
    std::vector<Snapshot::Sound> sounds_;
    std::unique_ptr<engine::SdlRenderer> renderer_;
    engine::View view_;
    std::unique_ptr<engine::Application> app_;
    bool started_ = false;
    std::map<std::string, size_t> mostTextureBytes_;
};

// A state of a scene worth a picture: its file name (without ".png"), how to reach it from
// a fresh start of the session (false when the state could not be reached) and, where reaching
// it changed what later states share, how to put that back once it is pictured. The states of
// the launch (splash, consent, first language choice) follow each other from the session's
// start: they are always reached, in order, even when not pictured.
struct ShotState {
    ShotState(std::string name, std::function<bool(ShotSession&)> reach,
              std::function<void()> restore = {}, bool launch = false)
        : name(std::move(name)),
          reach(std::move(reach)),
          restore(std::move(restore)),
          launch(launch) {}

    std::string name;
    std::function<bool(ShotSession&)> reach;
    std::function<void()> restore;
    bool launch = false;
};

// The states of each scene, in the order they are pictured. A scene adds its own states in a
// file of its own (see GameSceneShots.cpp) and names its function in main.cpp.
std::vector<ShotState> shellSceneShots();
std::vector<ShotState> gameSceneShots();
std::vector<ShotState> recordSceneShots();

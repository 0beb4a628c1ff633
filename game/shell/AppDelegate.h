#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/View.h"
#include "engine/scene/Application.h"

// The application delegate: the framework calls it at launch, when the app goes to the
// background and when it comes back. At launch it fixes the design resolution (640 x 960,
// fixed width or fixed height by the frame's shape), starts the attribution SDK, cancels
// pending reminders and runs the first scene; in the background it stops the frame loop and
// schedules three reminders, which coming back cancels again. One per process, created by the
// host's start entry; main thread.
class AppDelegate : public engine::Application {
public:
    static constexpr float kDesignWidth = 640.0f;
    static constexpr float kDesignHeight = 960.0f;
    static constexpr const char* kViewName = "RozideD";

    // The drawing surface the game asks for before the view exists.
    struct SurfaceAttributes {
        int red = 8, green = 8, blue = 8, alpha = 8;
        int depth = 24, stencil = 8;
        int multisamples = 0;
    };
    static SurfaceAttributes initGLContextAttrs() { return {}; }

    // `startScene` names the scene to start once the context is loaded (the host's --scene);
    // empty starts the usual first scene. `seed` replaces the context's seed of the random
    // generator (the host's --seed, for runs that repeat).
    explicit AppDelegate(std::string startScene = "", std::optional<uint32_t> seed = std::nullopt);
    ~AppDelegate() override;

    // The phone's start entry: creates the one delegate of the process, replacing (and
    // destroying) any previous one; the framework then launches it.
    static AppDelegate* start();
    static AppDelegate* getStarted();

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The design-resolution policy for a frame of w x h pixels.
    static engine::ResolutionPolicy choosePolicy(float width, float height);

    // One local reminder scheduled when the app goes to the background (minutes).
    struct Reminder {
        std::string textKey;
        std::string identifier;
        int delayMinutes;
        bool repeats;
        int intervalMinutes;
    };
    // The three reminders for a background at local time hour:minute; the daily one first
    // fires at 20:00 on the following day.
    static std::vector<Reminder> backgroundReminders(int hour, int minute);

    // The scene the launch runs: the named one when it exists, else the splash scene, the
    // game scene or the framework demo, whichever exists first (empty when none does).
    static std::string firstSceneName(const std::string& requested);

private:
    void runFirstScene();

    std::string startScene_;
    std::optional<uint32_t> seed_;
    bool launched_ = false;
    std::unique_ptr<engine::View> ownView_;  // only when the framework had no view
};

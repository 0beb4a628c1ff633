#pragma once

namespace engine {

// The game's side of the host: the host creates one application, calls
// applicationDidFinishLaunching once the window (or offscreen target), view and services exist,
// and reports going to the background and coming back. Main thread only.
class Application {
public:
    virtual ~Application() = default;
    // Builds and runs the first scene; false makes the host quit.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace engine

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "engine/scene/EventDispatcher.h"

namespace engine {

class ActionManager;
class Image;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;
class View;

// The frame loop and the stack of scenes. The director owns the running scene, the scenes pushed
// below it, the scheduler, the action manager and the event dispatcher; the host owns the
// renderer and lends it. One frame (`mainLoop(dt)`): drain the main-thread queue, run the frame
// listeners (the audio clock), step actions and scheduled callbacks, switch scenes if asked,
// then draw when something changed. Main thread only.
class Director {
public:
    static Director& getInstance();

    // --- Scenes -----------------------------------------------------------------------------
    // The first scene.
    void runWithScene(std::unique_ptr<Scene> scene);
    // The running scene is destroyed at the next frame and the new one takes its place. Pass a
    // TransitionFade for the usual 0.3 s fade (see replaceSceneWithFade).
    void replaceScene(std::unique_ptr<Scene> scene);
    void replaceSceneWithFade(std::unique_ptr<Scene> scene, float duration = kFadeSeconds);
    // The running scene stays below, paused (it gets onExit, and onEnter again when popped).
    void pushScene(std::unique_ptr<Scene> scene);
    // Back to the scene below; with one scene left this ends the director.
    void popScene();
    // A scene that has left (replaced once its transition ends, or popped) is destroyed, and
    // the pictures only it used go with it: the texture cache then drops every texture nothing
    // else holds.
    // The scene on screen (a transition while one runs).
    Scene* getRunningScene() const;
    size_t getSceneCount() const { return scenes_.size(); }
    static constexpr float kFadeSeconds = 0.3f;

    // --- Services ---------------------------------------------------------------------------
    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }

    // --- The view ---------------------------------------------------------------------------
    View* getView() const { return view_; }
    void setView(View* view) { view_ = view; }
    // Design-space size of the window (the design resolution after the policy).
    Size getWinSize() const;
    Vec2 getVisibleOrigin() const;
    Size getVisibleSize() const;

    // --- The frame loop ---------------------------------------------------------------------
    // One frame of dt seconds.
    void mainLoop(float dt);
    // Frames of `dt` until `seconds` of game time have passed.
    void stepSeconds(double seconds, float dt = kDefaultDt);
    static constexpr float kDefaultDt = 1.0f / 60.0f;
    // Stops / restarts the frame loop (background / foreground); mainLoop does nothing while
    // stopped except draining the main-thread queue.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }
    // Pauses the scheduler and actions (drawing goes on).
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // Asks the host to quit after this frame.
    void end();
    bool isEnding() const { return ending_; }
    // Game time since start and the number of frames run.
    double getTotalTime() const { return totalTime_; }
    uint64_t getTotalFrames() const { return totalFrames_; }
    float getDeltaTime() const { return deltaTime_; }

    // Called every frame before actions and callbacks (for example the audio clock).
    using FrameListener = std::function<void(float dt)>;
    int addFrameListener(FrameListener listener);
    void removeFrameListener(int id);

    // --- Drawing ----------------------------------------------------------------------------
    // The renderer in use (not owned); null draws nothing.
    void setRenderer(Renderer* renderer);
    Renderer* getRenderer() const { return renderer_; }
    // Forces a draw on the next frame.
    void setNeedsRedraw() { dirty_ = true; }
    bool needsRedraw() const { return dirty_; }
    // Draws the running scene now (if a renderer is set). Returns false without a renderer.
    bool drawScene();
    uint64_t getDrawCount() const { return drawCount_; }
    // Drawn over every frame after the running scene (a keyboard focus ring, say); empty for
    // none. A host that changes what it draws asks for a redraw itself.
    void setOverlay(std::function<void(Renderer&)> overlay) { overlay_ = std::move(overlay); }
    // Clear colour of the frame.
    void setClearColor(const Color4B& color) { clearColor_ = color; }
    // Writes the last drawn frame to a PNG file; false (logged) on failure.
    bool captureScreen(const std::string& path);
    // The last drawn frame as a picture; false (logged) when there is none to read.
    bool captureFrame(Image& image);

    // --- Input ------------------------------------------------------------------------------
    // Design-unit locations; `tap` is a touch that begins and ends at one point.
    void injectTouchBegan(int id, const Vec2& location);
    void injectTouchMoved(int id, const Vec2& location);
    void injectTouchEnded(int id, const Vec2& location);
    void tap(const Vec2& location);
    void injectKey(KeyCode key);

    // Drops every scene and resets the clocks, scheduler and actions (tests and shutdown).
    void reset();

    // --- Notices over every scene -------------------------------------------------------------
    // A node drawn over whatever scene runs (a notice that must outlive scene changes); it
    // takes no touches. Owned by the director; reset() drops it. Null to remove it.
    void setNotificationNode(std::unique_ptr<Node> node);
    Node* getNotificationNode() const { return notificationNode_.get(); }
    // A node drawn under the running scene (what a host shows while a scene that draws nothing
    // of its own gets the game ready); it takes no touches. Owned by the director; reset()
    // drops it. Null to remove it.
    void setBackdrop(std::unique_ptr<Node> node);
    Node* getBackdrop() const { return backdrop_.get(); }

private:
    Director();
    ~Director();
    void applyPendingScene();
    void finishTransitionIfDone();
    void enterScene(Scene* scene);
    void exitScene(Scene* scene);
    // After a scene has left and is destroyed.
    static void dropUnusedTextures();

    enum class PendingKind { None, Replace, Push, Pop };
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> pending_;
    PendingKind pendingKind_ = PendingKind::None;
    std::vector<std::unique_ptr<Scene>> graveyard_;

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    View* view_ = nullptr;
    Renderer* renderer_ = nullptr;
    std::unique_ptr<Node> notificationNode_;
    std::unique_ptr<Node> backdrop_;

    struct FrameListenerEntry {
        int id;
        FrameListener fn;
    };
    std::vector<FrameListenerEntry> frameListeners_;
    int nextListenerId_ = 1;

    bool animating_ = true;
    bool paused_ = false;
    bool ending_ = false;
    bool dirty_ = true;
    std::function<void(Renderer&)> overlay_;
    double totalTime_ = 0.0;
    uint64_t totalFrames_ = 0;
    uint64_t drawCount_ = 0;
    float deltaTime_ = 0.0f;
    Color4B clearColor_ = Color4B::BLACK;

    friend class Node;
};

}  // namespace engine

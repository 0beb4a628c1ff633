/*
 * Steps the game frame by frame and keeps the scenes in a stack whose back is the one on screen.
 * With a scene already running, requests to replace, push or pop are only noted in one pending
 * slot; mainLoop carries them out after actions and callbacks have run, so a callback can ask for
 * its own scene to be replaced without being destroyed while it runs. A transition sits on the
 * stack as a scene of its own until it finishes, and then gives way to the scene it brought in.
 * Changes set dirty_, and mainLoop draws only when it is set.
 */
#include "engine/scene/Director.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/View.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/Transition.h"

#if __has_include("engine/audio/AudioEngine.h")
#include "engine/audio/AudioEngine.h"
// Without the audio header the engine still builds; mainLoop then leaves out the audio update.
#define OMB_HAS_AUDIO_ENGINE 1
#endif

namespace engine {

Director& Director::getInstance() {
    // Never destroyed: nodes owned elsewhere may outlive static destruction order.
    static Director* instance = new Director();
    return *instance;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()),
      eventDispatcher_(std::make_unique<EventDispatcher>()) {}

Director::~Director() {
    reset();
}

// --- Scenes -----------------------------------------------------------------------------------

Scene* Director::getRunningScene() const {
    return scenes_.empty() ? nullptr : scenes_.back().get();
}

void Director::dropUnusedTextures() {
    TextureCache::getInstance().removeUnusedTextures();
}

void Director::enterScene(Scene* scene) {
    // The size is set before onEnter so that a scene laying itself out there sees the current
    // design size.
    scene->setContentSize(getWinSize());
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::exitScene(Scene* scene) {
    // A scene that is not running gets no exit callbacks, so a scene already taken off stage can
    // be passed here without leaving twice.
    if (scene->isRunning()) {
        scene->onExitTransitionDidStart();
        scene->onExit();
    }
}

void Director::runWithScene(std::unique_ptr<Scene> scene) {
    if (!scene) {
        log("Director: runWithScene with no scene");
        return;
    }
    if (!scenes_.empty()) {
        // With a scene already running this becomes an ordinary replace, carried out later in
        // mainLoop instead of at once.
        replaceScene(std::move(scene));
        return;
    }
    // On the stack before it enters, so getRunningScene already returns it inside its own onEnter.
    scenes_.push_back(std::move(scene));
    if (auto* transition = dynamic_cast<TransitionScene*>(scenes_.back().get())) {
        transition->setOutgoing(nullptr, nullptr);
        transition->setContentSize(getWinSize());
        transition->onEnter();
        transition->onEnterTransitionDidFinish();
    } else {
        enterScene(scenes_.back().get());
    }
    dirty_ = true;
}

void Director::replaceScene(std::unique_ptr<Scene> scene) {
    if (!scene) {
        log("Director: replaceScene with no scene");
        return;
    }
    if (scenes_.empty()) {
        runWithScene(std::move(scene));
        return;
    }
    // There is one slot, so the last request wins: a replace followed by a push in the same frame
    // destroys the first scene, which never entered, and only the push happens.
    pending_ = std::move(scene);
    pendingKind_ = PendingKind::Replace;
}

void Director::replaceSceneWithFade(std::unique_ptr<Scene> scene, float duration) {
    // Checked here as well because replaceScene would see the transition wrapped around the scene,
    // not the missing scene itself.
    if (!scene) {
        log("Director: replaceScene with no scene");
        return;
    }
    replaceScene(TransitionFade::create(duration, std::move(scene)));
}

void Director::pushScene(std::unique_ptr<Scene> scene) {
    if (!scene) {
        log("Director: pushScene with no scene");
        return;
    }
    if (scenes_.empty()) {
        runWithScene(std::move(scene));
        return;
    }
    pending_ = std::move(scene);
    pendingKind_ = PendingKind::Push;
}

void Director::popScene() {
    // A scene still waiting to be shown is destroyed, and the pop then applies to the scene now on
    // top of the stack.
    pending_.reset();
    pendingKind_ = PendingKind::Pop;
}

void Director::finishTransitionIfDone() {
    if (scenes_.empty()) {
        return;
    }
    auto* transition = dynamic_cast<TransitionScene*>(scenes_.back().get());
    if (transition == nullptr || !transition->isFinished()) {
        return;
    }
    // Both scenes are taken out of the transition before it is destroyed. The outgoing one is null
    // after a push, where setOutgoing was given no ownership and the scene below is still on the
    // stack.
    std::unique_ptr<Scene> incoming = transition->releaseInScene();
    std::unique_ptr<Scene> outgoing = transition->releaseOwnedOutScene();
    std::unique_ptr<Scene> owned = std::move(scenes_.back());
    scenes_.pop_back();
    owned->onExit();
    owned->cleanup();
    if (outgoing) {
        exitScene(outgoing.get());
        outgoing->cleanup();
        outgoing.reset();
    }
    // The transition and the outgoing scene must both be gone before the texture sweep, or
    // textures they hold would still count as used.
    owned.reset();
    dropUnusedTextures();
    if (incoming) {
        scenes_.push_back(std::move(incoming));
        // Only the closing callback is sent; enterScene would call onEnter as well.
        scenes_.back()->onEnterTransitionDidFinish();
    }
    dirty_ = true;
}

void Director::applyPendingScene() {
    if (pendingKind_ == PendingKind::None) {
        return;
    }
    // A change asked for during a transition waits until it ends.
    if (!scenes_.empty() && dynamic_cast<TransitionScene*>(scenes_.back().get()) != nullptr) {
        // The request stays in its slot. mainLoop calls finishTransitionIfDone just before this
        // method, so the change goes through in the same frame in which the transition ends.
        return;
    }
    // The slot is emptied before any scene callback runs, so a change requested from onEnter or
    // onExit is kept as a new request for the next frame.
    PendingKind kind = pendingKind_;
    std::unique_ptr<Scene> next = std::move(pending_);
    pendingKind_ = PendingKind::None;
    eventDispatcher_->cancelAllTouches();
    dirty_ = true;

    if (kind == PendingKind::Pop) {
        if (scenes_.empty()) {
            return;
        }
        std::unique_ptr<Scene> top = std::move(scenes_.back());
        scenes_.pop_back();
        exitScene(top.get());
        top->cleanup();
        top.reset();
        dropUnusedTextures();
        if (scenes_.empty()) {
            end();
            return;
        }
        // Entering again also sets the size again, so a scene covered while the design size
        // changed picks up the new one.
        enterScene(scenes_.back().get());
        return;
    }

    auto* transition = dynamic_cast<TransitionScene*>(next.get());
    if (kind == PendingKind::Replace) {
        std::unique_ptr<Scene> old;
        if (!scenes_.empty()) {
            old = std::move(scenes_.back());
            scenes_.pop_back();
        }
        if (transition != nullptr) {
            // Taken on its own line because the order in which call arguments are evaluated is
            // unspecified: old.get() beside std::move(old) could yield null.
            Scene* oldRaw = old.get();
            transition->setOutgoing(oldRaw, std::move(old));
            transition->setContentSize(getWinSize());
            scenes_.push_back(std::move(next));
            transition->onEnter();
            transition->onEnterTransitionDidFinish();
        } else {
            // Without a transition the old scene is destroyed before the new one enters. Textures
            // the new scene already holds survive the sweep, so shared ones need not be loaded
            // again.
            if (old) {
                exitScene(old.get());
                old->cleanup();
                old.reset();
                dropUnusedTextures();
            }
            scenes_.push_back(std::move(next));
            enterScene(scenes_.back().get());
        }
        return;
    }

    // Push: the scene below stays on the stack.
    Scene* below = scenes_.empty() ? nullptr : scenes_.back().get();
    if (transition != nullptr) {
        // The scene below is only lent to the transition; the stack goes on owning it.
        transition->setOutgoing(below, nullptr);
        transition->setContentSize(getWinSize());
        scenes_.push_back(std::move(next));
        transition->onEnter();
        transition->onEnterTransitionDidFinish();
    } else {
        if (below != nullptr) {
            // No cleanup here, unlike for a scene that leaves for good, because this one enters
            // again when the scene above is popped.
            exitScene(below);
        }
        scenes_.push_back(std::move(next));
        enterScene(scenes_.back().get());
    }
}

// --- The view ---------------------------------------------------------------------------------

Size Director::getWinSize() const {
    return view_ != nullptr ? view_->getDesignResolutionSize() : Size();
}

Vec2 Director::getVisibleOrigin() const {
    return view_ != nullptr ? view_->getVisibleOrigin() : Vec2();
}

Size Director::getVisibleSize() const {
    return view_ != nullptr ? view_->getVisibleSize() : getWinSize();
}

// --- The frame loop ---------------------------------------------------------------------------

void Director::mainLoop(float dt) {
    MainThreadQueue::shared().drain();
    if (!animating_) {
        return;
    }
    // A negative step counts as zero, so game time never runs backwards.
    dt = std::max(0.0f, dt);
    deltaTime_ = dt;
    totalTime_ += dt;
    ++totalFrames_;
#ifdef OMB_HAS_AUDIO_ENGINE
    AudioEngine::update(dt);
#endif
    for (size_t i = 0; i < frameListeners_.size(); ++i) {
        // The function is copied and the list indexed afresh each time, because a listener may add
        // or remove listeners, which can move or destroy the stored function while it runs.
        auto fn = frameListeners_[i].fn;
        fn(dt);
    }
    // Pausing holds back only actions and scheduled callbacks; the clocks, audio, frame listeners
    // and scene changes above and below carry on.
    if (!paused_) {
        actionManager_->update(dt);
        scheduler_->update(dt);
    }
    finishTransitionIfDone();
    applyPendingScene();
    actionManager_->startPendingActions();
    if (dirty_) {
        drawScene();
    }
}

void Director::stepSeconds(double seconds, float dt) {
    if (dt <= 0.0f) {
        dt = kDefaultDt;
    }
    double done = 0.0;
    // The small slack absorbs rounding: 100 steps of 0.01f add up to about 0.99999998, which would
    // otherwise cost a 101st frame for one second. The last step is not shortened, so 0.25 s at
    // 0.1 runs three frames.
    while (done + 1e-6 < seconds && !ending_) {
        mainLoop(dt);
        done += dt;
    }
}

void Director::stopAnimation() {
    animating_ = false;
}
void Director::startAnimation() {
    animating_ = true;
    dirty_ = true;
}
void Director::pause() {
    paused_ = true;
}
void Director::resume() {
    paused_ = false;
}
void Director::end() {
    ending_ = true;
}

int Director::addFrameListener(FrameListener listener) {
    // Ids are not reused, even after reset, so an old id cannot remove a newer listener.
    int id = nextListenerId_++;
    frameListeners_.push_back({id, std::move(listener)});
    return id;
}

void Director::removeFrameListener(int id) {
    frameListeners_.erase(std::remove_if(frameListeners_.begin(), frameListeners_.end(),
                                         [id](const FrameListenerEntry& e) { return e.id == id; }),
                          frameListeners_.end());
}

// --- Drawing ----------------------------------------------------------------------------------

void Director::setRenderer(Renderer* renderer) {
    renderer_ = renderer;
    // Pictures loaded from now on are uploaded as they load.
    TextureCache::getInstance().setRenderer(renderer);
    dirty_ = true;
}

bool Director::drawScene() {
    if (renderer_ == nullptr) {
        dirty_ = false;
        return false;
    }
    if (view_ != nullptr) {
        renderer_->setDesignToPixel(view_->getDesignToPixelTransform());
    } else {
        // With no view, one design unit is one pixel and y is flipped to run downwards: at a
        // height of 600, the point (10, 100) lands at (10, 500).
        renderer_->setDesignToPixel(
            {1, 0, 0, -1, 0, static_cast<float>(renderer_->getPixelHeight())});
    }
    // Cleared before drawing: setters called while drawing (layout) must not keep it set.
    dirty_ = false;
    renderer_->beginFrame(clearColor_);
    if (backdrop_ != nullptr) {
        backdrop_->visit(*renderer_, DrawState{});
    }
    if (Scene* scene = getRunningScene()) {
        scene->visit(*renderer_, DrawState{});
    }
    if (notificationNode_ != nullptr) {
        notificationNode_->visit(*renderer_, DrawState{});
    }
    if (overlay_) {
        overlay_(*renderer_);
    }
    renderer_->endFrame();
    ++drawCount_;
    return true;
}

bool Director::captureFrame(Image& image) {
    if (renderer_ == nullptr) {
        log("Director: no renderer to capture the frame from");
        return false;
    }
    // A window keeps no frame to read: the frame is drawn again where it can be read back.
    if (renderer_->beginCapture() || dirty_ || drawCount_ == 0) {
        drawScene();
    }
    if (!renderer_->readPixels(image)) {
        log("Director: cannot read the frame");
        return false;
    }
    return true;
}

bool Director::captureScreen(const std::string& path) {
    Image image;
    return captureFrame(image) && image.saveToFile(path);
}

// --- Input ------------------------------------------------------------------------------------

void Director::injectTouchBegan(int id, const Vec2& location) {
    eventDispatcher_->touchBegan(id, location);
}
void Director::injectTouchMoved(int id, const Vec2& location) {
    eventDispatcher_->touchMoved(id, location);
}
void Director::injectTouchEnded(int id, const Vec2& location) {
    eventDispatcher_->touchEnded(id, location);
}
void Director::tap(const Vec2& location) {
    // Both halves use touch id 0, so the end matches the beginning, and no frame passes between
    // them.
    eventDispatcher_->touchBegan(0, location);
    eventDispatcher_->touchEnded(0, location);
}
void Director::injectKey(KeyCode key) {
    eventDispatcher_->keyPressed(key);
    eventDispatcher_->keyReleased(key);
}

void Director::setNotificationNode(std::unique_ptr<Node> node) {
    notificationNode_ = std::move(node);
    dirty_ = true;
}

void Director::setBackdrop(std::unique_ptr<Node> node) {
    backdrop_ = std::move(node);
    dirty_ = true;
}

void Director::reset() {
    notificationNode_.reset();
    backdrop_.reset();
    pending_.reset();
    pendingKind_ = PendingKind::None;
    eventDispatcher_->cancelAllTouches();
    while (!scenes_.empty()) {
        // Scenes leave from the top down, each already off the stack when its exit callbacks run
        // and destroyed at the end of its pass.
        std::unique_ptr<Scene> top = std::move(scenes_.back());
        scenes_.pop_back();
        exitScene(top.get());
        top->cleanup();
    }
    actionManager_->removeAllActions();
    scheduler_->unscheduleAll();
    // Zero-length updates let the scheduler and action manager sweep out entries only marked as
    // removed, without moving time on.
    scheduler_->update(0.0f);
    actionManager_->update(0.0f);
    eventDispatcher_->setEnabled(true);
    frameListeners_.clear();
    overlay_ = nullptr;
    animating_ = true;
    paused_ = false;
    ending_ = false;
    dirty_ = true;
    // The view, renderer, clear colour and draw count are left as they are, so the host can run a
    // new first scene straight away.
    totalTime_ = 0.0;
    totalFrames_ = 0;
    deltaTime_ = 0.0f;
}

}  // namespace engine

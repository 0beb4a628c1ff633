#pragma once

#include <memory>

#include "engine/scene/Scene.h"

namespace engine {

// A scene that shows the change from the outgoing scene to the incoming one over a duration,
// then hands the incoming scene to the director. The transition owns the incoming scene until it
// ends; on a replace it also owns the outgoing scene (destroyed at the end), on a push the
// outgoing scene stays on the director's stack.
class TransitionScene : public Scene {
public:
    TransitionScene(float duration, std::unique_ptr<Scene> incoming);
    ~TransitionScene() override;

    float getDuration() const { return duration_; }
    Scene* getInScene() const { return in_.get(); }
    Scene* getOutScene() const { return out_; }

    // Called by the director when the transition starts.
    void setOutgoing(Scene* outgoing, std::unique_ptr<Scene> owned);
    bool isFinished() const { return finished_; }
    // Gives the incoming scene back once finished.
    std::unique_ptr<Scene> releaseInScene();
    std::unique_ptr<Scene> releaseOwnedOutScene();

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const DrawState& parentState) override;

protected:
    // Progress 0..1 of the transition.
    float progress() const;
    virtual void drawTransition(Renderer& renderer, const DrawState& state, float progress) = 0;

private:
    void finish();
    float duration_;
    double elapsed_ = 0.0;
    bool finished_ = false;
    std::unique_ptr<Scene> in_;
    std::unique_ptr<Scene> ownedOut_;
    Scene* out_ = nullptr;
};

// Fades the outgoing scene to a colour (black by default) in the first half and the incoming
// scene in from it in the second half.
class TransitionFade : public TransitionScene {
public:
    static std::unique_ptr<TransitionFade> create(float duration, std::unique_ptr<Scene> scene,
                                                  const Color3B& color = Color3B::BLACK);
    TransitionFade(float duration, std::unique_ptr<Scene> scene, const Color3B& color);

protected:
    void drawTransition(Renderer& renderer, const DrawState& state, float progress) override;

private:
    Color3B color_;
};

// The incoming scene slides in from the bottom over the outgoing one.
class TransitionMoveInB : public TransitionScene {
public:
    static std::unique_ptr<TransitionMoveInB> create(float duration, std::unique_ptr<Scene> scene);
    using TransitionScene::TransitionScene;

protected:
    void drawTransition(Renderer& renderer, const DrawState& state, float progress) override;
};

}  // namespace engine

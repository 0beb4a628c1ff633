/*
 * Plays a timed change between two scenes. setOutgoing must come before onEnter, which tells the
 * old scene that its exit starts, enters the new one and begins the updates. update adds up time
 * until finish exits the old scene and sets the finished flag; after that the release calls hand
 * the scenes back. Subclasses turn the progress into drawing and visit the two scenes themselves.
 */
#include "engine/scene/Transition.h"

#include <algorithm>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

TransitionScene::TransitionScene(float duration, std::unique_ptr<Scene> incoming)
    : duration_(std::max(0.0f, duration)), in_(std::move(incoming)) {}

TransitionScene::~TransitionScene() = default;

void TransitionScene::setOutgoing(Scene* outgoing, std::unique_ptr<Scene> owned) {
    // out_ is what drawing uses in both cases; ownedOut_ just keeps a replaced scene alive.
    out_ = outgoing;
    ownedOut_ = std::move(owned);
}

std::unique_ptr<Scene> TransitionScene::releaseInScene() {
    // Leaves in_ null, so getInScene returns null from here on and drawing skips that scene.
    return std::move(in_);
}
std::unique_ptr<Scene> TransitionScene::releaseOwnedOutScene() {
    return std::move(ownedOut_);
}

float TransitionScene::progress() const {
    // A zero duration counts as complete, which also avoids a division by zero.
    if (duration_ <= 0.0f) {
        return 1.0f;
    }
    return static_cast<float>(std::min(1.0, elapsed_ / duration_));
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    // Input waits until the change is over.
    Director::getInstance().getEventDispatcher()->setEnabled(false);
    if (out_ != nullptr && out_->isRunning()) {
        out_->onExitTransitionDidStart();
    }
    if (in_) {
        in_->onEnter();
    }
    scheduleUpdate();
}

void TransitionScene::onExit() {
    Scene::onExit();
    // Undoes the switch-off in onEnter; without it input would stay off after the transition.
    Director::getInstance().getEventDispatcher()->setEnabled(true);
}

void TransitionScene::update(float dt) {
    if (finished_) {
        return;
    }
    elapsed_ += dt;
    markDirty();
    // The tolerance ends the transition in the intended frame when the summed steps land just
    // short of the duration.
    if (elapsed_ + 1e-6 >= duration_) {
        finish();
    }
}

void TransitionScene::finish() {
    finished_ = true;
    if (out_ != nullptr && out_->isRunning()) {
        out_->onExit();
    }
    // The director swaps the incoming scene in at the end of this frame and then calls its
    // onEnterTransitionDidFinish.
}

// The two scenes are not added as children, so drawTransition has to visit them.
void TransitionScene::visit(Renderer& renderer, const DrawState& parentState) {
    if (!isVisible()) {
        return;
    }
    drawTransition(renderer, parentState, progress());
}

std::unique_ptr<TransitionFade> TransitionFade::create(float duration, std::unique_ptr<Scene> scene,
                                                       const Color3B& color) {
    return std::make_unique<TransitionFade>(duration, std::move(scene), color);
}

TransitionFade::TransitionFade(float duration, std::unique_ptr<Scene> scene, const Color3B& color)
    : TransitionScene(duration, std::move(scene)), color_(color) {}

void TransitionFade::drawTransition(Renderer& renderer, const DrawState& state, float p) {
    // First half: the old scene under a growing veil; second half: the new scene as it clears.
    Scene* shown = p < 0.5f ? getOutScene() : getInScene();
    // Progress 0.25 gives a veil of 0.5 over the old scene and 0.75 the same over the new one; at
    // 0.5 the veil is full, which hides the swap.
    float veil = p < 0.5f ? p * 2.0f : (1.0f - p) * 2.0f;
    if (shown != nullptr) {
        shown->visit(renderer, state);
    }
    Size s = getContentSize();
    Vec2 corners[4] = {state.transform.apply({0, 0}), state.transform.apply({s.width, 0}),
                       state.transform.apply({0, s.height}),
                       state.transform.apply({s.width, s.height})};
    // Adding 0.5 rounds to the nearest step: a veil of 0.5 becomes 128.
    auto alpha = static_cast<uint8_t>(std::clamp(veil, 0.0f, 1.0f) * 255.0f + 0.5f);
    if (alpha > 0) {
        renderer.drawSolidQuad(corners, Color4B(color_, alpha));
    }
}

std::unique_ptr<TransitionMoveInB> TransitionMoveInB::create(float duration,
                                                             std::unique_ptr<Scene> scene) {
    return std::make_unique<TransitionMoveInB>(duration, std::move(scene));
}

void TransitionMoveInB::drawTransition(Renderer& renderer, const DrawState& state, float p) {
    if (getOutScene() != nullptr) {
        getOutScene()->visit(renderer, state);
    }
    if (getInScene() != nullptr) {
        DrawState moved = state;
        float height = getContentSize().height;
        // With height 640 and progress 0.25 the scene sits 480 below its place; at progress 1 the
        // offset is 0. The shift is in the transition's own units, inside the parent transform.
        moved.transform = state.transform * AffineTransform::translation(0, -height * (1.0f - p));
        getInScene()->visit(renderer, moved);
    }
}

}  // namespace engine

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"

namespace engine {

class Node;
class Animation;
struct SpriteFrame;

// An action changes a node over time on the stepped frame clock. Each action runs on one target
// and is owned by the action manager while it runs (Node::runAction hands it over). Time is kept
// in double precision and leftover time carries from one step of a sequence to the next, so a
// sequence of fade-out over 0, delay t, fade-in over 0 shows its node at exactly t.
// Actions built by `create` are std::unique_ptr; composite actions own their parts.
class Action {
public:
    virtual ~Action() = default;

    virtual void startWithTarget(Node* target);
    // Advances the action by dt; returns the part of dt it did not need (0 while it runs on).
    virtual double step(double dt) = 0;
    virtual bool isDone() const = 0;
    virtual void stop();
    // A fresh copy (not started).
    virtual std::unique_ptr<Action> clone() const = 0;
    // Total duration in seconds (infinite actions report a negative value).
    virtual double getDuration() const = 0;

    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    static constexpr int kInvalidTag = -1;

protected:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a fixed length: `update(progress)` sets the state at progress 0..1.
class FiniteTimeAction : public Action {
public:
    explicit FiniteTimeAction(double duration);
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    bool isDone() const override { return done_; }
    double getDuration() const override { return duration_; }
    double getElapsed() const { return elapsed_; }
    // Sets the state at progress t (0 start, 1 end).
    virtual void update(float t) = 0;

protected:
    double duration_;
    double elapsed_ = 0.0;
    bool done_ = false;
    bool firstStep_ = true;
};

using ActionInterval = FiniteTimeAction;

// An action that happens at once (duration 0).
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant() : FiniteTimeAction(0.0) {}
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        executed_ = false;
    }
    void update(float t) override;
    // Does the thing.
    virtual void execute() = 0;

private:
    bool executed_ = false;
};

class DelayTime : public FiniteTimeAction {
public:
    static std::unique_ptr<DelayTime> create(float duration);
    explicit DelayTime(double duration) : FiniteTimeAction(duration) {}
    void update(float) override {}
    std::unique_ptr<Action> clone() const override;
};

// Opacity from its value at start to a target.
class FadeTo : public FiniteTimeAction {
public:
    static std::unique_ptr<FadeTo> create(float duration, uint8_t opacity);
    FadeTo(double duration, uint8_t opacity) : FiniteTimeAction(duration), to_(opacity) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::unique_ptr<Action> clone() const override;

protected:
    uint8_t from_ = 0;
    uint8_t to_;
};

class FadeIn : public FadeTo {
public:
    static std::unique_ptr<FadeIn> create(float duration);
    explicit FadeIn(double duration) : FadeTo(duration, 255) {}
    std::unique_ptr<Action> clone() const override;
};

class FadeOut : public FadeTo {
public:
    static std::unique_ptr<FadeOut> create(float duration);
    explicit FadeOut(double duration) : FadeTo(duration, 0) {}
    std::unique_ptr<Action> clone() const override;
};

class MoveTo : public FiniteTimeAction {
public:
    static std::unique_ptr<MoveTo> create(float duration, const Vec2& position);
    MoveTo(double duration, const Vec2& position) : FiniteTimeAction(duration), to_(position) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::unique_ptr<Action> clone() const override;

private:
    Vec2 from_;
    Vec2 to_;
};

class MoveBy : public FiniteTimeAction {
public:
    static std::unique_ptr<MoveBy> create(float duration, const Vec2& delta);
    MoveBy(double duration, const Vec2& delta) : FiniteTimeAction(duration), delta_(delta) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::unique_ptr<Action> clone() const override;

private:
    Vec2 start_;
    Vec2 delta_;
};

class ScaleTo : public FiniteTimeAction {
public:
    static std::unique_ptr<ScaleTo> create(float duration, float scale);
    static std::unique_ptr<ScaleTo> create(float duration, float scaleX, float scaleY);
    ScaleTo(double duration, float sx, float sy) : FiniteTimeAction(duration), toX_(sx), toY_(sy) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::unique_ptr<Action> clone() const override;

private:
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

class RotateBy : public FiniteTimeAction {
public:
    static std::unique_ptr<RotateBy> create(float duration, float degrees);
    RotateBy(double duration, float degrees) : FiniteTimeAction(duration), delta_(degrees) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::unique_ptr<Action> clone() const override;

private:
    float start_ = 0, delta_;
};

// A group of actions run on one target (Sequence, Spawn), built from a list or one by one:
// Sequence::create(FadeOut::create(0), DelayTime::create(1), FadeIn::create(0), ...)
template <class Group>
class ActionGroup : public FiniteTimeAction {
public:
    static std::unique_ptr<Group> create(std::vector<std::unique_ptr<FiniteTimeAction>> actions) {
        return std::make_unique<Group>(std::move(actions));
    }
    template <class... A>
    static std::unique_ptr<Group> create(std::unique_ptr<A>... actions) {
        std::vector<std::unique_ptr<FiniteTimeAction>> list;
        (list.push_back(std::move(actions)), ...);
        return create(std::move(list));
    }
    void update(float) override {}

protected:
    explicit ActionGroup(std::vector<std::unique_ptr<FiniteTimeAction>> actions)
        : FiniteTimeAction(0.0), actions_(std::move(actions)) {}

    std::vector<std::unique_ptr<FiniteTimeAction>> actions_;
};

// Runs its actions one after the other; leftover time of one goes to the next.
class Sequence : public ActionGroup<Sequence> {
public:
    explicit Sequence(std::vector<std::unique_ptr<FiniteTimeAction>> actions);
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    void stop() override;
    std::unique_ptr<Action> clone() const override;

private:
    size_t current_ = 0;
};

// Runs its actions together; done when the longest is.
class Spawn : public ActionGroup<Spawn> {
public:
    explicit Spawn(std::vector<std::unique_ptr<FiniteTimeAction>> actions);
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    void stop() override;
    std::unique_ptr<Action> clone() const override;
};

// Runs an action `times` times in a row.
class Repeat : public FiniteTimeAction {
public:
    static std::unique_ptr<Repeat> create(std::unique_ptr<FiniteTimeAction> action,
                                          unsigned int times);
    Repeat(std::unique_ptr<FiniteTimeAction> action, unsigned int times);
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    void update(float) override {}
    void stop() override;
    std::unique_ptr<Action> clone() const override;

private:
    std::unique_ptr<FiniteTimeAction> inner_;
    unsigned int times_;
    unsigned int count_ = 0;
};

// Runs an action again and again until stopped.
class RepeatForever : public Action {
public:
    static std::unique_ptr<RepeatForever> create(std::unique_ptr<FiniteTimeAction> action);
    explicit RepeatForever(std::unique_ptr<FiniteTimeAction> action);
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    std::unique_ptr<Action> clone() const override;
    double getDuration() const override { return -1.0; }

private:
    std::unique_ptr<FiniteTimeAction> inner_;
};

class CallFunc : public ActionInstant {
public:
    static std::unique_ptr<CallFunc> create(std::function<void()> fn);
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void execute() override;
    std::unique_ptr<Action> clone() const override;

private:
    std::function<void()> fn_;
};

// Calls back with the target node.
class CallFuncN : public ActionInstant {
public:
    static std::unique_ptr<CallFuncN> create(std::function<void(Node*)> fn);
    explicit CallFuncN(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    void execute() override;
    std::unique_ptr<Action> clone() const override;

private:
    std::function<void(Node*)> fn_;
};

class Show : public ActionInstant {
public:
    static std::unique_ptr<Show> create();
    void execute() override;
    std::unique_ptr<Action> clone() const override;
};

class Hide : public ActionInstant {
public:
    static std::unique_ptr<Hide> create();
    void execute() override;
    std::unique_ptr<Action> clone() const override;
};

// Removes (and destroys) the target from its parent at the end of the next frame.
class RemoveSelf : public ActionInstant {
public:
    static std::unique_ptr<RemoveSelf> create();
    void execute() override;
    std::unique_ptr<Action> clone() const override;
};

// Plays the frames of an animation on a Sprite target.
class Animate : public FiniteTimeAction {
public:
    static std::unique_ptr<Animate> create(std::shared_ptr<Animation> animation);
    explicit Animate(std::shared_ptr<Animation> animation);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    std::unique_ptr<Action> clone() const override;

private:
    std::shared_ptr<Animation> animation_;
    std::shared_ptr<SpriteFrame> originalFrame_;
    int lastFrame_ = -1;
};

// Eases an inner action: rate > 1 starts slow (EaseIn) or ends slow (EaseOut).
class EaseRate : public FiniteTimeAction {
public:
    enum class Kind { In, Out, InOut };
    EaseRate(std::unique_ptr<FiniteTimeAction> inner, float rate, Kind kind);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    std::unique_ptr<Action> clone() const override;

private:
    std::unique_ptr<FiniteTimeAction> inner_;
    float rate_;
    Kind kind_;
};

template <EaseRate::Kind kind>
struct EaseWithKind {
    static std::unique_ptr<EaseRate> create(std::unique_ptr<FiniteTimeAction> a, float rate) {
        return std::make_unique<EaseRate>(std::move(a), rate, kind);
    }
};
struct EaseIn : EaseWithKind<EaseRate::Kind::In> {};
struct EaseOut : EaseWithKind<EaseRate::Kind::Out> {};
struct EaseInOut : EaseWithKind<EaseRate::Kind::InOut> {};

}  // namespace engine

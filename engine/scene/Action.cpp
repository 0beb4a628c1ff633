/*
 * Runs timed changes on scene nodes: startWithTarget records the node and the state to begin from,
 * then step is called with each frame's dt until isDone. For a plain timed action, step turns
 * elapsed time into progress 0..1 and hands it to update, which writes the node's state. Groups
 * override step to pass time on to their parts and return what is left over, so the next part
 * begins within the same frame. target_ doubles as the stop signal: stop clears it, and the
 * stepping loops check it after each part because a callback may have stopped the whole action.
 */
#include "engine/scene/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {
// Stepped time is a sum of float frame lengths; an action due to end at t ends in the frame that
// reaches t even when the sum lands a hair below it.
constexpr double kEpsilon = 1e-6;

// Works in float so a downward fade does not wrap in unsigned arithmetic. Halves round away from
// zero: 0 to 255 at 0.5 gives 127.5, stored as 128. The clamp keeps a t outside 0..1 from wrapping
// in the cast.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Every entry is dereferenced, so the list must hold no nulls; the Sequence and Spawn constructors
// strip them. The downcast relies on each finite action's clone returning a finite action again.
std::vector<std::unique_ptr<FiniteTimeAction>> cloneAll(
    const std::vector<std::unique_ptr<FiniteTimeAction>>& actions) {
    std::vector<std::unique_ptr<FiniteTimeAction>> out;
    for (const auto& a : actions) {
        std::unique_ptr<Action> copy = a->clone();
        out.emplace_back(static_cast<FiniteTimeAction*>(copy.release()));
    }
    return out;
}

std::unique_ptr<FiniteTimeAction> cloneFinite(const FiniteTimeAction& a) {
    std::unique_ptr<Action> copy = a.clone();
    return std::unique_ptr<FiniteTimeAction>(static_cast<FiniteTimeAction*>(copy.release()));
}
}  // namespace

// The node is only pointed to, not owned. A null target is accepted; finite actions then finish on
// their next step.
void Action::startWithTarget(Node* target) {
    target_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

// --- FiniteTimeAction -------------------------------------------------------------------------

FiniteTimeAction::FiniteTimeAction(double duration) : duration_(std::max(0.0, duration)) {}

// Clears all progress, so the same object can run again; Repeat and RepeatForever depend on this
// to restart their inner action.
void FiniteTimeAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0;
    done_ = false;
    firstStep_ = true;
}

// Returns the unused part of dt. With duration 1.0 and 0.9 elapsed, a dt of 0.25 ends the action
// and returns 0.15. Once done, it hands back the whole dt untouched.
double FiniteTimeAction::step(double dt) {
    if (done_) {
        return dt;
    }
    if (target_ == nullptr) {
        done_ = true;
        return 0.0;
    }
    elapsed_ += dt;
    firstStep_ = false;
    // The zero-length test also keeps the division below from dividing by zero. The end state is
    // set with exactly 1, not with an overshooting ratio.
    if (duration_ <= 0.0 || elapsed_ + kEpsilon >= duration_) {
        update(1.0f);
        done_ = true;
        // An end reached through the epsilon leaves elapsed_ slightly under duration_, hence the
        // floor at zero.
        return std::max(0.0, elapsed_ - duration_);
    }
    update(static_cast<float>(elapsed_ / duration_));
    return 0.0;
}

// Runs execute once per start, however often update is called. The flag is set first, so an update
// made from inside execute cannot run it again.
void ActionInstant::update(float) {
    if (!executed_) {
        executed_ = true;
        execute();
    }
}

// --- Simple actions ---------------------------------------------------------------------------

std::unique_ptr<DelayTime> DelayTime::create(float duration) {
    return std::make_unique<DelayTime>(duration);
}
std::unique_ptr<Action> DelayTime::clone() const {
    return std::make_unique<DelayTime>(duration_);
}

std::unique_ptr<FadeTo> FadeTo::create(float duration, uint8_t opacity) {
    return std::make_unique<FadeTo>(duration, opacity);
}
// The starting opacity is read when the action starts, not when it is built, so in a sequence it
// picks up what earlier actions left.
void FadeTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    from_ = target != nullptr ? target->getOpacity() : 0;
}
void FadeTo::update(float t) {
    if (target_ != nullptr) {
        target_->setOpacity(lerpByte(from_, to_, t));
    }
}
// Only the duration and the destination are copied; the starting value is read afresh when the
// copy starts.
std::unique_ptr<Action> FadeTo::clone() const {
    return std::make_unique<FadeTo>(duration_, to_);
}

// Fades up from the node's current opacity, not from 0: a node at 100 goes from 100 to 255.
std::unique_ptr<FadeIn> FadeIn::create(float duration) {
    return std::make_unique<FadeIn>(duration);
}
std::unique_ptr<Action> FadeIn::clone() const {
    return std::make_unique<FadeIn>(duration_);
}
std::unique_ptr<FadeOut> FadeOut::create(float duration) {
    return std::make_unique<FadeOut>(duration);
}
std::unique_ptr<Action> FadeOut::clone() const {
    return std::make_unique<FadeOut>(duration_);
}

std::unique_ptr<MoveTo> MoveTo::create(float duration, const Vec2& position) {
    return std::make_unique<MoveTo>(duration, position);
}
void MoveTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    from_ = target != nullptr ? target->getPosition() : Vec2();
}
void MoveTo::update(float t) {
    if (target_ != nullptr) {
        // The last step assigns to_ itself, because from_ + (to_ - from_) can miss it by a float
        // rounding error.
        target_->setPosition(t >= 1.0f ? to_ : from_ + (to_ - from_) * t);
    }
}
std::unique_ptr<Action> MoveTo::clone() const {
    return std::make_unique<MoveTo>(duration_, to_);
}

std::unique_ptr<MoveBy> MoveBy::create(float duration, const Vec2& delta) {
    return std::make_unique<MoveBy>(duration, delta);
}
void MoveBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    start_ = target != nullptr ? target->getPosition() : Vec2();
}
// Each position is computed from the start, not added to the last one, so rounding does not build
// up: start x 10 and delta 20 give 15 at t 0.25. Moves made by other code meanwhile are
// overwritten.
void MoveBy::update(float t) {
    if (target_ != nullptr) {
        target_->setPosition(start_ + delta_ * t);
    }
}
std::unique_ptr<Action> MoveBy::clone() const {
    return std::make_unique<MoveBy>(duration_, delta_);
}

std::unique_ptr<ScaleTo> ScaleTo::create(float duration, float scale) {
    return std::make_unique<ScaleTo>(duration, scale, scale);
}
std::unique_ptr<ScaleTo> ScaleTo::create(float duration, float scaleX, float scaleY) {
    return std::make_unique<ScaleTo>(duration, scaleX, scaleY);
}
// With a null target the old from values stay, which has no effect since update then does nothing.
void ScaleTo::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (target != nullptr) {
        fromX_ = target->getScaleX();
        fromY_ = target->getScaleY();
    }
}
void ScaleTo::update(float t) {
    if (target_ != nullptr) {
        target_->setScale(fromX_ + (toX_ - fromX_) * t, fromY_ + (toY_ - fromY_) * t);
    }
}
std::unique_ptr<Action> ScaleTo::clone() const {
    return std::make_unique<ScaleTo>(duration_, toX_, toY_);
}

std::unique_ptr<RotateBy> RotateBy::create(float duration, float degrees) {
    return std::make_unique<RotateBy>(duration, degrees);
}
void RotateBy::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    start_ = target != nullptr ? target->getRotation() : 0.0f;
}
// The angle is not wrapped here: start 350 with delta 20 ends by setting 370.
void RotateBy::update(float t) {
    if (target_ != nullptr) {
        target_->setRotation(start_ + delta_ * t);
    }
}
std::unique_ptr<Action> RotateBy::clone() const {
    return std::make_unique<RotateBy>(duration_, delta_);
}

// --- Sequence ---------------------------------------------------------------------------------

namespace {
double totalDuration(const std::vector<std::unique_ptr<FiniteTimeAction>>& actions) {
    double sum = 0.0;
    for (const auto& a : actions) {
        sum += a ? a->getDuration() : 0.0;
    }
    return sum;
}
double maxDuration(const std::vector<std::unique_ptr<FiniteTimeAction>>& actions) {
    double most = 0.0;
    for (const auto& a : actions) {
        most = std::max(most, a ? a->getDuration() : 0.0);
    }
    return most;
}
// Keeps the order of the remaining actions. The step loops dereference entries without checking,
// so they rely on this.
std::vector<std::unique_ptr<FiniteTimeAction>> withoutNulls(
    std::vector<std::unique_ptr<FiniteTimeAction>> actions) {
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    return actions;
}
}  // namespace

Sequence::Sequence(std::vector<std::unique_ptr<FiniteTimeAction>> actions)
    : ActionGroup(withoutNulls(std::move(actions))) {
    // Summed from actions_, since the constructor's parameter has already been moved from.
    duration_ = totalDuration(actions_);
}

// Starts only the first action. Each later one starts when its turn comes, so it reads the state
// its predecessors left on the node.
void Sequence::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    current_ = 0;
    if (!actions_.empty()) {
        actions_[0]->startWithTarget(target);
    }
}

// Passes the leftover down the list within one call. For fade-out 0, delay 1, fade-in 0 and a dt
// of 1.25, the fade-out returns 1.25, the delay 0.25 and the fade-in 0.25, which is the result. An
// empty sequence finishes at once and returns all of dt.
double Sequence::step(double dt) {
    if (done_) {
        return dt;
    }
    double left = dt;
    while (current_ < actions_.size()) {
        if (target_ == nullptr) {
            // Stopped from inside one of its own steps (a call-function that stopped it).
            done_ = true;
            return 0.0;
        }
        FiniteTimeAction& action = *actions_[current_];
        left = action.step(left);
        if (!action.isDone()) {
            return 0.0;
        }
        ++current_;
        // The action just finished may have stopped the sequence; the next one must then not
        // start.
        if (current_ < actions_.size() && target_ != nullptr) {
            actions_[current_]->startWithTarget(target_);
        }
    }
    done_ = true;
    return left;
}

// Only the current action can be under way: earlier ones are done and later ones have not started.
// It is stopped before the base call clears target_, which the check needs.
void Sequence::stop() {
    if (current_ < actions_.size() && target_ != nullptr) {
        actions_[current_]->stop();
    }
    FiniteTimeAction::stop();
}

std::unique_ptr<Action> Sequence::clone() const {
    return std::make_unique<Sequence>(cloneAll(actions_));
}

// --- Spawn ------------------------------------------------------------------------------------

Spawn::Spawn(std::vector<std::unique_ptr<FiniteTimeAction>> actions)
    : ActionGroup(withoutNulls(std::move(actions))) {
    duration_ = maxDuration(actions_);
}

void Spawn::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    for (auto& a : actions_) {
        a->startWithTarget(target);
    }
}

// Every unfinished part gets the full dt, and their own leftovers are ignored. The result is
// measured against the longest part: parts of 0.5 and 1.0 with a dt of 1.2 return 0.2.
double Spawn::step(double dt) {
    if (done_) {
        return dt;
    }
    elapsed_ += dt;
    bool allDone = true;
    for (auto& a : actions_) {
        // A part's step may have stopped the whole group, so the remaining parts are not stepped.
        if (target_ == nullptr) {
            break;
        }
        if (!a->isDone()) {
            a->step(dt);
        }
        allDone = allDone && a->isDone();
    }
    if (target_ == nullptr || allDone) {
        done_ = true;
        return std::max(0.0, elapsed_ - duration_);
    }
    return 0.0;
}

// Parts already done are skipped, so a finished Animate does not put its original frame back here.
void Spawn::stop() {
    for (auto& a : actions_) {
        if (!a->isDone()) {
            a->stop();
        }
    }
    FiniteTimeAction::stop();
}

std::unique_ptr<Action> Spawn::clone() const {
    return std::make_unique<Spawn>(cloneAll(actions_));
}

// --- Repeat -----------------------------------------------------------------------------------

std::unique_ptr<Repeat> Repeat::create(std::unique_ptr<FiniteTimeAction> action,
                                       unsigned int times) {
    return std::make_unique<Repeat>(std::move(action), times);
}

// The base class reads the duration before action is moved into inner_, and times_ tests inner_,
// which is declared ahead of it; keep that order. A null action gives zero rounds, so the first
// step finishes.
Repeat::Repeat(std::unique_ptr<FiniteTimeAction> action, unsigned int times)
    : FiniteTimeAction(action ? action->getDuration() * times : 0.0),
      inner_(std::move(action)),
      times_(inner_ ? times : 0) {}

void Repeat::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    count_ = 0;
    if (inner_ && times_ > 0) {
        inner_->startWithTarget(target);
    }
}

// Leftover time flows into the next round: with a 0.5 action, three rounds and a dt of 0.7, the
// second round starts 0.2 in. The inner action is restarted between rounds but not after the last,
// so it stays done.
double Repeat::step(double dt) {
    if (done_) {
        return dt;
    }
    double left = dt;
    while (count_ < times_) {
        if (target_ == nullptr) {
            done_ = true;
            return 0.0;
        }
        left = inner_->step(left);
        if (!inner_->isDone()) {
            return 0.0;
        }
        ++count_;
        if (count_ < times_ && target_ != nullptr) {
            inner_->startWithTarget(target_);
        }
    }
    done_ = true;
    return left;
}

void Repeat::stop() {
    if (inner_ && !inner_->isDone() && target_ != nullptr) {
        inner_->stop();
    }
    FiniteTimeAction::stop();
}

std::unique_ptr<Action> Repeat::clone() const {
    return std::make_unique<Repeat>(inner_ ? cloneFinite(*inner_) : nullptr, times_);
}

std::unique_ptr<RepeatForever> RepeatForever::create(std::unique_ptr<FiniteTimeAction> action) {
    return std::make_unique<RepeatForever>(std::move(action));
}

RepeatForever::RepeatForever(std::unique_ptr<FiniteTimeAction> action)
    : inner_(std::move(action)) {}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) {
        inner_->startWithTarget(target);
    }
}

double RepeatForever::step(double dt) {
    if (!inner_ || target_ == nullptr) {
        return 0.0;
    }
    double left = dt;
    // A zero-length inner action runs once a frame; longer ones as often as the time allows.
    for (int guard = 0; guard < 10000; ++guard) {
        left = inner_->step(left);
        if (!inner_->isDone() || target_ == nullptr) {
            return 0.0;
        }
        // Restarts before deciding whether to leave, so the next frame finds the inner action
        // ready to run instead of done.
        inner_->startWithTarget(target_);
        if (inner_->getDuration() <= 0.0 || left <= 0.0) {
            return 0.0;
        }
    }
    return 0.0;
}

void RepeatForever::stop() {
    if (inner_ && target_ != nullptr) {
        inner_->stop();
    }
    Action::stop();
}

std::unique_ptr<Action> RepeatForever::clone() const {
    return std::make_unique<RepeatForever>(inner_ ? cloneFinite(*inner_) : nullptr);
}

// --- Instant actions --------------------------------------------------------------------------

std::unique_ptr<CallFunc> CallFunc::create(std::function<void()> fn) {
    return std::make_unique<CallFunc>(std::move(fn));
}
void CallFunc::execute() {
    if (fn_) {
        // The function may stop this very action; keep it alive for the call.
        auto fn = fn_;
        fn();
    }
}
// The copy holds its own std::function, but whatever the function captured by pointer or reference
// is shared by both.
std::unique_ptr<Action> CallFunc::clone() const {
    return std::make_unique<CallFunc>(fn_);
}

std::unique_ptr<CallFuncN> CallFuncN::create(std::function<void(Node*)> fn) {
    return std::make_unique<CallFuncN>(std::move(fn));
}
void CallFuncN::execute() {
    if (fn_) {
        auto fn = fn_;
        fn(target_);
    }
}
std::unique_ptr<Action> CallFuncN::clone() const {
    return std::make_unique<CallFuncN>(fn_);
}

std::unique_ptr<Show> Show::create() {
    return std::make_unique<Show>();
}
void Show::execute() {
    if (target_ != nullptr) {
        target_->setVisible(true);
    }
}
std::unique_ptr<Action> Show::clone() const {
    return std::make_unique<Show>();
}

std::unique_ptr<Hide> Hide::create() {
    return std::make_unique<Hide>();
}
void Hide::execute() {
    if (target_ != nullptr) {
        target_->setVisible(false);
    }
}
std::unique_ptr<Action> Hide::clone() const {
    return std::make_unique<Hide>();
}

std::unique_ptr<RemoveSelf> RemoveSelf::create() {
    return std::make_unique<RemoveSelf>();
}
// Hides and detaches the node at once and delays only its destruction. Ownership passes to the
// holder, which the scheduled lambda keeps alive until it resets it. A shared_ptr is used because
// a lambda capturing a unique_ptr cannot be copied, as std::function requires.
void RemoveSelf::execute() {
    if (target_ != nullptr) {
        // Removing now would destroy the node inside its own action step; the next frame's
        // queue does it safely.
        Node* node = target_;
        node->setVisible(false);
        Node* parent = node->getParent();
        // A node without a parent is only hidden, as there is no owner to take it from.
        if (parent != nullptr) {
            std::shared_ptr<std::unique_ptr<Node>> holder =
                std::make_shared<std::unique_ptr<Node>>(node->detachFromParent());
            Director::getInstance().getScheduler()->schedule([holder](float) { holder->reset(); },
                                                             holder.get(), 0.0f, 0, 0.0f, false,
                                                             "remove-self");
        }
    }
}
std::unique_ptr<Action> RemoveSelf::clone() const {
    return std::make_unique<RemoveSelf>();
}

// --- Animate ----------------------------------------------------------------------------------

std::unique_ptr<Animate> Animate::create(std::shared_ptr<Animation> animation) {
    return std::make_unique<Animate>(std::move(animation));
}

Animate::Animate(std::shared_ptr<Animation> animation)
    : FiniteTimeAction(animation ? animation->getDuration() : 0.0),
      animation_(std::move(animation)) {}

// Resetting lastFrame_ to -1 makes the first update set a frame even if it is frame 0. On a target
// that is not a sprite the action still runs its full time but shows nothing.
void Animate::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    lastFrame_ = -1;
    if (auto* sprite = dynamic_cast<Sprite*>(target)) {
        originalFrame_ = sprite->getSpriteFrame();
    } else if (target != nullptr) {
        log("Animate: the target is not a sprite");
    }
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (sprite == nullptr || !animation_ || animation_->getFrames().empty()) {
        return;
    }
    const auto& frames = animation_->getFrames();
    int count = static_cast<int>(frames.size());
    // Splits progress into equal slices: with 4 frames, t 0.5 gives index 2, and t 1 gives 4, held
    // to 3. The small addition keeps a product just under a whole number, such as 0.9999999, from
    // showing the previous frame.
    int index = std::min(count - 1, static_cast<int>(std::floor(t * count + 1e-6)));
    if (index != lastFrame_) {
        lastFrame_ = index;
        sprite->setSpriteFrame(frames[static_cast<size_t>(index)]);
    }
}

// Restoring needs target_, so it comes before the base call. Playing to the end does not restore
// by itself; only a call to stop does.
void Animate::stop() {
    if (animation_ && animation_->getRestoreOriginalFrame() && originalFrame_) {
        if (auto* sprite = dynamic_cast<Sprite*>(target_)) {
            sprite->setSpriteFrame(originalFrame_);
        }
    }
    FiniteTimeAction::stop();
}

// The Animation is shared between the copies, not duplicated.
std::unique_ptr<Action> Animate::clone() const {
    return std::make_unique<Animate>(animation_);
}

// --- Easing -----------------------------------------------------------------------------------

EaseRate::EaseRate(std::unique_ptr<FiniteTimeAction> inner, float rate, Kind kind)
    : FiniteTimeAction(inner ? inner->getDuration() : 0.0),
      inner_(std::move(inner)),
      rate_(rate),
      kind_(kind) {}

void EaseRate::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    if (inner_) {
        inner_->startWithTarget(target);
    }
}

// Bends progress and feeds it straight to the inner update. At rate 2, In maps 0.5 to 0.25, Out
// maps 0.5 to about 0.707, and InOut maps 0.25 to 0.125 and 0.75 to 0.875. With a positive rate, 0
// and 1 map to themselves, so start and end states are unchanged.
void EaseRate::update(float t) {
    if (!inner_) {
        return;
    }
    float e = t;
    switch (kind_) {
        case Kind::In:
            e = std::pow(t, rate_);
            break;
        case Kind::Out:
            e = std::pow(t, 1.0f / rate_);
            break;
        case Kind::InOut:
            e = t < 0.5f ? 0.5f * std::pow(t * 2.0f, rate_)
                         : 1.0f - 0.5f * std::pow((1.0f - t) * 2.0f, rate_);
            break;
    }
    inner_->update(e);
}

// The inner action is never stepped, so its done flag stays false and cannot tell whether it is
// still running; target_ is checked instead.
void EaseRate::stop() {
    if (inner_ && target_ != nullptr) {
        inner_->stop();
    }
    FiniteTimeAction::stop();
}

std::unique_ptr<Action> EaseRate::clone() const {
    return std::make_unique<EaseRate>(inner_ ? cloneFinite(*inner_) : nullptr, rate_, kind_);
}

}  // namespace engine

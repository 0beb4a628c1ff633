/*
 * Keeps timers in one list and steps them by the scaled frame time. Scheduling and unscheduling
 * mark old timers as removed; update skips the marked ones and erases them after its loop, so
 * callbacks may schedule and unschedule while the list is being walked. Paused targets sit in a
 * separate list that update consults before it advances a timer, so a paused timer gathers no
 * time.
 */
#include "engine/scene/Scheduler.h"

#include <algorithm>

#include "engine/core/MainThreadQueue.h"

namespace engine {

namespace {
// Stepped time is a sum of float frame lengths; a callback due at t fires in the frame that
// reaches t even when the sum lands a hair below it.
constexpr double kEpsilon = 1e-6;
}  // namespace

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::schedule(Callback callback, const void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key) {
    if (!callback) {
        return;
    }
    // The replaced timer is marked, not erased: this may run inside update, whose iterator could
    // be standing on it.
    for (auto& timer : timers_) {
        if (!timer.removed && timer.target == target && timer.key == key) {
            timer.removed = true;
        }
    }
    Timer timer;
    timer.callback = std::move(callback);
    timer.target = target;
    timer.key = key;
    timer.interval = std::max(0.0f, interval);
    timer.delay = std::max(0.0f, delay);
    // Without a delay the first call comes after one full interval, or in the next update when the
    // interval is 0.
    timer.useDelay = delay > 0.0f;
    timer.repeat = repeat;
    timer.generation = ++generation_;
    timers_.push_back(std::move(timer));
    // Pausing acts on the whole target, so its other timers stop too; passing false does not
    // resume a target that is already paused.
    if (paused) {
        pauseTarget(target);
    }
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    for (auto& timer : timers_) {
        if (timer.target == target && timer.key == key) {
            timer.removed = true;
        }
    }
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    for (auto& timer : timers_) {
        if (timer.target == target) {
            timer.removed = true;
        }
    }
    // Forgets the pause too; otherwise a new object at the same address would start out paused.
    pausedTargets_.remove(target);
}

void Scheduler::unscheduleAll() {
    for (auto& timer : timers_) {
        timer.removed = true;
    }
    pausedTargets_.clear();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) {
        return !t.removed && t.target == target && t.key == key;
    });
}

void Scheduler::pauseTarget(const void* target) {
    if (!isTargetPaused(target)) {
        pausedTargets_.push_back(target);
    }
}

void Scheduler::resumeTarget(const void* target) {
    pausedTargets_.remove(target);
}

bool Scheduler::isTargetPaused(const void* target) const {
    return std::find(pausedTargets_.begin(), pausedTargets_.end(), target) != pausedTargets_.end();
}

void Scheduler::update(float frameDt) {
    const double dt = static_cast<double>(frameDt) * timeScale_;
    updating_ = true;
    const uint64_t lastGeneration = generation_;
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        Timer& t = *it;
        // Callbacks scheduled during this update start with the next one.
        if (t.removed || t.generation > lastGeneration || isTargetPaused(t.target)) {
            continue;
        }
        t.elapsed += dt;
        if (t.useDelay) {
            if (t.elapsed + kEpsilon < t.delay) {
                continue;
            }
            // Time past the delay counts toward the first interval: delay 0.5, interval 0.2 and a
            // step of 0.6 fire once and leave 0.1.
            t.elapsed -= t.delay;
            t.useDelay = false;
            double fired = t.delay;
            t.callback(static_cast<float>(fired));
            ++t.timesExecuted;
            // With repeat 2 the third call makes timesExecuted 3, which ends the timer.
            if (t.repeat != kRepeatForever && t.timesExecuted > t.repeat) {
                t.removed = true;
                continue;
            }
            // An every-frame timer has had its call for this frame and waits for the next update.
            if (t.interval <= 0.0) {
                t.elapsed = 0.0;
                continue;
            }
        }
        if (t.interval <= 0.0) {
            if (t.removed) {
                continue;
            }
            t.callback(frameDt);
            ++t.timesExecuted;
            t.elapsed = 0.0;
            if (t.repeat != kRepeatForever && t.timesExecuted > t.repeat) {
                t.removed = true;
            }
            continue;
        }
        // Fire once per interval crossed, carrying the rest over.
        while (!t.removed && t.elapsed + kEpsilon >= t.interval) {
            // With interval 0.25 and 0.6 gathered, the loop calls twice and keeps 0.1.
            t.elapsed -= t.interval;
            // The tolerance can fire a hair early, which would leave a tiny negative rest.
            if (t.elapsed < 0.0) {
                t.elapsed = 0.0;
            }
            t.callback(static_cast<float>(t.interval));
            ++t.timesExecuted;
            if (t.repeat != kRepeatForever && t.timesExecuted > t.repeat) {
                t.removed = true;
            }
        }
    }
    updating_ = false;
    // Erasing waits until here because a callback's function object must outlive its own call.
    timers_.remove_if([](const Timer& t) { return t.removed; });
}

}  // namespace engine

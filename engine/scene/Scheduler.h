#pragma once

#include <functional>
#include <list>
#include <string>

namespace engine {

// Runs timed callbacks on the stepped frame clock: every frame, every interval, a number of
// times or once after a delay. A callback belongs to a target (usually a Node) and a key;
// scheduling the same target and key again replaces it. Targets can be paused and resumed as a
// whole. Time accumulates in double precision and carries the remainder over, so a callback with
// interval t fires at exactly t, 2t, ... of stepped time. Main thread only.
class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned int kRepeatForever = 0xfffffffe;

    Scheduler();
    ~Scheduler();

    // interval 0: every frame (the callback gets the frame's dt). repeat: extra calls after the
    // first (kRepeatForever: no end). delay: time before the first call.
    void schedule(Callback callback, const void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(Callback callback, const void* target, float interval, bool paused,
                  const std::string& key) {
        schedule(std::move(callback), target, interval, kRepeatForever, 0.0f, paused, key);
    }
    void unschedule(const std::string& key, const void* target);
    void unscheduleAllForTarget(const void* target);
    void unscheduleAll();
    bool isScheduled(const std::string& key, const void* target) const;

    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // Time scale (1 normal); the dt passed to update is multiplied by it.
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    // Advances every callback by dt seconds.
    void update(float dt);

private:
    struct Timer {
        Callback callback;
        const void* target = nullptr;
        std::string key;
        double interval = 0.0;
        double delay = 0.0;
        double elapsed = 0.0;
        unsigned int repeat = 0;
        unsigned int timesExecuted = 0;
        bool useDelay = false;
        bool paused = false;
        bool removed = false;
        uint64_t generation = 0;
    };
    std::list<Timer> timers_;
    std::list<const void*> pausedTargets_;
    float timeScale_ = 1.0f;
    bool updating_ = false;
    uint64_t generation_ = 0;
};

}  // namespace engine

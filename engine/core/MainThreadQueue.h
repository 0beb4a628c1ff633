#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace engine {

// Tasks that other threads hand to the main thread. Any thread may post; the director
// drains the queue at the start of every frame on the main thread, in posting order.
// A task posted while the queue drains runs on the next drain.
class MainThreadQueue {
public:
    static MainThreadQueue& shared();

    void post(std::function<void()> task);

    // Runs every task posted before this call; returns how many ran.
    size_t drain();

    size_t pending() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace engine

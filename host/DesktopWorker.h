#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#ifdef __EMSCRIPTEN__
#include "engine/core/MainThreadQueue.h"

// A web page has no threads: the stand-ins' tasks run in order from the main-thread queue at
// the start of the next frame, always after the call that posted them has returned, as a
// result from another thread would.
class DesktopWorker {
public:
    void post(std::function<void()> task) {
        engine::MainThreadQueue::shared().post(std::move(task));
    }
    void waitIdle() { engine::MainThreadQueue::shared().drain(); }
    bool onWorkerThread() const { return false; }
};
#else
// One background thread that runs tasks in order: the desktop stand-ins deliver their results
// from here, as the phone's SDKs and Java part deliver theirs from threads of their own.
// The destructor runs what is still queued, then joins.
class DesktopWorker {
public:
    DesktopWorker() : thread_([this] { run(); }) {}
    ~DesktopWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    DesktopWorker(const DesktopWorker&) = delete;
    DesktopWorker& operator=(const DesktopWorker&) = delete;

    void post(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

    // Blocks until every task posted before the call has run (tests).
    void waitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
    }

    bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            busy_ = true;
            lock.unlock();
            task();
            lock.lock();
            busy_ = false;
            if (tasks_.empty())
                idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()> > tasks_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
#endif  // __EMSCRIPTEN__

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

namespace engine {

// The HTTP client on libcurl. send() queues a request and returns at once; one worker
// thread performs the transfers in order, and each response is posted to the main-thread
// queue, so the request's callback always runs on the main thread during a frame. TLS
// certificates and host names are always verified. The settings are taken when a request
// is sent.
class HttpClient {
public:
    static constexpr long kDefaultConnectTimeoutMillis = 10000;
    static constexpr long kDefaultTotalTimeoutMillis = 30000;
    static constexpr size_t kDefaultMaxResponseBytes = 4 * 1024 * 1024;

    static HttpClient* getInstance();
    // Stops the worker: the transfer under way is abandoned and queued ones are dropped,
    // without callbacks. The next getInstance() starts a new client.
    static void destroyInstance();

    void send(HttpRequest request);

    // Time allowed to establish the connection (including the TLS handshake).
    void setConnectTimeoutMillis(long millis) { connectTimeoutMillis_ = millis; }
    long getConnectTimeoutMillis() const { return connectTimeoutMillis_; }
    // Time allowed for the whole transfer.
    void setTotalTimeoutMillis(long millis) { totalTimeoutMillis_ = millis; }
    long getTotalTimeoutMillis() const { return totalTimeoutMillis_; }
    // A longer response body fails the request.
    void setMaxResponseBytes(size_t bytes) { maxResponseBytes_ = bytes; }
    size_t getMaxResponseBytes() const { return maxResponseBytes_; }

    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    struct Job {
        HttpRequest request;
        long connectTimeoutMillis;
        long totalTimeoutMillis;
        size_t maxResponseBytes;
    };

    HttpClient();
    void run();
    void perform(const Job& job);

    std::atomic<long> connectTimeoutMillis_{kDefaultConnectTimeoutMillis};
    std::atomic<long> totalTimeoutMillis_{kDefaultTotalTimeoutMillis};
    std::atomic<size_t> maxResponseBytes_{kDefaultMaxResponseBytes};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

}  // namespace engine

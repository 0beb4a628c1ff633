// The desktop's client on libcurl (opened by the first request, on the client's thread: see
// CurlLibrary.h); the web build has its own, on the browser's fetch (WebHttpClient.cpp).
#ifndef __EMSCRIPTEN__

#include "engine/net/HttpClient.h"

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/net/CurlLibrary.h"

namespace engine {

namespace {

// Runs HTTP transfers one at a time on a worker thread and hands each result to the main thread. A
// request enters through send(), which wraps it with the current limits as a job; run() takes jobs
// from the front of the queue and perform() carries each through curl. The curl callbacks fill the
// response through a Transfer on perform()'s stack. Two locks divide the work: this one guards the
// single instance, mutex_ guards the job queue. stopping_ ends both the waiting loop and a
// transfer under way.
std::mutex gInstanceMutex;

// The queue is touched first so that it outlives the client at exit: a worker finishing a
// transfer during shutdown must still find it.
std::unique_ptr<HttpClient>& instanceSlot() {
    MainThreadQueue::shared();
    static std::unique_ptr<HttpClient> instance;
    return instance;
}

// Per-transfer state the curl callbacks write into.
struct Transfer {
    // Borrowed, not owned: perform() holds the response until easy_perform has returned, and curl
    // calls back only during that call.
    HttpResponse* response;
    size_t maxBytes;
    bool tooLarge = false;
    const std::atomic<bool>* stopping;
};

// Any return other than the byte count offered makes curl give up. With a limit of 1000 and 900
// bytes held, a chunk of 100 is appended, while one of 101 sets tooLarge and nothing of it is
// kept.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    std::string& body = t->response->mutableData();
    if (body.size() + bytes > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    body.append(data, bytes);
    return bytes;
}

// Curl passes one header line per call, without a terminating zero. The count returned must be the
// untrimmed one, or curl takes it for a failure; the blank line that ends the headers is dropped.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    auto& headers = t->response->mutableHeaders();
    // A status line starts the headers of a new response (after a 100 Continue, say).
    if (line.rfind("HTTP/", 0) == 0) {
        headers.clear();
    } else if (!line.empty()) {
        headers.push_back(std::move(line));
    }
    return bytes;
}

// A nonzero return aborts the transfer, so shutdown need not wait for the total timeout.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->stopping->load() ? 1 : 0;
}

}  // namespace

HttpClient* HttpClient::getInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    auto& instance = instanceSlot();
    if (!instance) {
        instance.reset(new HttpClient());
    }
    return instance.get();
}

void HttpClient::destroyInstance() {
    // Declared outside the locked block so that the destructor, which joins the worker, runs after
    // the lock is released and getInstance() is not held up meanwhile.
    std::unique_ptr<HttpClient> old;
    {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        old = std::move(instanceSlot());
    }
}

HttpClient::HttpClient() {
    worker_ = std::thread([this] { run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock although it is atomic: otherwise the worker could find it false, miss
        // the notification and then sleep for good, leaving join() waiting.
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void HttpClient::send(HttpRequest request) {
    Job job{std::move(request), connectTimeoutMillis_.load(), totalTimeoutMillis_.load(),
            maxResponseBytes_.load()};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void HttpClient::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tested before the queue is touched, as front() on a queue emptied by the destructor
            // would be undefined.
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Outside the lock, so send() never waits for a transfer.
        perform(job);
    }
}

void HttpClient::perform(const Job& job) {
    const HttpRequest& request = job.request;
    // Shared with the posted closure, which keeps the response and its own request alive after the
    // job is gone.
    auto response = std::make_shared<HttpResponse>(request);
    Transfer transfer{response.get(), job.maxResponseBytes, false, &stopping_};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Opened by the first request, on this thread.
    std::string unavailable;
    const CurlLibrary* lib = CurlLibrary::shared(unavailable);
    CURL* curl = lib != nullptr ? lib->easy_init() : nullptr;
    if (curl == nullptr) {
        const std::string text =
            lib == nullptr ? "HTTP is not available: " + unavailable : "cannot start a transfer";
        response->setErrorText(text);
        engine::log("HttpClient: request \"%s\" failed: %s", request.getTag().c_str(),
                    text.c_str());
        if (request.getResponseCallback()) {
            MainThreadQueue::shared().post(
                [response] { response->getHttpRequest().getResponseCallback()(*response); });
        }
        return;
    }
    curl_slist* headers = nullptr;
    for (const auto& line : request.getHeaders()) {
        headers = lib->slist_append(headers, line.c_str());
    }
    lib->easy_setopt(curl, CURLOPT_URL, request.getUrl().c_str());
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for timeouts, which is unsafe with several threads.
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, job.connectTimeoutMillis);
    lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS, job.totalTimeoutMillis);
    // Refuses a body whose announced size is over the limit; onBody catches those that announce
    // none.
    lib->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(job.maxResponseBytes));
    lib->easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    lib->easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    lib->easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    lib->easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Without this curl never calls onProgress.
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const std::string& body = request.getRequestData();
    switch (request.getRequestType()) {
        case HttpRequest::Type::GET:
            lib->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            break;
        case HttpRequest::Type::POST:
        case HttpRequest::Type::PUT:
            lib->easy_setopt(curl, CURLOPT_POST, 1L);
            // Curl keeps this pointer without copying, so the job must outlive easy_perform. The
            // explicit size below lets the body contain zero bytes.
            lib->easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
            lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body.size()));
            if (request.getRequestType() == HttpRequest::Type::PUT) {
                // Changes only the method word; the body still goes out as for a POST.
                lib->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
            }
            break;
        case HttpRequest::Type::DELETE:
            lib->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
            break;
    }

    CURLcode rc = lib->easy_perform(curl);
    long status = 0;
    // Read before easy_cleanup frees the handle; stays 0 if no status line came.
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib->slist_free_all(headers);
    lib->easy_cleanup(curl);
    if (stopping_) {
        return;
    }

    // An HTTP error status is still CURLE_OK here: a 404 gives succeed true with code 404.
    if (rc == CURLE_OK) {
        response->setSucceed(true);
        response->setResponseCode(status);
    } else {
        std::string text;
        // The refusal in onBody reaches here as a plain write error, so the flag is what tells it
        // apart.
        if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            text = "response body larger than " + std::to_string(job.maxResponseBytes) + " bytes";
        } else {
            text = errorBuffer[0] != '\0' ? errorBuffer : lib->easy_strerror(rc);
        }
        response->setResponseCode(status);
        response->setErrorText(text);
        // A failed request exposes no partial body, though the status and headers received so far
        // remain.
        response->mutableData().clear();
        engine::log("HttpClient: request \"%s\" to %s failed: %s", request.getTag().c_str(),
                    request.getUrlForLog().c_str(), text.c_str());
    }

    if (request.getResponseCallback()) {
        MainThreadQueue::shared().post(
            [response] { response->getHttpRequest().getResponseCallback()(*response); });
    }
}

}  // namespace engine

#endif  // __EMSCRIPTEN__

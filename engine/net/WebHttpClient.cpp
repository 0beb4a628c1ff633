// The web build's HTTP client: the browser's fetch performs the transfers (a page has no
// threads to wait on sockets), and each response is posted to the main-thread queue, so the
// request's callback runs during a frame, as on the desktop. The browser checks certificates
// itself; a response larger than the limit fails the request.
#ifdef __EMSCRIPTEN__

#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/net/HttpClient.h"

namespace engine {

namespace {

// The queue is requested before the static slot exists: static objects are destroyed in reverse
// order of construction, so a queue first built by this call outlives the client.
std::unique_ptr<HttpClient>& instanceSlot() {
    MainThreadQueue::shared();
    static std::unique_ptr<HttpClient> instance;
    return instance;
}

// Bumped when the client goes away: transfers of an older client finish without callbacks.
unsigned gGeneration = 0;

// The record of one transfer, which travels as the fetch's userData from perform() to finish().
// headerPointers points into the strings of headerStore, so the store must not change once the
// pointers are taken.
struct Pending {
    std::shared_ptr<HttpResponse> response;
    size_t maxBytes;
    unsigned generation;
    std::string method;
    std::vector<std::string> headerStore;
    std::vector<const char*> headerPointers;
};

// GET leaves the switch for the final return, which also answers for a value outside the listed
// cases.
const char* methodName(HttpRequest::Type type) {
    switch (type) {
        case HttpRequest::Type::POST:
            return "POST";
        case HttpRequest::Type::PUT:
            return "PUT";
        case HttpRequest::Type::DELETE:
            return "DELETE";
        case HttpRequest::Type::GET:
            break;
    }
    return "GET";
}

// Splits the header block at line feeds and drops carriage returns and blank lines: "A: 1\r\nB:
// 2\r\n" becomes "A: 1" and "B: 2". The fetch must still be open here.
void readHeaders(emscripten_fetch_t* fetch, HttpResponse& response) {
    size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) {
        return;
    }
    // The extra byte takes the terminating NUL that the call writes; the resize below removes it
    // again.
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    text.resize(length);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        if (!line.empty()) {
            response.mutableHeaders().push_back(std::move(line));
        }
        // For a last line without a line feed, end is the text's size, so start passes it and the
        // loop stops.
        start = end + 1;
    }
}

// Takes back the record that perform() released, so each return path frees it. The body and
// headers are copied out before the fetch is closed, because closing releases the fetch's own
// memory.
void finish(emscripten_fetch_t* fetch, bool transferred) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(fetch->userData));
    // A transfer started at generation 0 whose client has since been destroyed finds 1 here: it
    // closes the fetch and posts nothing.
    if (pending->generation != gGeneration) {
        emscripten_fetch_close(fetch);
        return;
    }
    HttpResponse& response = *pending->response;
    const HttpRequest& request = response.getHttpRequest();
    // The status is stored before the outcome is decided, so a 200 response over the size limit
    // fails but still reports 200.
    response.setResponseCode(fetch->status);
    // The fetch reports a response with an error status (404, 500) through onerror as well;
    // like curl's client, this one counts every complete response as a success.
    bool complete = transferred || fetch->status != 0;
    std::string error;
    // The limit is inclusive: with maxBytes at 1000, a body of 1000 bytes passes and one of 1001
    // fails.
    if (complete && static_cast<size_t>(fetch->numBytes) > pending->maxBytes) {
        error = "response body larger than " + std::to_string(pending->maxBytes) + " bytes";
    } else if (!complete) {
        // The fallback text keeps the error from being empty, and an empty error is what marks
        // success below.
        error = fetch->statusText[0] != '\0' ? fetch->statusText : "the transfer failed";
    }
    if (error.empty()) {
        response.setSucceed(true);
        response.mutableData().assign(fetch->data, static_cast<size_t>(fetch->numBytes));
        readHeaders(fetch, response);
    } else {
        response.setErrorText(error);
        engine::log("HttpClient: request \"%s\" to %s failed: %s", request.getTag().c_str(),
                    request.getUrlForLog().c_str(), error.c_str());
    }
    emscripten_fetch_close(fetch);
    if (request.getResponseCallback()) {
        // The queued task shares ownership of the response, since the pending record is gone by
        // the time the callback runs.
        std::shared_ptr<HttpResponse> shared = pending->response;
        MainThreadQueue::shared().post(
            [shared] { shared->getHttpRequest().getResponseCallback()(*shared); });
    }
}

void onSuccess(emscripten_fetch_t* fetch) {
    finish(fetch, true);
}

void onError(emscripten_fetch_t* fetch) {
    finish(fetch, false);
}

}  // namespace

HttpClient* HttpClient::getInstance() {
    auto& instance = instanceSlot();
    if (!instance) {
        instance.reset(new HttpClient());
    }
    return instance.get();
}

void HttpClient::destroyInstance() {
    instanceSlot().reset();
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
    ++gGeneration;
}

void HttpClient::send(HttpRequest request) {
    // The limits are read once here, so changing a timeout later does not affect a request already
    // sent.
    Job job{std::move(request), connectTimeoutMillis_.load(), totalTimeoutMillis_.load(),
            maxResponseBytes_.load()};
    perform(job);
}

void HttpClient::perform(const Job& job) {
    auto pending = std::make_unique<Pending>();
    pending->response = std::make_shared<HttpResponse>(job.request);
    pending->maxBytes = job.maxResponseBytes;
    pending->generation = gGeneration;
    pending->method = methodName(job.request.getRequestType());
    // Fetch wants names and values as separate strings: "Accept: text/html" is stored as "Accept"
    // and "text/html". A line without a colon is skipped, and "X-Empty:" gets an empty value.
    for (const std::string& line : job.request.getHeaders()) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        size_t valueStart = line.find_first_not_of(' ', colon + 1);
        pending->headerStore.push_back(line.substr(0, colon));
        pending->headerStore.push_back(valueStart == std::string::npos ? std::string()
                                                                       : line.substr(valueStart));
    }
    // Pointers are taken in a second pass because a growing headerStore may move its strings and
    // leave earlier pointers dangling. The closing nullptr ends the list for the fetch.
    for (const std::string& part : pending->headerStore) {
        pending->headerPointers.push_back(part.c_str());
    }
    pending->headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // At most size - 1 characters are copied, so the last byte keeps the zero that the init call
    // put there.
    std::strncpy(attr.requestMethod, pending->method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(job.totalTimeoutMillis);
    attr.requestHeaders = pending->headerPointers.data();
    // The body pointer must come from the request copy inside the pending response: the job
    // belongs to send() and is gone while the transfer still runs.
    const HttpRequest& request = pending->response->getHttpRequest();
    if (request.getRequestType() == HttpRequest::Type::POST ||
        request.getRequestType() == HttpRequest::Type::PUT) {
        attr.requestData = request.getRequestData().data();
        attr.requestDataSize = request.getRequestData().size();
    }
    attr.onsuccess = onSuccess;
    attr.onerror = onError;
    attr.userData = pending.get();
    std::string url = request.getUrl();
    // The fetch keeps the pointers until it finishes; finish() takes the record back.
    Pending* owned = pending.release();
    if (emscripten_fetch(&attr, url.c_str()) == nullptr) {
        delete owned;
    }
}

}  // namespace engine

#endif  // __EMSCRIPTEN__

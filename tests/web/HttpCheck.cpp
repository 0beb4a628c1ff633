// The engine's HTTP client in a browser page, against the test server that served the page
// (run_web_test.py answers /__http/...): statuses, bodies, header lines both ways, the body
// size limit and a refused connection. Sends its findings to /__report/http.txt.
#include <emscripten.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpResponse.h"

namespace {

// One request with the size limit it runs under and the test of its answer.
struct Case {
    std::string name;
    engine::HttpRequest request;
    size_t maxBytes;
    std::function<std::string(const engine::HttpResponse&)> check;  // empty when right
};

// Filled completely by buildCases() before main() takes pointers to the elements; adding a case
// later could move them and leave the callbacks with dangling pointers.
std::vector<Case> cases;
// Goes up once per callback, pass or fail. The report waits until it equals the number of cases,
// so a request that never answers holds the report back.
size_t answered = 0;
std::string findings;
bool sent = false;

// Compares whole lines, case included: "x-reply: yes" does not match "X-Reply: yes".
bool hasHeader(const engine::HttpResponse& r, const std::string& line) {
    for (const std::string& h : r.getResponseHeaders()) {
        if (h == line) {
            return true;
        }
    }
    return false;
}

engine::HttpRequest request(engine::HttpRequest::Type type, const std::string& url) {
    engine::HttpRequest r;
    r.setRequestType(type);
    r.setUrl(url);
    r.setTag(url);
    return r;
}

void buildCases() {
    using Type = engine::HttpRequest::Type;
    using Response = engine::HttpResponse;
    engine::HttpRequest get = request(Type::GET, "/__http/echo");
    get.addHeader("X-Check: one two");
    cases.push_back({"get with a header", get, 4096, [](const Response& r) -> std::string {
                         if (!r.isSucceed() || r.getResponseCode() != 200)
                             return "status " + std::to_string(r.getResponseCode());
                         // Both echo cases expect method, body and X-Check value with a blank
                         // between them. The GET has no body, hence two blanks here; the POST
                         // sends no such header, hence its trailing blank.
                         if (r.getResponseData() != "GET  one two")
                             return "body '" + r.getResponseData() + "'";
                         if (!hasHeader(r, "x-reply: yes"))
                             return "no x-reply header";
                         return {};
                     }});
    engine::HttpRequest post = request(Type::POST, "/__http/echo");
    post.setRequestData("name=%E3%81%82&day=5");
    cases.push_back({"post with a body", post, 4096, [](const Response& r) -> std::string {
                         if (r.getResponseData() != "POST name=%E3%81%82&day=5 ")
                             return "body '" + r.getResponseData() + "'";
                         return {};
                     }});
    cases.push_back({"missing page", request(Type::GET, "/__http/missing"), 4096,
                     [](const Response& r) -> std::string {
                         // A 404 is still expected to count as succeeded: the flag tells that an
                         // answer arrived, and the code tells what it was.
                         if (!r.isSucceed() || r.getResponseCode() != 404)
                             return "status " + std::to_string(r.getResponseCode());
                         return {};
                     }});
    cases.push_back({"body over the limit", request(Type::GET, "/__http/big"), 1000,
                     [](const Response& r) -> std::string {
                         if (r.isSucceed())
                             return "succeeded";
                         // The error text has to name the limit set for this case, and no part of
                         // the body may be kept.
                         if (r.getErrorText().find("larger than 1000") == std::string::npos)
                             return "error '" + r.getErrorText() + "'";
                         if (!r.getResponseData().empty())
                             return "kept a body";
                         return {};
                     }});
    cases.push_back({"refused connection", request(Type::GET, "http://127.0.0.1:1/"), 4096,
                     [](const Response& r) -> std::string {
                         // With no answer from a server there is no status, so the code has to be
                         // 0 and the reason has to be in the error text.
                         if (r.isSucceed() || r.getResponseCode() != 0)
                             return "status " + std::to_string(r.getResponseCode());
                         if (r.getErrorText().empty())
                             return "no error text";
                         return {};
                     }});
}

void frame() {
    // Runs the queued work before the count is tested, so an answer delivered here counts in the
    // same frame.
    engine::MainThreadQueue::shared().drain();
    if (!sent && answered == cases.size()) {
        // The loop goes on after the report, so this keeps later frames from posting it again.
        sent = true;
        // The text is copied into a JavaScript string before the call returns. The "done" post
        // waits for the first fetch, so it can't overtake the findings.
        EM_ASM(
            {
                fetch("/__report/http.txt", {method : "POST", body : UTF8ToString($0)})
                    .then(function() { return fetch("/__report/done", {method : "POST"}); });
            },
            findings.c_str());
    }
}

}  // namespace

int main() {
    buildCases();
    engine::HttpClient* client = engine::HttpClient::getInstance();
    for (Case& c : cases) {
        // The limit is set on the shared client, not on the request, so it has to be set again
        // before each send.
        client->setMaxResponseBytes(c.maxBytes);
        engine::HttpRequest r = c.request;
        // Points into the global list, which outlives main()'s loop; the answers may arrive after
        // this function has returned.
        const Case* which = &c;
        r.setResponseCallback([which](const engine::HttpResponse& response) {
            std::string problem = which->check(response);
            findings += (problem.empty() ? "ok " : "FAILED ") + which->name +
                        (problem.empty() ? "" : ": " + problem) + "\n";
            ++answered;
        });
        client->send(r);
    }
    // A rate of 0 ties frame() to the browser's own animation frames, and false lets this call
    // return, so main() ends while the page keeps running.
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}

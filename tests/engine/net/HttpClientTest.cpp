/*
 * Sends requests through the shared HttpClient to small servers on the loopback address and checks
 * what reaches the callbacks. A response is posted to the shared MainThreadQueue and its callback
 * runs when the test thread drains that queue, which waitFor does in place of a frame loop. The
 * callbacks copy what they saw into deliveries_, which the tests then compare with the servers'
 * replies. Client, queue and log sink are process-wide, so SetUp brings them to a known state each
 * time.
 */
#include "engine/net/HttpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "tests/support/LocalHttpServer.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

// What a callback saw, and on which thread it ran.
struct Delivery {
    bool succeed = false;
    long status = 0;
    std::string body, error, tag;
    std::vector<std::string> headers;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops responses left over from an earlier test, whose callbacks point at a fixture that
        // no longer exists.
        MainThreadQueue::shared().clear();
        client()->setConnectTimeoutMillis(2000);
        client()->setTotalTimeoutMillis(5000);
        // One test lowers this cap, so it is set afresh for each.
        client()->setMaxResponseBytes(HttpClient::kDefaultMaxResponseBytes);
        setLogSink([](const std::string&) {});
    }
    void TearDown() override {
        setLogSink({});
        client()->setConnectTimeoutMillis(HttpClient::kDefaultConnectTimeoutMillis);
        client()->setTotalTimeoutMillis(HttpClient::kDefaultTotalTimeoutMillis);
    }
    static HttpClient* client() { return HttpClient::getInstance(); }

    HttpRequest request(HttpRequest::Type type, const std::string& url, const std::string& tag) {
        HttpRequest r;
        r.setRequestType(type);
        r.setUrl(url);
        r.setTag(tag);
        // Copies every field, so a delivery doesn't depend on how long the response object lives.
        // The callback captures this fixture and must not run after it is gone.
        r.setResponseCallback([this](const HttpResponse& response) {
            deliveries_.push_back({response.isSucceed(), response.getResponseCode(),
                                   response.getResponseData(), response.getErrorText(),
                                   response.getTag(), response.getResponseHeaders(),
                                   std::this_thread::get_id()});
        });
        return r;
    }

    // Plays the frame loop's part: drains the main-thread queue until n responses arrived.
    void waitFor(size_t n) {
        // Longer than the 5 s total timeout, so a transfer that times out is still delivered
        // before waiting ends. The loop stops at n deliveries or at the deadline, and the
        // assertion tells which.
        auto deadline = std::chrono::steady_clock::now() + 15s;
        while (deliveries_.size() < n && std::chrono::steady_clock::now() < deadline) {
            MainThreadQueue::shared().drain();
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_EQ(deliveries_.size(), n);
        for (const auto& d : deliveries_) {
            EXPECT_EQ(d.thread, mainThread_);
        }
    }

    std::thread::id mainThread_ = std::this_thread::get_id();
    // Filled while draining, on the test's own thread, so it needs no lock.
    std::vector<Delivery> deliveries_;
};

TEST_F(HttpClientTest, PostSendsHeadersAndBodyAndDeliversTheAnswer) {
    LocalHttpServer server([](const LocalHttpServer::Request&) {
        return LocalHttpServer::answer(201, "{\"USERID\":4711}", {"X-Reply: yes"});
    });
    HttpRequest r = request(HttpRequest::Type::POST, server.url("/velda/post?x=1"), "VELDA");
    r.setHeaders({"Authorization: Basic dXNlcjpwYXNz", "X-Extra: two words"});
    r.setRequestData("pn=a&pv=1.0&lang=ja&json=1");
    client()->send(r);
    waitFor(1);

    auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/velda/post?x=1");
    // Header names are looked up in lower case although they were sent capitalised; the values
    // keep their case.
    EXPECT_EQ(received[0].headers["authorization"], "Basic dXNlcjpwYXNz");
    EXPECT_EQ(received[0].headers["x-extra"], "two words");
    EXPECT_EQ(received[0].body, "pn=a&pv=1.0&lang=ja&json=1");

    const Delivery& d = deliveries_[0];
    EXPECT_TRUE(d.succeed);
    EXPECT_EQ(d.status, 201);
    EXPECT_EQ(d.body, "{\"USERID\":4711}");
    EXPECT_EQ(d.tag, "VELDA");
    EXPECT_TRUE(d.error.empty());
    // Response headers are whole "Name: value" lines without a line ending, as the exact
    // comparison requires.
    EXPECT_NE(std::find(d.headers.begin(), d.headers.end(), "X-Reply: yes"), d.headers.end());
}

TEST_F(HttpClientTest, EveryStatusArrivesWithItsBody) {
    const std::map<std::string, LocalHttpServer::Reply> replies = {
        {"/ok", LocalHttpServer::answer(200, "fine")},
        {"/missing", LocalHttpServer::answer(404, "not here")},
        {"/broken", LocalHttpServer::answer(500, "<html>error page</html>")},
        {"/empty", LocalHttpServer::answer(204, "")},
        {"/chunked", LocalHttpServer::answer(200, std::string(5000, 'c'), {}, true)},
    };
    LocalHttpServer server([&](const LocalHttpServer::Request& r) { return replies.at(r.path); });
    for (const auto& [path, reply] : replies) {
        // The path doubles as the tag, so each delivery finds its expected reply whatever order
        // they arrive in.
        client()->send(request(HttpRequest::Type::GET, server.url(path), path));
    }
    waitFor(replies.size());
    for (const Delivery& d : deliveries_) {
        SCOPED_TRACE(d.tag);
        const auto& expected = replies.at(d.tag);
        // Success means the transfer completed, not that the status was good: the 404 and 500
        // replies count as succeeded too, so callers have to look at the status themselves.
        EXPECT_TRUE(d.succeed) << d.error;
        EXPECT_EQ(d.status, expected.status);
        EXPECT_EQ(d.body, expected.body);
    }
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.method, "GET");
    }
}

// Every way a transfer can fail reaches the callback as an error, on the main thread.
TEST_F(HttpClientTest, FailuresReachTheCallbackAsErrors) {
    LocalHttpServer silent([](const LocalHttpServer::Request&) {
        LocalHttpServer::Reply reply;
        reply.silent = true;
        return reply;
    });
    // The same 5000 bytes go out either with a length announced or in chunks, so the cap has to
    // work both from the header and while data is still arriving.
    LocalHttpServer big([](const LocalHttpServer::Request& r) {
        return LocalHttpServer::answer(200, std::string(5000, 'b'), {}, r.path == "/chunked");
    });
    int closedPort;
    {
        // Borrows a free port: the server closes at the end of the block, so nothing should be
        // listening there when the client connects.
        LocalHttpServer gone(
            [](const LocalHttpServer::Request&) { return LocalHttpServer::Reply{}; });
        closedPort = gone.port();
    }
    struct Case {
        std::string name, url, errorPart;
    };
    // An empty errorPart is found in any text, so those cases just need some error. "imed out"
    // leaves off the first letter to match either capitalisation.
    const std::vector<Case> cases = {
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/", ""},
        {"time-out", silent.url("/"), "imed out"},
        {"tls to a plain server", "https://127.0.0.1:" + std::to_string(big.port()) + "/", "SSL"},
        {"body over the cap", big.url("/sized"), "larger than 1000 bytes"},
        {"chunked body over the cap", big.url("/chunked"), "larger than 1000 bytes"},
        {"not http at all", "file:///etc/passwd", ""},
    };
    // Keeps the case of the silent server short. Both limits are set before the first send so that
    // they cover all the requests.
    client()->setTotalTimeoutMillis(400);
    client()->setMaxResponseBytes(1000);
    for (const Case& c : cases) {
        client()->send(request(HttpRequest::Type::GET, c.url, c.name));
    }
    waitFor(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Matches by position, so this relies on responses arriving in the order the requests were
        // sent, even when one has to time out first.
        const Delivery& d = deliveries_[i];
        EXPECT_EQ(d.tag, cases[i].name);
        EXPECT_FALSE(d.succeed);
        EXPECT_FALSE(d.error.empty());
        EXPECT_NE(d.error.find(cases[i].errorPart), std::string::npos) << d.error;
        EXPECT_TRUE(d.body.empty());
    }
}

// Runs a program (no shell) with its output discarded; returns its pid, or -1.
pid_t spawn(const std::vector<std::string>& args) {
    // The pointers lead into args, which outlives the call. The array must end with a null
    // pointer, and the const_cast is there because the argv parameter isn't declared with const
    // characters.
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Looks the program up in PATH and returns an error number instead of setting errno. The
    // actions are destroyed on both outcomes.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// True only for a program that started and exited by itself with status 0; death by a signal
// counts as failure. The test of pid comes first because waitpid with -1 would wait for any child.
bool runToEnd(const std::vector<std::string>& args) {
    pid_t pid = spawn(args);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Tells whether something accepts connections on the loopback port; it sends nothing and closes at
// once.
bool canConnect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// A real TLS server whose certificate no authority signed: the client must refuse it.
TEST_F(HttpClientTest, SelfSignedCertificateIsRefused) {
    std::string pattern = (std::filesystem::temp_directory_path() / "omb-tls-XXXXXX").string();
    std::string dir = mkdtemp(pattern.data());
    std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    if (!runToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                   "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert, "-days",
                   "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"})) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "openssl is not available";
    }
    int port;
    {
        LocalHttpServer placeholder(
            [](const LocalHttpServer::Request&) { return LocalHttpServer::Reply{}; });
        // s_server needs a port number up front, so a short-lived server finds a free one and
        // gives it up again.
        port = placeholder.port();
    }
    pid_t server = spawn({"openssl", "s_server", "-quiet", "-accept", std::to_string(port), "-cert",
                          cert, "-key", key, "-www"});
    ASSERT_GT(server, 0);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits until the server listens; a request sent too early would fail with a refused
    // connection and not with the certificate error.
    while (!canConnect(port) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    client()->send(request(HttpRequest::Type::GET,
                           "https://127.0.0.1:" + std::to_string(port) + "/", "self-signed"));
    waitFor(1);
    // Stops and reaps the server and removes the files before checking, so a failed expectation
    // leaves nothing behind. A failed assertion inside waitFor leaves that helper alone, so this
    // still runs.
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(dir);

    EXPECT_FALSE(deliveries_[0].succeed);
    EXPECT_NE(deliveries_[0].error.find("certificate"), std::string::npos) << deliveries_[0].error;
}

TEST_F(HttpClientTest, ResponseWaitsInTheQueueUntilTheMainThreadDrainsIt) {
    LocalHttpServer server(
        [](const LocalHttpServer::Request&) { return LocalHttpServer::answer(200, "x"); });
    client()->send(request(HttpRequest::Type::GET, server.url(), "queued"));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Looks at pending without draining, so the response arrives in the queue while no callback
    // can run; the empty deliveries_ below shows that the network thread didn't call it directly.
    while (MainThreadQueue::shared().pending() == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(deliveries_.empty());
    EXPECT_EQ(MainThreadQueue::shared().drain(), 1u);
    ASSERT_EQ(deliveries_.size(), 1u);
    EXPECT_EQ(deliveries_[0].thread, mainThread_);
}

TEST_F(HttpClientTest, RequestWithoutCallbackIsStillSent) {
    LocalHttpServer server(
        [](const LocalHttpServer::Request&) { return LocalHttpServer::Reply{}; });
    HttpRequest r;
    r.setRequestType(HttpRequest::Type::POST);
    r.setUrl(server.url("/fire-and-forget"));
    client()->send(r);
    // Serves as a marker: the first request has no callback to wait for, but once this later one
    // is answered the server must have seen both.
    client()->send(request(HttpRequest::Type::GET, server.url("/after"), "after"));
    waitFor(1);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].path, "/fire-and-forget");
}

TEST_F(HttpClientTest, ShutdownAbandonsTheTransferUnderWayWithoutCallbacks) {
    LocalHttpServer silent([](const LocalHttpServer::Request&) {
        LocalHttpServer::Reply reply;
        reply.silent = true;
        return reply;
    });
    client()->send(request(HttpRequest::Type::GET, silent.url("/slow"), "slow"));
    client()->send(request(HttpRequest::Type::GET, silent.url("/queued"), "queued"));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits until the first request has reached the server, so that shutdown meets a transfer
    // under way and another still waiting.
    while (silent.requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    auto start = std::chrono::steady_clock::now();
    HttpClient::destroyInstance();
    // Less than the 5 s total timeout, which shows that shutdown aborts the transfer and doesn't
    // sit out the silent server.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    // Draining afterwards would run any callback that shutdown had still queued. The server saw a
    // single request, so the waiting one was dropped unsent.
    MainThreadQueue::shared().drain();
    EXPECT_TRUE(deliveries_.empty());
    EXPECT_EQ(silent.requests().size(), 1u);
}

}  // namespace
}  // namespace engine

#include "engine/net/HttpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

// A tiny HTTP/1.1 server on 127.0.0.1 that answers each connection from a handler and
// remembers what it was sent. One connection at a time, closed after each answer.
class TestServer {
public:
    struct Received {
        std::string method, path, body;
        std::map<std::string, std::string> headers;  // names in lower case
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::string> headers;
        bool chunked = false;
        bool silent = false;  // never answer; hold the connection open
    };
    using Handler = std::function<Reply(const Received&)>;
    static Reply answer(int status, std::string body, std::vector<std::string> headers = {},
                        bool chunked = false) {
        Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        reply.headers = std::move(headers);
        reply.chunked = chunked;
        return reply;
    }

    explicit TestServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        listen(listener_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    ~TestServer() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }
    std::vector<Received> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    bool waitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!stop_) {
            if (poll(&p, 1, 20) > 0) {
                return true;
            }
        }
        return false;
    }

    void serve() {
        while (waitReadable(listener_)) {
            int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                handle(client);
                close(client);
            }
        }
    }

    void handle(int client) {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos) {
            if (!waitReadable(client)) {
                return;
            }
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            data.append(buffer, static_cast<size_t>(n));
            if (!std::isupper(static_cast<unsigned char>(data[0]))) {
                // Not HTTP at all (a TLS handshake, say): answer in plain text.
                sendAll(client, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                return;
            }
            headerEnd = data.find("\r\n\r\n");
        }
        Received r = parse(data.substr(0, headerEnd));
        size_t bodyLength =
            r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
        r.body = data.substr(headerEnd + 4);
        while (r.body.size() < bodyLength && waitReadable(client)) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            r.body.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(r);
        }
        Reply reply = handler_(r);
        if (reply.silent) {
            while (!stop_) {
                std::this_thread::sleep_for(10ms);
            }
            return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Whatever\r\n";
        for (const auto& h : reply.headers) {
            out += h + "\r\n";
        }
        out += "Connection: close\r\n";
        if (reply.chunked) {
            out += "Transfer-Encoding: chunked\r\n\r\n";
            for (size_t i = 0; i < reply.body.size(); i += 1000) {
                std::string piece = reply.body.substr(i, 1000);
                char size[16];
                std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
                out += size + piece + "\r\n";
            }
            out += "0\r\n\r\n";
        } else {
            out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
        }
        sendAll(client, out);
    }

    static Received parse(const std::string& head) {
        Received r;
        size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        size_t space1 = requestLine.find(' ');
        size_t space2 = requestLine.find(' ', space1 + 1);
        r.method = requestLine.substr(0, space1);
        r.path = requestLine.substr(space1 + 1, space2 - space1 - 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t end = head.find("\r\n", pos);
            if (end == std::string::npos) {
                end = head.size();
            }
            std::string line = head.substr(pos, end - pos);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(), ::tolower);
                size_t valueStart = line.find_first_not_of(' ', colon + 1);
                r.headers[name] = valueStart == std::string::npos ? "" : line.substr(valueStart);
            }
            pos = end + 2;
        }
        return r;
    }

    static void sendAll(int fd, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<size_t>(n);
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Received> received_;
};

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
        MainThreadQueue::shared().clear();
        client()->setConnectTimeoutMillis(2000);
        client()->setTotalTimeoutMillis(5000);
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
    std::vector<Delivery> deliveries_;
};

TEST_F(HttpClientTest, PostSendsHeadersAndBodyAndDeliversTheAnswer) {
    TestServer server([](const TestServer::Received&) {
        return TestServer::answer(201, "{\"USERID\":4711}", {"X-Reply: yes"});
    });
    HttpRequest r = request(HttpRequest::Type::POST, server.url("/velda/post?x=1"), "VELDA");
    r.setHeaders({"Authorization: Basic dXNlcjpwYXNz", "X-Extra: two words"});
    r.setRequestData("pn=a&pv=1.0&lang=ja&json=1");
    client()->send(r);
    waitFor(1);

    auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/velda/post?x=1");
    EXPECT_EQ(received[0].headers["authorization"], "Basic dXNlcjpwYXNz");
    EXPECT_EQ(received[0].headers["x-extra"], "two words");
    EXPECT_EQ(received[0].body, "pn=a&pv=1.0&lang=ja&json=1");

    const Delivery& d = deliveries_[0];
    EXPECT_TRUE(d.succeed);
    EXPECT_EQ(d.status, 201);
    EXPECT_EQ(d.body, "{\"USERID\":4711}");
    EXPECT_EQ(d.tag, "VELDA");
    EXPECT_TRUE(d.error.empty());
    EXPECT_NE(std::find(d.headers.begin(), d.headers.end(), "X-Reply: yes"), d.headers.end());
}

TEST_F(HttpClientTest, EveryStatusArrivesWithItsBody) {
    const std::map<std::string, TestServer::Reply> replies = {
        {"/ok", TestServer::answer(200, "fine")},
        {"/missing", TestServer::answer(404, "not here")},
        {"/broken", TestServer::answer(500, "<html>error page</html>")},
        {"/empty", TestServer::answer(204, "")},
        {"/chunked", TestServer::answer(200, std::string(5000, 'c'), {}, true)},
    };
    TestServer server([&](const TestServer::Received& r) { return replies.at(r.path); });
    for (const auto& [path, reply] : replies) {
        client()->send(request(HttpRequest::Type::GET, server.url(path), path));
    }
    waitFor(replies.size());
    for (const Delivery& d : deliveries_) {
        SCOPED_TRACE(d.tag);
        const auto& expected = replies.at(d.tag);
        EXPECT_TRUE(d.succeed) << d.error;
        EXPECT_EQ(d.status, expected.status);
        EXPECT_EQ(d.body, expected.body);
    }
    for (const auto& r : server.received()) {
        EXPECT_EQ(r.method, "GET");
    }
}

// Every way a transfer can fail reaches the callback as an error, on the main thread.
TEST_F(HttpClientTest, FailuresReachTheCallbackAsErrors) {
    TestServer silent([](const TestServer::Received&) {
        TestServer::Reply reply;
        reply.silent = true;
        return reply;
    });
    TestServer big([](const TestServer::Received& r) {
        return TestServer::answer(200, std::string(5000, 'b'), {}, r.path == "/chunked");
    });
    int closedPort;
    {
        TestServer gone([](const TestServer::Received&) { return TestServer::Reply{}; });
        closedPort = gone.port();
    }
    struct Case {
        std::string name, url, errorPart;
    };
    const std::vector<Case> cases = {
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/", ""},
        {"time-out", silent.url("/"), "imed out"},
        {"tls to a plain server", "https://127.0.0.1:" + std::to_string(big.port()) + "/", "SSL"},
        {"body over the cap", big.url("/sized"), "larger than 1000 bytes"},
        {"chunked body over the cap", big.url("/chunked"), "larger than 1000 bytes"},
        {"not http at all", "file:///etc/passwd", ""},
    };
    client()->setTotalTimeoutMillis(400);
    client()->setMaxResponseBytes(1000);
    for (const Case& c : cases) {
        client()->send(request(HttpRequest::Type::GET, c.url, c.name));
    }
    waitFor(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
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
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool runToEnd(const std::vector<std::string>& args) {
    pid_t pid = spawn(args);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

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
        TestServer placeholder([](const TestServer::Received&) { return TestServer::Reply{}; });
        port = placeholder.port();
    }
    pid_t server = spawn({"openssl", "s_server", "-quiet", "-accept", std::to_string(port), "-cert",
                          cert, "-key", key, "-www"});
    ASSERT_GT(server, 0);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!canConnect(port) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    client()->send(request(HttpRequest::Type::GET,
                           "https://127.0.0.1:" + std::to_string(port) + "/", "self-signed"));
    waitFor(1);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(dir);

    EXPECT_FALSE(deliveries_[0].succeed);
    EXPECT_NE(deliveries_[0].error.find("certificate"), std::string::npos) << deliveries_[0].error;
}

TEST_F(HttpClientTest, ResponseWaitsInTheQueueUntilTheMainThreadDrainsIt) {
    TestServer server([](const TestServer::Received&) { return TestServer::answer(200, "x"); });
    client()->send(request(HttpRequest::Type::GET, server.url(), "queued"));
    auto deadline = std::chrono::steady_clock::now() + 10s;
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
    TestServer server([](const TestServer::Received&) { return TestServer::Reply{}; });
    HttpRequest r;
    r.setRequestType(HttpRequest::Type::POST);
    r.setUrl(server.url("/fire-and-forget"));
    client()->send(r);
    client()->send(request(HttpRequest::Type::GET, server.url("/after"), "after"));
    waitFor(1);
    ASSERT_EQ(server.received().size(), 2u);
    EXPECT_EQ(server.received()[0].path, "/fire-and-forget");
}

TEST_F(HttpClientTest, ShutdownAbandonsTheTransferUnderWayWithoutCallbacks) {
    TestServer silent([](const TestServer::Received&) {
        TestServer::Reply reply;
        reply.silent = true;
        return reply;
    });
    client()->send(request(HttpRequest::Type::GET, silent.url("/slow"), "slow"));
    client()->send(request(HttpRequest::Type::GET, silent.url("/queued"), "queued"));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (silent.received().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    auto start = std::chrono::steady_clock::now();
    HttpClient::destroyInstance();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    MainThreadQueue::shared().drain();
    EXPECT_TRUE(deliveries_.empty());
    EXPECT_EQ(silent.received().size(), 1u);
}

}  // namespace
}  // namespace engine

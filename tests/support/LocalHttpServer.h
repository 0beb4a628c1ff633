/*
 * Listens on a loopback port from construction until destruction and answers from a background
 * thread. That thread takes a connection, reads the request, stores it, asks the handler for a
 * reply, sends it and closes the socket. The handler therefore runs on the server's thread, not on
 * the test's. The list of requests is shared between threads under a mutex, and an atomic flag,
 * looked at in the waiting loops, lets the destructor end the thread.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the tests: answers every request from a handler
// and remembers what it was sent. One connection at a time, closed after the answer.
class LocalHttpServer {
public:
    // path is the target just as it was sent, with any query and nothing decoded. When a header
    // name repeats, the last value is kept.
    struct Request {
        std::string method, path, body;
        std::map<std::string, std::string> headers;  // names in lower case
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::string> headers;  // whole lines, "Name: value"
        bool chunked = false;              // body sent in pieces of 1000 bytes
        bool silent = false;               // never answer; hold the connection open
    };
    using Handler = std::function<Reply(const Request&)>;
    static Reply answer(int status, std::string body, std::vector<std::string> headers = {},
                        bool chunked = false) {
        Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        reply.headers = std::move(headers);
        reply.chunked = chunked;
        return reply;
    }

    explicit LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system picks a free one and tests need no fixed number.
        // getsockname() then reads back which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 8);
        // Started in the constructor body because mutex_ and requests_ are declared after thread_
        // and must exist before serve() touches them.
        thread_ = std::thread([this] { serve(); });
    }
    // The order counts: raise the flag, wait for the thread, then close the listener. Closing it
    // earlier would leave the thread polling a descriptor that is gone or already reused.
    ~LocalHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // "http://127.0.0.1:<port>", without a path.
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path = "/") const { return address() + path; }
    int port() const { return port_; }
    // Returns a copy, so the caller can read it while the thread adds more. A request is stored
    // before its answer is sent, so a client that has its reply will find the request here.
    std::vector<Request> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    // Wakes at least every 20 ms to look at stop_ and gives false only when the server is
    // stopping. A closed connection also counts as readable; the recv() that follows then returns
    // 0.
    bool waitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!stop_) {
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void serve() {
        while (waitReadable(listener_)) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                handle(client);
                ::close(client);
            }
        }
    }

    // Returning early while reading leaves the request out of the list. serve() closes the socket
    // whichever way this ends.
    void handle(int client) {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos) {
            if (!waitReadable(client))
                return;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            data.append(buffer, static_cast<size_t>(n));
            // HTTP methods are written in capitals, while a TLS handshake starts with the byte
            // 0x16. Without this check the loop would go on waiting for a blank line that may
            // never come.
            if (!std::isupper(static_cast<unsigned char>(data[0]))) {
                // Not HTTP at all (a TLS handshake, say): answer in plain text.
                sendAll(client, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                return;
            }
            headerEnd = data.find("\r\n\r\n");
        }
        Request request = parseHead(data.substr(0, headerEnd));
        const size_t bodyLength = request.headers.count("content-length")
                                      ? std::stoul(request.headers["content-length"])
                                      : 0;
        // The reads above may already have brought part of the body. With headerEnd at 96 and 120
        // bytes read, the body starts at 100 and 20 bytes of it are here.
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < bodyLength && waitReadable(client)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        {
            // The lock is released before the handler runs, so a handler may itself call
            // requests() without a deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        const Reply reply = handler_(request);
        if (reply.silent) {
            // This holds the only server thread, so no other connection is answered until the
            // destructor sets stop_.
            while (!stop_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
        for (const std::string& header : reply.headers)
            out += header + "\r\n";
        out += "Connection: close\r\n";
        if (reply.chunked) {
            out += "Transfer-Encoding: chunked\r\n\r\n";
            // Each piece goes out as its size in hex, a line break, the bytes and another line
            // break. A body of 2500 bytes gives 3e8, 3e8 and 1f4, then the closing 0; an empty
            // body sends only the 0.
            for (size_t i = 0; i < reply.body.size(); i += 1000) {
                const std::string piece = reply.body.substr(i, 1000);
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

    // Expects the head without its closing blank line. In "GET /a HTTP/1.1" the spaces are at 3
    // and 6, so the path is the two characters from 4.
    static Request parseHead(const std::string& head) {
        Request request;
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const size_t space1 = first.find(' ');
        const size_t space2 = first.find(' ', space1 + 1);
        request.method = first.substr(0, space1);
        request.path = first.substr(space1 + 1, space2 - space1 - 1);
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            // The last header has no line break after it: the search gives npos, the line takes
            // the rest of the head and the loop ends.
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(
                start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ')
                ++valueStart;
            request.headers[name] = line.substr(valueStart);
        }
        return request;
    }

    // send() may take only part of the data, so the loop goes on from what was sent. MSG_NOSIGNAL
    // turns a client that has hung up into an error return instead of a SIGPIPE that would end the
    // test program; the rest is then dropped.
    static void sendAll(int fd, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Request> requests_;
};

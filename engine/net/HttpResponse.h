#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/net/HttpRequest.h"

namespace engine {

// What came back for one request: the HTTP status, the body and the header lines, or the
// error that stopped the transfer. Built by HttpClient's worker and handed to the request's
// callback on the main thread.
class HttpResponse {
public:
    explicit HttpResponse(HttpRequest request) : request_(std::move(request)) {}

    const HttpRequest& getHttpRequest() const { return request_; }
    const std::string& getTag() const { return request_.getTag(); }

    // True when a complete response arrived, whatever its status; false when the transfer
    // failed (refused, timed out, TLS, body too large, ...), with getErrorText() saying why.
    bool isSucceed() const { return succeed_; }
    // The HTTP status, 0 when no response arrived.
    long getResponseCode() const { return responseCode_; }
    const std::string& getResponseData() const { return data_; }
    // The header lines of the final response, without line ends ("Content-Type: text/html").
    const std::vector<std::string>& getResponseHeaders() const { return headers_; }
    const std::string& getErrorText() const { return errorText_; }

    // Filled in by the client.
    void setSucceed(bool succeed) { succeed_ = succeed; }
    void setResponseCode(long code) { responseCode_ = code; }
    std::string& mutableData() { return data_; }
    std::vector<std::string>& mutableHeaders() { return headers_; }
    void setErrorText(std::string text) { errorText_ = std::move(text); }

private:
    HttpRequest request_;
    bool succeed_ = false;
    long responseCode_ = 0;
    std::string data_;
    std::vector<std::string> headers_;
    std::string errorText_;
};

}  // namespace engine

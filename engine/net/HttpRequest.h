#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class HttpResponse;

// One HTTP request as the caller describes it: method, address, header lines, body, a tag
// that comes back with the response, and the function that receives the response on the
// main thread. A plain value; HttpClient::send copies it.
class HttpRequest {
public:
    enum class Type { GET, POST, PUT, DELETE };
    using Callback = std::function<void(const HttpResponse& response)>;

    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }

    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& getUrl() const { return url_; }
    // The address without query or user name, for log lines: either may carry secrets.
    std::string getUrlForLog() const {
        std::string address = url_.substr(0, url_.find_first_of("?#"));
        const size_t scheme = address.find("://");
        const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
        const size_t at = address.find('@', hostStart);
        const size_t slash = address.find('/', hostStart);
        if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
            address.erase(hostStart, at + 1 - hostStart);
        }
        return address;
    }

    // Whole header lines, "Name: value".
    void setHeaders(std::vector<std::string> headers) { headers_ = std::move(headers); }
    void addHeader(std::string line) { headers_.push_back(std::move(line)); }
    const std::vector<std::string>& getHeaders() const { return headers_; }

    // The body of a POST or PUT, sent byte for byte.
    void setRequestData(std::string data) { data_ = std::move(data); }
    void setRequestData(const char* data, size_t length) { data_.assign(data, length); }
    const std::string& getRequestData() const { return data_; }

    void setTag(std::string tag) { tag_ = std::move(tag); }
    const std::string& getTag() const { return tag_; }

    void setResponseCallback(Callback callback) { callback_ = std::move(callback); }
    const Callback& getResponseCallback() const { return callback_; }

private:
    Type type_ = Type::GET;
    std::string url_;
    std::vector<std::string> headers_;
    std::string data_;
    std::string tag_;
    Callback callback_;
};

}  // namespace engine

#pragma once

#include <memory>
#include <string>

class DataManager;

namespace engine {
class HttpResponse;
class UserStore;
}  // namespace engine

// The device login: once per launch the device's description is posted to the maker's user
// service, and the user id the service answers with is kept ("device_id"), so later logins of
// this installation identify themselves with it. The transfer runs on the HTTP client's
// thread over TLS with verified certificates; the answer comes back on the main thread.
// Reference-counted: the request in flight holds the object, which the process keeps alive
// until it ends. Main thread only.
class VELDA : public std::enable_shared_from_this<VELDA> {
public:
    static VELDA* getInstance();
    // A login on the caller's storage (tests); it starts with the build's service settings.
    static std::shared_ptr<VELDA> create(DataManager* data, engine::UserStore* store);
    VELDA(DataManager* data, engine::UserStore* store);
    VELDA(const VELDA&) = delete;
    VELDA& operator=(const VELDA&) = delete;

    // Sends the login unless one is in flight; returns at once. With no service address
    // configured nothing is sent.
    void logIn();
    // The answer (null when none arrived): a 200 with a JSON object is accepted, and its
    // integer "USERID" stored.
    void onHttpRequestCompleted(const engine::HttpResponse* response);

    bool isInFlight() const { return inFlight_; }
    bool isDone() const { return done_; }

    // Where the login goes: scheme and host without a path ("https://users.example"). The
    // build's setting always gives an https address; tests point it at a local server.
    void setServiceAddress(std::string address) { serviceAddress_ = std::move(address); }
    const std::string& getServiceAddress() const { return serviceAddress_; }
    // The address of a service host: always over TLS; empty for no host.
    static std::string serviceAddressFor(const std::string& host);
    // "user:password" of the service's Basic authorisation; empty sends none.
    void setCredential(std::string credential) { credential_ = std::move(credential); }

    // The stored user id, moving an entry of earlier versions over first; 0 when none.
    long long loadUserId();
    // The form body of a login with this id (values URL-encoded; no id when it is not > 0).
    static std::string buildRequestBody(long long userId);
    // "%XX" for every byte but letters, digits and "-._~".
    static std::string urlEncode(const std::string& value);

private:
    bool hasLegacyIntegerEntry();

    DataManager* data_;
    engine::UserStore* store_;
    std::string serviceAddress_;
    std::string credential_;
    bool inFlight_ = false;
    bool done_ = false;
};

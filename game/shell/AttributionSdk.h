#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the attribution SDK reports about the link that opened the app.
struct DeepLinkResult {
    bool found = false;    // the SDK found a deep link
    bool hasLink = false;  // and it carries a link object
    std::string mediaSource;
    std::string campaign;
};

// The attribution SDK (AppsFlyer on the phone): developer key, deep-link callback, start,
// background notice and event logging. The host installs the implementation; without one the
// game talks to a silent SDK that records nothing. Called from the main thread; the deep-link
// callback may arrive on the SDK's own thread.
class AttributionSdk {
public:
    using DeepLinkCallback = std::function<void(const DeepLinkResult& result)>;
    // Event parameters, in the order they are logged.
    using EventValues = std::vector<std::pair<std::string, std::string>>;

    virtual ~AttributionSdk() = default;

    static AttributionSdk* getInstance();
    // Installs the SDK the game uses; null restores the silent one.
    static void setInstance(std::unique_ptr<AttributionSdk> sdk);

    virtual void setDevKey(const std::string& key) { (void)key; }
    virtual void setDeepLinkCallback(DeepLinkCallback callback) { (void)callback; }
    virtual void start() {}
    // The app went to the background.
    virtual void stop() {}
    virtual void logEvent(const std::string& name, const EventValues& values) {
        (void)name, (void)values;
    }
};

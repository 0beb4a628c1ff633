#pragma once

#include <mutex>
#include <string>

#include "game/shell/AttributionSdk.h"

// The desktop's attribution SDK: every event and every start and stop is appended as one JSON
// line to "attribution.jsonl" in the data directory. The developer key is kept, never written.
// There are no deep links on the desktop. Any thread.
class DesktopAttributionSdk : public AttributionSdk {
public:
    explicit DesktopAttributionSdk(std::string dataDir);

    void setDevKey(const std::string& key) override { devKeySet_ = !key.empty(); }
    void setDeepLinkCallback(DeepLinkCallback callback) override {
        deepLink_ = std::move(callback);
    }
    void start() override;
    void stop() override;
    void logEvent(const std::string& name, const EventValues& values) override;

    std::string logPath() const { return logPath_; }

private:
    void append(const std::string& line);

    std::string logPath_;
    bool devKeySet_ = false;
    DeepLinkCallback deepLink_;
    std::mutex mutex_;
};

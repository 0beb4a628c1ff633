#pragma once

#include <atomic>
#include <memory>

// Results of the store-review SDK. The game receives them and drops them.
class StoreReviewListener {
public:
    virtual ~StoreReviewListener() = default;
    virtual void onStoreReviewRated() {}
    virtual void onStoreReviewDeclined() {}
    virtual void onStoreReviewRemindLater() {}
    virtual void onStoreReviewAlertShown() {}
};

// The store-review SDK: initialised with the game context as its listener. The host installs
// the implementation (the desktop one opens nothing); without one a silent SDK is used.
class StoreReviewSdk {
public:
    virtual ~StoreReviewSdk() = default;

    static StoreReviewSdk* getInstance();
    static void setInstance(std::unique_ptr<StoreReviewSdk> sdk);

    // Not owned.
    virtual void setListener(StoreReviewListener* listener) { listener_ = listener; }
    StoreReviewListener* getListener() const { return listener_; }
    virtual void init() {}

private:
    // Set on the main thread, read on the SDK's threads.
    std::atomic<StoreReviewListener*> listener_{nullptr};
};

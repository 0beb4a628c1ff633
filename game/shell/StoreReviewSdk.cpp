/*
 * Holds the one store-review SDK, created silent on first use; replacing it destroys the previous
 * one, so pointers from getInstance() must not be kept across setInstance().
 */
#include "game/shell/StoreReviewSdk.h"

namespace {
std::unique_ptr<StoreReviewSdk>& slot() {
    static std::unique_ptr<StoreReviewSdk> sdk = std::make_unique<StoreReviewSdk>();
    return sdk;
}
}  // namespace

StoreReviewSdk* StoreReviewSdk::getInstance() {
    return slot().get();
}

void StoreReviewSdk::setInstance(std::unique_ptr<StoreReviewSdk> sdk) {
    slot() = sdk ? std::move(sdk) : std::make_unique<StoreReviewSdk>();
}

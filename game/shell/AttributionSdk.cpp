/*
 * Keeps one SDK object for the process in a slot that is never null; installing another destroys
 * the one before it.
 */
#include "game/shell/AttributionSdk.h"

namespace {
std::unique_ptr<AttributionSdk>& slot() {
    static std::unique_ptr<AttributionSdk> sdk = std::make_unique<AttributionSdk>();
    return sdk;
}
}  // namespace

AttributionSdk* AttributionSdk::getInstance() {
    return slot().get();
}

void AttributionSdk::setInstance(std::unique_ptr<AttributionSdk> sdk) {
    slot() = sdk ? std::move(sdk) : std::make_unique<AttributionSdk>();
}

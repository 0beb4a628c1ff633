/*
 * Owns the one SDK object, built on first use; setInstance destroys the previous object with its
 * listener pointer, and null restores the silent default.
 */
#include "game/shell/GameServicesSdk.h"

namespace {
std::unique_ptr<GameServicesSdk>& slot() {
    static std::unique_ptr<GameServicesSdk> sdk = std::make_unique<GameServicesSdk>();
    return sdk;
}
}  // namespace

GameServicesSdk* GameServicesSdk::getInstance() {
    return slot().get();
}

void GameServicesSdk::setInstance(std::unique_ptr<GameServicesSdk> sdk) {
    slot() = sdk ? std::move(sdk) : std::make_unique<GameServicesSdk>();
}

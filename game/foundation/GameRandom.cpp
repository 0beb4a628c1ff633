/*
 * Steps one shared 64-bit state per draw and scrambles the old state into the result, so a seed
 * repeats a run only if the draws come in the same order.
 */
#include "game/foundation/GameRandom.h"

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;
}  // namespace

uint64_t GameRandom::state_ = 0x853c49e6748fea9bULL;

void GameRandom::seed(uint32_t value) {
    state_ = 0;
    next();
    state_ += value;
    next();
}

int GameRandom::next() {
    const uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    const uint32_t xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rotation = static_cast<uint32_t>(old >> 59u);
    // The mask turns a left shift by 32, undefined for this type, into 0 when rotation is 0.
    const uint32_t output = (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
    return static_cast<int>(output >> 1);
}

int GameRandom::nextBelow(int n) {
    return n <= 0 ? 0 : next() % n;
}

#pragma once

#include <cstdint>

// The one process-wide pseudo-random generator of the game. Every draw of the game (the day's
// food, death rolls, texts, codes) comes from here, never from std::rand, so one seed gives
// the same run on every machine. Seeded once by the game context at start-up. Main thread.
//
// The algorithm is PCG32 (XSH-RR output of a 64-bit LCG); `next` drops the top bit so every
// draw is a non-negative 31-bit integer, as the rand()-style callers expect.
class GameRandom {
public:
    static constexpr int kMax = 0x7fffffff;

    static void seed(uint32_t value);
    // A draw in 0..kMax.
    static int next();
    // A draw modulo n (0 when n <= 0), the way every choice among n values is made.
    static int nextBelow(int n);

private:
    static uint64_t state_;
};

#pragma once

#include <algorithm>

// The stored values that more than one part of the game reads or writes, each key (and its
// default) written once here. All are protected (DataManager's `protect` true).

// The Turu power balance.
inline constexpr const char* kAnotherFoodLeftKey = "ANOTHER_FOOD_LEFT";
inline constexpr int kAnotherFoodLeftDefault = 20;
// The collection bonus timer and its day.
inline constexpr const char* kMovieTimerKey = "MOVIE_TIMER_KEY";
inline constexpr const char* kMovieTimerDayKey = "MOVIE_TIMER_DAY_KEY";
// Deaths since the last review prompt, and whether the player has reviewed the game.
inline constexpr const char* kDieCountKey = "KEY_DIE_COUNT";
inline constexpr const char* kReviewedKey = "KEY_REVIEWED";
// The first start of the game (language choice to come), and the home scene's jump button.
inline constexpr const char* kFirstStartGameKey = "FIRST_START_GAME_KEY";
inline constexpr const char* kFromJumpButtonKey = "FROM_JUMP_BUTTON_KEY";
// The last "eat" milestone reported to analytics (distinct foods eaten).
inline constexpr const char* kSentFoodCountKey = "SENT_FOOD_COUNT";
// Deaths since the last points-bonus offer.
inline constexpr const char* kMovieCountKey = "MOVIE_COUNT_KEY";
// The time of the last revive, seconds since 1970.
inline constexpr const char* kRebornTimeKey = "KEY_REBORN_TIME";

// Stored numbers are checked where they are read and kept in range where they grow, so an
// edited store (or a very long career) can neither wrap a number nor make a loop run long:
// the Turu power balance stays within 0 and kMaxTuruPower, counts within 0 and
// kMaxStoredCount.
inline constexpr int kMaxTuruPower = 99'999'999;
inline constexpr int kMaxStoredCount = 99'999'999;

constexpr int clampedStored(long long value, int low, int high) {
    return static_cast<int>(std::clamp<long long>(value, low, high));
}
constexpr int storedBalance(long long value) {
    return clampedStored(value, 0, kMaxTuruPower);
}
constexpr int storedCount(long long value) {
    return clampedStored(value, 0, kMaxStoredCount);
}

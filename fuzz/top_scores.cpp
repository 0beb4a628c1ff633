// The game services' answer with the best scores of a leaderboard (the desktop's, or the
// phone SDK's), read by the game context before the record scene shows it.
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "game/shell/Game.h"

OMB_FUZZ_TARGET(top_scores) {
    std::vector<LeaderboardScore> scores;
    Game::parseTopScores(std::string(reinterpret_cast<const char*>(data), size), scores);
}

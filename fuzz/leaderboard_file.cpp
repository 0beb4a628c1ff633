// A leaderboard file of the desktop game services in the data directory, read when a score
// is submitted, when the player's rank is asked for and when the best scores are.
#include "engine/core/Log.h"
#include "fuzz/FuzzTarget.h"
#include "host/DesktopGameServicesSdk.h"

OMB_FUZZ_TARGET(leaderboard_file) {
    static DesktopGameServicesSdk* sdk = [] {
        engine::setLogSink([](const std::string&) {});
        return new DesktopGameServicesSdk(fuzz::scratchDir() + "leaderboard_file");
    }();
    fuzz::writeFile(sdk->leaderboardPath("score_ranking"), data, size);
    sdk->loadPlayerCenteredScores("score_ranking", 2, 0);
    sdk->loadTopScores("score_ranking", 2, 0, 10);
    sdk->submitScore("score_ranking", 12);
    sdk->waitForResults();
}

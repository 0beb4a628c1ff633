#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One score of a leaderboard as the scenes show it.
struct LeaderboardScore {
    long rank = 0;
    long long score = 0;
    std::string player;     // the display name the SDK gives
    bool isPlayer = false;  // the signed-in player's own score
    int64_t time = 0;       // when it was made, in seconds since 1970 (0: not known)
};

// What the game-services SDK reports (leaderboard, achievements, connection), as the scenes
// receive it. A scene that wants these results registers itself on the game context when it
// comes on screen and unregisters when it leaves; the context calls the operations on the main
// thread. Every operation does nothing unless a scene overrides it. Never owned by the context.
class GameCenterListener {
public:
    virtual ~GameCenterListener() = default;

    // Sign-in and connection.
    virtual void onGameCenterConnectionStatusChanged(int status) { (void)status; }

    // Leaderboards.
    virtual void onGameCenterScoreSubmitted(const std::string& leaderboard, long score, bool flag1,
                                            bool flag2, bool flag3) {
        (void)leaderboard, (void)score, (void)flag1, (void)flag2, (void)flag3;
    }
    virtual void onGameCenterScoreRetrieved(const std::string& leaderboard, int timeSpan,
                                            int collection, long score) {
        (void)leaderboard, (void)timeSpan, (void)collection, (void)score;
    }
    virtual void onGameCenterScoreRetrieveFailed(const std::string& leaderboard, int errorCode,
                                                 const std::string& message) {
        (void)leaderboard, (void)errorCode, (void)message;
    }
    // `name` is "GameCenter_Rank_" followed by the leaderboard.
    virtual void onGameCenterRankRetrieved(const std::string& name, long rank) {
        (void)name, (void)rank;
    }
    virtual void onGameCenterRankRetrieveFailed(const std::string& leaderboard, int errorCode,
                                                const std::string& message) {
        (void)leaderboard, (void)errorCode, (void)message;
    }
    // The best scores of a leaderboard, best first (an answer with no score is an empty list).
    virtual void onGameCenterTopScoresRetrieved(const std::string& leaderboard,
                                                const std::vector<LeaderboardScore>& scores) {
        (void)leaderboard, (void)scores;
    }
    virtual void onGameCenterTopScoresRetrieveFailed(const std::string& leaderboard, int errorCode,
                                                     const std::string& message) {
        (void)leaderboard, (void)errorCode, (void)message;
    }

    // Achievements.
    virtual void onGameCenterIncrementalAchievementUnlocked(const std::string& achievement) {
        (void)achievement;
    }
    virtual void onGameCenterIncrementalAchievementStepped(const std::string& achievement,
                                                           int steps) {
        (void)achievement, (void)steps;
    }
    virtual void onGameCenterIncrementalAchievementStepFailed(const std::string& achievement,
                                                              int errorCode,
                                                              const std::string& message) {
        (void)achievement, (void)errorCode, (void)message;
    }
    virtual void onGameCenterAchievementUnlocked(const std::string& achievement,
                                                 bool newlyUnlocked) {
        (void)achievement, (void)newlyUnlocked;
    }
    virtual void onGameCenterAchievementUnlockFailed(const std::string& achievement, int errorCode,
                                                     const std::string& message) {
        (void)achievement, (void)errorCode, (void)message;
    }
    virtual void onGameCenterAchievementsLoaded(const std::string& achievementsJson) {
        (void)achievementsJson;
    }
    virtual void onGameCenterSetSteps(const std::string& achievement, double steps) {
        (void)achievement, (void)steps;
    }
    virtual void onGameCenterSetStepsFailed(const std::string& achievement, int errorCode,
                                            const std::string& message) {
        (void)achievement, (void)errorCode, (void)message;
    }
    virtual void onGameCenterReveal(const std::string& achievement) { (void)achievement; }
    virtual void onGameCenterRevealFailed(const std::string& achievement, int errorCode,
                                          const std::string& message) {
        (void)achievement, (void)errorCode, (void)message;
    }
};

#pragma once

#include <atomic>
#include <memory>
#include <string>

// Results of the game-services SDK (leaderboard, achievements, saved games). They arrive on
// the SDK's own threads; the receiver moves what it needs to the main thread.
class GameServicesListener {
public:
    virtual ~GameServicesListener() = default;

    virtual void onConnectionStatusChanged(int status) { (void)status; }
    virtual void onScoreSubmitted(const std::string& leaderboard, long score, bool newDaily,
                                  bool newWeekly, bool newAllTime) {
        (void)leaderboard, (void)score, (void)newDaily, (void)newWeekly, (void)newAllTime;
    }
    virtual void onScoreRetrieved(const std::string& leaderboard, int timeSpan, int collection,
                                  long score) {
        (void)leaderboard, (void)timeSpan, (void)collection, (void)score;
    }
    virtual void onScoreRetrieveFailed(const std::string& leaderboard, int timeSpan, int collection,
                                       int code, const std::string& message) {
        (void)leaderboard, (void)timeSpan, (void)collection, (void)code, (void)message;
    }
    // The scores around the player, as the SDK's JSON text (an array of score objects).
    virtual void onPlayerCenteredScoresRetrieved(const std::string& leaderboard, int timeSpan,
                                                 int collection, const std::string& json) {
        (void)leaderboard, (void)timeSpan, (void)collection, (void)json;
    }
    virtual void onPlayerCenteredScoresRetrieveFailed(const std::string& leaderboard, int timeSpan,
                                                      int collection, int code,
                                                      const std::string& message) {
        (void)leaderboard, (void)timeSpan, (void)collection, (void)code, (void)message;
    }
    // The best scores of a leaderboard, as JSON text: an array of score objects, best first,
    // each with "rank", "score", "player" (a display name), "isPlayer" (the signed-in player's
    // own score) and "time" (seconds since 1970, when it was made).
    virtual void onTopScoresRetrieved(const std::string& leaderboard, int timeSpan, int collection,
                                      const std::string& json) {
        (void)leaderboard, (void)timeSpan, (void)collection, (void)json;
    }
    virtual void onTopScoresRetrieveFailed(const std::string& leaderboard, int timeSpan,
                                           int collection, int code, const std::string& message) {
        (void)leaderboard, (void)timeSpan, (void)collection, (void)code, (void)message;
    }
    virtual void onIncrementalAchievementUnlocked(const std::string& achievement) {
        (void)achievement;
    }
    virtual void onIncrementalAchievementStepped(const std::string& achievement, double steps) {
        (void)achievement, (void)steps;
    }
    virtual void onIncrementalAchievementStepFailed(const std::string& achievement, int code,
                                                    const std::string& message) {
        (void)achievement, (void)code, (void)message;
    }
    virtual void onAchievementUnlocked(const std::string& achievement, bool newlyUnlocked) {
        (void)achievement, (void)newlyUnlocked;
    }
    virtual void onAchievementUnlockFailed(const std::string& achievement, int code,
                                           const std::string& message) {
        (void)achievement, (void)code, (void)message;
    }
    virtual void onAchievementsLoaded(const std::string& json) { (void)json; }
    virtual void onSetSteps(const std::string& achievement, double steps) {
        (void)achievement, (void)steps;
    }
    virtual void onSetStepsFailed(const std::string& achievement, int code,
                                  const std::string& message) {
        (void)achievement, (void)code, (void)message;
    }
    virtual void onReveal(const std::string& achievement) { (void)achievement; }
    virtual void onRevealFailed(const std::string& achievement, int code,
                                const std::string& message) {
        (void)achievement, (void)code, (void)message;
    }
    // Saved games: a save finished; a load found a saved game (name and bytes), found none,
    // or failed (error text not empty).
    virtual void onSavedGameSaved(bool success, const std::string& error) {
        (void)success, (void)error;
    }
    virtual void onSavedGameLoaded(bool found, const std::string& name, const std::string& data,
                                   const std::string& error) {
        (void)found, (void)name, (void)data, (void)error;
    }
};

// The game-services SDK (Google Play Games on the phone): configuration, sign-in, scores,
// the leaderboard screens and saved games. The host installs the implementation; without one
// a silent SDK is used that is never signed in and reports nothing. Called from the main
// thread; results go to the listener from the SDK's threads.
class GameServicesSdk {
public:
    virtual ~GameServicesSdk() = default;

    static GameServicesSdk* getInstance();
    static void setInstance(std::unique_ptr<GameServicesSdk> sdk);

    // The SDK's configuration as plain JSON text.
    virtual void configure(const std::string& json) { (void)json; }
    // Not owned.
    virtual void setListener(GameServicesListener* listener) { listener_ = listener; }
    GameServicesListener* getListener() const { return listener_; }
    virtual void init() {}

    virtual bool isSignedIn() { return false; }
    // Starts the SDK's own sign-in; the outcome comes as a connection status.
    virtual void signIn() {}
    virtual void submitScore(const std::string& leaderboard, long score) {
        (void)leaderboard, (void)score;
    }
    // The leaderboard screen of one leaderboard, or of all of them for an empty name.
    virtual void showLeaderboard(const std::string& leaderboard) { (void)leaderboard; }
    // Whether showLeaderboard opens a screen of the SDK's own (the phone's does). An SDK
    // without one (the desktop's) answers loadTopScores, and the game shows the scores itself.
    virtual bool hasLeaderboardScreen() { return true; }
    // Asks for the best maxResults scores of a leaderboard (top-scores result).
    virtual void loadTopScores(const std::string& leaderboard, int timeSpan, int collection,
                               int maxResults) {
        (void)leaderboard, (void)timeSpan, (void)collection, (void)maxResults;
    }
    // Asks for the scores around the player (player-centred scores result).
    virtual void loadPlayerCenteredScores(const std::string& leaderboard, int timeSpan,
                                          int collection) {
        (void)leaderboard, (void)timeSpan, (void)collection;
    }
    // Saved games: writes the bytes under a name; loads the saved games.
    virtual void saveGame(const std::string& name, const std::string& data) {
        (void)name, (void)data;
    }
    virtual void loadSavedGames() {}

private:
    // Set on the main thread, read on the SDK's threads.
    std::atomic<GameServicesListener*> listener_{nullptr};
};

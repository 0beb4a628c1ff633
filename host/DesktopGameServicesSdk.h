#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "game/shell/GameServicesSdk.h"

class DesktopWorker;

// The desktop's game-services SDK: a local leaderboard per name and saved games, kept as files
// under "game_services/" in the data directory; every score on it is this machine's player's.
// Sign-in always succeeds. Every result goes to the listener from a worker thread, as the phone's
// SDK delivers them. Called from the main thread.
class DesktopGameServicesSdk : public GameServicesSdk {
public:
    static constexpr int kStatusDisconnected = 0;
    static constexpr int kStatusConnected = 1;

    explicit DesktopGameServicesSdk(std::string dataDir);
    ~DesktopGameServicesSdk() override;

    void configure(const std::string& json) override;
    void init() override;
    bool isSignedIn() override { return signedIn_; }
    void signIn() override;
    void submitScore(const std::string& leaderboard, long score) override;
    void showLeaderboard(const std::string& leaderboard) override;
    // The desktop has no leaderboard screen: the game shows the best scores in its own panel.
    bool hasLeaderboardScreen() override { return false; }
    void loadTopScores(const std::string& leaderboard, int timeSpan, int collection,
                       int maxResults) override;
    void loadPlayerCenteredScores(const std::string& leaderboard, int timeSpan,
                                  int collection) override;
    void saveGame(const std::string& name, const std::string& data) override;
    void loadSavedGames() override;

    const std::string& getConfiguration() const { return configuration_; }
    // A leaderboard's or saved game's file; names are reduced to letters, digits, "-" and "_".
    std::string leaderboardPath(const std::string& leaderboard) const;
    std::string savedGamePath(const std::string& name) const;
    // Blocks until every result posted so far has been delivered (tests).
    void waitForResults();

private:
    std::string root_;
    std::string configuration_;
    std::atomic<bool> signedIn_{false};
    std::mutex filesMutex_;
    std::unique_ptr<DesktopWorker> worker_;
};

/*
 * Checks how Game reaches the leaderboard, the cloud and the store page, by putting recording
 * doubles behind shared singletons and comparing what arrived there. SetUp gives a bridge to
 * CommonFunction and an SDK to GameServicesSdk, and switches OpenUrl to recording so that
 * addresses can be read back. A test then calls Game and looks at the ordered call list, the
 * recorded addresses, or both. TearDown takes the doubles out again, because the singletons
 * outlive a single test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/OpenUrl.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/Game.h"
#include "game/shell/GameServicesSdk.h"
#include "tests/support/RecordingBridge.h"

namespace {

// The game-services SDK as the context sees it: what was asked of it, in order.
class RecordingSdk : public GameServicesSdk {
public:
    bool signedIn = true;
    std::vector<std::string> calls;
    bool isSignedIn() override { return signedIn; }
    void signIn() override { calls.push_back("signIn"); }
    void submitScore(const std::string& leaderboard, long score) override {
        calls.push_back("submitScore " + leaderboard + " " + std::to_string(score));
    }
    // The brackets make an empty name visible: it is noted as "showLeaderboard []".
    void showLeaderboard(const std::string& leaderboard) override {
        calls.push_back("showLeaderboard [" + leaderboard + "]");
    }
    void loadPlayerCenteredScores(const std::string& leaderboard, int, int) override {
        calls.push_back("loadPlayerCenteredScores " + leaderboard);
    }
    void loadSavedGames() override { calls.push_back("loadSavedGames"); }
};

class GameServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto javaPart = std::make_unique<RecordingBridge>();
        // The raw pointer has to be taken before the move, which leaves javaPart empty; the same
        // goes for sdk below.
        bridge = javaPart.get();
        bridge->packageName = "com.tallowind.onemorebite";
        CommonFunction::getInstance()->setBridge(std::move(javaPart));
        auto recording = std::make_unique<RecordingSdk>();
        sdk = recording.get();
        GameServicesSdk::setInstance(std::move(recording));
        engine::OpenUrl::setRecording(true);
        engine::OpenUrl::clearRecorded();
    }
    void TearDown() override {
        engine::OpenUrl::clearRecorded();
        engine::OpenUrl::setRecording(false);
        // From here on sdk, and after the next line bridge, must not be used: the fixture gave
        // their ownership away in SetUp.
        GameServicesSdk::setInstance(nullptr);
        CommonFunction::getInstance()->setBridge(nullptr);
    }
    Game* game() { return Game::getInstance(); }

    RecordingBridge* bridge = nullptr;
    RecordingSdk* sdk = nullptr;
};

TEST_F(GameServicesTest, AScoreIsSubmittedAndTheRankAskedFor) {
    game()->postLeaderboardScore("score_ranking", 12);
    EXPECT_EQ(sdk->calls, (std::vector<std::string>{"submitScore score_ranking 12",
                                                    "loadPlayerCenteredScores score_ranking"}));
}

// Passing true as the second argument sends an empty name to the SDK, while a signed-out player
// gets a sign-in and no leaderboard.
TEST_F(GameServicesTest, TheLeaderboardOpensOnlyWhenSignedIn) {
    game()->showLeaderboard("score_ranking", false);
    game()->showLeaderboard("score_ranking", true);
    sdk->signedIn = false;
    game()->showLeaderboard("score_ranking", false);
    EXPECT_EQ(sdk->calls, (std::vector<std::string>{"showLeaderboard [score_ranking]",
                                                    "showLeaderboard []", "signIn"}));
}

TEST_F(GameServicesTest, TheReviewOpensThisAppsStorePage) {
    game()->review();
    ASSERT_EQ(engine::OpenUrl::recorded().size(), 1u);
    EXPECT_EQ(engine::OpenUrl::recorded()[0],
              std::string(Game::storePageAddress("com.tallowind.onemorebite")));
    EXPECT_NE(
        engine::OpenUrl::recorded()[0].find("/store/apps/details?id=com.tallowind.onemorebite"),
        std::string::npos);
    // A package name is a query value, never more of the address.
    EXPECT_NE(Game::storePageAddress("a&b=c d").find("?id=a%26b%3Dc%20d"), std::string::npos);
}

TEST_F(GameServicesTest, TheChinaReleaseTouchesNoService) {
    bridge->chinaRelease = true;
    game()->postLeaderboardScore("score_ranking", 3);
    game()->showLeaderboard("score_ranking", true);
    game()->loadFromCloud();
    game()->review();
    EXPECT_TRUE(sdk->calls.empty());
    EXPECT_TRUE(engine::OpenUrl::recorded().empty());
    // Clearing the flag and seeing one call arrive shows that the silence above came from the
    // flag, not from a double that was never connected.
    bridge->chinaRelease = false;
    game()->loadFromCloud();
    EXPECT_EQ(sdk->calls, std::vector<std::string>{"loadSavedGames"});
}

}  // namespace

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/AppDelegate.h"
#include "host/AppFactory.h"
#include "host/DesktopAttributionSdk.h"
#include "host/DesktopBridge.h"
#include "host/DesktopGameServicesSdk.h"
#include "host/DesktopStoreReviewSdk.h"
#include "tests/support/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;

// Everything the game-services SDK reported, and whether it came on the test's thread.
struct Results : GameServicesListener {
    // Guards heard and onMainThread, because the callbacks arrive on a thread other than the one
    // that reads them. The tests read heard without the lock, which relies on waitForResults
    // having returned first.
    std::mutex mutex;
    std::vector<std::string> heard;
    // Taken when the struct is constructed, so a Results has to be created on the test's own
    // thread for the onMainThread count to mean anything.
    std::thread::id mainThread = std::this_thread::get_id();
    int onMainThread = 0;
    // Every callback is flattened into one line of text, so a single vector comparison checks
    // content, order and count together.
    void add(std::string line) {
        std::lock_guard<std::mutex> lock(mutex);
        heard.push_back(std::move(line));
        if (std::this_thread::get_id() == mainThread)
            ++onMainThread;
    }
    void onConnectionStatusChanged(int status) override { add("status " + std::to_string(status)); }
    // Each flag becomes its letter or a dash in a fixed position: true, false, false reads "d--".
    void onScoreSubmitted(const std::string& board, long score, bool d, bool w, bool a) override {
        add("submitted " + board + " " + std::to_string(score) + " " + (d ? "d" : "-") +
            (w ? "w" : "-") + (a ? "a" : "-"));
    }
    void onPlayerCenteredScoresRetrieved(const std::string& board, int, int,
                                         const std::string& json) override {
        add("centred " + board + " " + json);
    }
    void onTopScoresRetrieved(const std::string& board, int, int,
                              const std::string& json) override {
        add("top " + board + " " + json);
    }
    void onSavedGameSaved(bool success, const std::string& error) override {
        add(std::string("saved ") + (success ? "ok" : "failed") + error);
    }
    // With found false and empty strings the line is "loaded none" followed by two spaces, one
    // after the word and one between name and data; the expected lists must keep both.
    void onSavedGameLoaded(bool found, const std::string& name, const std::string& data,
                           const std::string& error) override {
        add(std::string("loaded ") + (found ? "found " : "none ") + name + " " + data + error);
    }
};

// Gives each test its own directory and a clock that moves only when told to, so the times written
// to files can be compared exactly.
class DesktopSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and the counter keeps tests within one process
        // apart.
        static int serial = 0;
        dir = fs::temp_directory_path() /
              ("omb-sdk-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::create_directories(dir);
        clock.setSeconds(1700000000);
        // The global clock now points at a fixture member, so TearDown has to unset it before the
        // fixture is destroyed.
        engine::Clock::setCurrent(&clock);
    }
    void TearDown() override {
        engine::Clock::setCurrent(nullptr);
        // The error_code overload does not throw, so a failed cleanup cannot fail a test that
        // passed.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    engine::TestClock clock;
};

TEST_F(DesktopSdkTest, AttributionEventsAreJsonLines) {
    DesktopAttributionSdk sdk(dir.string());
    sdk.setDevKey("secretdevkey0123456789");
    sdk.start();
    // The embedded quotes check escaping: the line must still parse and give back the same text.
    sdk.logEvent("af_bonus", {{"af_content", "movReborn \"quoted\""}, {"af_quantity", "1"}});
    sdk.stop();
    std::ifstream in(dir / "attribution.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // An assertion rather than an expectation, because the lines are indexed below: start, the
    // event, then stop.
    ASSERT_EQ(lines.size(), 3u);
    rapidjson::Document event;
    ASSERT_FALSE(event.Parse(lines[1].c_str()).HasParseError()) << lines[1];
    EXPECT_STREQ(event["event"].GetString(), "af_bonus");
    EXPECT_STREQ(event["values"]["af_content"].GetString(), "movReborn \"quoted\"");
    EXPECT_STREQ(event["values"]["af_quantity"].GetString(), "1");
    EXPECT_EQ(event["time"].GetInt64(), 1700000000);
    EXPECT_NE(lines[0].find("\"session\":\"start\""), std::string::npos);
    EXPECT_NE(lines[2].find("\"session\":\"background\""), std::string::npos);
    // The developer key is never written.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("secretdevkey"), std::string::npos);
}

// Queues a whole session without waiting in between, so the expected list also proves that results
// come back in call order.
TEST_F(DesktopSdkTest, LeaderboardSignInAndSavedGamesFromAWorkerThread) {
    Results results;
    DesktopGameServicesSdk sdk(dir.string());
    sdk.setListener(&results);
    sdk.configure("{\"leaderboards\":[\"score_ranking\"]}");
    EXPECT_FALSE(sdk.isSignedIn());
    sdk.init();
    sdk.loadPlayerCenteredScores("score_ranking", 2, 0);
    sdk.submitScore("score_ranking", 12);
    sdk.submitScore("score_ranking", 8);
    // The first score, 12, earns all three flags and 8 earns none. Two days later 10 earns d
    // although 12 is still the higher score.
    clock.advanceSeconds(2 * 86400);
    sdk.submitScore("score_ranking", 10);
    // After eight more days 11 earns d and w, but not a, since 12 still stands.
    clock.advanceSeconds(8 * 86400);
    sdk.submitScore("score_ranking", 11);
    sdk.loadPlayerCenteredScores("score_ranking", 2, 0);
    sdk.loadSavedGames();
    sdk.saveGame("CloudDataJsonString", "{\"K\":\"v\"}");
    // A listing ends with a "none" line. The first one, with nothing saved, is that line alone;
    // this one gives the saved game and then the closing line.
    sdk.loadSavedGames();
    sdk.waitForResults();
    EXPECT_TRUE(sdk.isSignedIn());
    const std::vector<std::string> expected = {
        "status 1",
        "centred score_ranking []",
        "submitted score_ranking 12 dwa",
        "submitted score_ranking 8 ---",
        "submitted score_ranking 10 d--",
        "submitted score_ranking 11 dw-",
        "centred score_ranking [{\"rank\":1,\"score\":12,\"player\":\"me\"}]",
        "loaded none  ",
        "saved ok",
        "loaded found CloudDataJsonString {\"K\":\"v\"}",
        "loaded none  ",
    };
    EXPECT_EQ(results.heard, expected);
    EXPECT_EQ(results.onMainThread, 0);
    // Nothing is asserted here: both calls, one with an empty board name, only have to return.
    sdk.showLeaderboard("score_ranking");
    sdk.showLeaderboard("");

    // The board survives a restart of the SDK; names cannot leave the directory.
    DesktopGameServicesSdk again(dir.string());
    Results later;
    again.setListener(&later);
    // init is not called on this instance, so no status line is expected, and the board must be
    // readable without it.
    again.loadPlayerCenteredScores("score_ranking", 2, 0);
    again.waitForResults();
    EXPECT_EQ(later.heard,
              std::vector<std::string>{
                  "centred score_ranking [{\"rank\":1,\"score\":12,\"player\":\"me\"}]"});
    // A name containing slashes and dots must still give a file directly inside the saved folder.
    EXPECT_EQ(fs::path(again.savedGamePath("../../etc/passwd")).parent_path(),
              fs::path(dir / "game_services" / "saved"));
}

// A leaderboard file damaged in the data directory is read on the worker thread at every
// death: it gives an empty board and one line naming it, and the next score starts it afresh.
TEST_F(DesktopSdkTest, DamagedLeaderboardFileStartsAfresh) {
    // Three kinds of damage: nesting deep enough to exhaust the stack of a recursive parser, valid
    // JSON that is an object instead of an array, and text cut off in the middle.
    const std::string damaged[] = {std::string(200000, '['), "{\"score\": 1}", "[{\"score\""};
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.substr(0, 20));
        Results results;
        DesktopGameServicesSdk sdk(dir.string());
        sdk.setListener(&results);
        // The SDK has written nothing yet, so the folder has to be made before the damaged file
        // can be planted.
        fs::create_directories(fs::path(sdk.leaderboardPath("score_ranking")).parent_path());
        std::ofstream(sdk.leaderboardPath("score_ranking"), std::ios::binary) << text;
        std::vector<std::string> lines;
        // The log sink may be called from the worker thread while the test is running, hence a
        // lock of its own.
        std::mutex linesMutex;
        engine::setLogSink([&](const std::string& line) {
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.push_back(line);
        });
        sdk.loadPlayerCenteredScores("score_ranking", 2, 0);
        sdk.submitScore("score_ranking", 5);
        sdk.loadPlayerCenteredScores("score_ranking", 2, 0);
        sdk.waitForResults();
        // The sink captures locals of this loop by reference, so it is removed before they go out
        // of scope.
        engine::setLogSink({});
        EXPECT_EQ(results.heard,
                  (std::vector<std::string>{
                      "centred score_ranking []",
                      "submitted score_ranking 5 dwa",
                      "centred score_ranking [{\"rank\":1,\"score\":5,\"player\":\"me\"}]",
                  }));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find(sdk.leaderboardPath("score_ranking")), std::string::npos)
            << lines[0];
        fs::remove(sdk.leaderboardPath("score_ranking"));
    }
}

// The desktop has no leaderboard screen of its own: the game asks for the best scores and
// shows them. Every score on this machine is the player's; most first, the earlier of equal
// ones first, as many as asked for.
TEST_F(DesktopSdkTest, TheBestScoresComeFromTheLeaderboardFileMostFirst) {
    Results results;
    DesktopGameServicesSdk sdk(dir.string());
    sdk.setListener(&results);
    EXPECT_FALSE(sdk.hasLeaderboardScreen());
    sdk.loadTopScores("score_ranking", 2, 0, 3);
    // The clock moves 60 seconds after each score, so the two 12s are stamped 1700000060 and
    // 1700000180 and the 9 is stamped 1700000240. That makes the order of equal scores visible.
    for (long score : {7L, 12L, 3L, 12L, 9L}) {
        sdk.submitScore("score_ranking", score);
        clock.advanceSeconds(60);
    }
    sdk.loadTopScores("score_ranking", 2, 0, 3);
    // Asking for zero scores gives an empty list even though the board has entries.
    sdk.loadTopScores("score_ranking", 2, 0, 0);
    sdk.waitForResults();
    const std::vector<std::string> expected = {
        "top score_ranking []",
        "top score_ranking "
        "[{\"rank\":1,\"score\":12,\"player\":\"me\",\"isPlayer\":true,\"time\":1700000060},"
        "{\"rank\":2,\"score\":12,\"player\":\"me\",\"isPlayer\":true,\"time\":1700000180},"
        "{\"rank\":3,\"score\":9,\"player\":\"me\",\"isPlayer\":true,\"time\":1700000240}]",
        "top score_ranking []",
    };
    // The submissions are reported in between, so only the "top" lines are picked out for
    // comparison.
    std::vector<std::string> tops;
    for (const std::string& line : results.heard) {
        if (line.rfind("top ", 0) == 0) {
            tops.push_back(line);
        }
    }
    EXPECT_EQ(tops, expected);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A full disk keeps the board and the saved game written before it (no empty file takes
// their place) and a failed saved game is reported as one; writes go to the files of the data
// directory, never through a link planted under their names.
TEST_F(DesktopSdkTest, SideFilesSurviveAFullDiskAndRefuseLinks) {
    Results results;
    DesktopGameServicesSdk sdk(dir.string());
    sdk.setListener(&results);
    sdk.submitScore("score_ranking", 12);
    sdk.saveGame("CloudDataJsonString", "{\"K\":\"v\"}");
    sdk.waitForResults();
    const std::string board = readAll(sdk.leaderboardPath("score_ranking"));
    // Makes sure the snapshot holds the score, so that the later comparison cannot pass on two
    // empty strings.
    ASSERT_NE(board.find("12"), std::string::npos) << board;
    {
        // The wait is inside this block so that the worker's writes happen while the limit is in
        // force.
        FileSizeLimit full(8);
        sdk.submitScore("score_ranking", 30);
        sdk.saveGame("CloudDataJsonString", "{\"K\":\"a longer value than fits\"}");
        sdk.waitForResults();
    }
    EXPECT_EQ(readAll(sdk.leaderboardPath("score_ranking")), board);
    EXPECT_EQ(readAll(sdk.savedGamePath("CloudDataJsonString")), "{\"K\":\"v\"}");
    // The listener joins "failed" and the error text without a space, which is why the words run
    // together.
    EXPECT_EQ(results.heard.back(), "saved failedcannot write the saved game");
    // A failed write must not leave its temporary file behind either.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "game_services")) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }

    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "precious";
    // create_symlink fails if the name already exists, so the real file is removed first.
    fs::remove(sdk.leaderboardPath("score_ranking"));
    fs::create_symlink(victim, sdk.leaderboardPath("score_ranking"));
    fs::remove(sdk.savedGamePath("CloudDataJsonString"));
    fs::create_symlink(victim, sdk.savedGamePath("CloudDataJsonString"));
    fs::create_symlink(victim, dir / "attribution.jsonl");
    sdk.submitScore("score_ranking", 7);
    sdk.saveGame("CloudDataJsonString", "{}");
    sdk.waitForResults();
    DesktopAttributionSdk attribution(dir.string());
    attribution.start();
    EXPECT_EQ(readAll(victim), "precious");
    // The link itself must have been replaced by a regular file, while its target keeps its text.
    EXPECT_FALSE(fs::is_symlink(sdk.leaderboardPath("score_ranking")));
    EXPECT_EQ(readAll(sdk.savedGamePath("CloudDataJsonString")), "{}");
}

TEST_F(DesktopSdkTest, StoreReviewOpensNothing) {
    DesktopStoreReviewSdk review;
    StoreReviewListener listener;
    review.setListener(&listener);
    review.init();
    EXPECT_EQ(review.getListener(), &listener);
}

}  // namespace

namespace {

TEST_F(DesktopSdkTest, TheHostStartsTheGamesDelegateWithTheDesktopStandIns) {
    engine::FileUtils& files = engine::FileUtils::getInstance();
    const std::string previous = files.getWritablePath();
    files.setWritablePath(dir.string());
    HostOptions options;
    options.headless = true;
    options.tablet = true;
    options.scene = "framework-demo";
    std::unique_ptr<engine::Application> app = createApplication(options);
    EXPECT_NE(dynamic_cast<AppDelegate*>(app.get()), nullptr);
    auto* bridge = dynamic_cast<DesktopBridge*>(CommonFunction::getInstance()->getBridge());
    ASSERT_NE(bridge, nullptr);
    EXPECT_TRUE(bridge->isTablet());
    EXPECT_EQ(bridge->notificationsPath(), dir.string() + "/notifications.json");
    auto* attribution = dynamic_cast<DesktopAttributionSdk*>(AttributionSdk::getInstance());
    ASSERT_NE(attribution, nullptr);
    EXPECT_EQ(attribution->logPath(), dir.string() + "/attribution.jsonl");
    EXPECT_NE(dynamic_cast<DesktopGameServicesSdk*>(GameServicesSdk::getInstance()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopStoreReviewSdk*>(StoreReviewSdk::getInstance()), nullptr);
    // The application goes first, then the singletons are cleared and the old writable path is put
    // back, so that later tests in this process do not meet this test's objects or directory.
    app.reset();
    CommonFunction::getInstance()->setBridge(nullptr);
    AttributionSdk::setInstance(nullptr);
    GameServicesSdk::setInstance(nullptr);
    StoreReviewSdk::setInstance(nullptr);
    files.setWritablePath(previous);
}

}  // namespace

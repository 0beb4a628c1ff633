/*
 * Checks the Game context from construction to teardown. Construction seeds the random generator
 * and clears the bridge callback; initInstance then builds the player, catalogue, stores and
 * language from the user store and registers the real handler; initComponent connects the SDKs and
 * does nothing before that. Results meant for a scene travel through the main-thread queue, so the
 * tests send a message, check that nothing was heard, drain the queue and then read what the
 * listener recorded. SDK doubles are handed over through setInstance while the test keeps a raw
 * pointer to inspect them, so each such test resets the instance at its end.
 */
#include "game/shell/Game.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <thread>
#include <vector>

#include "GameSettings.h"
#include "engine/core/Clock.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/View.h"
#include "game/foundation/DataEncryptor.h"
#include "game/foundation/GameRandom.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/Player.h"
#include "game/records/CollectionManager.h"
#include "game/records/RecordManager.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/AttributionSdk.h"
#include "game/shell/GameCenterListener.h"
#include "game/shell/SocialShareListener.h"
#include "game/shell/UserConsentListener.h"
#include "tests/game/shell/ShellFixture.h"

namespace {

// --- Screen metrics -------------------------------------------------------------------------

struct MetricsCase {
    const char* name;
    // The frame is in pixels, while the sizes and safe edges expected below are in design units.
    // For 1080 pixels shown as 640 units, one unit is 1.6875 pixels.
    float frameWidth, frameHeight;
    float insetTop, insetBottom;  // pixels
    engine::ResolutionPolicy policy;
    float width, height;  // SCREEN_SIZE
    // Type 1 is the wide shape, as with 960 / 640 = 1.5, and type 0 the long one, as with 1920 /
    // 1080 = 1.78. Orientation 1 is landscape.
    int screenType, orientation;
    // These are positions of the edges, not distances from each side. In the notched case the
    // bottom inset of 102 px is 58 units and so gives safeBottom 58, while the top inset of 132 px
    // is 75 units and gives safeTop 1386 - 75 = 1311.
    float safeLeft, safeRight, safeBottom, safeTop;
};

// The cap works along the long axis: it moves bottom and top in portrait, left and right in
// landscape, and takes the same amount from both ends. The short axis keeps its full extent in
// these cases.
TEST(GameScreenMetricsTest, EveryFrameShape) {
    using engine::ResolutionPolicy;
    const std::vector<MetricsCase> cases = {
        // 1.78 >= 1.5: fixed width; 1920 / 1.6875 = 1137.8 -> 1138 units; 1.78 is not below 1.775.
        {"phone 1080x1920", 1080, 1920, 0, 0, ResolutionPolicy::FIXED_WIDTH, 640, 1138, 0, 0, 0,
         640, 0, 1138},
        // 1387 units, capped to the middle 1266: each edge moves in by 60.5.
        {"tall phone 1080x2340", 1080, 2340, 0, 0, ResolutionPolicy::FIXED_WIDTH, 640, 1387, 0, 0,
         0, 640, 60.5f, 1326.5f},
        // Insets of 132 and 102 px at 1.7578 px per unit: safe area 58..1311 (1253 < 1266, no cap).
        {"notched 1125x2436", 1125, 2436, 132, 102, ResolutionPolicy::FIXED_WIDTH, 640, 1386, 0, 0,
         0, 640, 58, 1311},
        // 1.33 < 1.5: fixed height, 720 units across; wide type; 960 is below the 1136 cap.
        {"tablet 1536x2048", 1536, 2048, 0, 0, ResolutionPolicy::FIXED_HEIGHT, 720, 960, 1, 0, 0,
         720, 0, 960},
        {"design 640x960", 640, 960, 0, 0, ResolutionPolicy::FIXED_WIDTH, 640, 960, 1, 0, 0, 640, 0,
         960},
        // Landscape is always fixed height. 1707 units capped to 1246: edges in by 230.5.
        {"landscape 1920x1080", 1920, 1080, 0, 0, ResolutionPolicy::FIXED_HEIGHT, 1707, 960, 0, 1,
         230.5f, 1476.5f, 0, 960},
        // 1280 units capped to 852 for the wide type: edges in by 214.
        {"landscape tablet 2048x1536", 2048, 1536, 0, 0, ResolutionPolicy::FIXED_HEIGHT, 1280, 960,
         1, 1, 214, 1066, 0, 960},
    };
    for (const MetricsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The policy found here is also the one given to the view, so a wrong choice shows up
        // twice: in the policy check and in the sizes computed from it.
        const engine::ResolutionPolicy policy =
            AppDelegate::choosePolicy(c.frameWidth, c.frameHeight);
        EXPECT_EQ(policy, c.policy);
        engine::View view;
        view.setFrameSize(c.frameWidth, c.frameHeight);
        view.setDesignResolutionSize(640, 960, policy);
        view.setSafeAreaInsets(c.insetTop, c.insetBottom, 0, 0);
        const Game::ScreenMetrics m = Game::computeScreenMetrics(view);
        // The float comparison tolerates only a few units in the last place, so the size has to be
        // rounded to whole units: 2340 / 1.6875 = 1386.67 would not pass for 1387.
        EXPECT_FLOAT_EQ(m.size.width, c.width);
        EXPECT_FLOAT_EQ(m.size.height, c.height);
        EXPECT_FLOAT_EQ(m.center.x, c.width / 2);
        EXPECT_FLOAT_EQ(m.center.y, c.height / 2);
        EXPECT_EQ(m.glSize, engine::Size(c.frameWidth, c.frameHeight));
        // The base size follows the orientation alone. Tablets and phones share it, although their
        // screen types and safe-area caps differ.
        EXPECT_EQ(m.baseSize,
                  c.orientation == 1 ? engine::Size(1136, 640) : engine::Size(640, 1136));
        EXPECT_EQ(m.screenType, c.screenType);
        EXPECT_EQ(m.screenOrientation, c.orientation);
        EXPECT_FLOAT_EQ(m.safeLeft, c.safeLeft);
        EXPECT_FLOAT_EQ(m.safeRight, c.safeRight);
        EXPECT_FLOAT_EQ(m.safeBottom, c.safeBottom);
        EXPECT_FLOAT_EQ(m.safeTop, c.safeTop);
        // Width and height must agree with the edges after capping: 1476.5 - 230.5 = 1246 for the
        // landscape phone, not the full 1707.
        EXPECT_FLOAT_EQ(m.safeWidth, c.safeRight - c.safeLeft);
        EXPECT_FLOAT_EQ(m.safeHeight, c.safeTop - c.safeBottom);
    }
}

// The cases sit on the edges of the grouping: 999 is the last number without a comma, 1,000 and
// 100,000 must keep the zeros inside a group, and the last case is the largest signed 64-bit
// value, which a narrower type would cut.
TEST(GameDecimalStringTest, GroupsOfThree) {
    const std::vector<std::pair<long long, std::string>> cases = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {9223372036854775807LL, "9,223,372,036,854,775,807"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(Game::getDecimalString(n), text) << n;
}

// --- The context on a fresh installation ------------------------------------------------------

class GameTest : public ShellFixture {};

TEST_F(GameTest, ConstructionSeedsTheGeneratorAndRegistersTheEntry) {
    // The stepped clock must be in place before getInstance, because the constructor takes its
    // seed from the current time.
    engine::TestClock clock;
    clock.setSeconds(1700000007);
    engine::Clock::setCurrent(&clock);
    Game::getInstance();
    engine::Clock::setCurrent(nullptr);
    const int first = GameRandom::next();
    // The seed is three times the count of whole ten-second spans: 1700000007 / 10 = 170000000 by
    // integer division, times 3 = 510000000. Two starts within the same ten seconds therefore get
    // the same sequence. The first number is drawn before this line, since seeding again
    // overwrites the generator's state.
    GameRandom::seed(3u * (1700000007u / 10u));
    EXPECT_EQ(GameRandom::next(), first);
    // Construction only clears the callback. The handler that accepts messages is set later, by
    // initInstance.
    EXPECT_EQ(bridge->calls(), std::vector<std::string>{"setCommonCallback(null)"});
}

TEST_F(GameTest, InitInstanceOnAFreshInstall) {
    Game* game = Game::getInstance();
    game->initInstance();
    EXPECT_TRUE(game->instanceReady);
    EXPECT_EQ(game->dieCount, 0);
    EXPECT_TRUE(game->firstStart);
    EXPECT_TRUE(game->fromJumpButton);
    EXPECT_FALSE(game->reviewed);
    ASSERT_NE(game->getPlayer(), nullptr);
    EXPECT_EQ(game->getPlayer()->getAnotherFoodCount(), 20);
    EXPECT_EQ(game->getPlayer()->bonusTimer, 0);
    ASSERT_NE(game->getFoodManager(), nullptr);
    EXPECT_EQ(game->getFoodManager()->getFood(1, 1)->name, "food");
    EXPECT_NE(game->getRecordManager(), nullptr);
    EXPECT_NE(game->getCollectionManager(), nullptr);
    EXPECT_EQ(game->fontFile, "fonts/JK_Gothic_M.ttf");
    EXPECT_EQ(game->languageDirectory, "");
    // The fallback of -1 would come back if the key were missing, so 10 shows that the start has
    // written its choice of language to the store.
    EXPECT_EQ(data()->loadData("KEY_LANGUAGE", -1, true), 10);
    // The whole list is compared, so order and extra calls both matter. The null callback comes
    // from construction, and the real handler is registered last, after the loading indicator and
    // sharing have been set up.
    const std::vector<std::string> expected = {
        "setCommonCallback(null)",
        "initLoadingIndicator()",
        "initGameShare()",
        "setGameShareInfo(Content|" OMB_SHARE_PAGE_LINK "|#Tallowind|share.png)",
        "setCommonCallback(handler)",
    };
    EXPECT_EQ(bridge->calls(), expected);
    // The context writes none of the keys it reads.
    EXPECT_FALSE(store().hasKey("KEY_DIE_COUNT"));
    EXPECT_FALSE(store().hasKey("ANOTHER_FOOD_LEFT"));
}

// The stored values all differ from those of a fresh install (20 foods, a timer of 0, first start
// true), so a field that was not read from the store would show its default and fail.
TEST_F(GameTest, InitInstanceReadsTheStoredValuesAndRunsOnce) {
    data()->saveData("KEY_DIE_COUNT", 4, true);
    data()->saveData("FIRST_START_GAME_KEY", false, true);
    data()->saveData("FROM_JUMP_BUTTON_KEY", false, true);
    data()->saveData("KEY_REVIEWED", true, true);
    data()->saveData("ANOTHER_FOOD_LEFT", 35, true);
    data()->saveData("MOVIE_TIMER_KEY", 600, true);
    data()->saveData("MOVIE_TIMER_DAY_KEY", 12, true);
    Game* game = Game::getInstance();
    game->initInstance();
    EXPECT_EQ(game->dieCount, 4);
    EXPECT_FALSE(game->firstStart);
    EXPECT_FALSE(game->fromJumpButton);
    EXPECT_TRUE(game->reviewed);
    EXPECT_EQ(game->getPlayer()->getAnotherFoodCount(), 35);
    EXPECT_EQ(game->getPlayer()->bonusTimer, 600);
    EXPECT_EQ(game->getPlayer()->bonusTimerDay, 12);

    Player* player = game->getPlayer();
    // The second initInstance must be a no-op. The same player pointer shows that nothing was
    // rebuilt, and the unchanged number of calls that sharing and the callback were not set up
    // again.
    const size_t calls = bridge->calls().size();
    game->initInstance();
    EXPECT_EQ(game->getPlayer(), player);
    EXPECT_EQ(bridge->calls().size(), calls);
}

// Japanese, both Chinese scripts and English are played: a device in English (or in a
// language with no tables of its own) starts in English; a stored code that is none of the
// four starts in Japanese. The start knows it before the context exists.
TEST_F(GameTest, EnglishIsPlayedAndUnknownCodesStartInJapanese) {
    struct Case {
        int stored;  // -1: nothing stored
        const char* device;
        int language;
        const char* table;
    };
    // A stored code wins over the device: 2 on a Japanese phone stays 2, and 1 on an English one
    // stays 1. The device's language counts only when nothing is stored, and there the region
    // picks the Chinese script: zh-TW gives 1, zh-SG gives 2. A stored 7 is unknown and becomes
    // 10.
    const std::vector<Case> cases = {
        {0, "ja-JP", 0, "en"},  {7, "ja-JP", 10, "ja"}, {-1, "en-US", 0, "en"},
        {-1, "fr-FR", 0, "en"}, {-1, "zh-TW", 1, "zh"}, {-1, "zh-SG", 2, "sh"},
        {2, "ja-JP", 2, "sh"},  {1, "en-US", 1, "zh"},  {-1, "ja-JP", 10, "ja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + c.device);
        // Each pass ends with the language written to the store, so without this deletion a case
        // with nothing stored would find the code left by the case before it.
        store().deleteValueForKey("KEY_LANGUAGE");
        if (c.stored >= 0)
            data()->saveData("KEY_LANGUAGE", c.stored, true);
        engine::Device::setDeviceLanguage(c.device);
        // The locale singleton and the context both hold on to a language once chosen. Dropping
        // both makes the next calls decide again from the store and the device.
        LocaleManager::replaceInstance(nullptr);
        Game::destroyInstance();
        // Known before the context exists (the start decodes its pictures meanwhile): the
        // language and picture folder the context then takes.
        const int before = Game::startLanguage();
        const std::string folder = Game::startLanguageDirectory();
        Game::getInstance()->initInstance();
        EXPECT_EQ(before, c.language);
        EXPECT_EQ(folder, Game::getInstance()->languageDirectory);
        EXPECT_EQ(LocaleManager::getInstance()->getLanguage(), c.language);
        EXPECT_EQ(LocaleManager::getInstance()->getString("TEXT_TABLE"), c.table);
        // The code in effect is written back, also when it replaces a bad one: after the case with
        // 7 the store holds 10.
        EXPECT_EQ(data()->loadData("KEY_LANGUAGE", -1, true), c.language);
    }
}

TEST_F(GameTest, SetLanguageReplacesCatalogueFontsAndStores) {
    Game* game = Game::getInstance();
    game->initInstance();
    // The record goes in before the language changes so that the check at the end can tell a store
    // reloaded from storage from a new, empty one. The 5 is the number of days read back there.
    game->getRecordManager()->addRecord(1, 1, 0, "2026-12-23", 5, 1);
    struct Case {
        int code;
        const char* food;
        const char* directory;
        const char* font;
    };
    const std::vector<Case> cases = {
        {1, "food_zh", "zh/", "fonts/GenYoGothicTW-Medium.ttf"},
        {2, "food_sh", "sh/", "fonts/GenYoGothicTW-Medium.ttf"},
        {0, "food_en", "en/", "fonts/JK_Gothic_M.ttf"},
        {10, "food", "", "fonts/JK_Gothic_M.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Catalogue, picture folder and font are checked after each change, as they have to switch
        // together. Both Chinese codes share one font but have their own folders and catalogues,
        // and Japanese uses the empty folder prefix.
        EXPECT_TRUE(game->setLanguage(c.code));
        EXPECT_EQ(game->getFoodManager()->getFood(1, 1)->name, c.food);
        EXPECT_EQ(game->languageDirectory, c.directory);
        EXPECT_EQ(game->fontFile, c.font);
        EXPECT_NE(game->getRecordManager(), nullptr);
        EXPECT_NE(game->getCollectionManager(), nullptr);
    }
    // Each new store is loaded from storage: the life recorded before the changes is there.
    ASSERT_EQ(game->getRecordManager()->getCanReadRecord().size(), 1u);
    EXPECT_EQ(game->getRecordManager()->getCanReadRecord()[0]->days, 5);
}

TEST_F(GameTest, SetLanguageFailsWithoutTheTextPools) {
    Game* game = Game::getInstance();
    game->initInstance();
    // The replacement table still parses and has a string, but lacks the text pools. That alone
    // makes setLanguage return false.
    writeAsset("locale/localized_zh.json", "{\"TEXT_TABLE\": \"zh\"}");
    EXPECT_FALSE(game->setLanguage(1));
    // A food data file that cannot be read keeps the catalogue there was.
    removeAsset("data/food_data_sh.xml");
    EXPECT_TRUE(game->setLanguage(2));
    // The name is food_zh and not the food of the start: the call for code 1 returned false but
    // had already put its catalogue in place. A false result is therefore no rollback, and a
    // missing food file does not make the call fail.
    EXPECT_EQ(game->getFoodManager()->getFood(1, 1)->name, "food_zh");
}

TEST_F(GameTest, InitComponentRunsOnceAndOnlyAfterInitInstance) {
    class CountingSdk : public GameServicesSdk {
    public:
        int inits = 0;
        std::string configuration = "<none>";
        void configure(const std::string& json) override { configuration = json; }
        void init() override { ++inits; }
    };
    auto sdk = std::make_unique<CountingSdk>();
    // Ownership moves to the SDK class on the next line. This raw pointer stays usable until the
    // instance is replaced at the end of the test.
    CountingSdk* services = sdk.get();
    GameServicesSdk::setInstance(std::move(sdk));
    writeAsset(OMB_GAME_SERVICES_CONFIG_FILE,
               DataEncryptor::getInstance()->encrypt("{\"leaderboards\":[\"score_ranking\"]}",
                                                     OMB_CONFIG_KEY));

    Game* game = Game::getInstance();
    // Called too early, initComponent leaves componentsReady false, so the later call can still do
    // the work. Had the early call set the flag, the services would not be started at all.
    game->initComponent();
    EXPECT_FALSE(game->componentsReady);
    EXPECT_EQ(services->inits, 0);
    game->initInstance();
    game->initComponent();
    game->initComponent();
    EXPECT_TRUE(game->componentsReady);
    EXPECT_EQ(services->inits, 1);
    // The asset was written enciphered, and the SDK must receive the plain JSON: the context
    // deciphers it with the configuration key before passing it on.
    EXPECT_EQ(services->configuration, "{\"leaderboards\":[\"score_ranking\"]}");
    EXPECT_EQ(services->getListener(), game);
    EXPECT_EQ(StoreReviewSdk::getInstance()->getListener(), game);
    // The SDK object outlives the context, so the context has to remove itself as listener when
    // destroyed; otherwise the SDK would keep a dangling pointer.
    Game::destroyInstance();
    EXPECT_EQ(services->getListener(), nullptr);
    GameServicesSdk::setInstance(nullptr);
}

// A China release still configures the services, from its own file, but the context registers with
// neither the game services nor the review SDK.
TEST_F(GameTest, ChinaReleaseSkipsGameServicesAndReview) {
    bridge->chinaRelease = true;
    writeAsset(OMB_GAME_SERVICES_CONFIG_FILE_CHINA,
               DataEncryptor::getInstance()->encrypt("{\"cn\":1}", OMB_CONFIG_KEY));
    class RecordingSdk : public GameServicesSdk {
    public:
        std::string configuration;
        void configure(const std::string& json) override { configuration = json; }
    };
    auto sdk = std::make_unique<RecordingSdk>();
    RecordingSdk* services = sdk.get();
    GameServicesSdk::setInstance(std::move(sdk));
    Game* game = Game::getInstance();
    game->initInstance();
    game->initComponent();
    EXPECT_EQ(services->configuration, "{\"cn\":1}");
    EXPECT_EQ(services->getListener(), nullptr);
    EXPECT_EQ(StoreReviewSdk::getInstance()->getListener(), nullptr);
    struct Scene : GameCenterListener {
    } scene;
    game->setGameCenterListener(&scene);
    // The setter drops the scene on a China release, so the field stays null even after a listener
    // was offered.
    EXPECT_EQ(game->gameServicesListener.load(), nullptr);
    GameServicesSdk::setInstance(nullptr);
}

// --- The common callback protocol --------------------------------------------------------------

struct ListeningScene : SocialShareListener, UserConsentListener, GameCenterListener {
    // One list serves all three listener roles, so the order in which different kinds of message
    // arrive can be checked too.
    std::vector<std::string> heard;
    void onSocialShareSuccess() override { heard.push_back("share success"); }
    void onSocialShareFailed() override { heard.push_back("share failed"); }
    void onUserConsentResult(bool granted) override {
        heard.push_back(granted ? "consent yes" : "consent no");
    }
    void onGameCenterRankRetrieved(const std::string& name, long rank) override {
        heard.push_back("rank " + name + " " + std::to_string(rank));
    }
};

// Registers one scene for all three listener roles on a context that was only constructed.
// Messages go straight into onCommonCallback, so no handler on the bridge is needed.
class CommonCallbackTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        game = Game::getInstance();
        game->setSocialShareListener(&scene);
        game->setUserConsentListener(&scene);
        game->setGameCenterListener(&scene);
    }
    // Sends one command and returns what the scene heard once the queue has run. The list is
    // cleared first, so each result belongs to this command alone; an empty result means that the
    // command reached no listener.
    std::vector<std::string> deliver(const std::string& command, const std::string& value) {
        scene.heard.clear();
        game->onCommonCallback(command, value);
        // Nothing reaches the scene before the main thread runs the queue.
        EXPECT_TRUE(scene.heard.empty());
        engine::MainThreadQueue::shared().drain();
        return scene.heard;
    }
    Game* game = nullptr;
    ListeningScene scene;
};

TEST_F(CommonCallbackTest, EveryCommandInItsOrder) {
    using Heard = std::vector<std::string>;
    struct Case {
        std::string command, value;
        Heard heard;
    };
    // Commands are found by a part of their name, so onGameShareDone counts as GameShare. When
    // several parts fit, sharing comes before consent and consent before rank. Success needs
    // exactly "1"; even "1 " with a trailing space fails. A rank is read from the leading digits,
    // so 12abc gives 12 and none gives 0, and 9000000000 needs more than 32 bits.
    const std::vector<Case> cases = {
        {"GameShare", "1", {"share success"}},
        {"onGameShareDone", "1", {"share success"}},
        {"GameShare", "0", {"share failed"}},
        {"GameShare", "", {"share failed"}},
        {"GameShare", "1 ", {"share failed"}},
        {"UserConsent", "1", {"consent yes"}},
        {"UserConsent", "0", {"consent no"}},
        {"UserConsent", "yes", {"consent no"}},
        // The first match decides.
        {"GameShare_UserConsent", "1", {"share success"}},
        {"UserConsent_GameCenter_Rank", "1", {"consent yes"}},
        {"GameCenter_Rank_score_ranking", "12abc", {"rank GameCenter_Rank_score_ranking 12"}},
        {"GameCenter_Rank_score_ranking", "none", {"rank GameCenter_Rank_score_ranking 0"}},
        {"GameCenter_Rank_x", "9000000000", {"rank GameCenter_Rank_x 9000000000"}},
        {"SocialMedia", "1", {}},
        {"Unknown", "1", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deliver(c.command, c.value), c.heard) << c.command << " " << c.value;
    }
}

TEST_F(CommonCallbackTest, SocialMediaStoresTheEndOfThePromotionAtOnce) {
    game->onCommonCallback("SocialMedia", "0");
    EXPECT_FALSE(store().hasKey("KEY_SOCIAL_MEDIA_PROMOTION_SHOW_COUNT"));
    game->onCommonCallback("SocialMedia", "1");
    // Nothing is queued for this command: the value is saved during the call itself, on the
    // calling thread, so the store can be read without draining.
    EXPECT_EQ(engine::MainThreadQueue::shared().pending(), 0u);
    // The stored count becomes 3 whatever it was before, and a value of "0" leaves the key absent.
    EXPECT_EQ(store().getStringForKey("KEY_SOCIAL_MEDIA_PROMOTION_SHOW_COUNT"), "3");
    EXPECT_EQ(data()->loadData("KEY_SOCIAL_MEDIA_PROMOTION_SHOW_COUNT", 0, false), 3);
}

TEST_F(CommonCallbackTest, ListenerIsReadAgainWhenTheTaskRuns) {
    // Share results are posted whatever the listener; the one registered at run time hears.
    game->setSocialShareListener(nullptr);
    game->onCommonCallback("GameShare", "1");
    // This listener is local to the test while the context keeps only a pointer to it, so it has
    // to be unregistered before the test returns. The reset of the share listener further down
    // does that.
    ListeningScene later;
    game->setSocialShareListener(&later);
    engine::MainThreadQueue::shared().drain();
    EXPECT_EQ(later.heard, std::vector<std::string>{"share success"});

    // A scene that left before the task ran hears nothing.
    game->onCommonCallback("UserConsent", "1");
    game->onCommonCallback("GameCenter_Rank_score_ranking", "3");
    game->onCommonCallback("GameShare", "0");
    // The messages were queued while listeners were registered. Clearing the listeners before the
    // drain shows that the task looks them up itself and does not use a pointer taken at posting
    // time.
    game->setUserConsentListener(nullptr);
    game->setGameCenterListener(nullptr);
    game->setSocialShareListener(nullptr);
    engine::MainThreadQueue::shared().drain();
    EXPECT_TRUE(scene.heard.empty());

    // Consent and rank messages without a listener are dropped, not kept for a later one.
    game->onCommonCallback("UserConsent", "1");
    game->onCommonCallback("GameCenter_Rank_score_ranking", "3");
    // Consent and rank messages check for a listener before posting as well, unlike share results,
    // which are queued without one. That is why registering a scene afterwards brings nothing
    // back.
    EXPECT_EQ(engine::MainThreadQueue::shared().pending(), 0u);
    game->setUserConsentListener(&scene);
    game->setGameCenterListener(&scene);
    engine::MainThreadQueue::shared().drain();
    EXPECT_TRUE(scene.heard.empty());
}

TEST_F(CommonCallbackTest, MessagesFromAnotherThreadReachTheMainThread) {
    game->initInstance();
    ASSERT_TRUE(bridge->handlerSet);
    const std::thread::id mainThread = std::this_thread::get_id();
    // A real second thread plays the Java part and uses the handler that initInstance gave to the
    // bridge, not the context's method directly.
    std::thread javaPart([this] {
        bridge->handler("GameShare", "1");
        bridge->handler("UserConsent", "0");
    });
    // Joining first guarantees that both messages are in the queue before the checks, so the empty
    // list means that they are waiting, not that they are still on their way.
    javaPart.join();
    EXPECT_TRUE(scene.heard.empty());
    engine::MainThreadQueue::shared().drain();
    EXPECT_EQ(scene.heard, (std::vector<std::string>{"share success", "consent no"}));
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
}

TEST_F(CommonCallbackTest, GameServicesResultsGoToTheListenerOnTheMainThread) {
    // Of these five answers only the first gets through: an array of one object with a whole rank.
    // Two rank objects, an object without a rank, text that is not JSON and a rank given as a
    // string are dropped without a message. The leaderboard's name gets the prefix
    // GameCenter_Rank_, so the scene sees the same form as from the bridge.
    game->onPlayerCenteredScoresRetrieved("score_ranking", 2, 0, "[{\"rank\": 4, \"score\": 31}]");
    game->onPlayerCenteredScoresRetrieved("score_ranking", 2, 0, "[{\"rank\": 4}, {\"rank\": 5}]");
    game->onPlayerCenteredScoresRetrieved("score_ranking", 2, 0, "[{\"score\": 31}]");
    game->onPlayerCenteredScoresRetrieved("score_ranking", 2, 0, "not json");
    game->onPlayerCenteredScoresRetrieved("score_ranking", 2, 0, "[{\"rank\": \"4\"}]");
    EXPECT_TRUE(scene.heard.empty());
    engine::MainThreadQueue::shared().drain();
    EXPECT_EQ(scene.heard, std::vector<std::string>{"rank GameCenter_Rank_score_ranking 4"});
}

// The SDK's best scores as the scenes get them: the score objects with a whole rank and
// score, ordered by rank; a text that is no JSON array is no answer.
TEST(TopScoresTest, WellFormedScoreObjectsOrderedByRank) {
    std::vector<LeaderboardScore> scores;
    // An empty text, plain text, an object in place of an array and a cut-off array all return
    // false. An empty array is different: it is a valid answer with no scores.
    for (const char* bad : {"", "not json", "{\"rank\": 1}", "[{\"rank\""}) {
        EXPECT_FALSE(Game::parseTopScores(bad, scores)) << bad;
        EXPECT_TRUE(scores.empty());
    }
    ASSERT_TRUE(Game::parseTopScores("[]", scores));
    EXPECT_TRUE(scores.empty());
    // Seven elements go in and three come out. A rank in quotes, a missing rank, a score of 1.5
    // and the bare 7 drop their elements, without spoiling the rest of the array.
    ASSERT_TRUE(Game::parseTopScores(
        "[{\"rank\": 2, \"score\": 30, \"player\": \"Aki\", \"time\": 1700000000},"
        " {\"rank\": 1, \"score\": 41, \"player\": \"me\", \"isPlayer\": true},"
        " {\"rank\": \"3\", \"score\": 20}, {\"score\": 19}, {\"rank\": 4, \"score\": 1.5},"
        " 7, {\"rank\": 5, \"score\": 12, \"player\": 9, \"isPlayer\": \"yes\"}]",
        scores));
    ASSERT_EQ(scores.size(), 3u);
    EXPECT_EQ(scores[0].rank, 1);
    EXPECT_EQ(scores[0].score, 41);
    EXPECT_TRUE(scores[0].isPlayer);
    EXPECT_EQ(scores[1].player, "Aki");
    EXPECT_EQ(scores[1].time, 1700000000);
    EXPECT_FALSE(scores[1].isPlayer);
    // The last entry is kept although its player is a number and its isPlayer a string. Wrong
    // types in these optional fields fall back to an empty name and false; only rank and score
    // decide whether an entry counts.
    EXPECT_EQ(scores[2].rank, 5);
    EXPECT_EQ(scores[2].player, "");
    EXPECT_FALSE(scores[2].isPlayer);
}

// --- Attribution ---------------------------------------------------------------------------------

class RecordingAttribution : public AttributionSdk {
public:
    std::vector<std::pair<std::string, EventValues>> events;
    void logEvent(const std::string& name, const EventValues& values) override {
        events.emplace_back(name, values);
    }
};

TEST_F(GameTest, AttributionEvents) {
    auto sdk = std::make_unique<RecordingAttribution>();
    RecordingAttribution* attribution = sdk.get();
    AttributionSdk::setInstance(std::move(sdk));
    Game::getInstance()->appsFlyerLogEvent("af_share");
    // The bonus name travels as a value under the content key, while the event's own name is
    // fixed. Both kinds of event carry a quantity of "1", as text.
    Game::getInstance()->appsFlyerLogBonus("movReborn");
    ASSERT_EQ(attribution->events.size(), 2u);
    EXPECT_EQ(attribution->events[0].first, "af_share");
    EXPECT_EQ(attribution->events[0].second, (AttributionSdk::EventValues{{"af_quantity", "1"}}));
    EXPECT_EQ(attribution->events[1].first, OMB_BONUS_EVENT_NAME);
    EXPECT_EQ(
        attribution->events[1].second,
        (AttributionSdk::EventValues{{OMB_BONUS_CONTENT_KEY, "movReborn"}, {"af_quantity", "1"}}));
    AttributionSdk::setInstance(nullptr);
}

}  // namespace

namespace {

TEST(GameServicesConfigurationTest, ShippedFilesOpenWithTheConfigurationKey) {
    for (const std::string name :
         {OMB_GAME_SERVICES_CONFIG_FILE, OMB_GAME_SERVICES_CONFIG_FILE_CHINA}) {
        // Reads the shipped asset by its full path, so the test fails if a configuration file was
        // enciphered with a key other than the one built into the game.
        const std::string enciphered = engine::FileUtils::getInstance().getStringFromFile(
            std::string(OMB_ASSET_DIR) + "/" + name);
        ASSERT_FALSE(enciphered.empty()) << name;
        const std::string plain = DataEncryptor::getInstance()->decrypt(enciphered, OMB_CONFIG_KEY);
        rapidjson::Document document;
        EXPECT_FALSE(document.Parse(plain.c_str()).HasParseError()) << name;
        EXPECT_TRUE(document.IsObject()) << name;
        // A different key must give an empty text and not garbled bytes that would be passed on as
        // configuration.
        EXPECT_EQ(DataEncryptor::getInstance()->decrypt(enciphered, "another key, 19 ch"), "");
    }
}

}  // namespace

namespace {

// Saved-game reports reach the store's cloud backup on the SDK's thread: a load with an error
// fails, a saved game is handed over, and no saved game at all is a successful empty load.
class SavedGamesTest : public ShellFixture {};

TEST_F(SavedGamesTest, ReportsReachTheCloudBackup) {
    struct Listener : DataStorageListener {
        std::vector<std::string> heard;
        void onStorageLoaded(bool success, const std::string& message) override {
            heard.push_back(std::string("loaded ") + (success ? "ok " : "failed ") + message);
        }
        void onStorageSaved(bool success, const std::string& message) override {
            heard.push_back(std::string("saved ") + (success ? "ok " : "failed ") + message);
        }
    } listener;
    Game* game = Game::getInstance();
    DataManager::getInstance()->setDataStorageListener(&listener);
    // The error text decides: although the first argument is true and data is present, the
    // listener hears a failed load with that text as its message.
    game->onSavedGameLoaded(true, "CloudDataJsonString", "{}", "network down");
    game->onSavedGameSaved(false, "quota");
    // A saved game that nobody asked to load is handed over and refused there: nothing reported.
    game->onSavedGameLoaded(true, "CloudDataJsonString", "{}", "");
    engine::MainThreadQueue::shared().drain();
    EXPECT_EQ(listener.heard,
              (std::vector<std::string>{"loaded failed network down", "saved failed quota"}));
    listener.heard.clear();
    game->onSavedGameLoaded(false, "", "", "");
    engine::MainThreadQueue::shared().drain();
    ASSERT_EQ(listener.heard.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the wording of the message open.
    EXPECT_EQ(listener.heard[0].rfind("loaded failed ", 0), 0u);
    // The listener lives on this test's stack, so the data manager must let go of it before the
    // test returns.
    DataManager::getInstance()->setDataStorageListener(nullptr);
}

}  // namespace

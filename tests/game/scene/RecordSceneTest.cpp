/*
 * Drives the record scene by its buttons and callbacks and checks what its tabs show, store and
 * play. Lives, collection states, balance and clock time are put in place first; then open builds
 * the scene and runs one frame, after which nodes are tapped by name, the engine is stepped, and
 * labels, layers and stored keys are read back. Reopening replaces the scene but keeps the game
 * object and its stores, which is how later visits are played. Two fake game services note what is
 * asked of them, so the leaderboard paths run without a real service. A few rules, such as prices,
 * font sizes and rest times, are checked as plain functions without a scene.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ScrollView.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/FoodManager.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"
#include "game/records/CollectionTab.h"
#include "game/records/FoodBarring.h"
#include "game/records/RankingTab.h"
#include "game/records/RecordCard.h"
#include "game/records/RecordScene.h"
#include "game/records/RecordsTab.h"
#include "game/records/TimedBonus.h"
#include "game/shell/GameScenes.h"
#include "tests/game/scene/GameSceneFixture.h"
#include "tests/support/NodesNamed.h"

namespace {

using engine::Label;
using engine::Node;

// Game services that say whether the player is signed in and note the leaderboards shown.
class LeaderboardServices : public RecordingGameServices {
public:
    // Starts false, so the first tap on the online ranking takes the sign-in path; a test changes
    // it through a raw pointer while the scene is open.
    bool signedIn = false;
    int signIns = 0;
    std::vector<std::string> shown;
    bool isSignedIn() override { return signedIn; }
    void signIn() override { ++signIns; }
    void showLeaderboard(const std::string& leaderboard) override { shown.push_back(leaderboard); }
};

// The record scene on the real catalogue, string tables and atlases, opened as the game opens
// it, with lives and collection states put into the stores first.
class RecordSceneTest : public GameSceneFixture {
protected:
    // Looked up afresh at each call, because reopen puts another scene in place of the old one. It
    // gives null once the player has left for the home scene, so a pointer kept across either step
    // must not be used.
    RecordScene* scene() const { return RecordScene::getInstance(); }
    RecordManager* records() const { return game()->getRecordManager(); }
    CollectionManager* collection() const { return game()->getCollectionManager(); }
    FoodManager* catalogue() const { return game()->foodManager; }
    // Gives null both when no node is found and when the node is not a Label. Callers read the
    // result straight away, so a wrong name ends in a crash and not in a failed expectation.
    Label* label(const std::string& name) const { return dynamic_cast<Label*>(find(name)); }
    bool shown(const std::string& name) const { return find(name) != nullptr; }

    // A fresh store is a first start; tests that want the tutorial set it back.
    void open(bool collectionTab, bool firstStart = false) {
        // Set before the scene is built, so that the scene starts with the flag the test asked
        // for.
        game()->firstStart = firstStart;
        engine::Director::getInstance().runWithScene(
            collectionTab ? RecordScene::sceneOnCollectionTab() : RecordScene::sceneOnRecordsTab());
        // One frame is run before anybody touches the scene, so the tests begin with a scene that
        // has been through the main loop.
        engine::Director::getInstance().mainLoop(engine::Director::kDefaultDt);
        // A fatal assertion in a helper leaves only the helper. The calling test goes on after it,
        // so a null scene is reported here and then met again by the test's next use of scene().
        ASSERT_NE(scene(), nullptr);
    }
    // The scene opened again, as a later visit would.
    void reopen(bool collectionTab) {
        engine::Director::getInstance().reset();
        // The default of firstStart applies here, so a reopened scene always starts with the flag
        // false.
        open(collectionTab);
    }

    void addLives(int count) {
        for (int i = 0; i < count; ++i) {
            // The fifth argument is the number of days, so the lives carry 0, 1, 2 and so on in
            // the order they are added. The date is the same for all of them, which leaves the
            // days as the mark that tells the rows apart.
            records()->addRecord(1, 1, 0, "2026/12/1  10:00", i, 1);
        }
    }
    Collection* entry(const FoodInfo* food) const {
        // The catalogue counts types and ids from 1 and the collection counts from 0, so food 2-3
        // is entry (1, 2). The same shift is needed for the stored keys and for the food callback.
        return collection()->getCollection(food->type - 1, food->id - 1);
    }
    // The first food of the six regular groups matching a test.
    template <typename Test>
    FoodInfo* firstFood(Test test) const {
        for (const FoodGroup& group : catalogue()->getAllFoods()) {
            for (FoodInfo* food : group) {
                // The type is checked first, so the test is not run on foods outside the regular
                // groups. When nothing matches the result is null, which callers must check before
                // using the food.
                if (food->type <= FoodManager::kRegularGroupCount && test(*food)) {
                    return food;
                }
            }
        }
        return nullptr;
    }
    static bool canKill(const FoodInfo& food) {
        // The empty check has to come first, since reading element 0 of an empty vector is
        // undefined. A first image number of 0 counts as harmless just like an empty list.
        return !food.deathImages.empty() && food.deathImages[0] != 0;
    }
    void setBalance(int balance) {
        // The live count and the stored one are set together. Tests compare both after a purchase,
        // so setting just one would start them from two different balances.
        player()->anotherFoodCount = balance;
        data()->saveData("ANOTHER_FOOD_LEFT", balance, true);
    }
    void openFood(const FoodInfo* food) {
        // Calls the cell's callback directly, so the food needs no cell within reach of a tap.
        // This matters for foods picked by firstFood, which may sit anywhere in the scrolled grid.
        scene()->collectionTab().foodBtnCallback(food->type - 1, food->id - 1);
    }
    std::vector<Node*> named(Node* root, const std::string& name) const {
        return nodesNamed(root, name);
    }
    std::vector<int> daysOnList() const {
        std::vector<int> days;
        for (Node* card : named(scene()->recordsTab().list(), "recordCard")) {
            // std::stoi reads the leading digits and throws when there are none, so a days label
            // that does not start with a number ends the test with an exception.
            days.push_back(std::stoi(card->getChildByName<Label>("daysLabel")->getString()));
        }
        return days;
    }
    bool arrowShown(ScrollArrows& arrows, int tag) const { return arrows.arrow(tag)->isVisible(); }
};

// --- Frame and records tab ----------------------------------------------------------------------

TEST_F(RecordSceneTest, NoLivesShowAnEmptyListWithoutArrowsAndARankingOfTitleAndButtonOnly) {
    open(false);
    EXPECT_EQ(engine::Director::getInstance().getRunningScene()->getTag(), RecordScene::kSceneTag);
    EXPECT_TRUE(shown("recordLayer"));
    EXPECT_FALSE(shown("deathLayer"));
    EXPECT_FALSE(shown("rankingLayer"));
    EXPECT_EQ(scene()->recordsTab().rowCount(), 0);
    // Walks the arrow tags as plain integers, which relies on the four tags being consecutive,
    // with top left the first and bottom right the last.
    for (int tag = ScrollArrows::kTopLeft; tag <= ScrollArrows::kBottomRight; ++tag) {
        EXPECT_FALSE(arrowShown(scene()->recordsTab().arrows(), tag)) << tag;
    }
    ASSERT_TRUE(tap("ranking"));
    EXPECT_TRUE(shown("rankingLayer"));
    EXPECT_EQ(scene()->rankingTab().rowCount(), 0);
    EXPECT_TRUE(shown("bestTitle"));
    EXPECT_TRUE(shown("allRanking"));
    // The chosen tab's button is the disabled one.
    auto* rankingButton = dynamic_cast<engine::ui::Widget*>(find("ranking"));
    auto* recordButton = dynamic_cast<engine::ui::Widget*>(find("record"));
    EXPECT_FALSE(rankingButton->isEnabled());
    EXPECT_TRUE(recordButton->isEnabled());
}

TEST_F(RecordSceneTest, ThirtyLivesListTheSeventeenLatestOldestFirstWithArrowsThatFollowTheScroll) {
    addLives(30);
    open(false);
    std::vector<int> expected;
    // The 30 lives have days 0 to 29. The latest 17 begin at 30 - 17 = 13, so the list runs from
    // 13 to 29 with the oldest of them on top.
    for (int days = 13; days < 30; ++days) {
        expected.push_back(days);
    }
    EXPECT_EQ(daysOnList(), expected);
    ScrollArrows& arrows = scene()->recordsTab().arrows();
    // The list opens at its top, so there is more to see below and nothing above: the bottom
    // arrows show and the top ones do not.
    EXPECT_TRUE(arrowShown(arrows, ScrollArrows::kBottomLeft));
    EXPECT_TRUE(arrowShown(arrows, ScrollArrows::kBottomRight));
    EXPECT_FALSE(arrowShown(arrows, ScrollArrows::kTopLeft));

    // A finger pulls the list up to its end.
    engine::Director& director = engine::Director::getInstance();
    engine::ui::ScrollView* list = scene()->recordsTab().list();
    // The point is taken inside the list and turned into world coordinates, which the injected
    // touches use. The drag therefore starts on the list wherever the layout places it.
    const engine::Vec2 middle = list->convertToWorldSpace(engine::Vec2(300, 300));
    director.injectTouchBegan(0, middle);
    // Twenty moves of 100 units with a frame after each make a drag and not a jump, so the list
    // can follow the finger. The last move and the touch's end are at the same offset, 2000.
    for (int i = 1; i <= 20; ++i) {
        director.injectTouchMoved(0, middle + engine::Vec2(0, 100.0f * i));
        director.mainLoop(engine::Director::kDefaultDt);
    }
    director.injectTouchEnded(0, middle + engine::Vec2(0, 2000));
    // Leaves time for the movement after the release to die down before the position is read.
    step(3.0);
    // The container's y is 0 when the list rests at its lower end. The tolerance of 0.5 allows for
    // a remainder of the scroll animation.
    EXPECT_NEAR(list->getInnerContainerPosition().y, 0, 0.5);
    EXPECT_FALSE(arrowShown(arrows, ScrollArrows::kBottomLeft));
    EXPECT_FALSE(arrowShown(arrows, ScrollArrows::kBottomRight));
    EXPECT_TRUE(arrowShown(arrows, ScrollArrows::kTopLeft));
    EXPECT_TRUE(arrowShown(arrows, ScrollArrows::kTopRight));
}

TEST_F(RecordSceneTest, RowsNameTheFoodTheHungerOrTheStoredTexts) {
    FoodInfo* food = catalogue()->getFood(2, 3);
    ASSERT_NE(food, nullptr);
    // The third argument is the index of the cause, counted from 0, so this row must show
    // causesOfDeath[1], the food's second cause.
    records()->addRecord(2, 3, 1, "2026/12/1  10:00", 12, 5);
    // Minus one for type, food and cause marks a death by hunger, which has no catalogue entry to
    // take a name from.
    records()->addRecord(-1, -1, -1, "2026/12/1  11:00", 4, -1);
    // This overload stores the texts themselves instead of numbers, so the row must repeat them
    // without asking the catalogue.
    records()->addRecord("昔の食べ物", "昔の死因", "2020/1/1  10:00", 8, 3);
    open(false);
    const std::vector<Node*> cards = named(scene()->recordsTab().list(), "recordCard");
    ASSERT_EQ(cards.size(), 3u);
    auto text = [](Node* card, const char* name) {
        return card->getChildByName<Label>(name)->getString();
    };
    EXPECT_EQ(text(cards[0], "nameLabel"), food->name);
    EXPECT_EQ(text(cards[0], "causeLabel"), food->causesOfDeath[1]);
    // A death by hunger: the hunger text, no cause, the picture of number 0.
    EXPECT_EQ(text(cards[1], "nameLabel"), LocalizedString("HUNGRY_DIE"));
    EXPECT_EQ(text(cards[1], "causeLabel"), "");
    auto* hungerCard = dynamic_cast<engine::Sprite*>(cards[1]);
    EXPECT_TRUE(hungerCard->isFrameDisplayed(
        engine::SpriteFrameCache::getInstance().getSpriteFrameByName("rec_death_00.png")));
    EXPECT_EQ(text(cards[2], "nameLabel"), "昔の食べ物");
    EXPECT_EQ(text(cards[2], "causeLabel"), "昔の死因");
}

TEST_F(RecordSceneTest, AfterALanguageChangeFoodRowsSpeakTheNewLanguageAndOldTextsStayAsStored) {
    records()->addRecord(1, 2, 0, "2026/12/1  10:00", 12, 5);
    records()->addRecord("昔の食べ物", "昔の死因", "2020/1/1  10:00", 8, 3);
    // The language changes after the lives are stored. The first life holds only numbers, so its
    // words are looked up when the row is made, while the second holds finished texts that no
    // language change can reach.
    ASSERT_TRUE(game()->setLanguage(LocaleManager::kTraditionalChinese));
    open(false);
    const std::vector<Node*> cards = named(scene()->recordsTab().list(), "recordCard");
    ASSERT_EQ(cards.size(), 2u);
    // Fetched after the change, so the name and causes compared with are those of the new
    // language.
    FoodInfo* food = catalogue()->getFood(1, 2);
    EXPECT_EQ(cards[0]->getChildByName<Label>("nameLabel")->getString(), food->name);
    EXPECT_EQ(cards[0]->getChildByName<Label>("causeLabel")->getString(), food->causesOfDeath[0]);
    EXPECT_EQ(cards[1]->getChildByName<Label>("nameLabel")->getString(), "昔の食べ物");
}

TEST_F(RecordSceneTest, TheCauseShrinksWithItsLength) {
    struct Case {
        size_t bytes;
        int size;
    };
    // The size depends on bytes, not characters. The expected values agree with 22 up to 54 bytes
    // and with 22 * 54 / bytes rounded down beyond that: 1188 / 60 = 19.8 gives 19, 1188 / 108
    // gives 11, and 1188 / 162 = 7.3 gives 7.
    for (const Case& c : {Case{0, 22}, Case{54, 22}, Case{60, 19}, Case{108, 11}, Case{162, 7}}) {
        EXPECT_EQ(RecordCard::causeFontSize(std::string(c.bytes, 'a')), c.size) << c.bytes;
    }
    // On screen, the size drawn: a short cause at the full 22, 36 kana of three bytes each at
    // the rule's 11, never shrunk further (the line wraps in its room instead).
    std::string cause;
    for (int i = 0; i < 36; ++i) {
        cause += "あ";
    }
    // Makes sure the literal was compiled with three bytes to each kana, 36 * 3 = 108; with
    // another encoding the expected size of 11 would not hold.
    ASSERT_EQ(cause.size(), 108u);
    records()->addRecord("短い", "ビリビリ", "2020/1/1  10:00", 8, 3);
    records()->addRecord("長い", cause, "2020/1/1  10:00", 8, 3);
    open(false);
    const std::vector<Node*> cards = named(scene()->recordsTab().list(), "recordCard");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->getChildByName<Label>("causeLabel")->getRenderingFontSize(), 22);
    Label* longCause = cards[1]->getChildByName<Label>("causeLabel");
    EXPECT_EQ(longCause->getString(), cause) << "nothing is cut off";
    EXPECT_EQ(longCause->getRenderingFontSize(), 11);
}

TEST_F(RecordSceneTest, TheRankingShowsTheBestFiveWithTheirRanksAndThePlayersPlace) {
    // Added out of order, so the ranking has to sort. From 99, 61, 40, 12, 7, 5, 3 the last two
    // fall outside the best five.
    for (int days : {5, 40, 12, 99, 3, 61, 7}) {
        records()->addRecord(1, 1, 0, "2026/12/1  10:00", days, 1);
    }
    open(false);
    ASSERT_TRUE(tap("ranking"));
    EXPECT_EQ(scene()->rankingTab().rowCount(), 5);
    std::vector<std::string> ranks, days;
    for (Node* row : named(scene()->rankingTab().layer(), "rankingRow")) {
        ranks.push_back(row->getChildByName<Label>("rankNumber")->getString());
        days.push_back(
            row->getChildByName("recordCard")->getChildByName<Label>("daysLabel")->getString());
    }
    EXPECT_EQ(ranks, (std::vector<std::string>{"1.", "2.", "3.", "4.", "5."}));
    EXPECT_EQ(days, (std::vector<std::string>{"99", "61", "40", "12", "7"}));

    // The scene must be the registered listener before the next call means anything, since that
    // call plays the part of the service answering with a rank.
    EXPECT_EQ(game()->gameServicesListener.load(), scene());
    // A rank of four digits is used so that the grouping comma in the label is checked too.
    scene()->onGameCenterRankRetrieved("score_ranking", 1234);
    EXPECT_EQ(label("rankLabel")->getString(), "現在：1,234位");
}

TEST_F(RecordSceneTest, TheOnlineRankingButtonShowsTheLeaderboardOrStartsTheSignIn) {
    auto made = std::make_unique<LeaderboardServices>();
    // The raw pointer is taken before ownership moves into the SDK holder. It stays good only
    // while this instance is the one installed, so the test must not install another and then use
    // it.
    LeaderboardServices* sdk = made.get();
    GameServicesSdk::setInstance(std::move(made));
    open(false);
    ASSERT_TRUE(tap("ranking"));
    ASSERT_TRUE(tap("allRanking"));
    // Not signed in, so the tap asks for the sign-in once and shows no leaderboard. The next tap,
    // with the flag set, must show it without a second request.
    EXPECT_EQ(sdk->signIns, 1);
    EXPECT_TRUE(sdk->shown.empty());
    sdk->signedIn = true;
    ASSERT_TRUE(tap("allRanking"));
    EXPECT_EQ(sdk->shown, std::vector<std::string>{"score_ranking"});
}

// Game services without a leaderboard screen of their own (the desktop's) answer with the
// best scores, which the game shows in its own panel.
class ScreenlessServices : public RecordingGameServices {
public:
    std::vector<std::pair<std::string, int>> asked;
    // This answer is what turns the online ranking button towards the game's own panel.
    bool hasLeaderboardScreen() override { return false; }
    // Notes the request and gives no answer, so the panel stays in its loading state until the
    // test delivers scores or a failure itself. Only the leaderboard and the number of results
    // wanted are kept.
    void loadTopScores(const std::string& leaderboard, int, int, int maxResults) override {
        asked.emplace_back(leaderboard, maxResults);
    }
};

TEST_F(RecordSceneTest, WithoutALeaderboardScreenTheOnlineRankingOpensTheGamesOwnPanel) {
    auto made = std::make_unique<ScreenlessServices>();
    ScreenlessServices* sdk = made.get();
    GameServicesSdk::setInstance(std::move(made));
    // The days text expected further down is Japanese, so the language is fixed before the scene
    // opens.
    ASSERT_TRUE(game()->setLanguage(LocaleManager::kJapanese));
    open(false);
    ASSERT_TRUE(tap("ranking"));
    ASSERT_TRUE(tap("allRanking"));
    EXPECT_EQ(sdk->asked, (std::vector<std::pair<std::string, int>>{{"score_ranking", 10}}));
    EXPECT_TRUE(shown("onlineRankingPanel"));
    EXPECT_EQ(label("onlineRankingStatus")->getString(), LocalizedString("ONLINE_RANKING_LOADING"));
    // The panel keeps the tab's buttons from being tapped through it.
    ASSERT_TRUE(tap("record"));
    EXPECT_TRUE(shown("rankingLayer"));

    // Twelve scores come from the SDK's thread: ten are shown, the player's best marked.
    std::string json = "[";
    // Scores fall from 49 at rank 1 to 38 at rank 12. Ranks 3 and below all belong to the player,
    // so the test can tell marking the best from marking every own score, and two ranks more than
    // the panel holds check the cut at ten.
    for (int rank = 1; rank <= 12; ++rank) {
        json += std::string(rank > 1 ? "," : "") + "{\"rank\":" + std::to_string(rank) +
                ",\"score\":" + std::to_string(50 - rank) + ",\"player\":\"P" +
                std::to_string(rank) + "\",\"isPlayer\":" + (rank >= 3 ? "true" : "false") +
                ",\"time\":1798772400}";
    }
    json += "]";
    // The thread is joined at once, so the text captured by reference outlives its use. The call
    // comes from outside the main thread, and the rows are read only after the step below has run
    // the main loop.
    std::thread([&] { game()->onTopScoresRetrieved("score_ranking", 2, 0, json); }).join();
    step(0.1);
    OnlineRankingPanel& panel = scene()->rankingTab().onlinePanel();
    // Fatal on purpose: the checks below index rows 0, 2 and 9, which would read past the end of a
    // shorter list.
    ASSERT_EQ(panel.rows().size(), 10u);
    EXPECT_FALSE(shown("onlineRankingStatus"));
    auto text = [](Node* row, const char* name) {
        return row->getChildByName<Label>(name)->getString();
    };
    EXPECT_EQ(text(panel.rows()[0], "rank"), "1.");
    EXPECT_EQ(text(panel.rows()[0], "player"), "P1");
    EXPECT_EQ(text(panel.rows()[0], "days"), "49日目");
    // The time in the answer is 03:00 UTC on 1 January 2027, so the expected day holds in local
    // zones down to three hours behind UTC.
    EXPECT_EQ(text(panel.rows()[0], "date"), "2027/01/01");
    // The first of the player's own scores is the best: marked, and named as the player.
    Node* best = panel.rows()[2];
    EXPECT_EQ(best->getName(), "onlineRankingBest");
    EXPECT_NE(best->getChildByName("bestBand"), nullptr);
    EXPECT_EQ(text(best, "bestMark"), LocalizedString("MY_BEST_TAG"));
    EXPECT_EQ(text(best, "player"), LocalizedString("ONLINE_RANKING_YOU"));
    // Searched for in the whole scene, so the player's other scores at ranks 4 to 10 must not
    // carry the mark.
    EXPECT_EQ(named(scene(), "onlineRankingBest").size(), 1u);
    EXPECT_EQ(text(panel.rows()[9], "rank"), "10.");

    ASSERT_TRUE(tap("onlineRankingClose"));
    EXPECT_FALSE(shown("onlineRankingPanel"));
    ASSERT_TRUE(tap("record"));
    EXPECT_TRUE(shown("recordLayer"));
}

TEST_F(RecordSceneTest, TheOnlineRankingPanelSaysWhenThereIsNothingToShow) {
    GameServicesSdk::setInstance(std::make_unique<ScreenlessServices>());
    open(false);
    ASSERT_TRUE(tap("ranking"));
    struct Case {
        const char* answer;
        const char* status;
    };
    // An empty list is a valid answer with nothing in it, while text that is not JSON counts as a
    // failure. Each has its own status line, and neither leaves rows behind.
    for (const Case& c :
         {Case{"[]", "ONLINE_RANKING_EMPTY"}, Case{"not json", "ONLINE_RANKING_FAILED"}}) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(tap("allRanking"));
        game()->onTopScoresRetrieved("score_ranking", 2, 0, c.answer);
        step(0.1);
        EXPECT_TRUE(scene()->rankingTab().onlinePanel().rows().empty());
        EXPECT_EQ(label("onlineRankingStatus")->getString(), LocalizedString(c.status));
        // The panel has to be closed before the next round, because it would keep the tap from
        // reaching the online ranking button.
        ASSERT_TRUE(tap("onlineRankingClose"));
    }
    // An SDK's own failure says the same; an answer after the panel closed changes nothing.
    ASSERT_TRUE(tap("allRanking"));
    game()->onTopScoresRetrieveFailed("score_ranking", 2, 0, 7, "offline");
    step(0.1);
    EXPECT_EQ(label("onlineRankingStatus")->getString(), LocalizedString("ONLINE_RANKING_FAILED"));
    ASSERT_TRUE(tap("onlineRankingClose"));
    // This answer is well formed and holds a score, so the empty rows below are due to the closed
    // panel and not to the content.
    game()->onTopScoresRetrieved("score_ranking", 2, 0, "[{\"rank\":1,\"score\":3}]");
    step(0.1);
    EXPECT_FALSE(shown("onlineRankingPanel"));
    EXPECT_TRUE(scene()->rankingTab().onlinePanel().rows().empty());
}

TEST_F(RecordSceneTest, TheGameScenesRecordsButtonOpensTheRecordsTab) {
    // Set to true first, so that finding it false later shows that the way to the records tab
    // cleared it.
    game()->fromJumpButton = true;
    startRun();
    finishDayStart();
    dieByEating();
    ASSERT_TRUE(GameSceneFixture::tap("record"));
    step(1.0);
    ASSERT_NE(scene(), nullptr);
    EXPECT_FALSE(game()->fromJumpButton);
    EXPECT_TRUE(shown("recordLayer"));
    // The death just played is the one life in the store, so the tab has exactly one row.
    EXPECT_EQ(scene()->recordsTab().rowCount(), 1);
    EXPECT_FALSE(scene()->isOnCollectionTab());
}

TEST_F(RecordSceneTest, HomeGoesToTheHomeScene) {
    open(true);
    ASSERT_TRUE(tap("home"));
    step(1.0);
    EXPECT_EQ(RecordScene::getInstance(), nullptr);
    EXPECT_EQ(gameSceneName(engine::Director::getInstance().getRunningScene()), "home");
    // The flag in memory and the one in the store differ after going home: the first is false and
    // the stored key is true.
    EXPECT_FALSE(game()->fromJumpButton);
    EXPECT_TRUE(data()->loadData("FROM_JUMP_BUTTON_KEY", false, true));
}

// --- Collection tab -----------------------------------------------------------------------------

TEST_F(RecordSceneTest, AFreshGridShowsQuestionIconsAndCountsNoFoodMet) {
    open(true);
    CollectionTab& tab = scene()->collectionTab();
    // Foods of the nothing-to-eat type are counted apart from the others, because the grid gives
    // them an empty cell instead of a locked icon. Both counts come from the catalogue, so the
    // expectations follow changes in its content.
    int regular = 0, nothing = 0;
    for (const FoodGroup& group : catalogue()->getAllFoods()) {
        for (FoodInfo* food : group) {
            (food->type == FoodManager::kNothingToEatType ? nothing : regular) += 1;
        }
    }
    EXPECT_EQ(named(tab.grid(), "lockedFood").size(), static_cast<size_t>(regular));
    EXPECT_EQ(named(tab.grid(), "emptyCell").size(), static_cast<size_t>(nothing));
    EXPECT_EQ(label("knownFoodsCount")->getString(), "0");
    // The total shown counts both kinds of food and leaves out one, hence the minus one.
    EXPECT_EQ(label("totalFoodsCount")->getString(), "/" + std::to_string(regular + nothing - 1));
    // A fresh player begins with 20, which is also the base for the sum in the timed bonus test.
    EXPECT_EQ(label("turuPowerCount")->getString(), "20");
}

TEST_F(RecordSceneTest, OpeningTheCollectionOnAFirstStartShowsTheTutorialOnce) {
    open(true, true);
    EXPECT_TRUE(scene()->isOnCollectionTab());
    EXPECT_TRUE(shown("deathLayer"));
    EXPECT_TRUE(shown("tutorialNode"));
    ASSERT_TRUE(tap("cancelTutorialLayer"));
    EXPECT_FALSE(shown("tutorialNode"));
    EXPECT_FALSE(game()->firstStart);
    // The value passed beside the key is the opposite of the one expected, so getting it back as a
    // default could not pass the check. Other checks on stored keys are built in the same way.
    EXPECT_FALSE(data()->loadData("FIRST_START_GAME_KEY", true, true));
    // The tutorial's blocker no longer takes the taps meant for the tab.
    ASSERT_TRUE(tap("ranking"));
    EXPECT_TRUE(shown("rankingLayer"));
    reopen(true);
    EXPECT_FALSE(shown("tutorialNode"));
}

TEST_F(RecordSceneTest, OpeningAFoodClearsItsNewMarkOnScreenAndInTheStore) {
    FoodInfo* food = catalogue()->getFood(1, 1);
    // The entry is prepared before the scene opens, so that the cell, the new mark and the count
    // of known foods are drawn from this state.
    entry(food)->unlock();
    entry(food)->setNew(true);
    entry(food)->addEat();
    open(true);
    // The pointer is kept over the next tap to show that the mark goes out on the very cell
    // already in the grid, with no rebuilding of the scene.
    Node* cell = find("food_1_1");
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->getChildByName("new")->isVisible());
    EXPECT_EQ(label("knownFoodsCount")->getString(), "1");
    ASSERT_TRUE(tap("food_1_1"));
    EXPECT_FALSE(cell->getChildByName("new")->isVisible());
    // Food 1-1 has the key (0, 0), as the collection counts from 0.
    EXPECT_FALSE(data()->loadData(Collection::newKey(0, 0), true, true));
    EXPECT_TRUE(shown("detailLayer"));
    EXPECT_FALSE(shown("deathLayer"));
    EXPECT_TRUE(scene()->isDialogOpen());
    EXPECT_EQ(label("foodName")->getString(), food->name);
    EXPECT_EQ(label("eatCount")->getString(), "1");
    ASSERT_TRUE(tap("foodClose"));
    EXPECT_TRUE(shown("deathLayer"));
    EXPECT_FALSE(scene()->isDialogOpen());
}

TEST_F(RecordSceneTest, TheDetailPageShowsOnlyTheCausesSeenAndSaysSoForHarmlessFoods) {
    ASSERT_TRUE(game()->setLanguage(LocaleManager::kJapanese));
    // Three causes are needed so that the one unlocked below has an unseen cause on each side.
    FoodInfo* killer =
        firstFood([](const FoodInfo& f) { return canKill(f) && f.causesOfDeath.size() >= 3; });
    FoodInfo* harmless = firstFood([](const FoodInfo& f) { return !canKill(f); });
    ASSERT_NE(killer, nullptr);
    ASSERT_NE(harmless, nullptr);
    for (FoodInfo* food : {killer, harmless}) {
        entry(food)->unlock();
        entry(food)->addEat();
    }
    // Index 1 is the second cause, shown on the page as cause2. The rows before and after it must
    // keep the text for an unknown cause.
    entry(killer)->unlockDeathCause(1);
    entry(killer)->addDeath();
    open(true);

    openFood(killer);
    EXPECT_EQ(label("deathCount")->getString(), "1");
    EXPECT_EQ(label("causeHeading1")->getString(), LocalizedString("DEATH_REASON_TAG") + "1");
    EXPECT_EQ(label("cause1")->getString(), FoodDetailPage::kUnknownCause);
    EXPECT_EQ(label("cause2")->getString(), killer->causesOfDeath[1]);
    EXPECT_EQ(label("cause3")->getString(), FoodDetailPage::kUnknownCause);
    ASSERT_TRUE(tap("foodClose"));

    openFood(harmless);
    // A harmless food borrows the first heading for its message, so that row stays while the other
    // five labels are hidden.
    EXPECT_EQ(label("causeHeading1")->getString(), LocalizedString("NO_DEATH_REASON"));
    for (const char* name : {"cause1", "causeHeading2", "cause2", "causeHeading3", "cause3"}) {
        EXPECT_FALSE(shown(name)) << name;
    }
    ASSERT_TRUE(tap("foodClose"));
    // Another killer brings the hidden rows back.
    openFood(killer);
    EXPECT_TRUE(shown("causeHeading3"));
}

TEST_F(RecordSceneTest, TheDetailPageSpeaksEachLanguagesOwnWords) {
    struct Case {
        int language;
        const char* heading;
        const char* unknown;
    };
    for (const Case& c : {Case{LocaleManager::kJapanese, "死因1", "????????"},
                          Case{LocaleManager::kTraditionalChinese, "死因1", "????????"},
                          Case{LocaleManager::kEnglish, "Cause 1", "Not seen yet"}}) {
        SCOPED_TRACE(c.heading);
        // The language is set before the scene opens, so the page is built with that language's
        // words.
        ASSERT_TRUE(game()->setLanguage(c.language));
        FoodInfo* killer = firstFood([](const FoodInfo& f) { return canKill(f); });
        ASSERT_NE(killer, nullptr);
        entry(killer)->unlock();
        open(true);
        openFood(killer);
        EXPECT_EQ(label("causeHeading1")->getString(), c.heading);
        EXPECT_EQ(label("cause1")->getString(), c.unknown);
        // Drops the scene at the end of each round, so that the next open starts from a clean
        // director with the next language.
        engine::Director::getInstance().reset();
    }
}

TEST_F(RecordSceneTest, PricesFollowTheCategory) {
    // The index is the food category. Categories 0 and 7 cost nothing, and the others cost between
    // 50 and 80.
    const int expected[] = {0, 50, 70, 60, 60, 80, 80, 0};
    for (int category = 0; category <= 7; ++category) {
        EXPECT_EQ(FoodBarring::priceOf(category), expected[category]) << category;
    }
}

TEST_F(RecordSceneTest, BarringCostsItsPriceKeepsTheFoodOutOfEveryDrawAndReleasingRefundsIt) {
    // Category 2 is chosen for its price of 70, on which the balances of 69 and 70 below depend.
    FoodInfo* food = firstFood([](const FoodInfo& f) { return f.foodCategory == 2; });
    ASSERT_NE(food, nullptr);
    entry(food)->unlock();
    entry(food)->addEat();
    setBalance(69);
    open(true);
    openFood(food);
    EXPECT_EQ(label("noEatCost")->getString(), "70");
    ASSERT_TRUE(tap("toggleNoEat"));
    // 69 is short of 70: the greyed picture stands where the confirm item would be.
    EXPECT_FALSE(shown("noEatConfirm"));
    EXPECT_EQ(find("greyedConfirm")->getOpacity(), 255);
    // With no confirm item to tap, the callback is called directly. It has to refuse by itself:
    // the balance stays at 69 and the food stays unbarred.
    scene()->collectionTab().page().barring().noEatConfirmBtnCallback();
    EXPECT_EQ(player()->anotherFoodCount, 69);
    EXPECT_FALSE(entry(food)->toggledNoEat());
    // The dialog keeps the page's buttons from being tapped through it.
    ASSERT_TRUE(tap("foodClose"));
    EXPECT_TRUE(shown("detailLayer"));
    ASSERT_TRUE(tap("noEatConfirmCancel"));
    EXPECT_FALSE(shown("barDialog"));
    // The greyed picture is put away by its opacity, so it is still found here after the dialog
    // has closed.
    EXPECT_EQ(find("greyedConfirm")->getOpacity(), 0);
    ASSERT_TRUE(tap("foodClose"));

    // Exactly the price, the smallest balance that is enough; the purchase must leave 0.
    setBalance(70);
    openFood(food);
    ASSERT_TRUE(tap("toggleNoEat"));
    ASSERT_TRUE(tap("noEatConfirm"));
    EXPECT_EQ(player()->anotherFoodCount, 0);
    // The purchase has to reach the store as well as the live player. Minus five is no balance
    // expected here, so it cannot be taken for a stored 0.
    EXPECT_EQ(stored("ANOTHER_FOOD_LEFT", -5), 0);
    EXPECT_TRUE(data()->loadData(Collection::noEatKey(food->type - 1, food->id - 1), false, true));
    EXPECT_TRUE(shown("releasePanel"));
    EXPECT_FALSE(shown("barPanel"));
    EXPECT_TRUE(entry(food)->getBarredSign()->isVisible());
    ASSERT_TRUE(tap("foodClose"));
    EXPECT_EQ(label("turuPowerCount")->getString(), "0");

    // No later draw offers it, whatever the day.
    for (int day = 1; day <= 400; ++day) {
        for (int draw = 0; draw < 5; ++draw) {
            FoodInfo* offered = catalogue()->getRandomFood(day, -1);
            ASSERT_NE(offered, food) << "day " << day;
        }
    }

    openFood(food);
    ASSERT_TRUE(tap("toggleEat"));
    ASSERT_TRUE(tap("eatConfirm"));
    // Releasing returns the full price, 0 + 70 = 70, and clears both the entry's state and its
    // sign in the grid.
    EXPECT_EQ(player()->anotherFoodCount, 70);
    EXPECT_EQ(stored("ANOTHER_FOOD_LEFT", -5), 70);
    EXPECT_FALSE(entry(food)->toggledNoEat());
    EXPECT_FALSE(entry(food)->getBarredSign()->isVisible());
    EXPECT_TRUE(shown("barPanel"));
    // Every balance label of the tab says the same, shown or not.
    for (const char* name : {"turuPowerCount", "barBalance", "releaseBalance"}) {
        auto* balance = dynamic_cast<Label*>(named(scene(), name).at(0));
        EXPECT_EQ(balance->getString(), "70") << name;
    }
}

// --- Timed bonus --------------------------------------------------------------------------------

TEST_F(RecordSceneTest, TheBonusGivesTwentyAndRestsThirtyMinutes) {
    clock.setLocal(2026, 12, 23, 10, 0);
    open(true);
    EXPECT_TRUE(shown("bonusLayer"));
    ASSERT_TRUE(tap("bonus"));
    EXPECT_TRUE(shown("bonusDialog"));
    ASSERT_TRUE(tap("bonusConfirm"));
    // The starting 20 and the reward of 20 make 40.
    EXPECT_EQ(player()->anotherFoodCount, 40);
    EXPECT_EQ(stored("ANOTHER_FOOD_LEFT", -5), 40);
    // The store keeps the minute of the day at which the rest ends: 10:00 plus 30 minutes is 10 *
    // 60 + 30 = 630. The day of the year is kept beside it under its own key.
    EXPECT_EQ(stored("MOVIE_TIMER_KEY", -5), 10 * 60 + 30);
    const int today = clock.localNow().tm_yday;
    EXPECT_EQ(stored("MOVIE_TIMER_DAY_KEY", -5), today);
    EXPECT_FALSE(shown("bonusLayer"));
    EXPECT_TRUE(shown("rewardPopup"));
    EXPECT_EQ(label("turuPowerCount")->getString(), "40");
    ASSERT_EQ(attribution->events.size(), 1u);
    EXPECT_NE(attribution->events[0].find("mov20TuruPoint"), std::string::npos);
    ASSERT_TRUE(tap("rewardOk"));
    EXPECT_FALSE(shown("rewardPopup"));

    // One minute before the end of the rest, the latest minute at which the bonus must still be
    // away.
    clock.setLocal(2026, 12, 23, 10, 29);
    // Changing the clock does nothing on screen until the next periodic check. Stepping a little
    // more than one interval makes sure that a check has run.
    step(TimedBonus::kCheckSeconds + 0.1);
    EXPECT_FALSE(shown("bonusLayer"));
    clock.setLocal(2026, 12, 23, 10, 30);
    step(TimedBonus::kCheckSeconds + 0.1);
    EXPECT_TRUE(shown("bonusLayer"));
}

TEST_F(RecordSceneTest, ABonusAfterHalfPastElevenAtNightComesBackAfterMidnight) {
    // 23:45 is minute 1425; 30 more make 1455, which passes the day's 1440 and becomes minute 15
    // of day 101. 23:29 ends at 23:59 and stays in its day, while 23:30 reaches exactly 1440 and
    // so becomes minute 0.
    EXPECT_EQ(TimedBonus::afterGrant(23 * 60 + 45, 100).minute, 15);
    EXPECT_EQ(TimedBonus::afterGrant(23 * 60 + 45, 100).day, 101);
    EXPECT_EQ(TimedBonus::afterGrant(23 * 60 + 29, 100).minute, 23 * 60 + 59);
    EXPECT_EQ(TimedBonus::afterGrant(23 * 60 + 30, 100).minute, 0);

    clock.setLocal(2026, 12, 23, 23, 45);
    const int today = clock.localNow().tm_yday;
    open(true);
    // Collects without the dialog, since only the time stored afterwards matters here.
    scene()->timedBonus().grantBonus();
    EXPECT_EQ(stored("MOVIE_TIMER_KEY", -5), 15);
    EXPECT_EQ(stored("MOVIE_TIMER_DAY_KEY", -5), today + 1);
    // Minute 10 of the next day is before the stored minute 15, so the new date alone must not
    // bring the bonus back.
    clock.setLocal(2026, 12, 24, 0, 10);
    step(TimedBonus::kCheckSeconds + 0.1);
    EXPECT_FALSE(shown("bonusLayer"));
    clock.setLocal(2026, 12, 24, 0, 15);
    step(TimedBonus::kCheckSeconds + 0.1);
    EXPECT_TRUE(shown("bonusLayer"));
}

TEST_F(RecordSceneTest, ABonusCollectedAtEightWaitsForHalfPastEightOnTheNextDaysVisit) {
    clock.setLocal(2026, 12, 23, 20, 0);
    open(true);
    scene()->timedBonus().grantBonus();
    clock.setLocal(2026, 12, 24, 10, 0);
    // The rest was stored as ending at 20:30 on the day before. Opening moves that past day to
    // today and keeps the minute, so at 10:00, minute 600, the bonus still waits for minute 1230.
    reopen(true);
    EXPECT_FALSE(shown("bonusLayer"));
    clock.setLocal(2026, 12, 24, 20, 29);
    step(TimedBonus::kCheckSeconds + 0.1);
    EXPECT_FALSE(shown("bonusLayer"));
    clock.setLocal(2026, 12, 24, 20, 30);
    step(TimedBonus::kCheckSeconds + 0.1);
    EXPECT_TRUE(shown("bonusLayer"));
}

// Each rest gives one grant, whatever the hour: visits until the rest ends (the same
// evening, across midnight and across the new year) find no bonus, and the first check at its
// end finds it back.
TEST_F(RecordSceneTest, EveryRestGivesOneGrantLateInTheEveningToo) {
    struct Case {
        int year, month, day, hour, minute;
    };
    // 23:29 is the last start whose rest ends on its own day, and 23:30 ends exactly at midnight.
    // 23:46 and 23:59 end at 0:16 and 0:29 of the next day, and the year-end cases make the day
    // number start again from 0.
    const Case cases[] = {
        {2026, 12, 23, 23, 29}, {2026, 12, 23, 23, 30}, {2026, 12, 23, 23, 46},
        {2026, 12, 23, 23, 59}, {2026, 12, 31, 23, 46},  // the last day of a common year
        {2028, 12, 31, 23, 46},                          // and of a leap year
    };
    constexpr int kMinute = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                     std::to_string(c.day) + " " + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute));
        // All cases share one game. Without this reset a case would begin with the rest and the
        // balance left by the one before it.
        player()->bonusTimer = 0;
        player()->bonusTimerDay = 0;
        player()->anotherFoodCount = 0;
        clock.setLocal(c.year, c.month, c.day, c.hour, c.minute);
        // Later times are offsets in seconds from this moment, so they cross midnight and the new
        // year without any calendar arithmetic in the test.
        const int64_t grantedAt = clock.nowSeconds();
        reopen(true);
        ASSERT_TRUE(tap("bonus"));
        ASSERT_TRUE(tap("bonusConfirm"));
        ASSERT_EQ(player()->anotherFoodCount, TimedBonus::kReward);

        // Visit after visit while the rest lasts, each trying to collect again.
        for (int after : {1, 2, 5, 13, 14, 15, 20, 29}) {
            clock.setSeconds(grantedAt + after * kMinute);
            reopen(true);
            EXPECT_FALSE(shown("bonusLayer")) << after << " minutes after the grant";
            EXPECT_FALSE(tap("bonus"));
            // The hidden button cannot be tapped, so the grant is also tried directly. It must
            // refuse while the rest lasts, which the unchanged balance after the loop shows.
            scene()->timedBonus().grantBonus();
            step(TimedBonus::kCheckSeconds + 0.1);
        }
        EXPECT_EQ(player()->anotherFoodCount, TimedBonus::kReward);
        EXPECT_EQ(stored("ANOTHER_FOOD_LEFT", -5), TimedBonus::kReward);

        // The scene left open over the rest's end: the bonus comes back on time.
        clock.setSeconds(grantedAt + 29 * kMinute);
        reopen(true);
        EXPECT_FALSE(shown("bonusLayer"));
        clock.setSeconds(grantedAt + 30 * kMinute);
        step(TimedBonus::kCheckSeconds + 0.1);
        EXPECT_TRUE(shown("bonusLayer"));
        // A rest that ended after midnight is over for a later visit too. (One that ended
        // before midnight waits, on the next day's visit, for its minute of that day.)
        if (c.hour * 60 + c.minute >= TimedBonus::kMinutesPerDay - TimedBonus::kRestMinutes) {
            clock.setSeconds(grantedAt + 31 * kMinute);
            reopen(true);
            EXPECT_TRUE(shown("bonusLayer"));
        }
    }
}

TEST_F(RecordSceneTest, TheOpeningKeepsOnlyARestThatEndsTomorrow) {
    // The first argument is the stored day and the second is today. Only today plus one is kept;
    // anything else, earlier or further ahead, becomes today. A plain test for a later day would
    // not do, since 365 stored last year is greater than day 5 and would hold the bonus back for
    // most of the year.
    EXPECT_EQ(TimedBonus::timerDayOnOpening(101, 100), 101);
    EXPECT_EQ(TimedBonus::timerDayOnOpening(100, 100), 100);
    EXPECT_EQ(TimedBonus::timerDayOnOpening(90, 100), 100);
    EXPECT_EQ(TimedBonus::timerDayOnOpening(0, 100), 100);
    // Last year's late rest, met again on some later day of this year.
    EXPECT_EQ(TimedBonus::timerDayOnOpening(365, 5), 5);
    EXPECT_EQ(TimedBonus::timerDayOnOpening(200, 100), 100);
}

TEST_F(RecordSceneTest, TheBonusHidesUnderAFoodPageAndOnTheOtherTabs) {
    FoodInfo* food = catalogue()->getFood(1, 1);
    entry(food)->unlock();
    clock.setLocal(2026, 12, 23, 10, 0);
    open(false);
    EXPECT_FALSE(shown("bonusLayer"));
    // Lets a periodic check run while another tab is open: the bonus is ready by the clock, but
    // the check must not bring its layer up here. The later steps do the same under a food page
    // and on the ranking.
    step(TimedBonus::kCheckSeconds + 0.1);
    EXPECT_FALSE(shown("bonusLayer"));
    ASSERT_TRUE(tap("death"));
    EXPECT_TRUE(shown("bonusLayer"));
    ASSERT_TRUE(tap("food_1_1"));
    EXPECT_FALSE(shown("bonusLayer"));
    step(TimedBonus::kCheckSeconds + 0.1);
    EXPECT_FALSE(shown("bonusLayer"));
    ASSERT_TRUE(tap("foodClose"));
    EXPECT_TRUE(shown("bonusLayer"));
    ASSERT_TRUE(tap("ranking"));
    EXPECT_FALSE(shown("bonusLayer"));
    step(TimedBonus::kCheckSeconds + 0.1);
    EXPECT_FALSE(shown("bonusLayer"));
    ASSERT_TRUE(tap("record"));
    EXPECT_FALSE(shown("bonusLayer"));
}

TEST_F(RecordSceneTest, TheTabButtonsShowTheirPicturesPressedAndChosen) {
    struct Case {
        const char* button;
        std::string normal, pressed, chosen;
    };
    const Case cases[] = {
        {"record", "btn_record_off.png", "btn_record_on.png", "btn_record_.png"},
        {"death", "btn_dead_off.png", "btn_dead_on.png", "btn_dead.png"},
        {"ranking", "btn_ranking_off.png", "btn_ranking_on.png", "btn_ranking.png"},
    };
    open(false);
    const engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    const std::string folder = game()->languageDirectory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* tab = dynamic_cast<engine::ui::Button*>(find(c.button));
        ASSERT_NE(tab, nullptr);
        for (const std::string& picture : {c.normal, c.pressed, c.chosen}) {
            // Checked before the comparisons, because a missing picture gives null, and two nulls
            // would compare equal and pass.
            ASSERT_NE(frames.getSpriteFrameByName(folder + picture), nullptr) << picture;
        }
        EXPECT_EQ(tab->getRendererNormal()->getSpriteFrame(),
                  frames.getSpriteFrameByName(folder + c.normal));
        EXPECT_EQ(tab->getRendererClicked()->getSpriteFrame(),
                  frames.getSpriteFrameByName(folder + c.pressed));
        // The button of the chosen tab is disabled, so its disabled picture is the one that marks
        // the tab as chosen.
        EXPECT_EQ(tab->getRendererDisabled()->getSpriteFrame(),
                  frames.getSpriteFrameByName(folder + c.chosen));
    }
}

TEST_F(RecordSceneTest, EachTabShowsItsOwnPageAndDisablesOnlyItsOwnButton) {
    // What has to be visible on one tab: the records list, the collection grid with its header,
    // the ranking and the timed bonus.
    struct Shown {
        bool records, collection, header, ranking, bonus;
    };
    struct Case {
        const char* tab;
        Shown shown;
    };
    clock.setLocal(2026, 12, 23, 10, 0);  // the timed bonus is ready
    open(true);
    // Starting from the collection, the six taps go through every ordered pair of different tabs
    // once, so a layer left visible by one particular change is noticed.
    const Case cases[] = {
        {"ranking", {false, false, false, true, false}},
        {"record", {true, false, false, false, false}},
        {"death", {false, true, true, false, true}},
        {"record", {true, false, false, false, false}},
        {"ranking", {false, false, false, true, false}},
        {"death", {false, true, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(tap(c.tab));
        EXPECT_EQ(scene()->recordsTab().layer()->isVisible(), c.shown.records);
        EXPECT_EQ(scene()->collectionTab().deathLayer()->isVisible(), c.shown.collection);
        EXPECT_EQ(scene()->collectionTab().headerLayer()->isVisible(), c.shown.header);
        EXPECT_FALSE(scene()->collectionTab().detailLayer()->isVisible());
        EXPECT_EQ(scene()->rankingTab().layer()->isVisible(), c.shown.ranking);
        EXPECT_EQ(scene()->timedBonus().layer()->isVisible(), c.shown.bonus);
        for (const char* button : {"record", "death", "ranking"}) {
            auto* tabButton = dynamic_cast<engine::ui::Button*>(find(button));
            ASSERT_NE(tabButton, nullptr) << button;
            // Building a std::string makes this a comparison of the text; two char pointers would
            // be compared by address.
            EXPECT_EQ(tabButton->isEnabled(), std::string(button) != c.tab) << button;
        }
    }
}

TEST_F(RecordSceneTest, EveryButtonPlaysItsOwnSound) {
    using Sounds = std::vector<std::string>;
    const Sounds click{"sound_eff_button"}, no{"sound_no_button"}, done{"sound_close_food_button"};
    FoodInfo* food = catalogue()->getFood(1, 1);
    entry(food)->unlock();
    // Far more than the highest price of 80, so the confirm button is there to be tapped.
    setBalance(1000);
    clock.setLocal(2026, 12, 23, 10, 0);
    open(false);
    EXPECT_EQ(soundsOfTap("ranking"), click);
    EXPECT_EQ(soundsOfTap("allRanking"), click);
    EXPECT_EQ(soundsOfTap("record"), click);
    EXPECT_EQ(soundsOfTap("death"), click);

    EXPECT_EQ(soundsOfTap("food_1_1"), click);
    EXPECT_EQ(soundsOfTap("toggleNoEat"), click);
    EXPECT_EQ(soundsOfTap("noEatConfirmCancel"), no);
    // Only brings the dialog back after the cancel; the sound of this button has been checked
    // above.
    ASSERT_TRUE(tap("toggleNoEat"));
    EXPECT_EQ(soundsOfTap("noEatConfirm"), done);
    EXPECT_EQ(soundsOfTap("toggleEat"), click);
    EXPECT_EQ(soundsOfTap("eatConfirmCancel"), no);
    ASSERT_TRUE(tap("toggleEat"));
    EXPECT_EQ(soundsOfTap("eatConfirm"), done);
    EXPECT_EQ(soundsOfTap("foodClose"), click);

    EXPECT_EQ(soundsOfTap("bonus"), click);
    EXPECT_EQ(soundsOfTap("bonusCancel"), no);
    // Cancelling gives nothing away, so the bonus is still there to be opened again and confirmed.
    ASSERT_TRUE(tap("bonus"));
    EXPECT_EQ(soundsOfTap("bonusConfirm"), click);
    EXPECT_EQ(soundsOfTap("rewardOk"), click);

    EXPECT_EQ(soundsOfTap("sound"), Sounds{});  // switched off: silent
    // The second tap switches the sound on again, and the click is already heard for that same
    // tap.
    EXPECT_EQ(soundsOfTap("sound"), click);
    // Comes last because it leaves the scene, and the other buttons with it.
    EXPECT_EQ(soundsOfTap("home"), click);
}

TEST_F(RecordSceneTest, TheSoundButtonSwitchesSoundAndTheRecordMusic) {
    // The audio manager is a shared instance, so its state is set here and not assumed. The first
    // tap is then sure to switch off and the second to switch on again.
    AudioManager::getInstance()->setAudio(true);
    open(false);
    ASSERT_TRUE(tap("sound"));
    EXPECT_FALSE(AudioManager::getInstance()->getAudio());
    ASSERT_TRUE(tap("sound"));
    EXPECT_TRUE(AudioManager::getInstance()->getAudio());
}

}  // namespace

/*
 * Checks that a scene whose asset packs are not on hand is held back behind a "loading" scene and
 * takes its place once they arrive. The fixture stands in for the host: the game asks its source
 * for packs, and the tests make them arrive by adding names to a set and stepping the clock. A
 * listener reports when a wait begins and ends.
 */
#include <set>
#include <string>
#include <vector>

#include "engine/platform/AssetPacks.h"
#include "game/foundation/LocaleManager.h"
#include "tests/game/shell/LaunchFixture.h"

namespace {

// A host that fetches some packs after the start (as the web page does): the packs in `have`
// are on hand, every pack asked about is noted, and the waits it is told of are counted.
class PackWaitTest : public LaunchFixture {
protected:
    // The base fixture is set up first. Both callbacks capture this object, so a change to the
    // sets takes effect at the next question.
    void SetUp() override {
        LaunchFixture::SetUp();
        engine::AssetPacks::setSource([this](const std::string& pack) {
            asked.insert(pack);
            return have.count(pack) != 0;
        });
        engine::AssetPacks::setWaitListener([this](bool now) {
            waiting = now;
            // Counts the beginnings of waits; the report that a wait is over adds nothing.
            waits += now ? 1 : 0;
        });
    }
    // The callbacks must be removed before the object they point to is destroyed.
    void TearDown() override {
        LaunchFixture::TearDown();
        engine::AssetPacks::setSource(nullptr);
        engine::AssetPacks::setWaitListener(nullptr);
    }

    void chooseLanguage(int language) {
        launch();
        step(2.0 + engine::Director::kFadeSeconds + 0.05);
        ASSERT_EQ(sceneName(), "start");
        ASSERT_TRUE(tap("changeLanguage" + std::to_string(language)));
        // Stops without checking the scene, because that depends on the packs: "loading" or
        // already home.
        step(1.05 + engine::Director::kFadeSeconds);
    }

    std::set<std::string> have;
    std::set<std::string> asked;
    bool waiting = false;
    int waits = 0;
};

TEST_F(PackWaitTest, TheScenesAfterTheLanguageChoiceWaitForThePacksOfThatLanguage) {
    struct Case {
        int language;
        std::set<std::string> packs;  // what the home scene needs in that language
    };
    const Case cases[] = {
        {LocaleManager::kJapanese, {"lang-ja"}},
        {LocaleManager::kEnglish, {"lang-en"}},
        {LocaleManager::kTraditionalChinese, {"lang-zh", "font-tc"}},
        {LocaleManager::kSimplifiedChinese, {"lang-sh", "font-tc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Brings the language choice back, which the previous row ended.
        engine::UserStore::shared().deleteValueForKey("FIRST_START_GAME_KEY");
        // Otherwise "font-tc" from the traditional row would already be there for the simplified
        // one.
        have.clear();
        asked.clear();
        waits = 0;
        chooseLanguage(c.language);
        EXPECT_EQ(sceneName(), "loading");
        EXPECT_TRUE(waiting);
        // Exact equality: both packs are asked about even though the first is missing, and no pack
        // of another language is.
        EXPECT_EQ(asked, c.packs);
        // One of two is not enough.
        if (c.packs.size() > 1) {
            // The set is sorted, so for both Chinese rows "font-tc" arrives first and the language
            // pack is still missing.
            have.insert(*c.packs.begin());
            step(0.5);
            EXPECT_EQ(sceneName(), "loading");
        }
        have = c.packs;
        step(engine::Director::kDefaultDt * 2);
        EXPECT_EQ(sceneName(), "home");
        EXPECT_FALSE(waiting);
        EXPECT_EQ(waits, 1);
    }
}

TEST_F(PackWaitTest, TheGameAndRecordScenesWaitForTheirPicturesAndComeWhenTheyArrive) {
    struct Case {
        const char* button;
        std::vector<std::string> packs;
        const char* scene;
    };
    const Case cases[] = {
        {"start", {"game"}, "game"},
        {"record", {"records"}, "record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Enough to reach home without a wait, and it drops the pack the previous row added.
        have = {"lang-ja"};
        launchToHome();
        asked.clear();
        ASSERT_TRUE(tap(c.button));
        step(1.0 + engine::Director::kFadeSeconds);
        EXPECT_EQ(sceneName(), "loading");
        EXPECT_TRUE(waiting);
        for (const std::string& pack : c.packs)
            EXPECT_EQ(asked.count(pack), 1u) << pack;
        // Still there after a long wait, with nothing to tap, and with all but the last pack.
        step(30.0);
        EXPECT_EQ(sceneName(), "loading");
        EXPECT_FALSE(tap("start"));
        // With a single pack this range is empty, so nothing arrives and the wait must go on.
        have.insert(c.packs.begin(), c.packs.end() - 1);
        step(0.5);
        EXPECT_EQ(sceneName(), "loading");
        have.insert(c.packs.back());
        step(engine::Director::kDefaultDt * 2);
        EXPECT_EQ(sceneName(), c.scene);
        EXPECT_FALSE(waiting);
    }
}

TEST_F(PackWaitTest, AScenePutInPlaceWhileTheFadeIntoTheWaitRunsWaitsForTheFadeToEnd) {
    have = {"lang-ja"};
    launchToHome();
    ASSERT_TRUE(tap("start"));
    // Two frames in, the fade to the waiting scene is still running when the pack arrives.
    step(engine::Director::kDefaultDt * 2);
    have.insert("game");
    // The fade goes on to its end, then the game scene comes.
    EXPECT_NE(sceneName(), "game");
    step(1.0 + engine::Director::kFadeSeconds);
    EXPECT_EQ(sceneName(), "game");
    EXPECT_EQ(engine::Director::getInstance().getSceneCount(), 1u);
}

TEST_F(PackWaitTest, WithEveryPackOnHandNoSceneWaits) {
    have = {"lang-ja", "lang-en", "lang-zh", "lang-sh", "font-tc", "game", "records"};
    launchToHome();
    ASSERT_TRUE(tap("start"));
    step(1.0 + engine::Director::kFadeSeconds);
    EXPECT_EQ(sceneName(), "game");
    // The listener must not be told of even a brief wait.
    EXPECT_EQ(waits, 0);
}

}  // namespace

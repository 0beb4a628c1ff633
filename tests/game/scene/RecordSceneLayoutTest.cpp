#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/render/Label.h"
#include "engine/scene/Director.h"
#include "game/foundation/LocaleManager.h"
#include "game/records/RecordScene.h"
#include "game/records/RecordSceneLayout.h"
#include "game/records/TimedBonus.h"
#include "tests/game/scene/GameSceneFixture.h"

namespace {

using engine::Node;
using engine::Rect;

// A screen the record scene is laid out on: its frame in pixels, whether it is a tablet and
// its unsafe margins (a notch at the top, a home bar at the bottom), in pixels.
struct Screen {
    const char* name;
    int width, height;
    bool tablet;
    float insetTop, insetBottom;
};

constexpr Screen kScreens[] = {
    {"phone", 640, 960, false, 0, 0},
    {"tall", 1080, 2340, false, 0, 0},
    {"tablet", 1536, 2048, true, 0, 0},
    {"notched", 1125, 2436, false, 132, 102},
};

constexpr int kLanguages[] = {LocaleManager::kJapanese, LocaleManager::kTraditionalChinese,
                              LocaleManager::kSimplifiedChinese, LocaleManager::kEnglish};

using Param = std::pair<Screen, int>;

// The record scene opened on one screen in one play language, with a few lives and a few
// known foods, and the boxes its nodes cover on the screen.
class RecordSceneLayoutTest : public GameSceneFixture, public ::testing::WithParamInterface<Param> {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        const Screen& s = GetParam().first;
        view.setFrameSize(static_cast<float>(s.width), static_cast<float>(s.height));
        view.setDesignResolutionSize(640, 960,
                                     s.tablet ? engine::ResolutionPolicy::FIXED_HEIGHT
                                              : engine::ResolutionPolicy::FIXED_WIDTH);
        view.setSafeAreaInsets(s.insetTop, s.insetBottom, 0, 0);
        bridge->tablet = s.tablet;
        Game::destroyInstance();
        Game::getInstance()->initInstance();
        ASSERT_TRUE(game()->setLanguage(GetParam().second));
        for (int days : {3, 12, 45, 7, 99, 21}) {
            game()->getRecordManager()->addRecord(1, 1, 0, "2026/12/1  10:00", days, 1);
        }
        game()->firstStart = false;
        RecordScene::loadAtlases();
    }

    void open(bool collectionTab) {
        engine::Director::getInstance().runWithScene(
            collectionTab ? RecordScene::sceneOnCollectionTab() : RecordScene::sceneOnRecordsTab());
        engine::Director::getInstance().mainLoop(engine::Director::kDefaultDt);
        ASSERT_NE(RecordScene::getInstance(), nullptr);
    }

    // Where the visible node of that name lies on the screen.
    Rect box(const std::string& name) const {
        Node* node = find(name);
        EXPECT_NE(node, nullptr) << name;
        return node != nullptr ? boxOf(node) : Rect();
    }
    static Rect boxOf(Node* node) {
        const engine::Size size = node->getContentSize();
        const engine::Vec2 low = node->convertToWorldSpace(engine::Vec2(0, 0));
        const engine::Vec2 high = node->convertToWorldSpace(engine::Vec2(size.width, size.height));
        return Rect(std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x),
                    std::abs(high.y - low.y));
    }
    // Two boxes share more than a hair's breadth.
    static bool overlap(const Rect& a, const Rect& b) {
        constexpr float kHair = 0.5f;
        return a.getMinX() + kHair < b.getMaxX() && b.getMinX() + kHair < a.getMaxX() &&
               a.getMinY() + kHair < b.getMaxY() && b.getMinY() + kHair < a.getMaxY();
    }
    void expectApart(const std::vector<std::string>& names) const {
        for (size_t i = 0; i < names.size(); ++i) {
            for (size_t j = i + 1; j < names.size(); ++j) {
                EXPECT_FALSE(overlap(box(names[i]), box(names[j])))
                    << names[i] << " and " << names[j];
            }
        }
    }
};

TEST_P(RecordSceneLayoutTest, TheHeaderStaysInTheSafeAreaAndTheTabsClearOfIt) {
    open(false);
    for (const char* name : {"home", "sound", "titleLogo", "record", "death", "ranking"}) {
        EXPECT_LE(box(name).getMaxY(), Game::SCREEN_SAFE_TOP + 0.5f) << name;
        EXPECT_GE(box(name).getMinX(), -0.5f) << name;
        EXPECT_LE(box(name).getMaxX(), Game::SCREEN_SIZE.width + 0.5f) << name;
    }
    expectApart({"home", "sound", "titleLogo", "record", "death", "ranking"});
    // One size for the three tabs, whichever is chosen, and one row.
    for (const char* name : {"death", "ranking"}) {
        EXPECT_EQ(box(name).size, box("record").size) << name;
        EXPECT_FLOAT_EQ(box(name).getMidY(), box("record").getMidY()) << name;
    }
    // The tabs stand on the sheet's top edge, the header above them.
    const Rect paper = box("paper");
    EXPECT_GT(box("record").getMidY(), paper.getMaxY());
    EXPECT_NEAR(box("record").getMinY(), paper.getMaxY(), 10);
    EXPECT_GT(box("home").getMinY(), box("record").getMidY());
}

TEST_P(RecordSceneLayoutTest, TheSheetFillsTheScreenDownToTheSafeBottom) {
    open(false);
    const Screen& s = GetParam().first;
    const Rect paper = box("paper");
    const Rect list = box("recordList");
    const float safeHeight = Game::SCREEN_SAFE_TOP - Game::SCREEN_SAFE_BOTTOM;
    // The list lies on the sheet, never in the unsafe margin. On phones both end at most a
    // tenth of the safe height above its bottom (no quarter of the screen left empty); the
    // tablet's sheet runs on past the screen's bottom and its list keeps its own height.
    EXPECT_GE(list.getMinY(), paper.getMinY());
    EXPECT_LE(list.getMaxY(), paper.getMaxY());
    EXPECT_GE(list.getMinY(), Game::SCREEN_SAFE_BOTTOM - 0.5f);
    if (s.tablet) {
        EXPECT_FLOAT_EQ(list.size.height, 640);
        return;
    }
    EXPECT_GE(paper.getMinY(), Game::SCREEN_SAFE_BOTTOM - 0.5f);
    EXPECT_LE(list.getMinY() - Game::SCREEN_SAFE_BOTTOM, safeHeight / 10) << s.name;
}

TEST_P(RecordSceneLayoutTest, TheTuruPowerHeaderAndTheBonusSignLieOnTheSheetUnderTheTabs) {
    clock.setLocal(2026, 12, 23, 10, 0);
    open(true);
    ASSERT_TRUE(RecordScene::getInstance()->timedBonus().isAvailable());
    expectApart(
        {"record", "death", "ranking", "turuPowerHeader", "bonusSign", "bonus", "knownFoodsCount"});
    const Rect paper = box("paper");
    for (const char* name : {"turuPowerHeader", "turuPowerCount", "bonusSign", "bonus"}) {
        const Rect b = box(name);
        EXPECT_GE(b.getMinX(), paper.getMinX()) << name;
        EXPECT_LE(b.getMaxX(), paper.getMaxX()) << name;
        EXPECT_LT(b.getMaxY(), box("ranking").getMinY() + 0.5f) << name;
        EXPECT_GT(b.getMinY(), box("collectionGrid").getMaxY() - 0.5f) << name;
    }
    // The balance sits inside the header's box.
    const Rect header = box("turuPowerHeader");
    const Rect count = box("turuPowerCount");
    EXPECT_GE(count.getMinY(), header.getMinY());
    EXPECT_LE(count.getMaxY(), header.getMaxY());
}

std::string paramName(const ::testing::TestParamInfo<Param>& info) {
    const char* language = info.param.second == LocaleManager::kJapanese             ? "ja"
                           : info.param.second == LocaleManager::kTraditionalChinese ? "zhTW"
                           : info.param.second == LocaleManager::kSimplifiedChinese  ? "zhCN"
                                                                                     : "en";
    return std::string(info.param.first.name) + "_" + language;
}

std::vector<Param> allScreensAndLanguages() {
    std::vector<Param> params;
    for (const Screen& s : kScreens) {
        for (int language : kLanguages) {
            params.emplace_back(s, language);
        }
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, RecordSceneLayoutTest,
                         ::testing::ValuesIn(allScreensAndLanguages()), paramName);

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Label.h"
#include "engine/scene/Director.h"
#include "engine/ui/ScrollView.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"
#include "game/records/CollectionTab.h"
#include "game/records/RankingTab.h"
#include "game/records/RecordCard.h"
#include "game/records/RecordScene.h"
#include "game/records/RecordSceneLayout.h"
#include "game/records/RecordsTab.h"
#include "game/records/TimedBonus.h"
#include "tests/game/scene/GameSceneFixture.h"
#include "tests/support/NodesNamed.h"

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

void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.name;
}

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
        // Lives lost to foods of every group, by each of their causes, the longest ones too,
        // written as one batch.
        DataManager::Transaction batch;
        int days = 3;
        for (int type = 1; type <= FoodManager::kRegularGroupCount; ++type) {
            for (int cause = 0; cause < 3; ++cause) {
                game()->getRecordManager()->addRecord(type, 1 + cause, cause, "2026/12/1  10:00",
                                                      days, 1);
                days = days * 7 % 120;
            }
        }
        game()->getRecordManager()->addRecord(-1, -1, -1, "2026/12/1  11:00", 101, -1);
        // A known food of category 2 (price 70) to open.
        for (const FoodGroup& group : game()->foodManager->getAllFoods()) {
            for (FoodInfo* food : group) {
                if (known_ == nullptr && food->foodCategory == 2) {
                    known_ = food;
                }
            }
        }
        ASSERT_NE(known_, nullptr);
        Collection* entry =
            game()->getCollectionManager()->getCollection(known_->type - 1, known_->id - 1);
        entry->unlock();
        entry->addEat();
        game()->firstStart = false;
        RecordScene::loadAtlases();
    }

    FoodInfo* known_ = nullptr;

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
    // A text's box less the leading above and below its letters.
    static Rect inkOf(engine::Label* label) {
        Rect b = boxOf(label);
        const float scale = b.size.height / std::max(1.0f, label->getContentSize().height);
        const float leading = (label->getLineHeight() - label->getRenderingFontSize()) / 2 * scale;
        b.origin.y += leading;
        b.size.height -= 2 * leading;
        return b;
    }
    static std::vector<Node*> named(Node* root, const std::string& name) {
        return nodesNamed(root, name);
    }
    // Every text of a card inside the card, apart from the others; the cause at the size its
    // length gives it; the days inside their circle.
    static void expectCardReadable(Node* card) {
        auto* days = card->getChildByName<engine::Label>("daysLabel");
        auto* name = card->getChildByName<engine::Label>("nameLabel");
        auto* cause = card->getChildByName<engine::Label>("causeLabel");
        ASSERT_TRUE(days != nullptr && name != nullptr && cause != nullptr);
        const std::string what = name->getString() + " / " + cause->getString();
        const Rect frame = boxOf(card);
        const float scale = frame.size.width / card->getContentSize().width;
        for (engine::Label* text : {days, name, cause}) {
            const Rect ink = inkOf(text);
            EXPECT_GE(ink.getMinX(), frame.getMinX()) << what;
            EXPECT_LE(ink.getMaxX(), frame.getMaxX()) << what;
            EXPECT_GE(ink.getMinY(), frame.getMinY() + 5 * scale) << what;
            EXPECT_LE(ink.getMaxY(), frame.getMaxY() - 3 * scale) << what;
        }
        EXPECT_FALSE(overlap(inkOf(name), inkOf(cause))) << what;
        EXPECT_FALSE(overlap(inkOf(days), inkOf(name))) << what;
        EXPECT_FLOAT_EQ(cause->getRenderingFontSize(),
                        static_cast<float>(RecordCard::causeFontSize(cause->getString())))
            << what;
        EXPECT_LE(cause->getStringNumLines(), 2) << what;
        // The circle: 40 from the card's left, 33 round, its ring 3 wide.
        const Rect digits = inkOf(days);
        EXPECT_LE(digits.size.width, 2 * 30 * scale) << days->getString();
        EXPECT_NEAR(digits.getMidX(), frame.getMinX() + 40 * scale, 1.5f) << days->getString();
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

TEST_P(RecordSceneLayoutTest, RecordRowsKeepTheirTextsInsideTheirCards) {
    open(false);
    const std::vector<Node*> cards =
        named(RecordScene::getInstance()->recordsTab().list(), "recordCard");
    ASSERT_EQ(cards.size(), 17u);
    for (Node* card : cards) {
        expectCardReadable(card);
    }
}

TEST_P(RecordSceneLayoutTest, RanksStandApartFromTheirCardsInAGroupCentredOnTheSheet) {
    open(false);
    ASSERT_TRUE(tap("ranking"));
    Node* layer = RecordScene::getInstance()->rankingTab().layer();
    const Rect sheet = boxOf(layer);
    const std::vector<Node*> rows = named(layer, "rankingRow");
    ASSERT_EQ(rows.size(), 5u);
    const Rect title = inkOf(dynamic_cast<engine::Label*>(find("bestTitle")));
    for (Node* row : rows) {
        Node* card = row->getChildByName("recordCard");
        const Rect rank = inkOf(row->getChildByName<engine::Label>("rankNumber"));
        const Rect cardBox = boxOf(card);
        EXPECT_FALSE(overlap(rank, cardBox));
        EXPECT_FALSE(overlap(title, cardBox));
        EXPECT_LT(rank.getMaxX(), cardBox.getMinX());
        // The same margin at either side of the group, and some margin.
        EXPECT_NEAR(rank.getMinX() - sheet.getMinX(), sheet.getMaxX() - cardBox.getMaxX(), 12);
        EXPECT_GE(rank.getMinX() - sheet.getMinX(), 15);
        EXPECT_GE(sheet.getMaxX() - cardBox.getMaxX(), 15);
        expectCardReadable(card);
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_FALSE(overlap(boxOf(rows[i - 1]->getChildByName("recordCard")),
                             boxOf(rows[i]->getChildByName("recordCard"))));
    }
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

// The bar and release dialogs dim all that lies behind them, the title plate too; their
// question is centred, their text clear of the confirm button and the price in the blank its
// text leaves for it. After barring, the release dialog knows the balance left.
TEST_P(RecordSceneLayoutTest, TheFoodDialogsDimWhatIsBehindAndReadClearly) {
    open(true);
    Player* p = player();
    p->anotherFoodCount = 100;
    RecordScene* scene = RecordScene::getInstance();
    scene->collectionTab().loadFoodCount();
    scene->collectionTab().foodBtnCallback(known_->type - 1, known_->id - 1);
    ASSERT_TRUE(tap("toggleNoEat"));
    Node* dialog = find("barDialog");
    ASSERT_NE(dialog, nullptr);
    const Rect screen(0, 0, Game::SCREEN_SIZE.width, Game::SCREEN_SIZE.height);
    Node* dim = dialog->getChildByName("dim");
    ASSERT_NE(dim, nullptr);
    const Rect dimmed = boxOf(dim);
    EXPECT_LE(dimmed.getMinX(), 0.5f);
    EXPECT_LE(dimmed.getMinY(), 0.5f);
    EXPECT_GE(dimmed.getMaxX(), screen.getMaxX() - 0.5f);
    EXPECT_GE(dimmed.getMaxY(), screen.getMaxY() - 0.5f);
    // Drawn over the title plate: both on the scene's layer, the dialog later in order.
    EXPECT_LT(find("titleLogo")->getLocalZOrder(), dialog->getLocalZOrder());

    const Rect title = inkOf(dynamic_cast<engine::Label*>(find("noEatConfirmText")));
    EXPECT_NEAR(title.getMidX(), Game::SCREEN_CENTER.x, 1);
    auto* text = dynamic_cast<engine::Label*>(find("noEatCostText"));
    EXPECT_GT(inkOf(text).getMinY(), box("noEatConfirm").getMaxY());
    EXPECT_FALSE(overlap(title, inkOf(text)));

    // The blank: where the text's first run of ideographic spaces lies on its line.
    auto* price = dynamic_cast<engine::Label*>(find("noEatDialogCost"));
    EXPECT_EQ(price->getString(), "70");
    const std::string& words = text->getString();
    const size_t blank = words.find("\u3000");
    ASSERT_NE(blank, std::string::npos);
    const size_t lineStart =
        words.rfind('\n', blank) == std::string::npos ? 0 : words.rfind('\n', blank) + 1;
    const std::string line = words.substr(lineStart, words.find('\n', blank) - lineStart);
    auto width = [&](const std::string& part) {
        return engine::Label::createWithTTF(part, text->getFontFile(), text->getFontSize())
            ->getContentSize()
            .width;
    };
    size_t blankEnd = blank - lineStart;
    while (line.compare(blankEnd, 3, "\u3000") == 0) {
        blankEnd += 3;
    }
    const Rect textBox = boxOf(text);
    const float lineLeft = textBox.getMidX() - width(line) / 2;
    const float blankLeft = lineLeft + width(line.substr(0, blank - lineStart));
    const float blankRight = lineLeft + width(line) - width(line.substr(blankEnd));
    const Rect priceInk = inkOf(price);
    EXPECT_NEAR(priceInk.getMidX(), (blankLeft + blankRight) / 2, 1) << line;
    const int lineIndex =
        static_cast<int>(std::count(words.begin(), words.begin() + static_cast<long>(blank), '\n'));
    const float lineHeight = textBox.size.height / std::max(1, text->getStringNumLines());
    const float lineMid = textBox.getMaxY() - lineHeight * (static_cast<float>(lineIndex) + 0.5f);
    EXPECT_NEAR(priceInk.getMidY(), lineMid, 2) << line;

    ASSERT_TRUE(tap("noEatConfirm"));
    EXPECT_EQ(p->anotherFoodCount, 30);
    ASSERT_TRUE(tap("toggleEat"));
    Node* release = find("releaseDialog");
    ASSERT_NE(release, nullptr);
    ASSERT_NE(release->getChildByName("dim"), nullptr);
    EXPECT_EQ(dynamic_cast<engine::Label*>(find("releaseBalance"))->getString(), "30");
    EXPECT_NEAR(inkOf(dynamic_cast<engine::Label*>(find("eatConfirmText"))).getMidX(),
                Game::SCREEN_CENTER.x, 1);
    EXPECT_GT(inkOf(dynamic_cast<engine::Label*>(find("eatConfirmCostText"))).getMinY(),
              box("eatConfirm").getMaxY());
}

// Every overlay of the scene is drawn over the title plate, so that its dimming covers it.
TEST_P(RecordSceneLayoutTest, TheTitlePlateLiesUnderEveryOverlay) {
    clock.setLocal(2026, 12, 23, 10, 0);
    game()->firstStart = true;
    open(true);
    RecordScene::getInstance()->timedBonus().bonusBtnCallback();
    const int plate = find("titleLogo")->getLocalZOrder();
    for (const char* name :
         {"tutorialNode", "bonusDialog", "rewardPopup", "barDialog", "releaseDialog"}) {
        Node* overlay = RecordScene::getInstance()->getChildByName(name);
        ASSERT_NE(overlay, nullptr) << name;
        EXPECT_GT(overlay->getLocalZOrder(), plate) << name;
    }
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

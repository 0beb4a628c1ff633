#include <gtest/gtest.h>

#include <climits>

#include "engine/render/Label.h"
#include "engine/ui/Menu.h"
#include "game/gameplay/DataRes.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/PanelParts.h"
#include "game/records/CollectionManager.h"
#include "game/shell/Game.h"
#include "tests/game/gameplay/FoodFixtures.h"
#include "tests/game/scene/GameSceneFixture.h"

// The game scene's mended faults and the catalogues without a food to offer.
namespace {

using engine::Label;

class GameSceneCasesTest : public GameSceneFixture {
protected:
    Label* label(const std::string& name) const { return dynamic_cast<Label*>(find(name)); }

    // Plays on a catalogue of its own instead of the shipped one.
    void useCatalogue(const std::string& xml) {
        auto reader = std::make_unique<DataRes>();
        ASSERT_TRUE(reader->loadXMLText(xml));
        Game* context = game();
        context->foodData = std::move(reader);
        context->foodManager = context->foodData->getFoodManager();
        context->foodManager->setUp();
        context->collectionManager = std::make_unique<CollectionManager>(context->foodManager);
        context->foodManager->setCollectionManager(context->collectionManager.get());
        context->recordManager = std::make_unique<RecordManager>(16, context->foodManager);
    }
};

// The death chance on screen is the one that decides: after the other-food help the candidates
// are drawn again, and one of them may be today's food; that draw must not change today's
// chance.
TEST_F(GameSceneCasesTest, AfterTheOtherFoodHelpTheChanceShownIsTheOneThatDecides) {
    startRun();
    finishDayStart();
    int sameFoodRedraws = 0;
    for (int use = 0; use < 80; ++use) {
        player()->anotherFoodCount = 100;
        ASSERT_TRUE(tap("turuPower"));
        ASSERT_TRUE(tap("otherFood"));
        ASSERT_TRUE(tap("eatLeft"));
        FoodInfo* today = scene()->getCurrentFood();
        sameFoodRedraws += scene()->getFood(1) == today || scene()->getFood(2) == today;
        finishDayStart();
        ASSERT_EQ(label("riskPercentLabel")->getString(), std::to_string(today->currentRisk) + "%")
            << "use " << use;
    }
    EXPECT_GT(sameFoodRedraws, 0) << "the case this test is for never came up";
}

TEST_F(GameSceneCasesTest, TheReviewPromptsCancelShrinksWhilePressed) {
    game()->dieCount = 4;
    startRun();
    finishDayStart();
    dieByEating();
    engine::Node* cancel = find("reviewDialogCancel");
    ASSERT_NE(cancel, nullptr);
    const engine::Size size = cancel->getContentSize();
    const engine::Vec2 middle =
        cancel->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    engine::Director::getInstance().injectTouchBegan(1, middle);
    EXPECT_FLOAT_EQ(cancel->getScale(), 0.9f);
    engine::Director::getInstance().injectTouchEnded(1, middle);
    EXPECT_FLOAT_EQ(cancel->getScale(), 1.0f);
    EXPECT_EQ(find("reviewDialog"), nullptr);
}

struct EmptyCatalogue {
    const char* name;
    std::string xml;
};

std::string lateFoods(bool withNothingToEat) {
    std::vector<TestFood> foods;
    for (int type = 1; type <= 6; ++type) {
        foods.push_back({.type = type, .daysToAppeared = INT_MAX});
    }
    return foodDataXml(foods, withNothingToEat);
}

class GameSceneEmptyCatalogueTest : public GameSceneCasesTest,
                                    public ::testing::WithParamInterface<EmptyCatalogue> {};

// A food file with no food that can be drawn never brings the scene down: every day is a day
// with nothing to eat, and a character that starves still gets its death screen.
TEST_P(GameSceneEmptyCatalogueTest, EveryDayHasNothingToEat) {
    useCatalogue(GetParam().xml);
    startRun();
    for (int day = 1; day <= 2; ++day) {
        EXPECT_EQ(scene()->getDay(), day);
        step(GameScene::kResultTextsAt + 0.05);
        ASSERT_NE(label("resultTitleLabel"), nullptr);
        EXPECT_EQ(label("resultTitleLabel")->getString(), LocalizedString("NO_FOOD_TO_EAT"));
        EXPECT_EQ(find("foodImage")->getOpacity(), 0);
        finishResult();
        ASSERT_TRUE(tap("nextDay"));
    }
    EXPECT_EQ(player()->stamina, 100);

    // Starved already: the next empty day ends the life.
    finishResult();
    player()->stamina = 0;
    ASSERT_TRUE(tap("nextDay"));
    finishDeath();
    EXPECT_TRUE(scene()->isRunOver());
    EXPECT_EQ(label("riskTextLabel")->getString(),
              LocalizedString("DEATH_REASON_TAG") + ": " + LocalizedString("HUNGRY_DIE"));
    ASSERT_EQ(game()->getRecordManager()->getTotalRecords(), 1);
    EXPECT_EQ(game()->getRecordManager()->readAllRecords().back()->foodType, -1);
    EXPECT_TRUE(tap("retry"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, GameSceneEmptyCatalogueTest,
    ::testing::Values(EmptyCatalogue{"EmptyData", "<data></data>"},
                      EmptyCatalogue{"EmptyGroups", foodDataXml({}, false)},
                      EmptyCatalogue{"OnlyTheNothingToEatEntry", foodDataXml({}, true)},
                      EmptyCatalogue{"LateFoodsNoGroupSeven", lateFoods(false)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The touch blocker under every panel and dialog guards the whole screen, not just the size
// of its clear picture: with it up, the day's buttons anywhere below it take no tap.
TEST_F(GameSceneCasesTest, ThePanelsTouchBlockerCoversTheWholeScreen) {
    startRun();
    finishDayStart();
    engine::Node* eat = find("eat");
    ASSERT_NE(eat, nullptr);
    const engine::Size size = eat->getContentSize();
    const engine::Vec2 middle =
        eat->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    ASSERT_GT(middle.x, 100.0f) << "a button outside the picture's own corner";
    addTouchBlocker(scene(), 10000, Game::SCREEN_SIZE.width, Game::SCREEN_SIZE.height);
    ASSERT_FALSE(scene()->isBusy());
    engine::Director::getInstance().tap(middle);
    EXPECT_FALSE(scene()->isBusy()) << "the tap went through the blocker and started a meal";
}

}  // namespace

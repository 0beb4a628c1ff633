/*
 * Plays whole runs of GameScene on a clock the tests step by hand and checks what the player sees,
 * what is stored and what is sent to the game services. A typical test starts a run, lets the day
 * start finish, fixes the death chance, taps a button and then steps through the result or the
 * death. The game, the player and the stored data outlive a single startRun, so a test that loops
 * over runs carries balances, records and collection entries from one pass to the next. Tests that
 * change the screen shape or a value loaded at start-up rebuild the Game singleton before starting
 * a run. Value-parameterised fixtures cover the limits of the revive, bonus and hunger rules and
 * the layout on three screen shapes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <set>
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Menu.h"
#include "game/foundation/GameRandom.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/LifeRun.h"
#include "game/gameplay/TuruPowerLayer.h"
#include "game/gameplay/TuruRebornLayer.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"
#include "game/shell/SplashScene.h"
#include "tests/game/scene/GameSceneFixture.h"

namespace {

using engine::Label;
using engine::Menu;

// Adds typed lookups to the shared fixture. The helpers fetch through game() and find() on each
// call and keep no pointer, so they stay usable after a test rebuilds the Game or starts another
// run.
class GameSceneTest : public GameSceneFixture {
protected:
    // The cast gives null both for a missing node and for a node of another type, and most callers
    // use the result at once. Assert on it first where the node may be absent.
    Label* label(const std::string& name) const { return dynamic_cast<Label*>(find(name)); }
    Menu* menu(const std::string& name) const { return dynamic_cast<Menu*>(find(name)); }
    RecordManager* records() const { return game()->getRecordManager(); }
    // Food types and ids count from 1 while the collection is indexed from 0, so type 3, id 7 is
    // found at row 2, column 6.
    Collection* entryOf(const FoodInfo* food) const {
        return game()->getCollectionManager()->getCollection(food->type - 1, food->id - 1);
    }
};

TEST_F(GameSceneTest, ANewRunStartsOnDayOneAndOpensTheChoiceAfterTheDayStart) {
    startRun();
    EXPECT_EQ(scene()->getDay(), 1);
    EXPECT_TRUE(scene()->isBusy());
    EXPECT_FALSE(menu("choiceMenu")->isEnabled());
    // Stops 0.1 s short of the end, and the next step of 0.15 s lands 0.05 s past it. The pair
    // pins the moment the choice opens to a narrow window without depending on an exact frame.
    step(GameScene::kDayStartSeconds - 0.1);
    EXPECT_TRUE(scene()->isBusy());
    step(0.15);
    EXPECT_FALSE(scene()->isBusy());
    EXPECT_TRUE(menu("choiceMenu")->isEnabled());
    EXPECT_EQ(player()->stamina, 100);
    EXPECT_EQ(player()->stomach, 50);
    // The balance is stored at every day start.
    EXPECT_EQ(stored("ANOTHER_FOOD_LEFT", -5), 20);
    // On screen the run hears the game services and the share results.
    EXPECT_EQ(game()->gameServicesListener.load(), scene());
    EXPECT_EQ(game()->socialShareListener.load(), scene());
}

TEST_F(GameSceneTest, EatIsIgnoredWhileASequenceRuns) {
    startRun();
    // One second is still inside the day start. The food is already drawn by then, which lets the
    // test look up its collection entry before any choice is possible.
    step(1.0);
    FoodInfo* food = scene()->getCurrentFood();
    // Calling the callbacks directly goes round the disabled menu, so this checks the scene's own
    // guard and not just that the buttons cannot be pressed.
    scene()->eatBtnCallback();
    scene()->notEatBtnCallback();
    EXPECT_EQ(player()->stamina, 100);
    EXPECT_EQ(player()->stomach, 50);
    EXPECT_EQ(entryOf(food)->getEat(), 0);
    finishDayStart();
    // A death chance of 0 makes the meal certain to be survived, so the counts below do not depend
    // on the random draw.
    setRisk(0);
    ASSERT_TRUE(tap("eat"));
    EXPECT_EQ(entryOf(food)->getEat(), 1);
    EXPECT_TRUE(entryOf(food)->isUnlock());
    EXPECT_TRUE(entryOf(food)->isNew());
    // During the result the buttons are gone and a second tap does nothing either.
    const int stamina = player()->stamina;
    scene()->eatBtnCallback();
    EXPECT_EQ(player()->stamina, stamina);
    EXPECT_EQ(entryOf(food)->getEat(), 1);
}

// The steps add up to 0.45, 0.55, 0.95, 1.05 and 1.55 s after the tap. The value label appears
// between the first two, changes between the next two, and the buttons come back by the last one.
// A change to any duration of the result has to be followed through this whole chain.
TEST_F(GameSceneTest, TheGaugesShowTheOldValuesUntilOneSecondIntoTheResult) {
    startRun();
    finishDayStart();
    FoodInfo* food = scene()->getCurrentFood();
    setRisk(0);
    ASSERT_TRUE(tap("eat"));
    Label* stomach = label("stomachValueLabel");
    step(0.45);
    EXPECT_EQ(stomach->getOpacity(), 0);
    step(0.1);
    EXPECT_EQ(stomach->getOpacity(), 255);
    EXPECT_EQ(stomach->getString(), "50");
    step(0.4);
    EXPECT_EQ(stomach->getString(), "50");
    step(0.1);
    EXPECT_EQ(stomach->getString(), std::to_string(player()->stomach));
    // The player's value changes with the choice while the label waits. The sum is capped at 150:
    // a food worth 12 gives 62, and one worth more than 100 gives 150.
    EXPECT_EQ(player()->stomach, std::min(50 + food->stomach, 150));
    EXPECT_TRUE(scene()->isBusy());
    step(0.5);
    EXPECT_FALSE(scene()->isBusy());
    EXPECT_TRUE(menu("nextDayMenu")->isEnabled());
}

TEST_F(GameSceneTest, TheResultShowsWhatTheDayDidToBothGauges) {
    const engine::Color4B green(37, 137, 6, 255);
    // One row per kind of day: the gauges before the choice, the texts and colour of the changes,
    // and the gauges after it. Eating adds the food's values, while skipping takes 40 from the
    // stomach and 40 or 80 from the stamina.
    struct Case {
        const char* what;
        bool eat;
        int stomach, stamina;  // before the choice
        std::string stomachDelta, staminaDelta;
        engine::Color4B deltaColour;
        int stomachAfter, staminaAfter;
    };
    // Skipping at 50 / 100 leaves 10 / 60. With the stomach already at 0 the stamina loses 80, so
    // 100 becomes 20, and the stomach stays at 0 although its change is still written as -40.
    const Case cases[] = {
        {"a meal of +12 / +7", true, 50, 100, "+12", "+7", green, 62, 107},
        {"a skipped meal", false, 50, 100, "-40", "-40", engine::Color4B::RED, 10, 60},
        {"a skipped meal on an empty stomach", false, 0, 100, "-40", "-80", engine::Color4B::RED, 0,
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startRun();
        finishDayStart();
        // The gauges and the food's values are set after the day start and before the tap, because
        // the choice works from what they hold at that moment. The drawn food is overwritten so
        // that the expected sums do not depend on which food came up.
        player()->stomach = c.stomach;
        player()->stamina = c.stamina;
        FoodInfo* food = scene()->getCurrentFood();
        food->stomach = 12;
        food->stamina = 7;
        setRisk(0);
        ASSERT_TRUE(tap(c.eat ? "eat" : "notEat"));
        step(1.05);  // the gauges are refreshed one second into the result
        EXPECT_EQ(label("stomachDeltaLabel")->getString(), c.stomachDelta);
        EXPECT_EQ(label("staminaDeltaLabel")->getString(), c.staminaDelta);
        EXPECT_EQ(label("stomachDeltaLabel")->getTextColor(), c.deltaColour);
        EXPECT_EQ(label("staminaDeltaLabel")->getTextColor(), c.deltaColour);
        EXPECT_EQ(label("stomachValueLabel")->getString(), std::to_string(c.stomachAfter));
        EXPECT_EQ(label("staminaValueLabel")->getString(), std::to_string(c.staminaAfter));
        EXPECT_EQ(label("staminaValueLabel")->getTextColor(),
                  engine::Color4B(GameScene::getStringColor(c.staminaAfter)));
        EXPECT_EQ(label("resultTitleLabel")->getString(),
                  LocalizedString(c.eat ? "EAT" : "DID_NOT_EAT"));
    }
}

TEST_F(GameSceneTest, TheDeathScreenBringsInTheTagTheCauseAndTheCharacter) {
    startRun();
    finishDayStart();
    setRisk(100);
    ASSERT_TRUE(tap("eat"));
    // The two steps stand 0.05 s before and 0.05 s after the tag's moment. The cause must still be
    // hidden at the second one, which proves the order of the two and not just their presence at
    // the end.
    step(GameScene::kDeadTagAt - 0.05);
    EXPECT_EQ(find("deadTagLabel")->getOpacity(), 0);
    EXPECT_EQ(find("riskTextLabel")->getOpacity(), 0);
    step(0.1);
    EXPECT_EQ(find("deadTagLabel")->getOpacity(), 255);
    EXPECT_EQ(find("riskTextLabel")->getOpacity(), 0);
    finishDeath();
    EXPECT_EQ(find("deadTagLabel")->getOpacity(), 255);
    EXPECT_EQ(find("riskTextLabel")->getOpacity(), 255);
    // The dead character has slid in from the right to the middle.
    EXPECT_FLOAT_EQ(find("character")->getPosition().x, Game::SCREEN_CENTER.x);
    EXPECT_EQ(find("resultMenu")->getOpacity(), 255);
    EXPECT_EQ(find("shareMenu")->getOpacity(), 255);
}

// Follows one death through each place that keeps it: the score service, the life record, the
// collection entry, the stored death count and the screen. Day one is too early for a revive, so
// the menus open without the panel in front.
TEST_F(GameSceneTest, ADeathOnDayOneIsRecordedScoredAndNeverRevived) {
    startRun();
    finishDayStart();
    FoodInfo* food = scene()->getCurrentFood();
    dieByEating();
    EXPECT_TRUE(scene()->isRunOver());
    // The size is asserted before the element is read, since indexing an empty vector is
    // undefined. The same holds for the record count ahead of front().
    ASSERT_EQ(services->scores.size(), 1u);
    EXPECT_EQ(services->scores[0], (std::pair<std::string, long>("score_ranking", 1)));
    ASSERT_EQ(records()->getTotalRecords(), 1);
    const Record* life = records()->getCanReadRecord().front();
    EXPECT_EQ(life->days, 1);
    EXPECT_EQ(life->foodType, food->type);
    EXPECT_EQ(life->foodId, food->id);
    EXPECT_EQ(life->causeIndex, food->deadCauseIndex);
    // This exact text, with two spaces between date and time, holds only while the test clock
    // stands at its starting moment. A test that moves the clock before the death cannot reuse it.
    EXPECT_EQ(life->date, "2026/12/23  12:00");
    EXPECT_EQ(entryOf(food)->getDeath(), 1);
    EXPECT_TRUE(entryOf(food)->isUnlockDeathCause(food->deadCauseIndex));
    EXPECT_FALSE(scene()->getTuruRebornLayer()->isVisible());
    EXPECT_TRUE(menu("resultMenu")->isEnabled());
    EXPECT_TRUE(menu("shareMenu")->isEnabled());
    EXPECT_EQ(stored("KEY_DIE_COUNT"), 1);
    // The captions turn white on the dark paper; the values keep their gauge colours.
    EXPECT_EQ(label("stomachTagLabel")->getTextColor(), engine::Color4B::WHITE);
    EXPECT_EQ(label("staminaTagLabel")->getTextColor(), engine::Color4B::WHITE);
    // Death leaves the stomach at 0, which falls in the red range of the gauge colours (50 and
    // below), so the value stays red while its caption turns white.
    EXPECT_EQ(label("stomachValueLabel")->getTextColor(), engine::Color4B::RED);
    EXPECT_EQ(label("stomachValueLabel")->getString(), "0");
    // The points captions are plain text in the result menu: white and red as laid out, not
    // the grey of a disabled button.
    for (const char* caption : {"turuPowerGotLabel", "remainTagLabel", "remainingPointsLabel"}) {
        EXPECT_EQ(find(caption)->getColor(), engine::Color3B::WHITE) << caption;
        EXPECT_EQ(label(caption)->getTextColor(), engine::Color4B::WHITE) << caption;
    }
    EXPECT_EQ(find("earnedPointsLabel")->getColor(), engine::Color3B::WHITE);
    EXPECT_EQ(label("earnedPointsLabel")->getTextColor(), engine::Color4B::RED);
}

// True when the image node shows that picture of the atlases.
bool showsPicture(engine::Node* image, const std::string& frame) {
    // A frame missing from the cache gives false here. Without the null check a misspelt name
    // could match a sprite that has no frame, and the test would pass on two nulls.
    auto* sprite = dynamic_cast<engine::Sprite*>(image);
    const auto picture = engine::SpriteFrameCache::getInstance().getSpriteFrameByName(frame);
    return sprite != nullptr && picture != nullptr && sprite->getSpriteFrame() == picture;
}

// Buttons are checked at the stage where they are in use, so the test plays a survived day and
// then a death. Where the normal and pressed names are equal, the button has one picture for both
// states.
TEST_F(GameSceneTest, EachButtonShowsItsPictureAndItsPressedPicture) {
    struct Case {
        const char* button;
        std::string normal, pressed;
        // Rows that leave this out get true, so just the header's pictures, which are shared by
        // the languages, have to say false.
        bool localised = true;  // looked up in the language's own pictures
    };
    auto expectPictures = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            // The assertion below returns from the lambda and not from the test: a missing button
            // skips the rest of its own list, and the later lists are still checked.
            auto* item = dynamic_cast<engine::MenuItemSprite*>(find(c.button));
            ASSERT_NE(item, nullptr);
            // For "eat" the frame looked up is the language folder followed by btn_eat_off.png,
            // while "home" is looked up as btn_header_home.png with nothing in front.
            const std::string folder = c.localised ? game()->languageDirectory : "";
            EXPECT_TRUE(showsPicture(item->getNormalImage(), folder + c.normal));
            EXPECT_TRUE(showsPicture(item->getSelectedImage(), folder + c.pressed));
        }
    };
    data()->saveData("MOVIE_COUNT_KEY", 5, true);  // this death offers the points bonus
    startRun();
    finishDayStart();
    expectPictures({{"eat", "btn_eat_off.png", "btn_eat_on.png"},
                    {"notEat", "btn_dont_eat_off.png", "btn_dont_eat_on.png"},
                    {"turuPower", "turupwr_off.png", "turupwr_on.png"},
                    {"home", "btn_header_home.png", "btn_header_home.png", false},
                    {"mySound", "btn_header_sound_on.png", "btn_header_sound_on.png", false}});
    setRisk(0);
    // Gives the run 4 points before it ends. The bonus adds half the run's points, here 2, and a
    // death whose bonus would add nothing is not offered one.
    scene()->getCurrentFood()->turuPowerPoint = 4;
    ASSERT_TRUE(tap("eat"));
    finishResult();
    expectPictures({{"nextDay", "btn_next_off.png", "btn_next_on.png"}});
    ASSERT_TRUE(tap("nextDay"));
    finishDayStart();
    dieByEating();
    expectPictures({{"retry", "btn_retry_off.png", "btn_retry_on.png"},
                    {"record", "btn_record_g.png", "btn_record_g.png"},
                    {"twitter", "btn_twitter_off.png", "btn_twitter_on.png"},
                    {"bonus", GameScene::kBonusButtonFrame, GameScene::kBonusButtonFrame}});
    // The sound switch shows what it is set to.
    ASSERT_TRUE(tap("mySound"));
    expectPictures({{"mySound", "btn_header_sound_off.png", "btn_header_sound_off.png", false}});
    // Two taps bring the switch back to where it began, so both directions of the change are seen.
    ASSERT_TRUE(tap("mySound"));
    expectPictures({{"mySound", "btn_header_sound_on.png", "btn_header_sound_on.png", false}});
}

TEST_F(GameSceneTest, AFatalMealCountsAsAnEatingOfThatFood) {
    startRun();
    finishDayStart();
    FoodInfo* food = scene()->getCurrentFood();
    // Taken before the meal and compared as a difference, so the check does not rely on the
    // collection being empty at the start.
    const int eatenBefore = game()->getCollectionManager()->getFoodAteCount();
    dieByEating();
    EXPECT_EQ(entryOf(food)->getEat(), 1);
    EXPECT_EQ(entryOf(food)->getDeath(), 1);
    EXPECT_TRUE(entryOf(food)->isUnlock());
    EXPECT_EQ(game()->getCollectionManager()->getFoodAteCount(), eatenBefore + 1);
    // What the store holds, as the next start reads it.
    CollectionManager reloaded(game()->getFoodManager());
    // This local entry hides the fixture's stored() helper for the rest of the test. It comes from
    // a second manager built over the same food manager, so its counts come from the saved data
    // and not from the entries the run changed in memory.
    Collection* stored = reloaded.getCollection(food->type - 1, food->id - 1);
    EXPECT_EQ(stored->getEat(), 1);
    EXPECT_EQ(stored->getDeath(), 1);
    EXPECT_TRUE(stored->isNew());
}

TEST_F(GameSceneTest, EachOfTheFoodsThreeCausesKillsOverRunsAndIsShownAsRecorded) {
    std::set<int> causes;
    // Tries seeds in order and stops as soon as all three causes have come up. With fixed seeds
    // the sequence is the same on each run of the test, and the limit of 40 ends the loop if one
    // cause can never be drawn.
    for (uint32_t seed = 1; seed <= 40 && causes.size() < 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The seed has to be set before startRun so that the draws made while the run is set up
        // follow from it too.
        GameRandom::seed(seed);
        startRun();
        finishDayStart();
        FoodInfo* food = scene()->getCurrentFood();
        dieByEating();
        // Earlier passes leave their records behind, so this relies on the readable list putting
        // the latest death first.
        const Record* life = records()->getCanReadRecord().front();
        // The index is used below on the food's causes and pictures, so its range is asserted
        // before anything is read with it.
        ASSERT_GE(life->causeIndex, 0);
        ASSERT_LT(life->causeIndex, 3);
        causes.insert(life->causeIndex);
        // The cause on screen, the death picture and the record all tell the same death.
        EXPECT_EQ(label("riskTextLabel")->getString(), LocalizedString("DEATH_REASON_TAG") + ": " +
                                                           food->causesOfDeath[life->causeIndex]);
        // The cause index picks the picture number from the food's own list. The record keeps both
        // numbers, and the character sprite is compared with the name built from the second.
        const int image = food->deathImages[life->causeIndex];
        EXPECT_EQ(life->deathIndex, image);
        EXPECT_EQ(dynamic_cast<engine::Sprite*>(find("character"))->getSpriteFrame(),
                  engine::SpriteFrameCache::getInstance().getSpriteFrameByName(
                      LifeRun::deathPictureName(image)));
        EXPECT_TRUE(entryOf(food)->isUnlockDeathCause(life->causeIndex));
    }
    EXPECT_EQ(causes, (std::set<int>{0, 1, 2}));
}

// Goes through one long run because each button is available only at its own stage. The taps are
// in playing order, and moving one means providing the state that it needs.
TEST_F(GameSceneTest, EveryButtonPlaysItsOwnSound) {
    using Sounds = std::vector<std::string>;
    data()->saveData("MOVIE_COUNT_KEY", 5, true);  // this death offers the points bonus
    startRun();
    finishDayStart();
    setRisk(0);
    scene()->getCurrentFood()->turuPowerPoint = 4;  // a bonus worth taking
    // A survived meal gives two sounds from one tap: the button's own and then the one for the
    // outcome. Skipping does the same, while a fatal meal plays the death sound alone.
    EXPECT_EQ(soundsOfTap("eat"), (Sounds{"sound_yes_button", "sound_success_button"}));
    finishResult();
    EXPECT_EQ(soundsOfTap("nextDay"), Sounds{"sound_eff_button"});
    finishDayStart();
    EXPECT_EQ(soundsOfTap("notEat"), (Sounds{"sound_no_button", "sound_after_not_eat_button"}));
    finishResult();
    ASSERT_TRUE(tap("nextDay"));
    finishDayStart();

    EXPECT_EQ(soundsOfTap("turuPower"), Sounds{"sound_turu_button"});
    EXPECT_EQ(soundsOfTap("cancel"), Sounds{"sound_no_button"});
    // Cancelling closed the panel, so it has to be opened again before a help can be chosen.
    ASSERT_TRUE(tap("turuPower"));
    EXPECT_EQ(soundsOfTap("sameFood"), Sounds{"sound_turu_button"});
    EXPECT_EQ(soundsOfTap("ok"), Sounds{"sound_turu_button"});
    finishDayStart();
    // The two helps cost 10 points each. The starting balance of 20 pays for the first and leaves
    // exactly the 10 that the button needs for the second.
    ASSERT_TRUE(tap("turuPower"));
    EXPECT_EQ(soundsOfTap("otherFood"), Sounds{"sound_turu_button"});
    EXPECT_EQ(soundsOfTap("eatLeft"), Sounds{"sound_turu_button"});
    finishDayStart();

    // A death silences everything else.
    setRisk(100);
    EXPECT_EQ(soundsOfTap("eat"), Sounds{"sound_die_button"});
    finishDeath();
    EXPECT_EQ(soundsOfTap("bonus"), Sounds{"sound_eff_button"});
    EXPECT_EQ(soundsOfTap("bonusCancel"), Sounds{"sound_no_button"});
    // The dialog was just cancelled, which leaves the bonus unclaimed, so the button opens it a
    // second time for the accepting path.
    ASSERT_TRUE(tap("bonus"));
    EXPECT_EQ(soundsOfTap("bonusAccept"), Sounds{"sound_eff_button"});
    EXPECT_EQ(soundsOfTap("rewardOk"), Sounds{"sound_eff_button"});
    // The switch takes effect before its own click would play. That makes switching off silent and
    // switching on audible.
    EXPECT_EQ(soundsOfTap("mySound"), Sounds{});  // switched off: silent
    EXPECT_EQ(soundsOfTap("mySound"), Sounds{"sound_eff_button"});
    EXPECT_EQ(soundsOfTap("twitter"), Sounds{"sound_eff_button"});
    // Each way out of the death screen clicks.
    for (const char* way : {"retry", "record", "home"}) {
        // Leaving the death screen ends that scene, so each way out needs a fresh run played to
        // its death.
        SCOPED_TRACE(way);
        startRun();
        finishDayStart();
        dieByEating();
        EXPECT_EQ(soundsOfTap(way), Sounds{"sound_eff_button"});
    }
}

TEST_F(GameSceneTest, ANameWiderThanTheLineUsesTheSmallerShrinkingLabel) {
    startRun();
    finishDayStart();
    FoodInfo* food = scene()->getCurrentFood();
    // The name is changed on the food itself and is picked up when the day start is played again.
    // Both labels exist all the time, and the choice between them shows in their opacities, one at
    // 255 and the other at 0.
    food->name = "とてもとても長い名前の食べもの";
    scene()->turuSameFoodBtnCallback(0);  // the day start again, with the long name
    finishDayStart();
    EXPECT_EQ(find("foodNameLabel")->getOpacity(), 0);
    EXPECT_EQ(find("foodNameWideLabel")->getOpacity(), 255);
    EXPECT_LE(label("foodNameWideLabel")->getRenderingFontSize(), 38.0f);
    // Going back to a short name on the same scene checks that the wide label is hidden again and
    // does not stay from the previous day start.
    food->name = "水";
    scene()->turuSameFoodBtnCallback(0);
    finishDayStart();
    EXPECT_EQ(find("foodNameLabel")->getOpacity(), 255);
    EXPECT_EQ(find("foodNameWideLabel")->getOpacity(), 0);
}

// Tall phones and tablets show more than the 640 x 960 picture: the background grows evenly
// until it covers the screen, and on phones the header still hangs from its top edge (or from
// the safe area's, where that is lower). Only the pictures of the screen's own shape are loaded.
TEST_F(GameSceneTest, TheBackgroundCoversTallAndWideScreens) {
    struct Case {
        // The frame size is in the device's pixels. All positions checked below are in design
        // units.
        int frameWidth, frameHeight;
        bool tablet;
        std::string shapeAtlas;
    };
    // With the width fixed at 640 units, a 1080 x 2340 phone shows 640 * 2340 / 1080, about 1387
    // units of height. With the height fixed at 960, a 1536 x 2048 tablet shows 960 * 1536 / 2048
    // = 720 units of width. The first row is the design size and needs no picture for another
    // shape.
    for (const Case& c :
         {Case{640, 960, false, ""}, Case{1080, 2340, false, "artworks/Game-Tall.plist"},
          Case{1536, 2048, true, "artworks/Game-Tablet.plist"}}) {
        SCOPED_TRACE(std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight));
        view.setFrameSize(static_cast<float>(c.frameWidth), static_cast<float>(c.frameHeight));
        view.setDesignResolutionSize(640, 960,
                                     c.tablet ? engine::ResolutionPolicy::FIXED_HEIGHT
                                              : engine::ResolutionPolicy::FIXED_WIDTH);
        bridge->tablet = c.tablet;
        // The singleton is rebuilt after the view and the tablet flag are set, because the screen
        // measures it holds must come from the new shape. Doing this earlier would leave the
        // previous pass's sizes in place.
        Game::destroyInstance();
        Game::getInstance()->initInstance();
        startRun();
        engine::Node* background = find("background");
        ASSERT_NE(background, nullptr);
        const engine::Size picture = background->getContentSize();
        const float width = picture.width * background->getScaleX();
        const float height = picture.height * background->getScaleY();
        EXPECT_FLOAT_EQ(background->getScaleX(), background->getScaleY());
        EXPECT_GE(width + 0.01f, Game::SCREEN_SIZE.width);
        // Finds the top edge for whatever anchor the node uses. With an anchor of 0.5, a height of
        // 960 and a position of 480, the top is 480 + 0.5 * 960 = 960, and subtracting the height
        // gives a bottom of 0. The 0.01 in the comparisons absorbs float rounding.
        const float top =
            background->getPositionY() + (1.0f - background->getAnchorPoint().y) * height;
        EXPECT_LE(top - height, 0.01f);  // reaches the bottom of the screen
        EXPECT_GE(top + 0.01f, Game::SCREEN_SIZE.height);
        if (!c.tablet) {
            // A background taller than the safe area keeps the header inside that area.
            EXPECT_FLOAT_EQ(find("home")->getPositionY(), std::min(top, Game::SCREEN_SAFE_TOP));
        }
        if (c.frameWidth == 640) {
            EXPECT_FLOAT_EQ(background->getScaleX(), 1.0f);  // the design size: as drawn
        }
        // Counting the entries instead of searching for one catches a list that names an atlas
        // twice as well as one that names the wrong shape. The design size expects 0 for both.
        const std::vector<std::string> loaded = SplashScene::atlasFiles();
        for (const std::string shape : {"artworks/Game-Tall.plist", "artworks/Game-Tablet.plist"}) {
            EXPECT_EQ(std::count(loaded.begin(), loaded.end(), shape),
                      shape == c.shapeAtlas ? 1 : 0)
                << shape;
        }
        // The scene of this pass belongs to the Game that the next pass destroys, so the director
        // is cleared before the loop comes round.
        engine::Director::getInstance().reset();
    }
}

// The death screen on every frame, in every play language: its buttons, the bonus sign and
// the points texts are one group in which nothing covers anything else, all of it on the
// screen (and, on tablets, on the sheet that holds it).
struct DeathScreenFrame {
    // The frame size in device pixels, with a flag that also selects the policy: tablets fix the
    // height and let the width grow, phones do the opposite.
    int width, height;
    bool tablet;
};

// Both layout tests run once for each frame in the list at their instantiation, and both measure
// nodes through screenBox, so boxes of nodes at different depths can be compared directly.
class DeathScreenLayoutTest : public GameSceneTest,
                              public ::testing::WithParamInterface<DeathScreenFrame> {
protected:
    // The node's box on the screen; a text's is its line's height only (the leading above and
    // below the letters may overlap).
    engine::Rect screenBox(const std::string& name) const {
        engine::Node* node = find(name);
        // The function returns a value, so a fatal ASSERT cannot be used here. The failure is
        // recorded and an empty box is returned, which lets the caller go on with the other names.
        EXPECT_NE(node, nullptr) << name;
        if (node == nullptr) {
            return {};
        }
        engine::Node* boxed = node;
        // Stays negative for a node that is not a text, and the trimming further down is then
        // skipped.
        float inkHeight = -1;
        if (auto* text = dynamic_cast<Label*>(node)) {
            // A text takes the box of its parent, so the width measured is the slot's and not that
            // of the letters. A label measured here therefore needs a parent.
            boxed = node->getParent();  // the menu item that places it
            inkHeight = text->getFontSize();
        }
        const engine::Size size = boxed->getContentSize();
        // Converting two opposite corners brings in the position and scale of the ancestors. The
        // size is then the difference of the converted corners and not the node's own content
        // size.
        const engine::Vec2 low = boxed->convertToWorldSpace(engine::Vec2(0, 0));
        const engine::Vec2 high = boxed->convertToWorldSpace(engine::Vec2(size.width, size.height));
        engine::Rect box(low.x, low.y, high.x - low.x, high.y - low.y);
        // Cuts the box to one line, centred: a box 60 high around a 30 unit font moves up by (60 -
        // 30) / 2 = 15 and becomes 30 high. A box already lower than the font size is left alone.
        if (inkHeight > 0 && inkHeight < box.size.height) {
            box.origin.y += (box.size.height - inkHeight) / 2;
            box.size.height = inkHeight;
        }
        return box;
    }
};

TEST_P(DeathScreenLayoutTest, TheDeathScreenIsOneGroupWithNothingCovered) {
    const DeathScreenFrame frame = GetParam();
    view.setFrameSize(static_cast<float>(frame.width), static_cast<float>(frame.height));
    view.setDesignResolutionSize(640, 960,
                                 frame.tablet ? engine::ResolutionPolicy::FIXED_HEIGHT
                                              : engine::ResolutionPolicy::FIXED_WIDTH);
    bridge->tablet = frame.tablet;
    // Each language gets a new Game and a new run, because the length of the texts and the
    // language's own pictures can change what touches what.
    for (int language : {LocaleManager::kJapanese, LocaleManager::kTraditionalChinese,
                         LocaleManager::kSimplifiedChinese, LocaleManager::kEnglish}) {
        SCOPED_TRACE("language " + std::to_string(language));
        Game::destroyInstance();
        Game::getInstance()->initInstance();
        game()->setLanguage(language);
        data()->saveData("MOVIE_COUNT_KEY", 5, true);
        data()->saveData("ANOTHER_FOOD_LEFT", 9999, true);
        // The stored balance was already loaded when the Game was initialised, so the player's
        // value is set as well. Together with the 999 points of the run it reaches 10998, which
        // tests the points texts with long numbers.
        player()->anotherFoodCount = 9999;
        startRun();
        finishDayStart();
        earnPoints(999);
        dieByEating();
        step(2.0);  // the bonus sign has bounced to its place
        // Without an offered bonus the button and its sign would not be on show, and the overlap
        // check would prove little, so the test stops here.
        ASSERT_TRUE(menu("bonusMenu")->isEnabled());

        const std::vector<std::string> names = {"record",
                                                "retry",
                                                "bonus",
                                                "bonusSign",
                                                "twitter",
                                                "turuPowerGotLabel",
                                                "earnedPointsLabel",
                                                "remainTagLabel",
                                                "remainingPointsLabel"};
        // The boxes are in the same order as the names. The loops below use one index for both,
        // which keeps the failure messages right.
        std::vector<engine::Rect> boxes;
        for (const std::string& name : names) {
            boxes.push_back(screenBox(name));
        }
        const engine::Rect screen(0, 0, Game::SCREEN_SIZE.width, Game::SCREEN_SIZE.height);
        for (size_t i = 0; i < names.size(); ++i) {
            const engine::Rect& a = boxes[i];
            EXPECT_GE(a.getMinX(), screen.getMinX()) << names[i];
            EXPECT_LE(a.getMaxX(), screen.getMaxX()) << names[i];
            EXPECT_GE(a.getMinY(), screen.getMinY()) << names[i];
            // Starting at i + 1 compares each pair once and never a box with itself. Nine names
            // give 36 pairs.
            for (size_t j = i + 1; j < names.size(); ++j) {
                EXPECT_FALSE(a.intersectsRect(boxes[j])) << names[i] << " covers " << names[j];
            }
        }
        if (frame.tablet) {
            const engine::Rect paper = screenBox("paper");
            for (size_t i = 0; i < names.size(); ++i) {
                // Two opposite corners inside an upright rectangle put the whole box inside it, so
                // the other two need no check.
                EXPECT_TRUE(
                    paper.containsPoint(boxes[i].origin) &&
                    paper.containsPoint(engine::Vec2(boxes[i].getMaxX(), boxes[i].getMaxY())))
                    << names[i] << " leaves the sheet";
            }
        }
        engine::Director::getInstance().reset();
    }
}

// The Turu power panel and the dialogs that share its pictures: the balance stays inside the
// panel and off the question, every page's buttons inside their panel's border.
TEST_P(DeathScreenLayoutTest, PanelButtonsAndTheBalanceStayInsideTheirPanels) {
    const DeathScreenFrame frame = GetParam();
    view.setFrameSize(static_cast<float>(frame.width), static_cast<float>(frame.height));
    view.setDesignResolutionSize(640, 960,
                                 frame.tablet ? engine::ResolutionPolicy::FIXED_HEIGHT
                                              : engine::ResolutionPolicy::FIXED_WIDTH);
    bridge->tablet = frame.tablet;
    Game::destroyInstance();
    Game::getInstance()->initInstance();
    // Inside the panel's outer edge (its picture keeps a margin for the shadow).
    auto inside = [this](const std::string& name, const std::string& panelName) {
        // Takes 6 units off the left, right and top and 16 off the bottom. A panel of 400 x 300 at
        // the origin becomes a box at (6, 16) of 388 x 278, whose top edge is at 294.
        engine::Rect panel = screenBox(panelName);
        const float margin = 6;
        panel = engine::Rect(panel.getMinX() + margin, panel.getMinY() + margin + 10,
                             panel.size.width - 2 * margin, panel.size.height - 2 * margin - 10);
        const engine::Rect box = screenBox(name);
        EXPECT_TRUE(panel.containsPoint(box.origin) &&
                    panel.containsPoint(engine::Vec2(box.getMaxX(), box.getMaxY())))
            << name << " is not inside " << panelName;
    };
    // Set before the run starts so that the panel shows a three-digit balance, wider than the
    // usual two digits. It also pays for the help taken below.
    player()->anotherFoodCount = 999;
    startRun();
    finishDayStart();
    ASSERT_TRUE(tap("turuPower"));
    for (const char* name : {"balanceSign", "balanceLabel", "sameFood", "otherFood", "cancel"}) {
        inside(name, "panelBackground");
    }
    EXPECT_FALSE(screenBox("balanceLabel").intersectsRect(screenBox("questionLabel")));
    // Choosing a help turns the panel to its result page, which has a background of its own, so
    // the OK button is measured against that one.
    ASSERT_TRUE(tap("sameFood"));
    inside("ok", "resultBackground");
    ASSERT_TRUE(tap("ok"));
    finishDayStart();

    data()->saveData("MOVIE_COUNT_KEY", 5, true);
    // Ten points make the bonus worth offering, and day 11 is the first on which a death offers
    // the revive. Both are needed for one death to show the revive question, the bonus dialog and
    // the reward dialog.
    earnPoints(10);
    reachDay(11);
    dieByEating();
    inside("bonusReborn", "askBackground");
    inside("cancel", "askBackground");
    // The revive panel stands in front of the death screen. Cancelling it is what gives access to
    // the points bonus behind it. The name "cancel" belongs to a button here and to another in the
    // power panel.
    ASSERT_TRUE(tap("cancel"));
    ASSERT_TRUE(tap("bonus"));
    inside("bonusAccept", "bonusConfirmPanel");
    inside("bonusCancel", "bonusConfirmPanel");
    ASSERT_TRUE(tap("bonusAccept"));
    inside("rewardOk", "rewardPanel");
}

// The design size, a tall phone and a tablet. With two tests on the fixture this gives six cases,
// and the phone and tablet rows match the shapes of the background test.
INSTANTIATE_TEST_SUITE_P(Frames, DeathScreenLayoutTest,
                         ::testing::Values(DeathScreenFrame{640, 960, false},
                                           DeathScreenFrame{1080, 2340, false},
                                           DeathScreenFrame{1536, 2048, true}));

// What the collection knows of every food: its eat and death counts and its causes seen.
std::vector<std::vector<int>> collectionSnapshot(const CollectionManager* collection) {
    // Flattens the collection into one row of six numbers per entry, with the flags as 0 or 1. Two
    // snapshots can then be compared with a single ==, and an entry that changed in any of the six
    // shows up.
    std::vector<std::vector<int>> snapshot;
    for (const auto& row : collection->getAllCollection()) {
        for (const Collection* entry : row) {
            snapshot.push_back({entry->getEat(), entry->getDeath(), entry->isUnlock(),
                                entry->isUnlockDeathCause(0), entry->isUnlockDeathCause(1),
                                entry->isUnlockDeathCause(2)});
        }
    }
    return snapshot;
}

TEST_F(GameSceneTest, ADeathByHungerRecordsNoFoodAndOffersNoRevive) {
    startRun();
    finishDayStart();
    // Day 12 is late enough for a revive after a fatal meal, so its absence further down must come
    // from the hunger and not from the day.
    reachDay(12);
    const int eaten = game()->getCollectionManager()->getFoodAteCount();
    // Taken after the days that led here, since the meals eaten on the way change the counts. Only
    // the starving itself lies between the two snapshots.
    const auto before = collectionSnapshot(game()->getCollectionManager());
    int skips = 0;
    // The limit of 10 skips ends the loop if the character never starves. Starting from stamina
    // 100 and stomach 50, for example, three skips are enough: 60 / 10, then 20 / 0, and the next
    // one would take 80.
    while (!player()->isDead && skips < 10) {
        ASSERT_TRUE(tap("notEat"));
        ++skips;
        // A death has no result page and no next day button, so the loop leaves before waiting for
        // them.
        if (player()->isDead) {
            break;
        }
        finishResult();
        ASSERT_TRUE(tap("nextDay"));
        finishDayStart();
    }
    // Proves that the loop ended in a death by hunger and not by reaching its limit, before the
    // record is read.
    ASSERT_TRUE(player()->diedOfHunger);
    finishDeath();
    const Record* life = records()->getCanReadRecord().front();
    // -1 in all three fields marks a life that no food ended. Code that reads records has to test
    // for it before using them as indexes.
    EXPECT_EQ(life->foodType, -1);
    EXPECT_EQ(life->foodId, -1);
    EXPECT_EQ(life->causeIndex, -1);
    EXPECT_EQ(game()->getCollectionManager()->getFoodAteCount(), eaten);
    // No food's eat or death count, nor any cause of death, changed by starving.
    EXPECT_EQ(collectionSnapshot(game()->getCollectionManager()), before);
    EXPECT_FALSE(scene()->gameCanReborn());
    EXPECT_FALSE(scene()->getTuruRebornLayer()->isVisible());
    EXPECT_EQ(label("riskTextLabel")->getString(),
              LocalizedString("DEATH_REASON_TAG") + ": " + LocalizedString("HUNGRY_DIE"));
}

// "死因:窒息" but "Cause: Choked": English sets a space after the colon.
TEST_F(GameSceneTest, TheDeathReasonFollowsTheColonAsEachLanguageWritesIt) {
    // The separator is written out per language here, so the expected text does not come from the
    // code that is being tested.
    const std::pair<int, const char*> cases[] = {{LocaleManager::kJapanese, ":"},
                                                 {LocaleManager::kTraditionalChinese, ":"},
                                                 {LocaleManager::kEnglish, ": "}};
    for (const auto& [language, separator] : cases) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(game()->setLanguage(language));
        startRun();
        finishDayStart();
        dieByEating();
        const std::string reason = label("riskTextLabel")->getString();
        const std::string lead = LocalizedString("DEATH_REASON_TAG") + separator;
        // Checks just the start of the text, since the cause that follows depends on the food
        // drawn. The next line looks at the first character after the lead: it catches a space
        // after the Japanese colon and a second one after the English colon.
        EXPECT_EQ(reason.compare(0, lead.size(), lead), 0) << reason;
        EXPECT_NE(reason.substr(lead.size(), 1), " ") << reason;
        engine::Director::getInstance().reset();
    }
}

TEST_F(GameSceneTest, ARevivedRunContinuesAndItsSecondDeathUpdatesTheSameRecord) {
    startRun();
    finishDayStart();
    // Day 11 is the first on which the revive is offered.
    reachDay(11);
    const int points = scene()->getRunTuruPoints();
    dieByEating();
    // Read after the first death has paid out its points, so the final comparison covers the
    // second payment alone.
    const int balanceAfterFirstDeath = player()->getAnotherFoodCount();
    ASSERT_TRUE(scene()->getTuruRebornLayer()->isVisible());
    ASSERT_TRUE(tap("bonusReborn"));
    EXPECT_TRUE(scene()->isContinuedLife());
    // back() on an empty list is undefined, so the assertion has to come first.
    ASSERT_FALSE(attribution->events.empty());
    EXPECT_NE(attribution->events.back().find("=movReborn"), std::string::npos);
    ASSERT_TRUE(tap("OK"));
    EXPECT_FALSE(scene()->getTuruRebornLayer()->isVisible());
    // A revived character starts with 10 stamina and an empty stomach. By the hunger rule,
    // skipping the next meal would kill it at once.
    EXPECT_EQ(player()->stamina, 10);
    EXPECT_EQ(player()->stomach, 0);
    EXPECT_EQ(stored("KEY_REBORN_TIME"), static_cast<int>(clock.nowSeconds()));
    finishResult();
    EXPECT_TRUE(menu("nextDayMenu")->isEnabled());
    // The day on which the character died counts as played, so the revived run goes on with day 12
    // and does not repeat day 11.
    ASSERT_TRUE(tap("nextDay"));
    finishDayStart();
    EXPECT_EQ(scene()->getDay(), 12);
    // The revived life keeps the points it had and goes on earning.
    earnPoints(3);

    dieByEating();
    EXPECT_EQ(records()->getTotalRecords(), 1);
    // Earning the 3 points plays day 12 to its end, so the second death falls on day 13. The total
    // is still 1 because the first death's record was updated and no new one was added.
    EXPECT_EQ(records()->readAllRecords().back()->days, 13);
    EXPECT_FALSE(scene()->getTuruRebornLayer()->isVisible());
    // With 20 points at the first death and 3 earned later, the run shows 23 and the second death
    // adds 23 to the balance, not 3.
    EXPECT_EQ(scene()->getRunTuruPoints(), points + 3);
    // The whole run's points are paid out again at the second death.
    EXPECT_EQ(player()->getAnotherFoodCount(), balanceAfterFirstDeath + points + 3);
    EXPECT_EQ(stored("ANOTHER_FOOD_LEFT"), balanceAfterFirstDeath + points + 3);
}

struct ReviveCase {
    // The day on which the character dies, the age of the last revive at that moment, and whether
    // the panel is expected.
    int day;
    int64_t secondsSinceLastRevive;  // 0: never revived
    bool offered;
};

class ReviveRuleTest : public GameSceneTest, public ::testing::WithParamInterface<ReviveCase> {};

TEST_P(ReviveRuleTest, ThePanelNeedsDayElevenAndHalfAnHourSinceTheLastRevive) {
    const ReviveCase c = GetParam();
    // For 0 the key is left unwritten, which stands for a player who has never revived. Otherwise
    // the stored time is worked back from the test clock.
    if (c.secondsSinceLastRevive > 0) {
        data()->saveData("KEY_REBORN_TIME",
                         static_cast<int>(clock.nowSeconds() - c.secondsSinceLastRevive), true);
    }
    startRun();
    finishDayStart();
    // The 1799 s row fails if playing the days moves the test clock, because one more second would
    // reach the limit.
    reachDay(c.day);
    dieByEating();
    EXPECT_EQ(scene()->getTuruRebornLayer()->isVisible(), c.offered);
}

// The rows sit on both sides of each limit: day 10 against day 11 with no earlier revive, then
// 1799 s against 1800 s on day 11.
INSTANTIATE_TEST_SUITE_P(Cases, ReviveRuleTest,
                         ::testing::Values(ReviveCase{10, 0, false}, ReviveCase{11, 0, true},
                                           ReviveCase{11, 1799, false},
                                           ReviveCase{11, 1800, true}));

TEST_F(GameSceneTest, ARevivalRestsHalfAnHourFromTheMomentItWasTakenInEveryLaterRun) {
    startRun();
    finishDayStart();
    reachDay(11);
    dieByEating();
    ASSERT_TRUE(tap("bonusReborn"));
    // Separates the two moments the wait could start from. If it were counted from the first tap,
    // a death 1799 s after OK would already be 1806 s old and would be offered a revive.
    clock.advanceSeconds(7);  // the dream page is read before OK
    ASSERT_TRUE(tap("OK"));
    const int64_t revivedAt = clock.nowSeconds();
    // A later run's death after day 10 is offered no revive until half an hour has passed
    // since that OK, whatever happened in between.
    for (const int64_t after : {int64_t{60}, int64_t{1799}, int64_t{1800}}) {
        SCOPED_TRACE(std::to_string(after) + " s after the revive");
        startRun();
        finishDayStart();
        reachDay(11);
        // The clock is set just before the death, because the time of dying is what decides. The
        // earlier passes must not restart the wait either: if the death at 60 s did, the one at
        // 1800 s would be just 1740 s later.
        clock.setSeconds(revivedAt + after);
        dieByEating();
        EXPECT_EQ(scene()->getTuruRebornLayer()->isVisible(), after >= 1800);
    }
}

TEST_F(GameSceneTest, CancellingTheReviveKeepsTheDeathScreenAndTheReviveTime) {
    startRun();
    finishDayStart();
    reachDay(11);
    dieByEating();
    ASSERT_TRUE(scene()->getTuruRebornLayer()->isVisible());
    ASSERT_TRUE(tap("cancel"));
    EXPECT_FALSE(scene()->getTuruRebornLayer()->isVisible());
    EXPECT_TRUE(menu("shareMenu")->isEnabled());
    // The time stays at 0, so a declined offer does not begin the half-hour wait.
    EXPECT_EQ(stored("KEY_REBORN_TIME"), 0);
    // With the revive declined, the bonus button stands for the points bonus instead, and the run
    // remains over.
    EXPECT_EQ(scene()->getBonusKind(), GameScene::BonusKind::Points);
    EXPECT_TRUE(scene()->isRunOver());
}

struct OfferCase {
    // The count before the death, whether that death offers the bonus, and the count it leaves
    // behind.
    int storedCount;
    bool offered;
    int nextCount;
};

class PointsBonusOfferTest : public GameSceneTest,
                             public ::testing::WithParamInterface<OfferCase> {};

TEST_P(PointsBonusOfferTest, TheOfferFollowsTheDeathCount) {
    const OfferCase c = GetParam();
    data()->saveData("MOVIE_COUNT_KEY", c.storedCount, true);
    startRun();
    finishDayStart();
    // Four points make the bonus worth 2, so a missing offer can only be due to the count.
    earnPoints(4);
    dieByEating();
    // A death without an offer moves the count on by one, and a death with one sets it back to 0.
    EXPECT_EQ(stored("MOVIE_COUNT_KEY"), c.nextCount);
    Menu* bonus = menu("bonusMenu");
    EXPECT_EQ(bonus->isEnabled(), c.offered);
    EXPECT_EQ(bonus->getOpacity(), c.offered ? 255 : 0);
    if (c.offered) {
        // The sign has faded in and bounced, ending 25 units above where it began.
        step(1.6);
        engine::Node* sign = find("bonusSign");
        EXPECT_EQ(sign->getOpacity(), 255);
        // The sign begins 50 units above the button and ends 25 higher, which makes the 75
        // expected here.
        EXPECT_NEAR(sign->getPositionY() - find("bonus")->getPositionY(), 75.0f, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, PointsBonusOfferTest,
                         ::testing::Values(OfferCase{0, false, 1}, OfferCase{1, false, 2},
                                           OfferCase{5, true, 0}));

TEST_F(GameSceneTest, ThePointsBonusAddsHalfTheRunPointsTruncated) {
    // Half of 7 is 3.5 and the fraction is dropped, so the bonus adds 3. For 10 it adds 5.
    EXPECT_EQ(LifeRun::pointsBonusExtra(7), 3);
    EXPECT_EQ(LifeRun::pointsBonusExtra(0), 0);
    EXPECT_EQ(LifeRun::pointsBonusExtra(10), 5);

    data()->saveData("MOVIE_COUNT_KEY", 5, true);
    startRun();
    finishDayStart();
    earnPoints(7);
    dieByEating();
    // The death has already paid the 7 points, so this is 20 + 7 = 27 and accepting the bonus
    // brings it to 30. Reading it earlier would mix the normal payment into the bonus.
    const int balance = player()->getAnotherFoodCount();
    const int points = scene()->getRunTuruPoints();
    ASSERT_EQ(points, 7);
    ASSERT_TRUE(tap("bonus"));
    ASSERT_TRUE(find("bonusConfirmDialog") != nullptr);
    ASSERT_TRUE(tap("bonusAccept"));
    EXPECT_EQ(player()->getAnotherFoodCount(), balance + LifeRun::pointsBonusExtra(points));
    EXPECT_EQ(stored("ANOTHER_FOOD_LEFT"), balance + LifeRun::pointsBonusExtra(points));
    EXPECT_FALSE(menu("bonusMenu")->isEnabled());
    EXPECT_NE(find("rewardDialog"), nullptr);
    // The player's balance changes at the tap, while the text on the paper follows a little later.
    step(0.2);
    EXPECT_EQ(label("remainingPointsLabel")->getString(),
              std::to_string(player()->getAnotherFoodCount()));
    ASSERT_TRUE(tap("rewardOk"));
    EXPECT_EQ(find("rewardDialog"), nullptr);
}

// The points of the run at its death, whether the bonus is offered, and the stored count
// afterwards.
struct NothingToMultiplyCase {
    int runPoints;
    bool offered;
    int nextCount;
};

class PointsBonusWorthCase : public GameSceneTest,
                             public ::testing::WithParamInterface<NothingToMultiplyCase> {};

// x1.5 of 0 or 1 point adds nothing: such a death is not offered the bonus, and the offer that
// was due waits for a death with points to multiply.
TEST_P(PointsBonusWorthCase, TheBonusIsOfferedOnlyWhenItAddsAPoint) {
    const NothingToMultiplyCase c = GetParam();
    data()->saveData("MOVIE_COUNT_KEY", 5, true);
    startRun();
    finishDayStart();
    earnPoints(c.runPoints);
    dieByEating();
    // Confirms that the run has exactly the points asked for. A single extra one would turn the 1
    // point row into a 2 point row and change the expected answer.
    ASSERT_EQ(scene()->getRunTuruPoints(), c.runPoints);
    EXPECT_EQ(menu("bonusMenu")->isEnabled(), c.offered);
    EXPECT_EQ(menu("bonusMenu")->getOpacity(), c.offered ? 255 : 0);
    // Waits out the sign's animation in both cases, so a sign that fades in without an offer is
    // caught too.
    step(1.6);
    EXPECT_EQ(find("bonusSign")->getOpacity(), c.offered ? 255 : 0);
    EXPECT_EQ(stored("MOVIE_COUNT_KEY"), c.nextCount);
    if (!c.offered) {
        // The next death with points gets the offer it was owed.
        scene()->retryBtnCallback();
        step(0.5);
        finishDayStart();
        // Two points are the smallest amount that adds one, so the owed offer comes at its lowest
        // limit and sets the count to 0.
        earnPoints(2);
        dieByEating();
        EXPECT_TRUE(menu("bonusMenu")->isEnabled());
        EXPECT_EQ(stored("MOVIE_COUNT_KEY"), 0);
    }
}

// Half of 0 or 1 truncates to 0, so those rows keep the count at 5 for the next death. From 2
// points on the bonus adds at least 1, and the offer uses up the count.
INSTANTIATE_TEST_SUITE_P(RunPoints, PointsBonusWorthCase,
                         ::testing::Values(NothingToMultiplyCase{0, false, 5},
                                           NothingToMultiplyCase{1, false, 5},
                                           NothingToMultiplyCase{2, true, 0},
                                           NothingToMultiplyCase{3, true, 0}));

TEST_F(GameSceneTest, TheFifthDeathAsksForAReviewUntilItIsGiven) {
    // Set to 4 so that the next death is the fifth.
    game()->dieCount = 4;
    startRun();
    finishDayStart();
    dieByEating();
    EXPECT_NE(find("reviewDialog"), nullptr);
    EXPECT_EQ(stored("KEY_DIE_COUNT", -5), 0);
    // Both of the prompt's buttons click as every button does.
    EXPECT_EQ(soundsOfTap("reviewDialogCancel"), std::vector<std::string>{"sound_eff_button"});
    EXPECT_EQ(find("reviewDialog"), nullptr);
    EXPECT_FALSE(data()->loadData("KEY_REVIEWED", false, true));

    // The first prompt set the count back to 0, so it is put to 4 again to reach the next prompt
    // with one death.
    game()->dieCount = 4;
    GameScene* previous = scene();
    scene()->retryBtnCallback();
    // Gives the scene change time to finish. Until then scene() may still be the one being left,
    // and the next calls would go to it.
    step(0.5);
    // The new run took over the listeners from the one that left.
    ASSERT_NE(scene(), previous);
    EXPECT_EQ(game()->gameServicesListener.load(), scene());
    EXPECT_EQ(game()->socialShareListener.load(), scene());
    finishDayStart();
    dieByEating();
    EXPECT_EQ(soundsOfTap("reviewDialogReview"), std::vector<std::string>{"sound_eff_button"});
    EXPECT_TRUE(game()->reviewed);
    EXPECT_TRUE(data()->loadData("KEY_REVIEWED", false, true));

    // Once the review is given, the tenth death shows no prompt and the count goes on to 10
    // instead of returning to 0.
    game()->dieCount = 9;
    scene()->retryBtnCallback();
    step(0.5);
    finishDayStart();
    dieByEating();
    EXPECT_EQ(find("reviewDialog"), nullptr);
    EXPECT_EQ(stored("KEY_DIE_COUNT"), 10);
}

TEST_F(GameSceneTest, TheTuruPowerButtonNeedsTenPoints) {
    data()->saveData("ANOTHER_FOOD_LEFT", 9, true);
    // The balance is loaded when the Game is initialised, so the stored 9 counts only after a
    // rebuild. The result is one point short of what the button needs.
    Game::destroyInstance();
    Game::getInstance()->initInstance();
    startRun();
    finishDayStart();
    EXPECT_FALSE(menu("turuMenu")->isEnabled());
    EXPECT_EQ(find("turuOffSign")->getOpacity(), 255);
    EXPECT_EQ(label("turuCountLabel")->getString(), "9");
}

TEST_F(GameSceneTest, ALargeBalanceIsWrittenSmallerToStayInTheButtonsSlot) {
    startRun();
    finishDayStart();
    Label* count = label("turuCountLabel");
    EXPECT_EQ(count->getString(), "20");
    // Two digits fit at the full size of 30, which gives the later check for a smaller size
    // something to compare with.
    EXPECT_FLOAT_EQ(count->getRenderingFontSize(), 30.0f);
    // Changes the balance in memory only. The call after it replays the day start without taking
    // any points, since the label then reads the full 1250.
    player()->anotherFoodCount = 1250;
    scene()->turuSameFoodBtnCallback(0);  // the day start shows the balance again
    finishDayStart();
    EXPECT_EQ(count->getString(), "1250");
    EXPECT_LT(count->getRenderingFontSize(), 30.0f);
    EXPECT_LE(count->getContentSize().width, 40.0f);
}

TEST_F(GameSceneTest, LargePointsOnTheDeathScreenAreWrittenSmallerOnOneLine) {
    startRun();
    finishDayStart();
    // The run's points are added at the death, so the remaining balance is 1234567 + 98765 =
    // 1333332. Both numbers are long enough to force shrinking, which shows as a rendering size
    // below the label's nominal size.
    player()->anotherFoodCount = 1234567;
    earnPoints(98765);
    dieByEating();
    for (const char* name : {"earnedPointsLabel", "remainingPointsLabel"}) {
        SCOPED_TRACE(name);
        Label* points = label(name);
        ASSERT_NE(points, nullptr);
        EXPECT_EQ(points->getString(), name == std::string("earnedPointsLabel")
                                           ? "98765"
                                           : std::to_string(1234567 + 98765));
        EXPECT_LT(points->getRenderingFontSize(), points->getFontSize());
        EXPECT_EQ(points->getStringNumLines(), 1);
    }
}

TEST_F(GameSceneTest, TheSameFoodHelpLowersTheDeathChanceNotBelowZero) {
    startRun();
    finishDayStart();
    ASSERT_TRUE(tap("turuPower"));
    ASSERT_TRUE(scene()->getTuruPowerLayer()->isVisible());
    ASSERT_TRUE(tap("sameFood"));
    // The 10 points are taken, and the new balance stored, when the help is chosen and not when OK
    // is pressed. The result page appears after the payment.
    EXPECT_EQ(player()->getAnotherFoodCount(), 10);
    EXPECT_EQ(stored("ANOTHER_FOOD_LEFT"), 10);
    const int reduction = scene()->getTuruPowerLayer()->getReduction();
    EXPECT_TRUE(reduction >= 10 && reduction <= 80 && reduction % 10 == 0);
    // Sets the death chance 5 below the reduction: with a reduction of 30 it is 25, and 25 - 30
    // would be -5 without the lower limit of 0.
    setRisk(reduction - 5);
    ASSERT_TRUE(tap("ok"));
    EXPECT_EQ(scene()->getCurrentFood()->currentRisk, 0);
    EXPECT_FALSE(scene()->getTuruPowerLayer()->isVisible());
    EXPECT_TRUE(scene()->isBusy());
    finishDayStart();
    EXPECT_EQ(label("riskPercentLabel")->getString(), "0%");
    EXPECT_EQ(scene()->getDay(), 1);
}

TEST_F(GameSceneTest, TheSameFoodHelpDrawsEveryStepFromTenToEightyAndTakesOffWhatItShows) {
    std::set<int> drawn;
    // Stops once all eight steps have been drawn. The limit of 200 seeds ends the loop if one of
    // them can never come up.
    for (uint32_t seed = 1; seed <= 200 && drawn.size() < 8; ++seed) {
        GameRandom::seed(seed);
        startRun();
        finishDayStart();
        // 95 is above the largest reduction of 80, so at least 15 remains. The limit at 0 cannot
        // cut the difference, and what was taken off can be read exactly.
        setRisk(95);
        ASSERT_TRUE(tap("turuPower"));
        ASSERT_TRUE(tap("sameFood"));
        const std::string shown = label("reductionLabel")->getString();
        ASSERT_TRUE(tap("ok"));
        const int taken = 95 - scene()->getCurrentFood()->currentRisk;
        EXPECT_EQ(shown, std::to_string(taken) + "%") << "seed " << seed;
        drawn.insert(taken);
        // Each pass spends 10 points and the balance carries over to the next run, so it is
        // refilled to keep the button enabled.
        player()->anotherFoodCount = 20;
    }
    EXPECT_EQ(drawn, (std::set<int>{10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST_F(GameSceneTest, TheOtherFoodHelpTakesACandidateAndDrawsFreshOnes) {
    startRun();
    finishDayStart();
    ASSERT_TRUE(tap("turuPower"));
    ASSERT_TRUE(tap("otherFood"));
    // Kept before the tap, because taking a candidate draws new ones and getFood(1) may then be a
    // different food.
    FoodInfo* left = scene()->getFood(1);
    // Each side shows the silhouette of the food it gives, darker while pressed.
    for (const auto& [side, food] :
         {std::pair<const char*, FoodInfo*>{"eatLeft", left}, {"eatRight", scene()->getFood(2)}}) {
        SCOPED_TRACE(side);
        auto* choice = dynamic_cast<engine::MenuItemSprite*>(find(side));
        ASSERT_NE(choice, nullptr);
        char normal[64], pressed[64];
        // The numbers are padded to two and three digits: type 3, id 7 gives food03_007.png, with
        // the pressed picture of the same name in the other folder.
        std::snprintf(normal, sizeof normal, "turupower/sub_silhouette/food%02d_%03d.png",
                      food->type, food->id);
        std::snprintf(pressed, sizeof pressed, "turupower/sub_silhouette_on/food%02d_%03d.png",
                      food->type, food->id);
        EXPECT_TRUE(showsPicture(choice->getNormalImage(), normal));
        EXPECT_TRUE(showsPicture(choice->getSelectedImage(), pressed));
    }
    ASSERT_TRUE(tap("eatLeft"));
    EXPECT_EQ(scene()->getCurrentFood(), left);
    EXPECT_FALSE(scene()->getTuruPowerLayer()->isVisible());
    EXPECT_EQ(player()->getAnotherFoodCount(), 10);
    finishDayStart();
    // Opening the panel again offers what the fresh draw gave.
    ASSERT_TRUE(tap("turuPower"));
    ASSERT_TRUE(tap("otherFood"));
    // The second help takes the last 10 points, and at 0 the button is disabled at the next day
    // start.
    EXPECT_EQ(player()->getAnotherFoodCount(), 0);
    ASSERT_TRUE(tap("eatRight"));
    finishDayStart();
    EXPECT_FALSE(menu("turuMenu")->isEnabled());
}

TEST_F(GameSceneTest, CancellingTheTuruPanelSpendsNothing) {
    startRun();
    finishDayStart();
    ASSERT_TRUE(tap("turuPower"));
    ASSERT_TRUE(tap("cancel"));
    // Opening the panel costs nothing. Points are taken only when one of the two helps is chosen,
    // so leaving before that keeps all 20.
    EXPECT_EQ(player()->getAnotherFoodCount(), 20);
    EXPECT_FALSE(scene()->getTuruPowerLayer()->isVisible());
    EXPECT_TRUE(menu("turuMenu")->isEnabled());
}

TEST_F(GameSceneTest, SharingTheDeathScreenPaysTenPointsOnce) {
    startRun();
    finishDayStart();
    dieByEating();
    // Read after the death has paid its points, so the later difference is the share reward alone.
    const int balance = player()->getAnotherFoodCount();
    // Drops the calls that the run has made so far. The list compared below must hold just the two
    // made by sharing.
    bridge->clearCalls();
    ASSERT_TRUE(tap("twitter"));
    // No renderer in this test: the capture fails and nothing is shared.
    EXPECT_FALSE(bridge->called("showGameShare"));
    const int shown = scene()->getShownEarnedPoints();
    // Supplies the path that a finished capture would have handed over, which lets the rest of the
    // sharing be tested without a renderer.
    scene()->setGameShareInfo("/tmp/screenshot.png");
    // The four texts in their order, then the share sheet.
    const std::string message = GameScene::formatLocalised(LocalizedString("SHARE_RESULT"), 1,
                                                           scene()->getCurrentFood()->name);
    EXPECT_EQ(bridge->calls(),
              (std::vector<std::string>{"setGameShareInfo(" + message + "|" +
                                            LocalizedString("URL_SHARE_ANDROID") + "|" +
                                            LocalizedString("SHARE_TAG") + "|/tmp/screenshot.png)",
                                        "showGameShare()"}));
    EXPECT_NE(message.find(scene()->getCurrentFood()->name), std::string::npos);
    // Reported twice on purpose: the second report must add nothing, so the balance rises by 10
    // and not by 20.
    scene()->onSocialShareSuccess();
    scene()->onSocialShareSuccess();
    EXPECT_EQ(player()->getAnotherFoodCount(), balance + 10);
    EXPECT_EQ(stored("ANOTHER_FOOD_LEFT"), balance + 10);
    EXPECT_EQ(scene()->getShownEarnedPoints(), shown + 10);
    EXPECT_FALSE(menu("shareMenu")->isEnabled());
    EXPECT_NE(find("rewardDialog"), nullptr);
    step(0.2);
    EXPECT_EQ(label("earnedPointsLabel")->getString(), std::to_string(shown + 10));
    EXPECT_EQ(label("remainingPointsLabel")->getString(), std::to_string(balance + 10));
}

TEST_F(GameSceneTest, TheRankShowsOnlyOnTheDeathScreen) {
    startRun();
    finishDayStart();
    // A rank that arrives while the run is alive is dropped. It is not kept for the coming death,
    // which the check after dieByEating proves.
    scene()->onGameCenterRankRetrieved("GameCenter_Rank_score_ranking", 1234);
    EXPECT_EQ(find("rankLabel"), nullptr);
    dieByEating();
    EXPECT_EQ(find("rankLabel"), nullptr) << "a rank from before this death is not this death's";
    scene()->onGameCenterRankRetrieved("GameCenter_Rank_score_ranking", 1234);
    ASSERT_NE(find("rankLabel"), nullptr);
    // The rank is written with a comma between the thousands, so 1234 becomes 1,234.
    EXPECT_EQ(label("rankLabel")->getString(), "Leaderboard rank: #1,234");
}

// A quick answer, while the death is still playing, is kept and shown with the menus.
TEST_F(GameSceneTest, ARankThatComesDuringTheDeathShowsWithTheMenus) {
    startRun();
    finishDayStart();
    setRisk(100);
    ASSERT_TRUE(tap("eat"));
    // The death has begun but its menus are not there yet. From this point on a rank is held back
    // and not dropped, unlike one that arrives before the fatal meal.
    step(0.1);
    scene()->onGameCenterRankRetrieved("GameCenter_Rank_score_ranking", 56);
    EXPECT_EQ(find("rankLabel"), nullptr);
    finishDeath();
    ASSERT_NE(find("rankLabel"), nullptr);
    EXPECT_EQ(label("rankLabel")->getString(), "Leaderboard rank: #56");
}

TEST_F(GameSceneTest, AnEatMilestoneIsLoggedOnceAtOneHundredFoods) {
    // 99 foods eaten before this run.
    int marked = 0;
    for (const auto& row : game()->getCollectionManager()->getAllCollection()) {
        for (Collection* entry : row) {
            // Counts each entry once and keeps to the type indexes 0 to 5, the ones that count
            // towards the milestone here. Going through the live entries leaves the collection as
            // if 99 different foods had been eaten.
            if (marked < 99 && entry->getTypeIndex() < 6) {
                entry->addEat();
                ++marked;
            }
        }
    }
    ASSERT_EQ(marked, 99);
    startRun();
    finishDayStart();
    EXPECT_EQ(scene()->getDistinctEatenCount(), 99);
    int guard = 0;
    // A day may bring a food that was eaten already, so it can take several days to reach the
    // hundredth. The guard gives up after 60 of them.
    while (scene()->getDistinctEatenCount() < 100 && guard++ < 60) {
        surviveOneDay();
    }
    ASSERT_EQ(scene()->getDistinctEatenCount(), 100);
    EXPECT_EQ(stored("SENT_FOOD_COUNT"), 100);
    // Compares the number of matching events with exactly 1, so sending the milestone twice fails
    // as well as not sending it.
    EXPECT_EQ(std::count(attribution->events.begin(), attribution->events.end(),
                         std::string("eat100 af_quantity=1")),
              1);
}

TEST_F(GameSceneTest, MilestonesMissedEarlierAreCaughtUpAtTheStartOfARun) {
    // The arguments are the last milestone sent and the foods eaten. From 100 to 250 only 200 is
    // due, from 100 to 300 both 200 and 300 are, and nothing is due when the last one sent equals
    // the count.
    EXPECT_EQ(GameScene::milestonesDue(100, 250), std::vector<int>{200});
    EXPECT_EQ(GameScene::milestonesDue(100, 300), (std::vector<int>{200, 300}));
    EXPECT_EQ(GameScene::milestonesDue(300, 300), std::vector<int>{});
    EXPECT_EQ(GameScene::milestonesDue(0, 99), std::vector<int>{});

    // Every regular food eaten before, and no milestone ever sent.
    for (const auto& row : game()->getCollectionManager()->getAllCollection()) {
        for (Collection* entry : row) {
            if (entry->getTypeIndex() < 6) {
                entry->addEat();
            }
        }
    }
    startRun();
    const int count = scene()->getDistinctEatenCount();
    // With fewer than 100 regular foods the expected list would be empty and the comparison would
    // pass without testing anything.
    ASSERT_GE(count, 100);
    std::vector<std::string> expected;
    for (int milestone = 100; milestone <= count; milestone += 100) {
        expected.push_back("eat" + std::to_string(milestone) + " af_quantity=1");
    }
    EXPECT_EQ(attribution->events, expected);
    // Integer division rounds down to the last full hundred: 230 foods store 200, after the events
    // for 100 and 200.
    EXPECT_EQ(stored("SENT_FOOD_COUNT"), count / 100 * 100);
}

// "All gone!" shows an empty plate: the picture of an eaten meal fades before the title
// appears; a skipped meal stays on the plate.
TEST_F(GameSceneTest, AnEatenMealLeavesAnEmptyPlateASkippedOneStays) {
    startRun();
    finishDayStart();
    EXPECT_EQ(find("foodImage")->getOpacity(), 255);
    setRisk(0);
    ASSERT_TRUE(tap("eat"));
    // Checked right after the fade, while the result is still playing, and again once it has
    // ended. The picture must not come back together with the title.
    step(GameScene::kFoodFadeSeconds + 0.05);
    EXPECT_EQ(find("foodImage")->getOpacity(), 0);
    finishResult();
    EXPECT_EQ(label("resultTitleLabel")->getString(), LocalizedString("EAT"));
    EXPECT_EQ(find("foodImage")->getOpacity(), 0);
    ASSERT_TRUE(tap("nextDay"));
    finishDayStart();
    EXPECT_EQ(find("foodImage")->getOpacity(), 255);
    ASSERT_TRUE(tap("notEat"));
    finishResult();
    EXPECT_EQ(find("foodImage")->getOpacity(), 255);
}

// The panels and dialogs dim the whole screen, the title plate of the header too: it is drawn
// under each of them.
TEST_F(GameSceneTest, ThePanelsAndDialogsCoverTheTitlePlate) {
    startRun();
    // The higher order is drawn later and so on top. It is read from the node instead of being
    // written as a number, so the layers can be renumbered as long as their order holds.
    const int logo = find("titleLogo")->getLocalZOrder();
    for (const char* overlay :
         {"turuPowerLayer", "turuRebornLayer", "rewardDialog", "bonusConfirmDialog"}) {
        // The overlays are children of the scene from the start of the run, so their order can be
        // checked without opening any of them.
        engine::Node* node = scene()->getChildByName(overlay);
        ASSERT_NE(node, nullptr) << overlay;
        EXPECT_GT(node->getLocalZOrder(), logo) << overlay;
    }
}

TEST_F(GameSceneTest, ADayWithNothingToEatUsesTheSmallTitleInChinese) {
    game()->setLanguage(LocaleManager::kTraditionalChinese);
    for (const auto& row : game()->getCollectionManager()->getAllCollection()) {
        for (Collection* entry : row) {
            // With every entry marked, the draw has no food left to give and the day falls back to
            // the one with nothing to eat.
            entry->setNoEat(true);
        }
    }
    startRun();
    EXPECT_TRUE(scene()->getCurrentFood()->isNothingToEat());
    // No button is tapped: such a day passes from its start to the result by itself.
    finishResult();
    EXPECT_EQ(label("resultTitleLabel")->getFontSize(), 40.0f);
    EXPECT_EQ(label("resultTitleLabel")->getString(), LocalizedString("NO_FOOD_TO_EAT"));
    EXPECT_EQ(find("foodImage")->getOpacity(), 0);
    EXPECT_TRUE(menu("nextDayMenu")->isEnabled());
    // Neither gauge changed: the changes say so, not "-0".
    for (const char* change : {"stomachDeltaLabel", "staminaDeltaLabel"}) {
        // The escape takes exactly four hex digits, so this is the plus-minus sign followed by a
        // separate 0.
        EXPECT_EQ(label(change)->getString(), "\u00b10") << change;
        EXPECT_EQ(label(change)->getTextColor(), engine::Color4B::BLACK) << change;
    }

    // The marks are taken off again so that the next day can draw a real food. The title must then
    // return to its normal size of 55, although the label was used at 40 before.
    for (const auto& row : game()->getCollectionManager()->getAllCollection()) {
        for (Collection* entry : row) {
            entry->setNoEat(false);
        }
    }
    ASSERT_TRUE(tap("nextDay"));
    finishDayStart();
    ASSERT_TRUE(tap("notEat"));
    finishResult();
    EXPECT_EQ(label("resultTitleLabel")->getFontSize(), 55.0f);
}

struct WarningCase {
    // The two gauges as they stand before the choice, and whether skipping the meal would be
    // fatal.
    int stamina;
    int stomach;
    bool warned;
};

class HungerWarningTest : public GameSceneTest,
                          public ::testing::WithParamInterface<WarningCase> {};

TEST_P(HungerWarningTest, TheWarningShowsWhenSkippingWouldKill) {
    const WarningCase c = GetParam();
    // Tests the rule by itself first, so a failure shows whether the rule or the label on the
    // screen is wrong.
    EXPECT_EQ(LifeRun::skippingWouldKill(c.stamina, c.stomach), c.warned);
    startRun();
    finishDayStart();
    // The warning is decided during the day start, which has already been played with the normal
    // gauges. Taking the same food help replays it with the values set here.
    player()->stamina = c.stamina;
    player()->stomach = c.stomach;
    setRisk(0);
    ASSERT_TRUE(tap("turuPower"));
    ASSERT_TRUE(tap("sameFood"));
    ASSERT_TRUE(tap("ok"));  // replays the day start with the gauges set above
    finishDayStart();
    EXPECT_EQ(find("hungerWarningLabel")->getOpacity(), c.warned ? 255 : 0);
}

// With something in the stomach a skip costs 40 stamina, so 40 ends at 0 and 41 survives with 1.
// With an empty stomach it costs 80, which puts the limit between 80 and 81.
INSTANTIATE_TEST_SUITE_P(Limits, HungerWarningTest,
                         ::testing::Values(WarningCase{40, 10, true}, WarningCase{41, 10, false},
                                           WarningCase{80, 0, true}, WarningCase{81, 0, false}));

// Covers the scene's static helpers without a fixture, since they need no game or running scene.
// The values lie mostly on the edges of the ranges, where a changed comparison would show.
TEST(GameSceneRules, GaugeColoursCharacterPicturesAndTexts) {
    // Red goes up to and including 50, black from 51 to 100, and green starts at 101. The gauge
    // tests above rely on these ranges.
    EXPECT_EQ(GameScene::getStringColor(50), engine::Color3B(255, 0, 0));
    EXPECT_EQ(GameScene::getStringColor(51), engine::Color3B(0, 0, 0));
    EXPECT_EQ(GameScene::getStringColor(100), engine::Color3B(0, 0, 0));
    EXPECT_EQ(GameScene::getStringColor(101), engine::Color3B(23, 109, 0));

    // The first number selects the character's condition and the second the picture of its
    // movement: 0 gives the ending _1, 1 gives _2, and 2 gives _1 again. The condition at 61 has a
    // single picture without an ending.
    EXPECT_EQ(GameScene::characterFrameFor(30, 0), "human_4_1.png");
    EXPECT_EQ(GameScene::characterFrameFor(31, 1), "human_3_2.png");
    EXPECT_EQ(GameScene::characterFrameFor(61, 1), "human_1.png");
    EXPECT_EQ(GameScene::characterFrameFor(101, 2), "human_2_1.png");

    EXPECT_EQ(GameScene::deltaText(12), "+12");
    EXPECT_EQ(GameScene::deltaText(-30), "-30");
    EXPECT_EQ(GameScene::deltaText(0), "\u00b10");
    EXPECT_EQ(GameScene::formatLocalised("%d days eating %s", 12, "sushi"), "12 days eating sushi");
    // Only the first %s is filled and the number is left out, because the text has no %d. The
    // second %s, %n and %x stay as plain characters and %% becomes one %, so a translated text
    // cannot make the function read arguments that were not given.
    EXPECT_EQ(GameScene::formatLocalised("%s %s %n %x 100%%", 1, "a"), "a %s %n %x 100%");
}

}  // namespace

/*
 * Lays out the day screen for each pairing of a frame shape and a play language, then measures
 * where the letters land rather than trusting the labels' own boxes. The game is rebuilt once per
 * frame by useFrame, and a new run is started for each language on that same game. Within one run
 * each catalogue name is written in turn into the food on offer and the label updated, so no day
 * has to be played to reach it. The food and the title are therefore borrowed, and get their own
 * values back before the run is dropped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/LifeRun.h"
#include "tests/game/scene/GameSceneFixture.h"

namespace {

using engine::Label;
using engine::Rect;

// Where a label's letters are drawn, on the screen: the box its glyphs cover, not its line box.
Rect inkOf(Label* label) {
    // The bounds start inside out, so the first corner measured replaces all four of them.
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (int i = 0; i < label->getStringLength(); ++i) {
        engine::Sprite* letter = label->getLetter(i);
        if (letter == nullptr || letter->getContentSize().width <= 0)
            continue;
        const engine::Size size = letter->getContentSize();
        // Two opposite corners are enough while the letters stand upright; a rotated label would
        // need all four.
        for (const engine::Vec2 corner :
             {engine::Vec2(0, 0), engine::Vec2(size.width, size.height)}) {
            const engine::Vec2 at = letter->convertToWorldSpace(corner);
            left = std::min(left, at.x);
            right = std::max(right, at.x);
            bottom = std::min(bottom, at.y);
            top = std::max(top, at.y);
        }
    }
    // With no letter counted the bounds are still inside out (1e9 against -1e9), and the result is
    // an empty box.
    if (left > right)
        return Rect();
    return Rect(left, bottom, right - left, top - bottom);
}

struct Frame {
    const char* name;
    float width, height;
    bool tablet;
    // Frames without a notch leave the insets out and get zero; the notched one gives 132 at the
    // top and 102 at the bottom.
    float insetTop = 0, insetBottom = 0;
};

const Frame kFrames[] = {
    {"phone", 640, 960, false},
    {"tall", 1080, 2340, false},
    {"tablet", 1536, 2048, true},
    {"notched", 1125, 2436, false, 132, 102},
};

struct Language {
    const char* name;
    int code;
};

const Language kLanguages[] = {{"ja", LocaleManager::kJapanese},
                               {"zh-TW", LocaleManager::kTraditionalChinese},
                               {"zh-CN", LocaleManager::kSimplifiedChinese},
                               {"en", LocaleManager::kEnglish}};

class DayScreenLayoutTest : public GameSceneFixture {
protected:
    // Null when no visible node has the name, or when the node is not a label.
    Label* label(const std::string& name) const { return dynamic_cast<Label*>(find(name)); }

    // The frame size has to be set first, because choosePolicy reads it back from the view. The
    // tablet flag is also set before the new Game is initialised, and the Director is reset before
    // the old Game is destroyed, the same order as in the fixture's TearDown.
    void useFrame(const Frame& f) {
        view.setFrameSize(f.width, f.height);
        view.setSafeAreaInsets(f.insetTop, f.insetBottom, 0, 0);
        view.setDesignResolutionSize(640, 960,
                                     engine::View::choosePolicy(view.getFrameSize(), {640, 960}));
        bridge->tablet = f.tablet;
        engine::Director::getInstance().reset();
        Game::destroyInstance();
        Game::getInstance()->initInstance();
    }
};

// Every food of the catalogue, in every play language and on every frame: its name stays
// readable (two lines before it shrinks), on the card, and clear of the death chance and of
// the gauge captions below it; the death chance stays on the card too.
TEST_F(DayScreenLayoutTest, EveryFoodNameStandsClearOfTheGaugesAndTheDeathChance) {
    constexpr float kSmallestNameSize = 26.0f;
    constexpr float kCardMargin = 12.0f;
    constexpr float kClearance = 4.0f;
    for (const Frame& frame : kFrames) {
        useFrame(frame);
        for (const Language& language : kLanguages) {
            SCOPED_TRACE(std::string(frame.name) + " " + language.name);
            // The language is chosen before the run starts, so that the scene is built in it.
            ASSERT_TRUE(game()->setLanguage(language.code));
            startRun();
            finishDayStart();
            GameScene* day = scene();
            FoodInfo* today = day->getCurrentFood();
            const std::string todaysName = today->name;
            const int todaysRisk = today->currentRisk;
            today->currentRisk = 100;  // the widest death chance
            const Rect paper = find("paper")->getBoundingBox();
            // Only the sides are narrowed: a paper 600 units wide leaves a card of 576, with its
            // height unchanged.
            const Rect card(paper.getMinX() + kCardMargin, paper.getMinY(),
                            paper.size.width - 2 * kCardMargin, paper.size.height);
            for (const FoodGroup& group : game()->getFoodManager()->getAllFoods()) {
                for (const FoodInfo* food : group) {
                    // This entry is no food name; its text is measured below as the NO_FOOD_TO_EAT
                    // title.
                    if (food->isNothingToEat())
                        continue;
                    SCOPED_TRACE(food->name);
                    today->name = food->name;
                    day->updateFoodLabel();
                    // Asked for again after each update instead of being kept from the name
                    // before.
                    Label* name = day->foodNameInUse();
                    EXPECT_GE(name->getRenderingFontSize(), kSmallestNameSize);
                    const Rect ink = inkOf(name);
                    // An empty box would make the position checks below meaningless, so the test
                    // stops here.
                    ASSERT_GT(ink.size.width, 0);
                    // Both boxes are upright, so the lower left and upper right corners being
                    // inside puts the whole name inside.
                    EXPECT_TRUE(card.containsPoint(ink.origin) &&
                                card.containsPoint(engine::Vec2(ink.getMaxX(), ink.getMaxY())));
                    if (name->getStringNumLines() == 2 &&
                        food->name.find(' ') == std::string::npos) {
                        // A name without spaces is cut into two lines of about the same length.
                        int upper = 0, lower = 0;
                        for (int i = 0; i < name->getStringLength(); ++i) {
                            engine::Sprite* letter = name->getLetter(i);
                            if (letter == nullptr || letter->getContentSize().width <= 0)
                                continue;
                            // The height of the letter's anchor point decides its line; one
                            // exactly at the middle counts as lower.
                            const float y = letter->convertToWorldSpaceAR(engine::Vec2()).y;
                            (y > ink.getMidY() ? upper : lower) += 1;
                        }
                        // Seven letters cut 4 / 3 differ by 1 and pass, while 5 / 2 differ by 3
                        // and fail.
                        EXPECT_LE(std::abs(upper - lower), 2) << upper << " / " << lower;
                    }
                    // Clear of its neighbours by a few units, not only not touching them.
                    const Rect around(ink.getMinX() - kClearance, ink.getMinY() - kClearance,
                                      ink.size.width + 2 * kClearance,
                                      ink.size.height + 2 * kClearance);
                    for (const char* other : {"stomachTagLabel", "staminaTagLabel", "riskTagLabel",
                                              "riskPercentLabel"}) {
                        EXPECT_FALSE(around.intersectsRect(inkOf(label(other)))) << other;
                    }
                }
            }
            // The result's title stands where the name stood, over the same captions.
            Label* title = label("resultTitleLabel");
            // The title's text is swapped in place, so the outcomes are measured without playing a
            // day to each of them.
            const std::string shownTitle = title->getString();
            for (const char* key : {"EAT", "DID_NOT_EAT", "NO_FOOD_TO_EAT"}) {
                SCOPED_TRACE(key);
                title->setString(LocalizedString(key));
                const Rect ink = inkOf(title);
                EXPECT_TRUE(card.containsPoint(ink.origin) &&
                            card.containsPoint(engine::Vec2(ink.getMaxX(), ink.getMaxY())));
                for (const char* caption : {"stomachTagLabel", "staminaTagLabel"}) {
                    EXPECT_FALSE(ink.intersectsRect(inkOf(label(caption)))) << caption;
                }
            }
            title->setString(shownTitle);
            // Measured while today's risk is still 100, before it is put back below.
            const Rect risk = inkOf(label("riskPercentLabel"));
            EXPECT_LE(risk.getMaxX(), card.getMaxX());
            EXPECT_FALSE(risk.intersectsRect(inkOf(label("staminaTagLabel"))));
            // The same Game serves the frame's remaining languages, so the changed food must not
            // carry its test values into the next run.
            today->name = todaysName;
            today->currentRisk = todaysRisk;
            engine::Director::getInstance().reset();
        }
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/foundation/SmartButton.h"
#include "tests/support/TestPictures.h"

using engine::Director;
using engine::Vec2;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A round button (radius 40) in the middle of a running scene; touches go through the
// director as the host would send them.
class SmartButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance().reset();
        discFile_ = savePicture(drawDisc(40), "smart_button_disc.png");
        squareFile_ = savePicture(drawPicture(80, 80, [](int, int) { return true; }),
                                  "smart_button_square.png");
        auto scene = engine::Scene::create();
        button_ = scene->addChild(SmartButton::create(discFile_));
        button_->setPosition(kCentre);
        button_->addClickEventListener([this](engine::Node*) { ++clicks_; });
        Director::getInstance().runWithScene(std::move(scene));
        frames(1);
    }
    void TearDown() override { Director::getInstance().reset(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            Director::getInstance().mainLoop(kFrame);
        }
    }
    void press(const Vec2& p) { Director::getInstance().injectTouchBegan(0, p); }
    void release(const Vec2& p) { Director::getInstance().injectTouchEnded(0, p); }
    void tap(const Vec2& p) {
        press(p);
        frames(1);
        release(p);
        frames(1);
    }

    static constexpr Vec2 kCentre{320, 480};
    const Vec2 corner_{kCentre.x - 37, kCentre.y + 37};
    std::string discFile_;
    std::string squareFile_;
    SmartButton* button_ = nullptr;
    int clicks_ = 0;
};

TEST_F(SmartButtonTest, TransparentCornerIsAMissOnlyWithIgnoreTransparent) {
    EXPECT_FALSE(button_->isIgnoreTransparent());
    EXPECT_TRUE(button_->hitTest(corner_));
    tap(corner_);
    EXPECT_EQ(clicks_, 1);

    button_->setIgnoreTransparent(true);
    EXPECT_TRUE(button_->isIgnoreTransparent());
    EXPECT_GE(button_->getHitPolygon().indices.size(), 3u);
    EXPECT_FALSE(button_->hitTest(corner_));
    tap(corner_);
    EXPECT_EQ(clicks_, 1);
    EXPECT_TRUE(button_->hitTest(kCentre));
    EXPECT_TRUE(button_->hitTest(Vec2(kCentre.x + 38, kCentre.y)));
    tap(kCentre);
    EXPECT_EQ(clicks_, 2);
    EXPECT_FALSE(button_->hitTest(Vec2(kCentre.x + 45, kCentre.y)));  // outside the rectangle

    // The outline is a snapshot of the picture at the time it was taken.
    button_->loadTextureNormal(squareFile_);
    EXPECT_FALSE(button_->hitTest(corner_));
    button_->setIgnoreTransparent(true);
    EXPECT_TRUE(button_->hitTest(corner_));
}

TEST_F(SmartButtonTest, LongPressFiresOnceAfterItsTimeThenEveryFrame) {
    int once = 0;
    int every = 0;
    int onceFrame = -1;
    int frame = 0;
    button_->setLongPressTriggerTime(1.0f);
    button_->addLongPressEventOnceListener([&](SmartButton* sender) {
        EXPECT_EQ(sender, button_);
        ++once;
        onceFrame = frame;
    });
    button_->addLongPressEventListener([&](SmartButton*) { ++every; });

    press(kCentre);
    for (frame = 1; frame <= 70; ++frame) {
        frames(1);
        if (frame == 60) {
            EXPECT_EQ(once, 0);
        }
    }
    EXPECT_EQ(once, 1);
    // 60 frames use up the hold time and a later one fires; float rounding of the countdown
    // may leave a sliver for one more frame.
    EXPECT_GE(onceFrame, 61);
    EXPECT_LE(onceFrame, 62);
    EXPECT_EQ(every, 70 - onceFrame);  // from the frame after the once-listener on
    release(kCentre);
    int afterRelease = every;
    frames(10);
    EXPECT_EQ(every, afterRelease);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(clicks_, 1);  // the release is still a click

    // Released before the hold time: nothing fires; the next press starts a fresh count.
    once = every = 0;
    press(kCentre);
    frames(40);
    release(kCentre);
    frames(60);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(every, 0);
    press(kCentre);
    frames(40);
    EXPECT_EQ(once, 0);
    release(kCentre);
}

TEST_F(SmartButtonTest, SmartScaleScalesTheWholeButtonWhilePressed) {
    button_->setScale(0.8f);
    button_->setPressedActionEnabled(true);
    button_->setSmartScale(true);
    EXPECT_TRUE(button_->isSmartScale());
    EXPECT_FALSE(button_->isPressedActionEnabled());
    button_->setZoomScale(0.1f);

    press(kCentre);
    frames(1);
    EXPECT_FLOAT_EQ(button_->getScale(), 0.9f);
    EXPECT_FLOAT_EQ(button_->getRendererNormal()->getScale(), 1.0f);  // no zoom of the picture
    release(kCentre);
    frames(1);
    EXPECT_FLOAT_EQ(button_->getScale(), 0.8f);

    // Disabling a button that is not pressed keeps the scale its scene gave it.
    button_->setScale(0.5f);
    button_->setEnabled(false);
    EXPECT_FLOAT_EQ(button_->getScale(), 0.5f);
    button_->setEnabled(true);
    EXPECT_FLOAT_EQ(button_->getScale(), 0.5f);
}

TEST_F(SmartButtonTest, DisablingWhileHeldEndsTheLongPress) {
    int once = 0;
    button_->setSmartScale(true);
    button_->addLongPressEventOnceListener([&](SmartButton*) { ++once; });
    press(kCentre);
    frames(10);
    EXPECT_FLOAT_EQ(button_->getScale(), 1.1f);
    button_->setEnabled(false);
    EXPECT_FLOAT_EQ(button_->getScale(), 1.0f);
    frames(80);
    EXPECT_EQ(once, 0);
    release(kCentre);
}

TEST(SmartButtonCreate, FromSpriteFramesAndWithoutPictures) {
    auto empty = SmartButton::create();
    EXPECT_FALSE(empty->isSmartScale());
    EXPECT_FLOAT_EQ(empty->getLongPressTriggerTime(), 1.0f);
    empty->setIgnoreTransparent(true);  // no picture: nothing to touch
    EXPECT_FALSE(empty->hitTest(Vec2(1, 1)));
    auto missing =
        SmartButton::create("no_such_frame.png", "", "", engine::ui::TextureResType::PLIST);
    ASSERT_NE(missing, nullptr);
}

}  // namespace

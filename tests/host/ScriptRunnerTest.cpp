#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "host/ScriptRunner.h"

namespace {

// Two panels of a scene both carry a "cancel" button; only one is on screen at a time.
class ScriptTapTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance().reset();
        auto scene = engine::Scene::create();
        hiddenPanel_ = scene->addChild(engine::Node::create());
        shownPanel_ = scene->addChild(engine::Node::create());
        addCancel(hiddenPanel_, hiddenTaps_, engine::Vec2(320, 200));
        addCancel(shownPanel_, shownTaps_, engine::Vec2(320, 700));
        hiddenPanel_->setVisible(false);
        engine::Director::getInstance().runWithScene(std::move(scene));
        engine::Director::getInstance().mainLoop(1.0f / 60.0f);
    }
    void TearDown() override { engine::Director::getInstance().reset(); }

    void addCancel(engine::Node* panel, int& taps, const engine::Vec2& where) {
        auto* button = panel->addChild(engine::ui::Button::create(), 0, std::string("cancel"));
        button->setContentSize(engine::Size(120, 60));
        button->setPosition(where);
        button->addClickEventListener([&taps](engine::Node*) { ++taps; });
    }

    int runScript(const std::string& text) {
        ScriptRunner runner;
        std::string error;
        EXPECT_TRUE(runner.parse(text, error)) << error;
        for (int i = 0; i < 120 && !runner.isDone(); ++i) {
            runner.advance(1.0f / 60.0f);
            engine::Director::getInstance().mainLoop(1.0f / 60.0f);
        }
        return runner.failures();
    }

    engine::Node* hiddenPanel_ = nullptr;
    engine::Node* shownPanel_ = nullptr;
    int hiddenTaps_ = 0;
    int shownTaps_ = 0;
};

TEST_F(ScriptTapTest, TapByNameHitsTheVisibleNodeOfThatName) {
    EXPECT_EQ(runScript("tap cancel\nwait 0.1\n"), 0);
    EXPECT_EQ(shownTaps_, 1);
    EXPECT_EQ(hiddenTaps_, 0);

    hiddenPanel_->setVisible(true);
    shownPanel_->setVisible(false);
    EXPECT_EQ(runScript("tap cancel\nwait 0.1\n"), 0);
    EXPECT_EQ(hiddenTaps_, 1);
    EXPECT_EQ(shownTaps_, 1);
}

TEST_F(ScriptTapTest, TapOfAMissingNameCountsAsAFailure) {
    EXPECT_EQ(runScript("tap nowhere\n"), 1);
    EXPECT_EQ(shownTaps_ + hiddenTaps_, 0);
}

}  // namespace

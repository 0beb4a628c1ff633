#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Menu.h"
#include "host/KeyBindings.h"

namespace {

using key_bindings::Input;

// A misspelt name is reported here, rather than showing up later as a key that does nothing.
Input key(const char* name) {
    Input input;
    EXPECT_TRUE(key_bindings::keyByName(name, input)) << name;
    return input;
}
Input pad(const char* name) {
    Input input;
    EXPECT_TRUE(key_bindings::padButtonByName(name, input)) << name;
    return input;
}

// A scene named like one of the game's, with buttons of the game's names spread over it (each
// counts its taps) and, on demand, a panel: a full-screen blocker with its own cancel button.
class KeyBindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance().reset();
        // The 640 x 960 design on a frame of its own size, as the host sets it up.
        view_.setFrameSize(640, 960);
        view_.setDesignResolutionSize(640, 960,
                                      engine::View::choosePolicy(view_.getFrameSize(), {640, 960}));
        engine::Director::getInstance().setView(&view_);
        key_bindings::focus().clear();
    }
    void TearDown() override {
        engine::Director::getInstance().reset();
        engine::Director::getInstance().setView(nullptr);
    }

    // Buttons are 60 high and placed 90 apart, at 100, 190, 280 and so on, so none overlaps
    // another and a tap can land only on the one it is meant for.
    void makeScene(const std::string& sceneName, const std::vector<std::string>& buttons) {
        auto scene = engine::Scene::create();
        scene->setName(sceneName);
        // A plain pointer, taken before the scene is moved to the director. It must not be used
        // once the director has been reset.
        scene_ = scene.get();
        float y = 100;
        for (const std::string& name : buttons) {
            add(scene_, name, engine::Vec2(320, y), 0);
            y += 90;
        }
        engine::Director::getInstance().runWithScene(std::move(scene));
        // Gives the director one frame to start the scene before a test presses anything.
        engine::Director::getInstance().mainLoop(1.0f / 60.0f);
    }
    engine::ui::Button* add(engine::Node* parent, const std::string& name, engine::Vec2 where,
                            int z) {
        auto* button = parent->addChild(engine::ui::Button::create(), z, name);
        button->setContentSize(engine::Size(120, 60));
        button->setPosition(where);
        // The name is captured by copy because the listener outlives this call.
        button->addClickEventListener([this, name](engine::Node*) { taps_.push_back(name); });
        return button;
    }
    // An open panel: a blocker over the whole screen that swallows touches, and its cancel.
    engine::Node* openPanel() {
        // At order 10 the panel lies above the scene's buttons, which are added at 0.
        engine::Node* panel = scene_->addChild(engine::Node::create(), 10);
        auto* blocker = add(panel, "touchBlocker", engine::Vec2(320, 480), 0);
        blocker->setContentSize(engine::Size(640, 960));
        // At order 1 the cancel button lies above the blocker; at the same level or below, the
        // blocker could take its taps.
        add(panel, "cancel", engine::Vec2(500, 800), 1);
        engine::Director::getInstance().mainLoop(1.0f / 60.0f);
        return panel;
    }
    // Clearing first makes the result cover this press alone, and the frame afterwards lets the
    // tap reach the button's listener.
    std::vector<std::string> press(const Input& input) {
        taps_.clear();
        key_bindings::press(input);
        engine::Director::getInstance().mainLoop(1.0f / 60.0f);
        return taps_;
    }
    // Gives null when the scene has no button of that name.
    engine::ui::Button* button(const std::string& name) {
        return dynamic_cast<engine::ui::Button*>(scene_->getChildByName(name));
    }

    engine::View view_;
    engine::Scene* scene_ = nullptr;
    std::vector<std::string> taps_;
};

using Taps = std::vector<std::string>;

// An empty tapped list means that the input must not tap anything.
struct PressCase {
    const char* scene;
    std::vector<std::string> shown;
    Input input;
    Taps tapped;
};

TEST_F(KeyBindingsTest, EachInputTapsItsButtonInTheRunningScene) {
    const std::vector<std::string> day = {"home", "eat", "notEat", "turuPower"};
    const std::vector<std::string> result = {"home", "nextDay"};
    const PressCase cases[] = {
        {"game", day, key("enter"), {"eat"}},
        {"game", day, key("space"), {"eat"}},
        {"game", day, key("backspace"), {"notEat"}},
        {"game", day, key("n"), {"notEat"}},
        {"game", day, key("t"), {"turuPower"}},
        {"game", day, key("right"), {}},
        {"game", day, key("esc"), {"home"}},
        {"game", day, key("left"), {}},
        {"game", day, pad("a"), {"eat"}},
        {"game", day, pad("x"), {"notEat"}},
        {"game", day, pad("leftshoulder"), {"notEat"}},
        {"game", day, pad("y"), {"turuPower"}},
        {"game", day, pad("rightshoulder"), {"turuPower"}},
        {"game", day, pad("b"), {"home"}},
        {"game", result, key("enter"), {"nextDay"}},
        {"game", result, key("right"), {"nextDay"}},
        {"game", result, pad("start"), {"nextDay"}},
        {"game", result, key("backspace"), {}},
        {"game", {"home", "retry", "record"}, key("enter"), {"retry"}},
        {"home", {"start", "record"}, key("enter"), {"start"}},
        {"home", {"start", "record"}, key("esc"), {}},
        {"moreApps", {"back"}, key("esc"), {"back"}},
        {"start", {"back", "changeLanguage10"}, key("esc"), {"back"}},
        {"start", {"changeLanguage10"}, key("esc"), {}},
        {"record", {"home", "foodClose"}, key("esc"), {"foodClose"}},
        {"record", {"home", "foodClose", "noEatConfirmCancel"}, key("esc"), {"noEatConfirmCancel"}},
        {"record", {"home", "onlineRankingClose"}, key("esc"), {"onlineRankingClose"}},
        {"record", {"home", "onlineRankingClose"}, pad("b"), {"onlineRankingClose"}},
        {"record",
         {"home", "bonusCancel", "cancelTutorialLayer"},
         key("esc"),
         {"cancelTutorialLayer"}},
        // A scene without a table (the framework demo) takes no taps from keys.
        {"", {"eat"}, key("enter"), {}},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + key_bindings::nameOf(c.input) +
                     (c.input.pad ? " (pad)" : ""));
        makeScene(c.scene, c.shown);
        EXPECT_EQ(press(c.input), c.tapped);
    }
}

TEST_F(KeyBindingsTest, KeysPassOverHiddenAndDisabledButtons) {
    makeScene("game", {"home", "eat", "notEat", "nextDay"});
    button("eat")->setVisible(false);
    EXPECT_EQ(press(key("enter")), Taps{"nextDay"});  // the next choice of the list
    // With eat hidden and nextDay disabled, no choice is left for Enter, and Right has lost its
    // only one.
    button("nextDay")->setEnabled(false);
    EXPECT_EQ(press(key("enter")), Taps{});
    EXPECT_EQ(press(key("right")), Taps{});
    button("notEat")->setTouchEnabled(false);
    EXPECT_EQ(press(key("n")), Taps{});
    // Full transparency counts as hidden here, although the button is still marked visible.
    button("home")->setOpacity(0);
    EXPECT_EQ(press(key("esc")), Taps{});
}

// The tap is delivered as a touch on the screen, so whatever lies on top receives it, even when
// the key was meant for a button below.
TEST_F(KeyBindingsTest, AnOpenPanelTakesTheKeysAndEscClosesIt) {
    makeScene("game", {"home", "eat", "notEat", "turuPower"});
    engine::Node* panel = openPanel();
    // The day's buttons lie under the panel's blocker: the tap lands on the blocker.
    EXPECT_EQ(press(key("enter")), Taps{"touchBlocker"});
    EXPECT_EQ(press(key("n")), Taps{"touchBlocker"});
    EXPECT_EQ(press(pad("y")), Taps{"touchBlocker"});
    // Esc (and the pad's B) is the panel's cancel, not the scene's home.
    EXPECT_EQ(press(key("esc")), Taps{"cancel"});
    EXPECT_EQ(press(pad("b")), Taps{"cancel"});
    // Hiding the panel is enough to give the keys back to the scene; it need not be removed.
    panel->setVisible(false);
    EXPECT_EQ(press(key("esc")), Taps{"home"});
    EXPECT_EQ(press(key("enter")), Taps{"eat"});
}

// Keyboard-only play: Tab and the arrows move a ring over the buttons a finger could tap, Enter
// taps the one under it; a panel's blocker keeps the ring on the panel, as it keeps a finger.
TEST_F(KeyBindingsTest, TabAndArrowsMoveAFocusThatEnterPresses) {
    // Placed bottom up: changeLanguage0 is the topmost, first in reading order.
    makeScene("start",
              {"changeLanguage10", "changeLanguage2", "changeLanguage1", "changeLanguage0"});
    auto focused = [this] {
        engine::Node* node = key_bindings::focus().current(*scene_);
        return node != nullptr ? node->getName() : std::string();
    };
    EXPECT_EQ(press(key("tab")), Taps{});
    EXPECT_EQ(focused(), "changeLanguage0");
    press(key("down"));
    EXPECT_EQ(focused(), "changeLanguage1");
    press(pad("dpdown"));
    EXPECT_EQ(focused(), "changeLanguage2");
    press(key("shift+tab"));
    EXPECT_EQ(focused(), "changeLanguage1");
    press(key("up"));
    press(key("up"));  // nothing above the top: it stays
    EXPECT_EQ(focused(), "changeLanguage0");
    press(key("shift+tab"));  // before the first comes the last
    EXPECT_EQ(focused(), "changeLanguage10");
    EXPECT_EQ(press(key("enter")), Taps{"changeLanguage10"});
    EXPECT_EQ(press(pad("a")), Taps{"changeLanguage10"});
    // A disabled button loses the ring.
    button("changeLanguage10")->setEnabled(false);
    EXPECT_EQ(focused(), "");

    openPanel();
    press(key("tab"));
    EXPECT_EQ(focused(), "cancel") << "the blocker and what lies under it take no focus";
    press(key("down"));
    EXPECT_EQ(focused(), "cancel");
    EXPECT_EQ(press(key("space")), Taps{"cancel"});
}

TEST_F(KeyBindingsTest, TheRightArrowIsTheNextDayUntilTheRingShows) {
    makeScene("game", {"home", "nextDay"});
    EXPECT_EQ(press(key("right")), Taps{"nextDay"});
    press(key("tab"));
    EXPECT_EQ(press(key("right")), Taps{}) << "with a ring, right moves it";
    // A click or a touch takes the ring away; the keys mean what they meant before.
    key_bindings::pointerUsed();
    EXPECT_FALSE(key_bindings::focus().shown());
    EXPECT_EQ(press(key("right")), Taps{"nextDay"});
    // A new scene starts without a ring, even where a node reuses an old one's address.
    press(key("tab"));
    makeScene("game", {"home", "nextDay"});
    EXPECT_EQ(key_bindings::focus().current(*scene_), nullptr);
    EXPECT_EQ(press(key("enter")), Taps{"nextDay"});
}

TEST_F(KeyBindingsTest, CtrlQQuitsAndF11AsksForFullScreen) {
    makeScene("game", {"home", "eat"});
    // Built from the key code because keyByName does not accept a plain "q", as the names test
    // shows.
    const Input q = Input::key(key_bindings::Key::Q);
    EXPECT_FALSE(key_bindings::press(q).quit);
    EXPECT_FALSE(engine::Director::getInstance().isEnding());
    // F11 only reports the wish for full screen to the caller, while Ctrl+Q also ends the director
    // itself.
    EXPECT_TRUE(key_bindings::press(key("f11")).fullScreen);
    EXPECT_FALSE(engine::Director::getInstance().isEnding());
    key_bindings::Effects quit = key_bindings::press(key("ctrl+q"));
    EXPECT_TRUE(quit.quit);
    EXPECT_FALSE(quit.tapped);
    EXPECT_TRUE(engine::Director::getInstance().isEnding());
    // Ctrl with another key is no key of the game.
    EXPECT_EQ(key_bindings::actionFor(Input::key(key_bindings::Key::Enter, true)),
              key_bindings::Action::None);
}

TEST(KeyBindingsNamesTest, EveryNameReadsBackToItsInput) {
    for (const char* name : {"enter", "space", "backspace", "n", "t", "right", "left", "up", "down",
                             "tab", "shift+tab", "back", "f11", "ctrl+q"}) {
        Input input;
        ASSERT_TRUE(key_bindings::keyByName(name, input)) << name;
        EXPECT_EQ(key_bindings::nameOf(input), name);
    }
    for (const char* name : {"a", "b", "x", "y", "start", "leftshoulder", "rightshoulder", "dpup",
                             "dpdown", "dpleft", "dpright"}) {
        Input input;
        ASSERT_TRUE(key_bindings::padButtonByName(name, input)) << name;
        EXPECT_EQ(key_bindings::nameOf(input), name);
    }
    Input input;
    EXPECT_TRUE(key_bindings::keyByName("Esc", input));
    EXPECT_EQ(key_bindings::nameOf(input), "back");
    EXPECT_FALSE(key_bindings::keyByName("q", input));
    EXPECT_FALSE(key_bindings::padButtonByName("guide", input));
}

}  // namespace

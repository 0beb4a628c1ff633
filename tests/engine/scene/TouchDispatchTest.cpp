/*
 * Checks which node receives a touch and what happens to those beneath it. The director's tap and
 * inject calls feed input in, the event dispatcher asks listeners in the order their nodes are
 * stacked, and a listener that claims and swallows a touch ends the search. The first tests use
 * bare nodes that record their names, and the later ones go through buttons and menus, which count
 * clicks. Node order, visibility and enabled flags are changed between taps to show that they are
 * respected.
 */
#include "engine/render/Sprite.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/Menu.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

class TouchDispatchTest : public EngineTest {
protected:
    // A node covering `rect` whose listener records its name when it claims a touch.
    Node* touchable(Node* parent, const std::string& name, const Rect& rect, int z, bool swallow,
                    std::vector<std::string>* hits) {
        auto n = Node::create();
        n->setContentSize(rect.size);
        n->setPosition(rect.origin);
        // Ownership goes to the parent here, so the listener below works with the raw pointer.
        Node* raw = parent->addChild(std::move(n), z, name);
        auto l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The touch is brought into the node's own space, where the node's area starts at (0, 0),
        // so the test also holds for a child of a moved node. Returning false leaves the touch
        // unclaimed. The hits vector is only pointed to and must outlive the taps.
        l->onTouchBegan = [raw, name, hits](Touch* t) {
            Vec2 p = raw->convertToNodeSpace(t->getLocation());
            if (!Rect(Vec2(), raw->getContentSize()).containsPoint(p)) {
                return false;
            }
            hits->push_back(name);
            return true;
        };
        // Tying the listener to the node makes the asking order follow the node's place in the
        // scene instead of a fixed number.
        director().getEventDispatcher()->addEventListenerWithSceneGraphPriority(std::move(l), raw);
        return raw;
    }
};

TEST_F(TouchDispatchTest, TopMostNodeIsAskedFirstAndSwallows) {
    std::vector<std::string> hits;
    touchable(scene(), "low", Rect(0, 0, 640, 960), 1, true, &hits);
    touchable(scene(), "high", Rect(100, 100, 100, 100), 5, true, &hits);
    // This point lies inside both nodes, but "high" has the larger z and swallows, so "low" is
    // never asked. The second tap lies outside "high" and gets through.
    director().tap(Vec2(150, 150));
    EXPECT_EQ(hits, (std::vector<std::string>{"high"}));
    hits.clear();
    director().tap(Vec2(400, 400));
    EXPECT_EQ(hits, (std::vector<std::string>{"low"}));
}

TEST_F(TouchDispatchTest, EqualZLaterChildIsOnTopAndDeeperNodesBeatTheirParents) {
    std::vector<std::string> hits;
    Node* first = touchable(scene(), "first", Rect(0, 0, 300, 300), 0, false, &hits);
    touchable(scene(), "second", Rect(0, 0, 300, 300), 0, false, &hits);
    touchable(first, "child", Rect(0, 0, 50, 50), 0, false, &hits);
    // Nothing swallows, so all three nodes under the point record the touch and the list shows the
    // full order. "second" comes before "child" because a later sibling lies above the whole
    // subtree of an earlier one.
    director().tap(Vec2(10, 10));
    EXPECT_EQ(hits, (std::vector<std::string>{"second", "child", "first"}));
}

TEST_F(TouchDispatchTest, FullScreenBlockerStopsTouchesReachingButtonsBelow) {
    int clicks = 0;
    auto button = ui::Button::create();
    button->setContentSize(Size(100, 100));
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(100, 100));
    button->setPosition(Vec2(320, 480));
    button->addClickEventListener([&](Node*) { ++clicks; });
    scene()->addChild(std::move(button), 1);
    director().tap(Vec2(320, 480));
    EXPECT_EQ(clicks, 1);

    // A dialog with a full-screen touch blocker above the button.
    Node* dialog = scene()->addChild(Node::create(), 50);
    auto blocker = ui::Button::create();
    blocker->ignoreContentAdaptWithSize(false);
    blocker->setContentSize(Size(640, 960));
    // The blocker stays at the dialog's origin, so its bottom left corner must be the anchor for
    // it to cover 0 to 640 and 0 to 960. Centred there, it would reach just to (320, 480).
    blocker->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    int blocked = 0;
    blocker->addClickEventListener([&](Node*) { ++blocked; });
    dialog->addChild(std::move(blocker));
    // The blocker has no z of its own that matters here: its parent's 50 against the button's 1
    // puts it on top.
    director().tap(Vec2(320, 480));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(blocked, 1);

    // Hidden, the dialog blocks nothing.
    dialog->setVisible(false);
    // Hiding the dialog is enough, although the blocker's own visible flag has not changed.
    director().tap(Vec2(320, 480));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(blocked, 1);
}

TEST_F(TouchDispatchTest, MenuItemActivatesOnReleaseInsideOnly) {
    int taps = 0;
    auto normal = Sprite::create();
    normal->setContentSize(Size(80, 40));
    auto item = MenuItemSprite::create(std::move(normal), nullptr, [&](Node*) { ++taps; });
    item->setPosition(200, 200);
    // The raw pointer is taken before the item moves into the menu, and is used below to read and
    // change its state.
    MenuItemSprite* raw = item.get();
    auto menu = Menu::create(std::move(item));
    Menu* m = scene()->addChild(std::move(menu), 5);

    director().tap(Vec2(200, 200));
    EXPECT_EQ(taps, 1);

    director().injectTouchBegan(1, Vec2(200, 200));
    EXPECT_TRUE(raw->isSelected());
    // Selection follows the finger: it is set when the touch begins on the item and lost when the
    // touch leaves it, and the release outside then triggers nothing.
    director().injectTouchMoved(1, Vec2(400, 400));
    EXPECT_FALSE(raw->isSelected());
    director().injectTouchEnded(1, Vec2(400, 400));
    EXPECT_EQ(taps, 1) << "released outside: no activation";

    raw->setEnabled(false);
    director().tap(Vec2(200, 200));
    EXPECT_EQ(taps, 1);
    // The item is enabled again so that the next tap tests the menu's flag alone.
    raw->setEnabled(true);
    m->setEnabled(false);
    director().tap(Vec2(200, 200));
    EXPECT_EQ(taps, 1);
}

TEST_F(TouchDispatchTest, MenuLetsTouchesOutsideItsItemsThrough) {
    std::vector<std::string> hits;
    touchable(scene(), "under", Rect(0, 0, 640, 960), 0, true, &hits);
    auto normal = Sprite::create();
    normal->setContentSize(Size(80, 40));
    auto item = MenuItemSprite::create(std::move(normal), nullptr);
    item->setPosition(200, 200);
    scene()->addChild(Menu::create(std::move(item)), 5);
    director().tap(Vec2(500, 500));
    EXPECT_EQ(hits, (std::vector<std::string>{"under"}));
    hits.clear();
    // The item has no callback, yet it still claims the touch, so the swallowing node underneath
    // hears nothing.
    director().tap(Vec2(200, 200));
    EXPECT_TRUE(hits.empty());
}

TEST_F(TouchDispatchTest, AButtonMayRemoveItselfInItsClick) {
    auto button = ui::Button::create();
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(100, 100));
    button->setPosition(Vec2(100, 100));
    Node* holder = scene()->addChild(Node::create());
    // The handler destroys the button whose click is still being handled. It captures the holder,
    // which stays, rather than the button.
    button->addClickEventListener([holder](Node*) { holder->removeAllChildren(); });
    holder->addChild(std::move(button));
    director().tap(Vec2(100, 100));
    EXPECT_EQ(holder->getChildrenCount(), 0u);
    director().tap(Vec2(100, 100));  // nothing left to receive it; must not crash
}

TEST_F(TouchDispatchTest, BackKeyReachesListenersOfTheRunningScene) {
    int backs = 0;
    auto keys = EventListenerKeyboard::create();
    // Counts releases of the back key only, so one injected key must give exactly one.
    keys->onKeyReleased = [&](KeyCode k) { backs += k == KeyCode::BACK ? 1 : 0; };
    director().getEventDispatcher()->addEventListenerWithSceneGraphPriority(std::move(keys),
                                                                            scene());
    director().injectKey(KeyCode::BACK);
    EXPECT_EQ(backs, 1);
}

}  // namespace

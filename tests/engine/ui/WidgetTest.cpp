/*
 * Drives the UI widgets the way a player would, with injected touches and stepped frames, and
 * checks the positions, sizes, visibility flags and callback counts that follow. A test builds its
 * widget, hands ownership to the scene and keeps the raw pointer that addChild returns for its
 * checks. Time passes where a test calls frame() or step(), so a check placed before such a call
 * sees the immediate effect of an input and one placed after it sees inertia, bounce or loading.
 * Callbacks write into locals of the test, which is how clicks and scroll events are counted.
 */
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/WebView.h"
#include "tests/engine/EngineTest.h"

using namespace engine;
using ui::ScrollView;

namespace {

// Fixture for tests that name pictures from the fixture atlas or need the scroll view helpers. The
// base SetUp runs first and the base TearDown last, so the frames are added and removed while the
// base fixture is up.
class WidgetTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SpriteFrameCache::getInstance().addSpriteFramesWithFile("atlas/fixture.plist");
    }
    void TearDown() override {
        // The cache is a singleton, so frames left here would still be present for the next test
        // in the same process.
        SpriteFrameCache::getInstance().removeSpriteFrames();
        EngineTest::TearDown();
    }

    // A 300 x 200 vertical scroll view at (100, 100) with 1000 units of content.
    ScrollView* makeScroll(std::vector<ScrollView::EventType>* events) {
        // The inner container's y runs from 200 - 1000 = -800 (top of the content showing) to 0
        // (bottom showing); the scroll tests take their numbers from this range.
        auto view = ScrollView::create();
        // With the anchor in the corner, the position is the lower left of the view, so it covers
        // x 100 to 400 and y 100 to 300 in the world. Touches must start in there to reach it.
        view->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        view->setContentSize(Size(300, 200));
        view->setPosition(Vec2(100, 100));
        view->setInnerContainerSize(Size(300, 1000));
        view->setBounceEnabled(true);
        view->setScrollBarEnabled(false);
        if (events != nullptr) {
            // The listener keeps the caller's pointer, so the vector must outlive every event the
            // view sends.
            view->addEventListener(
                [events](Node*, ScrollView::EventType t) { events->push_back(t); });
        }
        return scene()->addChild(std::move(view));
    }

    // Presses at from, moves in equal parts with one frame before each move, and releases at to.
    // The frames give the movement a duration, and so a speed: 150 units in 10 steps is 15 units a
    // frame. No frame runs after the release, so the caller sees the state before any inertia.
    // Pass at least 1 step, or no move is sent.
    void drag(const Vec2& from, const Vec2& to, int steps) {
        director().injectTouchBegan(1, from);
        for (int i = 1; i <= steps; ++i) {
            frame();
            // The cast keeps the fraction from being an integer division, which would give 0 until
            // the last step. At i == steps it is exactly 1, so the last move lands on the release
            // point.
            director().injectTouchMoved(1, from + (to - from) * (static_cast<float>(i) / steps));
        }
        director().injectTouchEnded(1, to);
    }

    static int count(const std::vector<ScrollView::EventType>& events, ScrollView::EventType t) {
        return static_cast<int>(std::count(events.begin(), events.end(), t));
    }
};

TEST_F(WidgetTest, ButtonShowsPressedAndDisabledPicturesAndClicksOnRelease) {
    auto owned =
        ui::Button::create("plain.png", "turned.png", "trimmed.png", ui::TextureResType::PLIST);
    ui::Button* button = scene()->addChild(std::move(owned));
    button->setPosition(Vec2(200, 200));
    EXPECT_EQ(button->getContentSize(), Size(16, 16)) << "the normal picture's size";
    int clicks = 0;
    std::vector<ui::Widget::TouchEventType> types;
    button->addClickEventListener([&](Node*) { ++clicks; });
    button->addTouchEventListener([&](Node*, ui::Widget::TouchEventType t) { types.push_back(t); });

    director().injectTouchBegan(1, Vec2(200, 200));
    EXPECT_TRUE(button->getRendererClicked()->isVisible());
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    director().injectTouchEnded(1, Vec2(200, 200));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());

    // Released outside: cancelled, no click.
    director().injectTouchBegan(1, Vec2(200, 200));
    // The button is 16 units wide around (200, 200), so this move takes the finger well outside it
    // before the release.
    director().injectTouchMoved(1, Vec2(300, 300));
    director().injectTouchEnded(1, Vec2(300, 300));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(types.back(), ui::Widget::TouchEventType::CANCELED);

    button->setEnabled(false);
    EXPECT_TRUE(button->getRendererDisabled()->isVisible());
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    director().tap(Vec2(200, 200));
    EXPECT_EQ(clicks, 1);
    button->setEnabled(true);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
}

TEST_F(WidgetTest, ButtonZoomsOnPress) {
    ui::Button* withPressed = scene()->addChild(
        ui::Button::create("plain.png", "turned.png", "", ui::TextureResType::PLIST));
    withPressed->setPosition(Vec2(100, 100));
    withPressed->setPressedActionEnabled(true);
    director().injectTouchBegan(1, Vec2(100, 100));
    // No frame runs between the press and this check, so the scale has to change at once. The
    // default zoom adds 0.1 to the resting scale of 1.
    EXPECT_FLOAT_EQ(withPressed->getRendererClicked()->getScale(), 1.1f);
    director().injectTouchEnded(1, Vec2(100, 100));
    EXPECT_FLOAT_EQ(withPressed->getRendererClicked()->getScale(), 1.0f);

    // With no pressed picture the normal one zooms.
    ui::Button* normalOnly =
        scene()->addChild(ui::Button::create("plain.png", "", "", ui::TextureResType::PLIST));
    normalOnly->setPosition(Vec2(300, 300));
    // A negative zoom shrinks the picture: 1 - 0.1 = 0.9.
    normalOnly->setZoomScale(-0.1f);
    director().injectTouchBegan(2, Vec2(300, 300));
    EXPECT_FLOAT_EQ(normalOnly->getRendererNormal()->getScale(), 0.9f);
    director().injectTouchEnded(2, Vec2(300, 300));
    EXPECT_FLOAT_EQ(normalOnly->getRendererNormal()->getScale(), 1.0f);
}

TEST_F(WidgetTest, MissingButtonPicturesAreLoggedAndTheButtonStaysUsable) {
    ui::Button* button = scene()->addChild(
        ui::Button::create("nope.png", "nope_on.png", "", ui::TextureResType::PLIST));
    EXPECT_TRUE(logged("nope.png"));
    EXPECT_EQ(button->getContentSize(), Size::ZERO);
    // Nothing is asserted after this tap; it only has to get through a button of zero size without
    // crashing.
    director().tap(Vec2(0, 0));
}

TEST_F(WidgetTest, BoxesStackTheirWidgetsWithGravityAndMargins) {
    auto column = ui::VBox::create(Size(500, 300));
    for (int i = 0; i < 3; ++i) {
        auto row = ui::HBox::create(Size(400, 100));
        ui::LinearLayoutParameter p;
        p.setGravity(ui::LinearGravity::CENTER_HORIZONTAL);
        row->setLayoutParameter(p);
        column->addChild(std::move(row));
    }
    ui::VBox* box = scene()->addChild(std::move(column));
    std::vector<Node*> rows = box->getChildren();
    // An ASSERT, because the loop below indexes three rows and must not run on a shorter list.
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Rows are centred across, (500 - 400) / 2 = 50, and stacked from the top down: 300 - 100
        // = 200 for the first, then 100 and 0.
        EXPECT_EQ(rows[i]->getPosition(), Vec2(50, 200 - 100 * i)) << i;
    }

    auto row = ui::HBox::create(Size(500, 100));
    ui::HBox* hbox = scene()->addChild(std::move(row));
    for (int i = 0; i < 2; ++i) {
        auto cell = ui::Layout::create();
        cell->setContentSize(Size(100, 50));
        ui::LinearLayoutParameter p;
        p.setGravity(ui::LinearGravity::CENTER_VERTICAL);
        p.setMargin(ui::Margin(10, 0, 0, 0));
        cell->setLayoutParameter(p);
        hbox->addChild(std::move(cell));
    }
    std::vector<Node*> cells = hbox->getChildren();
    EXPECT_EQ(cells[0]->getPosition(), Vec2(10, 25));
    // The left margin counts for each cell: the first starts at 10 and ends at 110, the second
    // starts 10 further on at 120. Centring gives y = (100 - 50) / 2 = 25.
    EXPECT_EQ(cells[1]->getPosition(), Vec2(120, 25));
}

TEST_F(WidgetTest, TextWidgetTakesItsLabelsSizeOrWrapsInItsArea) {
    ui::Text* text = scene()->addChild(ui::Text::create("寿司", "fonts/JK_Gothic_M.ttf", 30));
    Size natural = text->getContentSize();
    EXPECT_GT(natural.width, 40);
    text->setString("寿司寿司");
    // Twice the text should be about twice as wide; 1.8 leaves room for spacing and rounding.
    EXPECT_GT(text->getContentSize().width, natural.width * 1.8f);
    text->setTextAreaSize(Size(70, 0));
    EXPECT_EQ(text->getContentSize().width, 70);
    // Four characters at size 30 need more than 70 units, so the text has to wrap.
    EXPECT_GE(text->getLabel()->getStringNumLines(), 2);
    text->setTextColor(Color4B::RED);
    EXPECT_EQ(text->getTextColor(), Color4B::RED);
    // Counts characters, not bytes: these four take 12 bytes in UTF-8.
    EXPECT_EQ(text->getStringLength(), 4);
}

TEST_F(WidgetTest, ScrollViewStartsAtTheTopAndKeepsItsBounds) {
    ScrollView* view = makeScroll(nullptr);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -800)) << "content top at the view top";
    view->jumpToBottom();
    EXPECT_EQ(view->getInnerContainerPosition().y, 0);
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 100);
    view->jumpToTop();
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 0);
    // Children go into the inner container.
    Node* child = view->addChild(Node::create(), 0, "row");
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
}

TEST_F(WidgetTest, DraggingMovesTheContainerAndReportsEvents) {
    std::vector<ScrollView::EventType> events;
    ScrollView* view = makeScroll(&events);
    // Finger up by 150: the content follows.
    drag(Vec2(250, 120), Vec2(250, 270), 10);
    float afterDrag = view->getInnerContainerPosition().y;
    // The first kDragThreshold units of travel do not move the content. The tolerance of 16 is
    // just over one 15-unit step, since the threshold is crossed somewhere within a step.
    EXPECT_NEAR(afterDrag, -800 + 150 - ScrollView::kDragThreshold, 16.0);
    EXPECT_GT(count(events, ScrollView::EventType::CONTAINER_MOVED), 5);
    EXPECT_EQ(count(events, ScrollView::EventType::SCROLLING_BEGAN), 1);
    // Inertia carries on after the release, slowing down, then stops.
    step(0.2);
    float coasting = view->getInnerContainerPosition().y;
    EXPECT_GT(coasting, afterDrag);
    step(3.0);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_GE(count(events, ScrollView::EventType::SCROLLING_ENDED), 1);
    float rest = view->getInnerContainerPosition().y;
    step(1.0);
    // Exact equality is intended: once the scroll has ended, further frames must not shift the
    // container at all.
    EXPECT_EQ(view->getInnerContainerPosition().y, rest);
}

TEST_F(WidgetTest, DraggingPastTheEdgeBouncesBack) {
    std::vector<ScrollView::EventType> events;
    ScrollView* view = makeScroll(&events);
    // At the top already; pull the content down by 100 more.
    director().injectTouchBegan(1, Vec2(250, 280));
    // Written out instead of calling drag(), because the overshoot has to be checked while the
    // finger is still down.
    for (int i = 1; i <= 10; ++i) {
        frame();
        director().injectTouchMoved(1, Vec2(250, 280 - 10.0f * i));
    }
    EXPECT_LT(view->getInnerContainerPosition().y, -800);
    EXPECT_GT(view->getInnerContainerPosition().y, -800 - 100) << "resisted past the edge";
    EXPECT_GE(count(events, ScrollView::EventType::BOUNCE_TOP), 1);
    director().injectTouchEnded(1, Vec2(250, 180));
    step(1.0);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -800, 0.01);
}

TEST_F(WidgetTest, WithoutBounceTheContainerStopsAtItsEdges) {
    ScrollView* view = makeScroll(nullptr);
    view->setBounceEnabled(false);
    drag(Vec2(250, 280), Vec2(250, 120), 10);
    // The finger pulls down by 160, which would put an unclamped container well below -800.
    EXPECT_EQ(view->getInnerContainerPosition().y, -800);
    drag(Vec2(250, 110), Vec2(250, 299), 2);
    step(3.0);
    // A fast flick upwards, 189 units in two frames, followed by its inertia. Only the upper limit
    // is checked, so the result does not depend on how far the glide gets.
    EXPECT_LE(view->getInnerContainerPosition().y, 0.0f);
}

TEST_F(WidgetTest, AButtonInsideTheScrollViewClicksOnATapButNotOnADrag) {
    ScrollView* view = makeScroll(nullptr);
    auto owned = ui::Button::create();
    // This button has no picture to take a size from, so the explicit size below has to hold.
    owned->ignoreContentAdaptWithSize(false);
    owned->setContentSize(Size(200, 60));
    owned->setPosition(Vec2(150, 900));  // inside the visible top part of the content
    int clicks = 0;
    owned->addClickEventListener([&](Node*) { ++clicks; });
    view->addChild(std::move(owned));
    // Container at y -800: the button's centre is at 100 + (-800 + 900) = 200 in the world.
    director().tap(Vec2(250, 200));
    EXPECT_EQ(clicks, 1);
    float before = view->getInnerContainerPosition().y;
    // Starts on the button itself, so the view has to take the touch over from it once the finger
    // has moved far enough.
    drag(Vec2(250, 200), Vec2(250, 260), 6);
    EXPECT_EQ(clicks, 1) << "a drag is not a click";
    EXPECT_GT(view->getInnerContainerPosition().y, before) << "the drag scrolled";
    // A button scrolled out of the view's window takes no touches there.
    view->jumpToBottom();
    // The container is now at y 0, which puts the button's centre at 100 + 900 = 1000, far above
    // the view's top edge at 300.
    director().tap(Vec2(250, 200 + 800));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, WebViewRemembersItsPageAndFinishesLoadingNextFrame) {
    ui::WebView* web = scene()->addChild(ui::WebView::create());
    web->setContentSize(Size(640, 800));
    std::string finished;
    web->setOnDidFinishLoading([&](ui::WebView*, const std::string& url) { finished = url; });
    // The .invalid domain is reserved and never resolves, so the finish expected after one frame
    // cannot depend on a network reply.
    web->loadURL("https://example.invalid/apps?l=ja");
    EXPECT_EQ(web->getURL(), "https://example.invalid/apps?l=ja");
    EXPECT_FALSE(web->isLoaded());
    frame();
    EXPECT_TRUE(web->isLoaded());
    EXPECT_EQ(finished, "https://example.invalid/apps?l=ja");
}

}  // namespace

namespace {

class WidgetContainerTest : public EngineTest {};

TEST_F(WidgetContainerTest, ADisabledContainerDisablesTheButtonsInside) {
    ui::Layout* panel = scene()->addChild(ui::Layout::create());
    panel->setContentSize(Size(640, 960));
    auto owned = ui::Button::create();
    owned->ignoreContentAdaptWithSize(false);
    owned->setContentSize(Size(100, 100));
    owned->setPosition(Vec2(200, 200));
    int clicks = 0;
    owned->addClickEventListener([&](Node*) { ++clicks; });
    panel->addChild(std::move(owned));
    // This first tap proves that the point hits the button, so the unchanged count later can only
    // come from disabling the panel. The button's own enabled flag is never touched.
    director().tap(Vec2(200, 200));
    EXPECT_EQ(clicks, 1);
    panel->setEnabled(false);
    director().tap(Vec2(200, 200));
    EXPECT_EQ(clicks, 1);
}

}  // namespace

namespace {

class ScrollWheelTest : public EngineTest {};

TEST_F(ScrollWheelTest, WheelGlidesTheContentAndStopsAtTheEdge) {
    auto owned = ui::ScrollView::create();
    owned->setContentSize(Size(300, 200));
    owned->setInnerContainerSize(Size(300, 400));
    ui::ScrollView* view = scene()->addChild(std::move(owned));
    // The content starts at its top: 200 - 400 = -200.
    EXPECT_EQ(view->getInnerContainerPosition().y, -200);
    view->scrollByWheel(60);
    step(0.5);
    // A positive wheel amount raises the container: -200 + 60 = -140. The half second lets the
    // glide finish.
    EXPECT_NEAR(view->getInnerContainerPosition().y, -140, 0.01);
    view->scrollByWheel(1000);
    step(0.5);
    // Unlimited, this would reach -140 + 1000 = 860; it has to stop at 0, where the bottom of the
    // content meets the bottom of the view.
    EXPECT_NEAR(view->getInnerContainerPosition().y, 0, 0.01);
}

}  // namespace

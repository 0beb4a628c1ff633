/*
 * Tests checkLayout on small node trees that go through ScreenModel::of. The fixture owns a root
 * node; text() and picture() hang nodes in the tree and return plain pointers to them, and
 * findings() builds a fresh model on each call, so a test can change a node and ask again.
 * Expected findings are keys made of a rule and node paths, compared in order, so the order in
 * which nodes are added and their z values matter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Menu.h"
#include "tools/screenshots/LayoutCheck.h"
#include "tools/screenshots/ScreenModel.h"

namespace {

using engine::Label;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;

constexpr const char* kFont = "fonts/JK_Gothic_M.ttf";

// Small screens built by hand: a 640 x 960 design whose nodes are placed as a scene would, and
// the findings the check makes of them.
class LayoutCheckTest : public ::testing::Test {
protected:
    // The root's name is the first step of every path the tests expect.
    LayoutCheckTest() : root_(Node::create()) { root_->setName("Scene"); }

    // Places the text by its middle, the same point the check uses to decide what a text sits on.
    // The tree owns the label, so the pointer is good for as long as the node stays in it.
    Label* text(Node* parent, const std::string& name, const std::string& string, Vec2 at,
                float size = 24) {
        auto label = Label::createWithTTF(string, kFont, size);
        label->setName(name);
        label->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        label->setPosition(at);
        return parent->addChild(std::move(label));
    }
    // Placed by its lower left corner, unlike text(), so box is exactly the rectangle the picture
    // fills. The texture gets its size from the box and needs no image file.
    engine::Sprite* picture(Node* parent, const std::string& name, Rect box, int z = 0) {
        auto sprite = engine::Sprite::createWithTexture(engine::Texture::createHeldByRenderer(
            static_cast<int>(box.size.width), static_cast<int>(box.size.height), name + ".png"));
        sprite->setName(name);
        sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        sprite->setPosition(box.origin);
        return parent->addChild(std::move(sprite), z);
    }
    Node* root() { return root_.get(); }

    std::vector<std::string> findings(Rect safeArea = Rect(0, 0, 640, 960)) {
        std::vector<std::string> keys;
        for (const LayoutFinding& f :
             checkLayout(ScreenModel::of(root_.get(), Rect(0, 0, 640, 960), safeArea))) {
            keys.push_back(f.key());
        }
        return keys;
    }

private:
    std::unique_ptr<Node> root_;
};

using Findings = std::vector<std::string>;

// The first two middles lie 10 units apart both ways, so their letters collide. The pair is
// expected once, with the text drawn first in front.
TEST_F(LayoutCheckTest, TextsThatOverlapAreNamedTogetherAndTextsApartAreNot) {
    text(root(), "title", "One More Bite", Vec2(320, 500));
    text(root(), "tagline", "Eat or skip", Vec2(330, 510));
    text(root(), "footer", "Tap to start", Vec2(320, 200));
    EXPECT_EQ(findings(), Findings({"texts-overlap Scene/title | Scene/tagline"}));
}

TEST_F(LayoutCheckTest, TextsAreMeasuredByTheirGlyphsNotByTheirTextArea) {
    // Two wide text areas that overlap, the words in each far from the other's.
    Label* left = text(root(), "left", "Eat", Vec2(320, 500));
    // The areas are 400 wide around 320 and 340, so they span 120 to 520 and 140 to 540 and share
    // 380 units. The words are pushed to opposite ends, so a comparison of boxes would report them
    // and one of glyphs does not.
    left->setDimensions(400, 60);
    left->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    Label* right = text(root(), "right", "Skip", Vec2(340, 500));
    right->setDimensions(400, 60);
    right->setHorizontalAlignment(engine::TextHAlignment::RIGHT);
    EXPECT_EQ(findings(), Findings());
}

TEST_F(LayoutCheckTest, ANumberSetInTheBlankOfASentenceDoesNotOverlapItButOneOnItsWordsDoes) {
    Label* sentence = text(root(), "sentence", "Costs          points", Vec2(320, 500));
    const Rect box = sentence->getBoundingBox();
    // Just left of the sentence's middle, inside the run of blanks. The boxes of the two texts
    // overlap here, so this passes because of the glyph test.
    text(root(), "price", "70", Vec2(box.getMidX() - 10, 500));
    EXPECT_EQ(findings(), Findings());
    // 20 units in from the left edge lies on the first word. The earlier number stays in its blank
    // and must still raise nothing.
    text(root(), "misplaced", "70", Vec2(box.getMinX() + 20, 500));
    EXPECT_EQ(findings(), Findings({"texts-overlap Scene/sentence | Scene/misplaced"}));
}

TEST_F(LayoutCheckTest, ATextOnItsPanelIsFineAndOneRunningPastItsEdgeIsNot) {
    // The card spans x 100 to 400 and y 400 to 500. The second text's middle at 380, 420 is on it
    // but has 20 units left to the right edge, so the card is its panel and its end sticks out.
    picture(root(), "card", Rect(100, 400, 300, 100));
    text(root(), "inside", "Day 12", Vec2(250, 450));
    // Its middle on the card, its end past the card's right edge.
    text(root(), "spilling", "A very long cause of death", Vec2(380, 420), 20);
    EXPECT_EQ(findings(), Findings({"text-runs-past-panel Scene/spilling | Scene/card"}));
}

TEST_F(LayoutCheckTest, ATextOverAPictureItIsNotOnOrUnderAPictureDrawnAboveItIsFound) {
    picture(root(), "icon", Rect(300, 480, 40, 40));
    // The text's middle is off the icon: it is not on it, it runs into it.
    text(root(), "name", "Tomato", Vec2(270, 500));
    text(root(), "covered", "Hidden", Vec2(320, 300));
    // The plate spans x 250 to 450 and y 280 to 340, so the text's middle at 320, 300 falls within
    // it. It is drawn after the text, though, and a text sits on a picture just when the picture
    // comes first.
    picture(root(), "plate", Rect(250, 280, 200, 60), 5);
    EXPECT_EQ(findings(), Findings({"text-overlaps-picture Scene/name | Scene/icon",
                                    "text-overlaps-picture Scene/covered | Scene/plate"}));
}

TEST_F(LayoutCheckTest, AButtonsOwnTitleIsPartOfItButAnotherTextOnItIsNot) {
    auto button = engine::ui::Button::create();
    button->setName("start");
    button->setContentSize(Size(200, 80));
    button->setPosition(Vec2(320, 300));
    button->setTitleFontName(kFont);
    button->setTitleFontSize(24);
    button->setTitleText("Start");
    engine::ui::Button* start = root()->addChild(std::move(button));
    // Guards the point of the test: without a title there would be nothing of the button's own for
    // the check to leave alone.
    ASSERT_NE(start->getTitleRenderer(), nullptr);
    // Its picture fills it.
    start->getRendererNormal()->setTexture(
        engine::Texture::createHeldByRenderer(200, 80, "btn_start.png"));
    start->getRendererNormal()->setPosition(Vec2(100, 40));
    // The key expected below needs the hint's middle off the button and some of its letters on it.
    text(root(), "hint", "Tap here first", Vec2(430, 330), 20);
    EXPECT_EQ(findings(), Findings({"text-overlaps-button Scene/hint | Scene/start"}));
}

TEST_F(LayoutCheckTest, AnItemThatOnlyHoldsALabelIsThatLabel) {
    // A switched-off item wrapping a number, its rectangle wider than the number drawn: the
    // text beside it meets the rectangle, not the number.
    auto number = Label::createWithTTF("49", kFont, 24);
    auto item = engine::MenuItemLabel::create(std::move(number));
    item->setName("remaining");
    item->setEnabled(false);
    item->setContentSize(Size(200, 40));
    item->setPosition(Vec2(300, 500));
    auto menu = engine::Menu::create();
    menu->setPosition(Vec2::ZERO);
    menu->addChild(std::move(item));
    engine::Menu* placed = root()->addChild(std::move(menu));
    // The item was moved into the menu, so it is fetched back from the menu's children to be
    // measured and changed.
    auto* held = dynamic_cast<engine::MenuItemLabel*>(placed->getChildren().at(0));
    const Rect rect = held->rect();
    const Rect drawn = held->getLabel()->getBoundingBox();
    // Into the rectangle by 6 units, from whichever side is further from the number.
    const bool left = drawn.getMinX() - rect.getMinX() > rect.getMaxX() - drawn.getMaxX();
    Label* tag = text(root(), "tag", "Left:", Vec2(0, rect.getMidY()), 16);
    const float half = tag->getContentSize().width / 2;
    // The position is the tag's middle. On the left side its right edge ends up at the rectangle's
    // left edge plus 6, and the right side mirrors this; 6 is well over the tolerance of 1, so a
    // check against the rectangle would report it.
    tag->setPosition(
        Vec2(left ? rect.getMinX() - half + 6 : rect.getMaxX() + half - 6, rect.getMidY()));
    EXPECT_EQ(findings(), Findings());
    // One that can be tapped is still a place to tap: it must lie on the screen.
    held->setEnabled(true);
    // 955 leaves 5 units to the top of the 960-high screen, too few for an item 40 high.
    held->setPosition(Vec2(300, 955));
    // The menu was given no name, and its step in the path reads "Menu".
    EXPECT_EQ(findings(), Findings({"off-screen Scene/Menu/remaining | screen"}));
}

TEST_F(LayoutCheckTest, ACoverDeclaredByTheLayoutHidesWhatIsDrawnBeforeIt) {
    text(root(), "underneath", "Day 3", Vec2(320, 480));
    // The z value of 10 has the dialog drawn after the text added to the root before it.
    Node* dialog = root()->addChild(Node::create(), 10);
    dialog->setName("dialog");
    engine::Sprite* dim = picture(dialog, "dim", Rect(0, 0, 640, 960));
    text(dialog, "question", "Bar this food?", Vec2(320, 480));
    // Without its role the dimming covers the text below, which the question overlaps.
    EXPECT_EQ(findings(), Findings({"text-overlaps-picture Scene/underneath | Scene/dialog/dim",
                                    "texts-overlap Scene/underneath | Scene/dialog/question"}));
    // With the role set, the text below counts as hidden, so both findings about it go, including
    // its clash with the question.
    dim->setLayoutRole(engine::LayoutRole::COVER);
    EXPECT_EQ(findings(), Findings());
    // A cover faded out covers nothing.
    dim->setOpacity(0);
    // At opacity 0 the dimming is no cover and no picture in the way either: the clash of the two
    // texts returns, the finding about the dimming does not.
    EXPECT_EQ(findings(), Findings({"texts-overlap Scene/underneath | Scene/dialog/question"}));
}

TEST_F(LayoutCheckTest, ATextOfTheScreenBelowDrawnOnADialogIsFound) {
    Node* dialog = root()->addChild(Node::create(), 20);
    dialog->setName("panel");
    picture(dialog, "dim", Rect(0, 0, 640, 960))->setLayoutRole(engine::LayoutRole::COVER);
    // The sheet spans x 120 to 520 and y 300 to 700, so both texts have their middle on it. What
    // tells them apart is that the question is a child of the panel and the rank line is not.
    picture(dialog, "sheet", Rect(120, 300, 400, 400), 1);
    text(dialog, "question", "Come back to life once?", Vec2(320, 600))->setLocalZOrder(2);
    // The rank line of the death screen, stacked a little higher than the panel.
    Label* rank = text(root(), "rank", "Leaderboard rank: #1", Vec2(320, 400));
    // One above the panel's 20, so the line is drawn over the dimming and the sheet instead of
    // being hidden by them.
    rank->setLocalZOrder(21);
    EXPECT_EQ(findings(), Findings({"text-over-dialog Scene/rank | Scene/panel/sheet"}));
    rank->setLocalZOrder(19);  // under the dimming, as the rest of the screen
    EXPECT_EQ(findings(), Findings());
}

TEST_F(LayoutCheckTest, AnAttachedBadgeMaySitOnItsButton) {
    engine::Sprite* cell = picture(root(), "cell", Rect(100, 100, 80, 80));
    // The cell ends at 180 both ways, so a badge centred on 175 has 5 units to the corner and must
    // stick out.
    Label* badge = text(root(), "new", "NEW", Vec2(175, 175), 16);
    EXPECT_EQ(findings(), Findings({"text-runs-past-panel Scene/new | Scene/cell"}));
    badge->setLayoutRole(engine::LayoutRole::ATTACHED);
    EXPECT_EQ(findings(), Findings());
    (void)cell;
}

TEST_F(LayoutCheckTest, TextsAndTouchableButtonsMustLieOnTheScreenAndOutOfTheUnsafeInsets) {
    text(root(), "cut", "Records", Vec2(20, 700));
    text(root(), "notch", "Turu power", Vec2(320, 930));
    auto button = engine::ui::Button::create();
    button->setName("home");
    button->setContentSize(Size(60, 60));
    button->setPosition(Vec2(60, 40));
    engine::ui::Button* home = root()->addChild(std::move(button));
    // The safe area spans y 50 to 910. The text at 930 lies above it and the button at 40 reaches
    // below it, while both are still on the screen.
    const Rect safe(0, 50, 640, 860);
    // The cut text runs past the left edge of the screen and of the safe area alike, and is
    // expected once, as off the screen.
    EXPECT_EQ(findings(safe),
              Findings({"off-screen Scene/cut | screen", "in-unsafe-inset Scene/notch | safe area",
                        "in-unsafe-inset Scene/home | safe area"}));
    // A button that cannot be touched may sit there; a picture always may.
    home->setEnabled(false);
    // Drawn below everything else by its z of -1, so it serves as the panel of the text at 930 and
    // adds no finding of its own.
    picture(root(), "header", Rect(0, 900, 640, 60), -1);
    EXPECT_EQ(findings(safe), Findings({"off-screen Scene/cut | screen",
                                        "in-unsafe-inset Scene/notch | safe area"}));
}

TEST_F(LayoutCheckTest, AButtonUnderAnotherOrUnderAPictureIsFoundUnlessItCannotBeTapped) {
    auto makeButton = [&](const std::string& name, Rect box) {
        auto button = engine::ui::Button::create();
        button->setName(name);
        button->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        button->setContentSize(box.size);
        button->setPosition(box.origin);
        return root()->addChild(std::move(button));
    };
    // The first two buttons share x 60 to 80 and y 880 to 920, a piece of 20 by 40. The plate and
    // the third share x 400 to 440 and the same heights. In both pairs the button drawn first is
    // the one at fault.
    makeButton("home", Rect(0, 880, 80, 80));
    engine::ui::Button* tab = makeButton("records", Rect(60, 860, 160, 60));
    makeButton("ranking", Rect(400, 860, 160, 60));
    picture(root(), "titlePlate", Rect(380, 880, 60, 80), 5);
    EXPECT_EQ(findings(), Findings({"button-covered Scene/home | Scene/records",
                                    "button-covered Scene/ranking | Scene/titlePlate"}));
    tab->setEnabled(false);  // the chosen tab
    EXPECT_EQ(findings(), Findings({"button-covered Scene/ranking | Scene/titlePlate"}));
}

TEST_F(LayoutCheckTest, ATextShrunkOrScaledBelowTheMinimumSizeIsFound) {
    Label* fitted = text(root(), "fitted", "A long name that must fit", Vec2(320, 600), 30);
    fitted->setDimensions(120, 0);
    fitted->setOverflow(Label::Overflow::SHRINK);
    // Confirms that the label really shrank from 30 to below the minimum; otherwise the
    // expectation below would test nothing.
    ASSERT_LT(fitted->getRenderingFontSize(), 14);
    Node* small = root()->addChild(Node::create());
    // Half scale draws the size 24 text at 12, so the check must measure what reaches the screen
    // and not the font size that was set.
    small->setScale(0.5f);
    text(small, "scaled", "x", Vec2(200, 200), 24);
    // Exactly the minimum, which is allowed.
    text(root(), "plain", "Fine", Vec2(320, 300), 14);
    EXPECT_EQ(findings(), Findings({"text-too-small Scene/fitted | minimum size",
                                    "text-too-small Scene/Node/scaled | minimum size"}));
}

TEST_F(LayoutCheckTest, WhatAListScrollsOutOfItsViewIsNotOnScreen) {
    auto view = engine::ui::Layout::create();
    view->setName("list");
    view->setContentSize(Size(640, 200));
    view->setPosition(Vec2(0, 400));
    view->setClippingEnabled(true);
    engine::ui::Layout* list = root()->addChild(std::move(view));
    text(list, "shown", "Row 1", Vec2(320, 100));
    text(list, "above", "Row 0", Vec2(320, 260));
    // On the screen this is the spot of the row called "above", as 400 + 260 is 660. If the
    // clipped row were still in the model, the two would be reported as overlapping.
    text(root(), "overOutside", "Row 0 again", Vec2(320, 660));
    const ScreenModel model = ScreenModel::of(root(), Rect(0, 0, 640, 960), Rect(0, 0, 640, 960));
    std::vector<std::string> paths;
    for (const ScreenItem& item : model.items) {
        paths.push_back(item.path);
    }
    // Checked on the model itself, so an empty list of findings cannot hide a row that was kept
    // but broke no rule.
    EXPECT_EQ(paths, (std::vector<std::string>{"Scene/list/shown", "Scene/overOutside"}));
    EXPECT_EQ(findings(), Findings());
}

TEST_F(LayoutCheckTest, NodesOfOneNameAreToldApartInDrawingOrder) {
    text(root(), "row", "One", Vec2(320, 100));
    text(root(), "row", "Two", Vec2(320, 300));
    text(root(), "row", "Three", Vec2(325, 305));
    // The count takes in every node of the name: "Two" is #2 because "One" was drawn before it,
    // though "One" stands far off and is in no finding.
    EXPECT_EQ(findings(), Findings({"texts-overlap Scene/row#2 | Scene/row#3"}));
}

}  // namespace

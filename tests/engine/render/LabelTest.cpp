/*
 * Checks how Label picks a font, breaks text into lines, shrinks it to an area, aligns it and
 * draws it. Most tests build a label with make(), change one property and read back the size, line
 * count or letter positions straight away, so a change has to be reflected in the next query.
 * Letters are reached by their index in the text, where spaces and newlines count too. The colour
 * tests draw the label alone on white and look at the pixels.
 */
#include "engine/render/FontAtlas.h"
#include "engine/render/Label.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace engine;

namespace {

class LabelTest : public EngineTest {};

constexpr const char* kFont = "fonts/JK_Gothic_M.ttf";

// A width or height of 0 sets no area, so the text alone decides the content size.
std::unique_ptr<Label> make(const std::string& text, float size = 24, float width = 0,
                            float height = 0) {
    return Label::createWithTTF(text, kFont, size, Size(width, height));
}

TEST_F(LabelTest, FontsTheGameNamesResolveToInstalledFonts) {
    // The empty name is included: it has to lead to a usable font as well.
    for (const char* font :
         {"fonts/GenYoGothicTW-Medium.ttf", "fonts/JK_Gothic_M.ttf", "fonts/Unknown.ttf", ""}) {
        FontFace face = FontResolver::resolve(font);
        EXPECT_FALSE(face.path.empty()) << font;
        EXPECT_NE(FontAtlas::get(font, 24), nullptr) << font;
    }
}

TEST_F(LabelTest, ContentSizeGrowsWithTheText) {
    auto shortLabel = make("abc");
    auto longLabel = make("abcabcabc");
    EXPECT_GT(shortLabel->getContentSize().width, 10);
    EXPECT_NEAR(longLabel->getContentSize().width, shortLabel->getContentSize().width * 3, 6);
    EXPECT_EQ(shortLabel->getStringNumLines(), 1);
    EXPECT_GT(shortLabel->getContentSize().height, 20);
}

TEST_F(LabelTest, LatinWrapsAtSpacesAndKeepsWordsWhole) {
    auto label = make("alpha beta gamma delta", 24, 140);
    EXPECT_GE(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getContentSize().width, 140);
    // No word is broken: each letter of "gamma" sits on the same line.
    auto one = make("alpha", 24);
    EXPECT_LT(one->getContentSize().width, 140);
    std::vector<float> ys;
    // Spaces take an index: "alpha" is 0 to 4, a space 5, "beta" 6 to 9, a space 10, so "gamma" is
    // 11 to 15.
    for (int i = 11; i < 16; ++i) {  // "gamma"
        Sprite* letter = label->getLetter(i);
        ASSERT_NE(letter, nullptr) << i;
        ys.push_back(letter->getPositionY());
    }
    // Letters of one line may differ in height, so 12 units, half the font size, are allowed; a
    // wrapped letter would be off by about a full line.
    for (float y : ys) {
        EXPECT_NEAR(y, ys.front(), 12) << "gamma split across lines";
    }
}

TEST_F(LabelTest, JapaneseAndChineseWrapAnywhere) {
    auto japanese = make("今日のごはんは何だろうか", 24, 100);
    EXPECT_GE(japanese->getStringNumLines(), 3);
    auto chinese = make("今天吃什么再吃一口好吗", 24, 100);
    EXPECT_GE(chinese->getStringNumLines(), 3);
    // Each line holds as many characters as fit: 4 of 24 units in 100.
    EXPECT_EQ(make("一二三四五六七八", 24, 100)->getStringNumLines(), 2);
}

TEST_F(LabelTest, NewlinesBreakLines) {
    EXPECT_EQ(make("one\ntwo\nthree")->getStringNumLines(), 3);
}

TEST_F(LabelTest, ShrinkToFitWidthKeepsTheTextOnOneLineWithinTheWidth) {
    auto label = make("とても長い食べ物の名前です", 62, 300);
    label->setOverflow(Label::Overflow::SHRINK);
    EXPECT_LT(label->getRenderingFontSize(), 62);
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_EQ(label->getContentSize().width, 300);
    // A label without a width measures the text at the chosen size. It must fit in 300, while one
    // size larger must not, which shows that shrinking stops as soon as the text fits.
    auto natural =
        Label::createWithTTF("とても長い食べ物の名前です", kFont, label->getRenderingFontSize());
    EXPECT_LE(natural->getContentSize().width, 300.5f);
    auto bigger = Label::createWithTTF("とても長い食べ物の名前です", kFont,
                                       label->getRenderingFontSize() + 1);
    EXPECT_GT(bigger->getContentSize().width, 300.0f) << "the largest size that fits";

    auto shortName = make("寿司", 62, 300);
    shortName->setOverflow(Label::Overflow::SHRINK);
    EXPECT_EQ(shortName->getRenderingFontSize(), 62) << "text that fits keeps its size";
}

TEST_F(LabelTest, ShrinkToFitAreaWrapsThenShrinksUntilTheBlockFits) {
    // At size 40 five characters fit in 200, so the 20 characters need four lines, far more than
    // 90 high. Both the wrapping and the size must change for the block to fit.
    auto label = make("一二三四五六七八九十一二三四五六七八九十", 40, 200, 90);
    label->setOverflow(Label::Overflow::SHRINK);
    EXPECT_LT(label->getRenderingFontSize(), 40);
    EXPECT_LE(label->getStringNumLines() * label->getLineHeight(), 90.5f);
}

TEST_F(LabelTest, AlignmentMovesLinesInsideTheArea) {
    auto left = make("ab", 24, 300);
    auto centre = make("ab", 24, 300);
    centre->setHorizontalAlignment(TextHAlignment::CENTER);
    auto right = make("ab", 24, 300);
    right->setHorizontalAlignment(TextHAlignment::RIGHT);
    float xl = left->getLetter(0)->getPositionX();
    float xc = centre->getLetter(0)->getPositionX();
    float xr = right->getLetter(0)->getPositionX();
    EXPECT_LT(xl, 30);
    // The pair is centred on 150, so its first letter lies a little to the left; 138 give or take
    // 14 accepts 124 to 152.
    EXPECT_NEAR(xc, 150 - 12, 14);
    EXPECT_GT(xr, 250);

    auto top = make("ab", 24, 300, 200);
    auto bottom = make("ab", 24, 300, 200);
    bottom->setVerticalAlignment(TextVAlignment::BOTTOM);
    // Letter y grows upwards, so text at the top of the 200 high area has the larger value.
    EXPECT_GT(top->getLetter(0)->getPositionY(), 150);
    EXPECT_LT(bottom->getLetter(0)->getPositionY(), 50);
}

TEST_F(LabelTest, LineHeightSpacesBaselines) {
    auto label = make("一\n二", 18);
    label->setLineHeight(28);
    // Two lines of 28 make 56: the set line height counts here, not the font size of 18.
    EXPECT_NEAR(label->getContentSize().height, 56, 0.01);
    // Index 1 is the newline, so the second character is letter 2. The first line has the larger
    // y, which makes the gap positive.
    float gap = label->getLetter(0)->getPositionY() - label->getLetter(2)->getPositionY();
    EXPECT_NEAR(gap, 28, 1.0);
}

TEST_F(LabelTest, LettersByIndexCanBeColouredOneByOne) {
    auto label = make("A B", 40);
    label->setTextColor(Color4B::BLACK);
    EXPECT_EQ(label->getLetter(1), nullptr) << "a space has no letter";
    EXPECT_EQ(label->getLetter(3), nullptr) << "past the end";
    EXPECT_EQ(label->getLetter(-1), nullptr);
    Sprite* b = label->getLetter(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getColor(), Color3B::BLACK);
    // This colour belongs to one letter only; the label's text colour stays black for the others.
    b->setColor(Color3B::RED);
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Size s = label->getContentSize();
    Image out = drawAlone(*label, static_cast<int>(s.width) + 2, static_cast<int>(s.height) + 2,
                          Color4B::WHITE);
    bool red = false, black = false;
    for (int y = 0; y < out.getHeight(); ++y) {
        for (int x = 0; x < out.getWidth(); ++x) {
            uint32_t p = out.getPixel(x, y);
            // Edge pixels are blended with the white background, so one pixel of the exact colour
            // inside a stroke is enough.
            red = red || p == rgba(255, 0, 0);
            black = black || p == rgba(0, 0, 0);
        }
    }
    EXPECT_TRUE(red) << "the coloured letter";
    EXPECT_TRUE(black) << "the others";
    label->setString("C D");
    // The letter sprites handed out by getLetter() are children of the label and setString() drops
    // them, so a pointer such as b must not be used after it.
    EXPECT_EQ(label->getChildrenCount(), 0u) << "letters are rebuilt by setString";
}

TEST_F(LabelTest, ColourEmojiKeepTheirColours) {
    auto label = make("🍎", 48);  // a red apple
    label->setTextColor(Color4B::BLACK);
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Size s = label->getContentSize();
    ASSERT_GT(s.width, 20);
    Image out = drawAlone(*label, static_cast<int>(s.width) + 2, static_cast<int>(s.height) + 2,
                          Color4B::WHITE);
    int coloured = 0;
    for (int y = 0; y < out.getHeight(); ++y) {
        for (int x = 0; x < out.getWidth(); ++x) {
            uint32_t p = out.getPixel(x, y);
            // Red is in the top byte of a pixel. Black text smoothed onto white gives greys with
            // equal channels, so a difference above 40 can only come from the emoji's own colours.
            int r = p >> 24, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
            coloured += (std::abs(r - g) > 40 || std::abs(g - b) > 40) ? 1 : 0;
        }
    }
    EXPECT_GT(coloured, 20);
}

TEST_F(LabelTest, InvalidUtf8IsShownWithReplacementsAndLogged) {
    auto label = make("ok");
    // The literal is split because a hex escape takes every hex digit that follows: "\xfeb" would
    // be read as one escape.
    label->setString(
        std::string("a\xff\xfe"
                    "b"));
    // Each of the two bad bytes becomes one replacement character, so with "a" and "b" the length
    // is 4.
    EXPECT_EQ(label->getStringLength(), 4);
    EXPECT_TRUE(logged("UTF-8"));
    std::u32string cps;
    EXPECT_TRUE(utf8ToCodepoints("寿司🍣", cps));
    // The length is counted in code points: ten bytes of UTF-8, 3 + 3 + 4, make three.
    EXPECT_EQ(cps.size(), 3u);
    EXPECT_EQ(codepointsToUtf8(cps), "寿司🍣");
    // The lead byte e5 announces three bytes and only two are there.
    EXPECT_FALSE(utf8ToCodepoints("\xe5\xaf", cps)) << "cut short";
}

TEST_F(LabelTest, EmptyTextHasNoSizeUnlessAnAreaIsSet) {
    EXPECT_EQ(make("")->getContentSize(), Size::ZERO);
    EXPECT_EQ(make("", 24, 100, 50)->getContentSize(), Size(100, 50));
}

}  // namespace

namespace {

TEST_F(LabelTest, ABrokenFontFileFallsBackToTheInstalledFontsWithALogLine) {
    auto label = Label::createWithTTF("寿司 ok", "fonts/broken.ttf", 24);
    // The log line shows that the broken file was tried, and the width below that the text still
    // got glyphs.
    EXPECT_TRUE(logged("broken.ttf"));
    EXPECT_GT(label->getContentSize().width, 30) << "drawn with a fallback font";
}

}  // namespace

/*
 * Checks a text widget that strips {tag="name"}...{/tag} markup, shows the plain text in an inner
 * label and remembers which letters each tag covered, so they can be coloured by name. setString()
 * parses the markup and rebuilds the letters, so colours have to be applied after it. Later tests
 * cover press feedback, fitting the label to the widget, cloning, label effects, font files and
 * creation by name.
 */
#include "game/foundation/SmartText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/ui/WidgetFactory.h"

namespace {

using engine::Color3B;
using engine::Color4B;

const Color3B kRed{255, 0, 0};
const Color3B kGreen{0, 255, 0};

// Builds the markup for one range: a and AB give {tag="a"}AB{/tag}.
std::string tag(const std::string& name, const std::string& text) {
    return "{tag=\"" + name + "\"}" + text + "{/tag}";
}

// Turns ranges into text so that a failed comparison prints something readable. The end is
// exclusive: "a 0..2" covers letters 0 and 1.
std::vector<std::string> describe(const std::vector<SmartText::TagRange>& ranges) {
    std::vector<std::string> out;
    for (const auto& r : ranges)
        out.push_back(r.name + " " + std::to_string(r.start) + ".." + std::to_string(r.end));
    return out;
}

// Returns a value, so it cannot use ASSERT_NE, which needs a void function. A missing letter is
// recorded as a failure and reported as black, a colour that no test here expects.
Color3B letterColor(SmartText& text, int index) {
    engine::Sprite* letter = text.getLetter(index);
    EXPECT_NE(letter, nullptr) << "no letter at " << index;
    return letter ? letter->getColor() : Color3B::BLACK;
}

TEST(SmartTextTest, PlainTextIsShownUnchanged) {
    auto text = SmartText::create("Eat or don't eat", "Thonburi", 20);
    EXPECT_EQ(text->getString(), "Eat or don't eat");
    EXPECT_TRUE(text->getTagRanges().empty());
    EXPECT_EQ(text->getStringLength(), 16);
    EXPECT_EQ(text->getDescription(), "Label");
    EXPECT_EQ(text->getFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(text->getFontSize(), 20);
}

TEST(SmartTextTest, TagsAreStrippedAndTheirRangesKept) {
    auto text = SmartText::create();
    text->setString(tag("a", "AB") + "CD" + tag("b", "EF"));
    EXPECT_EQ(text->getString(), "ABCDEF");
    // Positions refer to the stripped text: AB takes 0 and 1, CD takes 2 and 3, so EF starts at 4.
    EXPECT_EQ(describe(text->getTagRanges()), (std::vector<std::string>{"a 0..2", "b 4..6"}));
    EXPECT_GT(text->getContentSize().width, 0);
    // The label already has its new size, but the widget is not fitted to it until
    // adaptRenderers() runs.
    EXPECT_TRUE(text->needsRefit());
}

TEST(SmartTextTest, RangesCountCodePointsNotBytes) {
    auto text = SmartText::create();
    text->setString("今日は" + tag("赤", "危険") + "です" + tag("赤", "!"));
    EXPECT_EQ(text->getString(), "今日は危険です!");
    // The first three characters take nine bytes in UTF-8, so a byte count would start the range
    // at 9 instead of 3. A name used twice gives two separate ranges.
    EXPECT_EQ(describe(text->getTagRanges()), (std::vector<std::string>{"赤 3..5", "赤 7..8"}));
}

TEST(SmartTextTest, ColoursGoToTheNamedRangeOrTheUntaggedLetters) {
    auto text = SmartText::create();
    text->setString(tag("a", "AB") + "CD" + tag("b", "EF"));
    text->setTextColor("b", kRed);
    for (int i : {0, 1, 2, 3})
        EXPECT_EQ(letterColor(*text, i), Color3B::WHITE) << i;
    for (int i : {4, 5})
        EXPECT_EQ(letterColor(*text, i), kRed) << i;

    // Without a name the colour goes to the letters outside all ranges, here C and D. The tagged
    // ones keep theirs, whether it was set before, as for b, or not, as for a.
    text->setTextColor(Color4B(kGreen));
    for (int i : {2, 3})
        EXPECT_EQ(letterColor(*text, i), kGreen) << i;
    for (int i : {0, 1})
        EXPECT_EQ(letterColor(*text, i), Color3B::WHITE) << i;
    EXPECT_EQ(letterColor(*text, 4), kRed);
    // With tags the label's own colour stays.
    EXPECT_EQ(text->getTextColor(), Color4B::WHITE);
}

TEST(SmartTextTest, WithoutTagsTheLabelTakesTheColour) {
    auto text = SmartText::create("plain", "Thonburi", 12);
    // With no ranges there are no letters to tell apart, so the colour is set on the label as a
    // whole.
    text->setTextColor(Color4B(10, 20, 30, 255));
    EXPECT_EQ(text->getTextColor(), Color4B(10, 20, 30, 255));
    text->setTextColor("none", kRed);  // no such range: nothing happens
    EXPECT_EQ(text->getTextColor(), Color4B(10, 20, 30, 255));
}

TEST(SmartTextTest, OneNameMayColourSeveralRangesAndSpacesHaveNoLetter) {
    auto text = SmartText::create();
    text->setString(tag("hot", "A") + " B " + tag("hot", "C"));
    EXPECT_EQ(text->getString(), "A B C");
    // A space keeps its index but has no sprite, so B is letter 2 and C letter 4. Code that walks
    // over a range has to expect null here.
    EXPECT_EQ(text->getLetter(1), nullptr);
    text->setTextColor("hot", kRed);
    EXPECT_EQ(letterColor(*text, 0), kRed);
    EXPECT_EQ(letterColor(*text, 4), kRed);
    EXPECT_EQ(letterColor(*text, 2), Color3B::WHITE);
    text->setTextColor(Color4B(kGreen));  // skips the spaces
    EXPECT_EQ(letterColor(*text, 2), kGreen);
}

TEST(SmartTextTest, BrokenTagsShowError) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> ranges;
    };
    // One broken tag replaces the whole text with ERROR, including the parts before it. Ranges
    // already parsed are not rolled back: in the third case a 0..2 remains, although it no longer
    // describes the text shown.
    const Case cases[] = {
        {"no closer", "{tag=\"red\"}DANGER", {}},
        {"no quote and brace", "{tag=\"red}DANGER{/tag}", {}},
        {"second tag broken", tag("a", "AB") + "{tag=\"b\"}CD", {"a 0..2"}},
        {"closer before the opener end", "{tag=\"x{/tag}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = SmartText::create();
        text->setString(c.text);
        EXPECT_EQ(text->getString(), "ERROR");
        EXPECT_EQ(describe(text->getTagRanges()), c.ranges);
    }
    // A stray closer or half an opener is just text.
    auto text = SmartText::create();
    // An opener is recognised only with its quote, as {tag=". Since {tag=C lacks it, no closer is
    // looked for and nothing is an error.
    text->setString("A{/tag}B{tag=C");
    EXPECT_EQ(text->getString(), "A{/tag}B{tag=C");
}

TEST(SmartTextTest, InvalidUtf8KeepsThePreviousText) {
    auto text = SmartText::create();
    text->setString(tag("a", "AB"));
    // The bytes FF and FE never occur in valid UTF-8. The text is refused before anything changes,
    // so the old ranges still fit the old text.
    text->setString(std::string("bad \xff\xfe bytes"));
    EXPECT_EQ(text->getString(), "AB");
    EXPECT_EQ(describe(text->getTagRanges()), (std::vector<std::string>{"a 0..2"}));
}

TEST(SmartTextTest, TheSameTaggedTextIsParsedAgain) {
    auto text = SmartText::create();
    text->setString(tag("a", "AB") + "C");
    text->setTextColor("a", kRed);
    // The markup differs from the text shown, ABC, so the call is not skipped as unchanged.
    text->setString(tag("a", "AB") + "C");
    EXPECT_EQ(describe(text->getTagRanges()), (std::vector<std::string>{"a 0..2"}));
    // The letters were rebuilt, so the colour is gone until it is applied again.
    EXPECT_EQ(letterColor(*text, 0), Color3B::WHITE);
    // The shown text itself is not parsed again.
    text->setString("ABC");
    // Parsing it would have left no ranges, since plain ABC holds no tag.
    EXPECT_EQ(describe(text->getTagRanges()), (std::vector<std::string>{"a 0..2"}));
}

TEST(SmartTextTest, PressFeedbackScalesTheLabelWhenSwitchedOn) {
    auto text = SmartText::create("Tap", "Thonburi", 20);
    text->setHighlighted(true);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 1.0f);
    // Back to the normal state, so that the next setHighlighted(true) is a change again, this time
    // with scaling switched on.
    text->setHighlighted(false);

    text->setTouchScaleChangeEnabled(true);
    text->setHighlighted(true);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleY(), 1.5f);
    text->setBright(false);  // disabled: no change
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 1.5f);
    text->setBright(true);
    text->setHighlighted(false);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 1.0f);
}

TEST(SmartTextTest, FittingCentresTheLabelInTheWidget) {
    auto text = SmartText::create("Fit me", "Thonburi", 20);
    // No scene is running that would lay the widget out, so the test asks for the fitting itself.
    text->adaptRenderers();
    EXPECT_EQ(text->getContentSize(), text->getLabel()->getContentSize());
    EXPECT_FLOAT_EQ(text->getLabel()->getPosition().x, text->getContentSize().width / 2);

    // From here on the widget keeps the size it is given and the label is fitted to it, instead of
    // the other way round.
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(engine::Size(300, 80));
    EXPECT_TRUE(text->needsRefit());
    text->adaptRenderers();
    EXPECT_FALSE(text->needsRefit());
    // The label gets the widget's size as its layout area and is then centred: 300 / 2 = 150 and
    // 80 / 2 = 40.
    EXPECT_EQ(text->getLabel()->getDimensions(), engine::Size(300, 80));
    EXPECT_FLOAT_EQ(text->getLabel()->getPosition().x, 150);
    EXPECT_FLOAT_EQ(text->getLabel()->getPosition().y, 40);
    // Whatever size the label ends up with, it is stretched to fill the width; a content width of
    // 150 would give a scale of 2.
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 300 / text->getLabel()->getContentSize().width);

    // A text area also sizes a widget that does not follow its content.
    text->setTextAreaSize(engine::Size(120, 60));
    EXPECT_EQ(text->getContentSize(), engine::Size(120, 60));
    EXPECT_EQ(text->getTextAreaSize(), engine::Size(120, 60));
}

TEST(SmartTextTest, CloneCopiesTheLook) {
    auto text = SmartText::create(tag("a", "Hi") + " there", "Thonburi", 24);
    text->setTextColor(Color4B(1, 2, 3, 255));
    text->setTouchScaleChangeEnabled(true);
    text->setTextHorizontalAlignment(engine::TextHAlignment::RIGHT);
    text->setTextVerticalAlignment(engine::TextVAlignment::BOTTOM);
    text->setTextAreaSize(engine::Size(200, 100));
    // Outline and shadow can be on together. The shadow has its own flag, so the effect type read
    // from the copy below is still OUTLINE.
    text->enableOutline(Color4B::RED, 2);
    text->enableShadow(Color4B::BLACK, engine::Size(3, -3), 1);
    text->enableGlow(Color4B::YELLOW);  // a system font: no glow

    auto copy = text->clone();
    EXPECT_EQ(copy->getString(), "Hi there");
    EXPECT_EQ(copy->getFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(copy->getFontSize(), 24);
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());
    EXPECT_EQ(copy->getTextHorizontalAlignment(), engine::TextHAlignment::RIGHT);
    EXPECT_EQ(copy->getTextVerticalAlignment(), engine::TextVAlignment::BOTTOM);
    EXPECT_EQ(copy->getTextAreaSize(), engine::Size(200, 100));
    // Compared with the original rather than with fixed numbers, as the size may depend on the
    // fonts of the machine.
    EXPECT_EQ(copy->getContentSize(), text->getContentSize());
    EXPECT_EQ(copy->getLabelEffectType(), SmartText::LabelEffect::OUTLINE);
    EXPECT_EQ(copy->getOutlineSize(), 2);
    EXPECT_EQ(copy->getEffectColor(), Color4B::RED);
    EXPECT_TRUE(copy->isShadowEnabled());
    EXPECT_EQ(copy->getShadowOffset(), engine::Size(3, -3));
    EXPECT_FLOAT_EQ(copy->getShadowBlurRadius(), 1);
    // The copy must not gain a glow that the original was refused for its system font.
    EXPECT_FALSE(copy->getLabel()->isGlowEnabled());
}

TEST(SmartTextTest, DisablingOneEffectKeepsTheOthers) {
    auto text = SmartText::create("x", "Thonburi", 12);
    text->enableOutline(Color4B::RED, 2);
    text->enableShadow();
    text->disableEffect(SmartText::LabelEffect::OUTLINE);
    // An outline size of -1 means that there is no outline.
    EXPECT_EQ(text->getOutlineSize(), -1);
    EXPECT_TRUE(text->isShadowEnabled());
    // Without an argument the remaining effects go too, the shadow among them.
    text->disableEffect();
    EXPECT_FALSE(text->isShadowEnabled());
}

TEST(SmartTextTest, AFontFileOfTheAssetsIsUsedAsSuch) {
    const std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The test needs a real font file, so it is skipped on machines without this one.
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << "no DejaVu font installed";
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto root =
        std::filesystem::temp_directory_path() / ("omb-smarttext-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "fonts");
    std::filesystem::copy_file(font, root / "fonts" / "Game.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    engine::FileUtils& files = engine::FileUtils::getInstance();
    // The asset root is shared by the whole process, so it is saved here and put back before the
    // folder is deleted.
    const std::string previousRoot = files.getAssetRoot();
    files.setAssetRoot(root.string());

    auto text = SmartText::create("Aa", "fonts/Game.ttf", 18);
    // The name is that of a file below the asset root, which makes it a font file; Thonburi is no
    // such file and is treated as a system font.
    EXPECT_EQ(text->getFontType(), SmartText::FontType::TTF);
    EXPECT_EQ(text->getLabel()->getFontFile(), "fonts/Game.ttf");
    EXPECT_FLOAT_EQ(text->getLabel()->getFontSize(), 18);
    // The counterpart to the clone test: with a font file the glow is accepted.
    text->enableGlow(Color4B::YELLOW);
    EXPECT_TRUE(text->getLabel()->isGlowEnabled());
    // Back to a system font name.
    text->setFontName("Thonburi");
    EXPECT_EQ(text->getFontType(), SmartText::FontType::SYSTEM);
    // Switching between the two kinds of font must carry the size over.
    EXPECT_FLOAT_EQ(text->getLabel()->getFontSize(), 18);

    files.setAssetRoot(previousRoot);
    // With an error code remove_all() does not throw, so a failed clean-up cannot fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

TEST(SmartTextTest, TheWidgetFactoryCreatesItByName) {
    std::unique_ptr<engine::ui::Widget> widget =
        engine::ui::WidgetFactory::getInstance().createWidget("SmartText");
    ASSERT_NE(widget, nullptr);
    // The factory returns a plain Widget, so the cast proves that the name led to a real
    // SmartText. The pointer is borrowed; widget remains the owner.
    auto* text = dynamic_cast<SmartText*>(widget.get());
    ASSERT_NE(text, nullptr);
    text->setString(tag("x", "ok"));
    EXPECT_EQ(text->getString(), "ok");
    // An unknown name gives null, not a default widget, so callers have to check the result.
    EXPECT_EQ(engine::ui::WidgetFactory::getInstance().createWidget("NoSuchWidget"), nullptr);
}

}  // namespace

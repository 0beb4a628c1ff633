// Labels from glyph atlases: Japanese, Traditional Chinese in a font of its own, colour emoji
// from the fallback font, and a paragraph wrapped in a text area (CJK breaks anywhere, Latin at
// spaces) with one letter coloured on its own.
#include "engine/examples/Examples.h"
#include "engine/render/Sprite.h"

namespace engine::examples {

namespace {

class LabelsExample : public ExampleScene {
public:
    LabelsExample() : ExampleScene("Labels and scripts") {
        const float cx = centerX();

        auto japanese = makeLabel("今日のごはん：おにぎり", 32, Color4B(40, 40, 40, 255));
        japanese->setPosition(cx, top() - 110);
        addChild(std::move(japanese), 0, "exampleJapanese");

        auto chinese = makeLabel("今天吃什么？再吃一口！", 32, Color4B(120, 30, 30, 255), true);
        chinese->setPosition(cx, top() - 160);
        addChild(std::move(chinese), 0, "exampleChinese");

        auto emoji = makeLabel("🍙 🍣 🍜", 48, Color4B::BLACK);
        emoji->setPosition(cx, top() - 225);
        addChild(std::move(emoji), 0, "exampleEmoji");

        auto wrapped = Label::createWithTTF(
            "Lines wrap inside the text area; 日本語は どこでも 折り返します。", kExampleFont, 22,
            Size(560, 0), TextHAlignment::CENTER);
        wrapped->setTextColor(Color4B(60, 60, 60, 255));
        wrapped->setPosition(cx, top() - 295);
        if (Sprite* letter = wrapped->getLetter(0)) {
            letter->setColor(Color3B::RED);
        }
        addChild(std::move(wrapped), 0, "exampleWrapped");
    }
};

}  // namespace

std::unique_ptr<Scene> createLabelsExample() {
    return std::make_unique<LabelsExample>();
}

}  // namespace engine::examples

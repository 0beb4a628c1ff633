/*
 * Keeps one table of the examples and feeds it to both the scene registry and the index, so a new
 * row shows up in both. Registration also sets the font aliases that makeLabel names, so it
 * belongs before the first scene is built. The base scene reads the visible area once, places the
 * background and title from it, and turns a released back key into a fade to the index.
 */
#include "engine/examples/Examples.h"

#include "engine/render/FontAtlas.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/SceneRegistry.h"

namespace engine::examples {

namespace {

constexpr float kTitleSize = 34;
constexpr float kTitleFromTop = 50;

constexpr ExampleInfo kExamples[] = {
    {"example-sprites", "Sprites and atlases", createSpritesExample},
    {"example-labels", "Labels and scripts", createLabelsExample},
    {"example-buttons", "Buttons and menus", createButtonsExample},
    {"example-scroll", "Scroll view", createScrollViewExample},
    {"example-actions", "Actions and easing", createActionsExample},
};

}  // namespace

// count must point to a real variable. The array is static, so the caller does not free it.
const ExampleInfo* exampleList(size_t* count) {
    *count = sizeof kExamples / sizeof kExamples[0];
    return kExamples;
}

void registerExamples() {
    // Font names of the examples' own, resolved through fontconfig to installed fonts.
    FontResolver::setAlias(kExampleFont, "Noto Sans CJK JP:style=Medium");
    FontResolver::setAlias(kExampleChineseFont, "Noto Sans CJK TC:style=Medium");
    SceneRegistry& registry = SceneRegistry::getInstance();
    registry.registerScene("framework-demo", createIndexScene);
    for (const ExampleInfo& example : kExamples) {
        registry.registerScene(example.sceneName, example.create);
    }
}

std::unique_ptr<Label> makeLabel(const std::string& text, float size, const Color4B& color,
                                 bool traditionalChinese) {
    auto label =
        Label::createWithTTF(text, traditionalChinese ? kExampleChineseFont : kExampleFont, size);
    label->setTextColor(color);
    return label;
}

ExampleScene::ExampleScene(const std::string& title) {
    origin_ = Director::getInstance().getVisibleOrigin();
    // centerX() and top() compute from these two members, so both are set before the title is
    // placed. With origin y 0 and height 640, the title is placed at y 590.
    size_ = Director::getInstance().getVisibleSize();
    // The background reaches past a letterboxed design to the edges of the visible area.
    addChild(LayerColor::create(kPaper, size_.width + origin_.x * 2, size_.height + origin_.y * 2),
             -10, "exampleBackground");
    auto heading = makeLabel(title, kTitleSize, Color4B::BLACK);
    heading->setPosition(centerX(), top() - kTitleFromTop);
    addChild(std::move(heading), 0, "exampleTitle");

    auto keys = EventListenerKeyboard::create();
    // onBack() is virtual and runs on a later key event, so a derived scene's override takes
    // effect although the listener is added in the base constructor.
    keys->onKeyReleased = [this](KeyCode key) {
        if (key == KeyCode::BACK) {
            onBack();
        }
    };
    Director::getInstance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        std::move(keys), this);
}

void ExampleScene::onBack() {
    Director::getInstance().replaceSceneWithFade(createIndexScene());
}

}  // namespace engine::examples

// The index: one menu entry per example; a tap opens it with the usual fade.
#include "engine/core/Log.h"
#include "engine/examples/Examples.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"

namespace engine::examples {

namespace {

constexpr float kEntrySize = 30;
constexpr float kEntrySpacing = 28;

// Built on ExampleScene for the background and title; its override of onBack() keeps the back key
// from fading the index into a new copy of itself.
class IndexScene : public ExampleScene {
public:
    IndexScene() : ExampleScene("Engine examples") {
        auto hint = makeLabel("Tap an example; Esc comes back here.", 22, Color4B(80, 80, 80, 255));
        hint->setPosition(centerX(), top() - 110);
        addChild(std::move(hint), 0, "indexHint");

        auto menu = Menu::create();
        size_t count = 0;
        const ExampleInfo* examples = exampleList(&count);
        for (size_t i = 0; i < count; ++i) {
            const ExampleInfo& example = examples[i];
            // The lambda captures the table row by value, so it does not depend on the loop's
            // reference when the tap comes later.
            auto entry = MenuItemLabel::create(
                makeLabel(example.title, kEntrySize, Color4B(20, 60, 140, 255)), [example](Node*) {
                    log("examples: opening %s", example.sceneName);
                    Director::getInstance().replaceSceneWithFade(example.create());
                });
            entry->setName(example.sceneName);
            menu->addChild(std::move(entry));
        }
        // Follows the loop so that every entry is already in the menu when it is laid out.
        menu->alignItemsVertically(kEntrySpacing);
        // Half the visible height above its lower edge: origin y 0 and height 640 give 320.
        menu->setPosition(Vec2(centerX(), origin().y + visibleSize().height / 2));
        addChild(std::move(menu), 1, "indexMenu");
    }

protected:
    // Already at the index.
    void onBack() override {}
};

}  // namespace

std::unique_ptr<Scene> createIndexScene() {
    return std::make_unique<IndexScene>();
}

}  // namespace engine::examples

// A button widget (normal and pressed pictures from the atlas, a title, zoom on press) and a
// menu of a sprite item and a label item; every tap is counted on screen and in the log.
#include "engine/core/Log.h"
#include "engine/examples/ExampleAtlas.h"
#include "engine/examples/Examples.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Menu.h"

namespace engine::examples {

namespace {

constexpr float kRowFromTop = 510;

class ButtonsExample : public ExampleScene {
public:
    ButtonsExample() : ExampleScene("Buttons and menus") {
        loadExampleAtlas();
        const float cx = centerX();
        const float y = top() - kRowFromTop;

        auto button = ui::Button::create("example/button_off.png", "example/button_on.png", "",
                                         ui::TextureResType::PLIST);
        button->setTitleFontName(kExampleFont);
        button->setTitleFontSize(26);
        button->setTitleText("ボタン / Button");
        button->setPressedActionEnabled(true);
        button->setPosition(Vec2(cx - 120, y));
        button->addClickEventListener([this](Node*) { countTap("button"); });
        addChild(std::move(button), 5, "exampleButton");

        auto counter = makeLabel("taps: 0", 26, Color4B(20, 20, 120, 255));
        counter->setPosition(cx - 120, y - 60);
        counter_ = addChild(std::move(counter), 5, "exampleCounter");

        // Menu items sit where the menu puts them; here the menu is at the origin and each
        // item keeps its own position.
        auto apple = MenuItemSprite::create(Sprite::createWithSpriteFrameName("example/apple.png"),
                                            Sprite::createWithSpriteFrameName("example/star.png"),
                                            [this](Node*) { countTap("menu apple"); });
        apple->setPosition(cx + 130, y);
        apple->setName("exampleMenuApple");
        auto text = MenuItemLabel::create(makeLabel("メニュー", 28, Color4B(20, 100, 20, 255)),
                                          [this](Node*) { countTap("menu label"); });
        text->setPosition(cx + 230, y);
        text->setName("exampleMenuLabel");
        auto menu = Menu::create(std::move(apple), std::move(text));
        menu->setPosition(Vec2::ZERO);
        addChild(std::move(menu), 5, "exampleMenu");
    }

private:
    void countTap(const std::string& what) {
        ++taps_;
        counter_->setString("taps: " + std::to_string(taps_) + " (" + what + ")");
        log("examples: %s tapped", what.c_str());
    }

    Label* counter_ = nullptr;
    int taps_ = 0;
};

}  // namespace

std::unique_ptr<Scene> createButtonsExample() {
    return std::make_unique<ButtonsExample>();
}

}  // namespace engine::examples

// A vertical scroll view with bounce: an inner container of rows laid out by linear boxes,
// the scrolled percentage reported through the view's events, and two buttons that scroll to
// either end.
#include "engine/examples/ExampleAtlas.h"
#include "engine/examples/Examples.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace engine::examples {

namespace {

// Twelve rows of 46 make an inner container 552 high behind a view of 230, which leaves 322 to
// scroll.
constexpr int kRows = 12;
// The height one row takes up, gaps included: buildRows makes the box 40 high and adds a margin of
// 3 above and 3 below.
constexpr float kRowHeight = 46;
constexpr float kScrollSeconds = 0.5f;

class ScrollViewExample : public ExampleScene {
public:
    ScrollViewExample() : ExampleScene("Scroll view") {
        // Comes before the buttons are built, because addScrollButton names its pictures as frames
        // of this atlas.
        loadExampleAtlas();
        const Vec2 o = origin();

        auto scroll = ui::ScrollView::create();
        scroll->setContentSize(Size(300, 230));
        scroll->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        scroll->setPosition(Vec2(o.x + 20, o.y + 30));
        scroll->setBounceEnabled(true);
        scroll->setScrollBarEnabled(false);
        scroll->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
        scroll->setBackGroundColor(Color3B(255, 255, 255));
        const Size inner(300, kRowHeight * kRows);
        scroll->setInnerContainerSize(inner);
        scroll->addChild(buildRows(inner));
        // The handler writes to info_, which is assigned further down, so nothing between here and
        // there may move the container. The cast holds because the listener sits on the scroll
        // view itself.
        scroll->addEventListener([this](Node* sender, ui::ScrollView::EventType type) {
            if (type == ui::ScrollView::EventType::CONTAINER_MOVED) {
                auto* view = static_cast<ui::ScrollView*>(sender);
                info_->setString(
                    "scroll " +
                    std::to_string(static_cast<int>(view->getScrolledPercentVertical())) + "%");
            }
        });
        // The scene takes ownership here, and scroll_ keeps a plain pointer for the button
        // actions.
        scroll_ = addChild(std::move(scroll), 2, "exampleScroll");

        auto info = makeLabel("scroll 0%", 20, Color4B(80, 80, 80, 255));
        info->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        info->setPosition(o.x + 20, o.y + 265);
        info_ = addChild(std::move(info), 2, "exampleScrollInfo");

        // The action reads scroll_ at the click, not now, and relies on it having been set above.
        addScrollButton("exampleScrollTop", "top", o.y + 200,
                        [this] { scroll_->scrollToTop(kScrollSeconds); });
        addScrollButton("exampleScrollBottom", "bottom", o.y + 110,
                        [this] { scroll_->scrollToBottom(kScrollSeconds); });
    }

private:
    // Returns the finished column to the caller, which hands it to the scroll view. The box takes
    // the inner container's size, so kRows and kRowHeight can change without touching this method.
    static std::unique_ptr<ui::VBox> buildRows(const Size& inner) {
        auto box = ui::VBox::create(inner);
        for (int i = 1; i <= kRows; ++i) {
            // 280 wide in a container of 300, so centring leaves 10 free on each side.
            auto row = ui::HBox::create(Size(280, kRowHeight - 6));
            row->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
            // Odd rows get the first colour and even rows the second, starting from row 1.
            row->setBackGroundColor(i % 2 ? Color3B(255, 228, 190) : Color3B(230, 240, 255));
            ui::LinearLayoutParameter rowPlace;
            rowPlace.setGravity(ui::LinearGravity::CENTER_HORIZONTAL);
            rowPlace.setMargin(ui::Margin(0, 3, 0, 3));
            row->setLayoutParameter(rowPlace);
            auto text = ui::Text::create("行 " + std::to_string(i) + " / row " + std::to_string(i),
                                         kExampleFont, 22);
            text->setTextColor(Color4B::BLACK);
            ui::LinearLayoutParameter textPlace;
            textPlace.setGravity(ui::LinearGravity::CENTER_VERTICAL);
            textPlace.setMargin(ui::Margin(12, 0, 0, 0));
            text->setLayoutParameter(textPlace);
            row->addChild(std::move(text));
            box->addChild(std::move(row));
        }
        return box;
    }

    void addScrollButton(const std::string& name, const std::string& title, float y,
                         std::function<void()> action) {
        auto button = ui::Button::create("example/button_off.png", "example/button_on.png", "",
                                         ui::TextureResType::PLIST);
        button->setTitleFontName(kExampleFont);
        button->setTitleFontSize(24);
        button->setTitleText(title);
        button->setScale(0.8f);
        button->setPosition(Vec2(origin().x + 470, y));
        // The click listener receives the node, which the actions have no use for, so a small
        // wrapper drops it. It holds its own copy of action, since the parameter is gone by the
        // time of a click.
        button->addClickEventListener([action](Node*) { action(); });
        addChild(std::move(button), 3, name);
    }

    // Both point to children this scene owns and are not to be deleted here.
    ui::ScrollView* scroll_ = nullptr;
    Label* info_ = nullptr;
};

}  // namespace

std::unique_ptr<Scene> createScrollViewExample() {
    return std::make_unique<ScrollViewExample>();
}

}  // namespace engine::examples

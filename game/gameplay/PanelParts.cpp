/*
 * Builds the pieces that panels share: style values, covers, menus, buttons and labels. Each
 * function works from its arguments or from the running Game and keeps no state between calls. The
 * add functions move what they create into the parent or menu, which owns it from then on; the raw
 * pointer they return is for later changes and must not be deleted. screenCover() and dimOverlay()
 * hand ownership to the caller instead, who still has to add the result to a node.
 */
#include "game/gameplay/PanelParts.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/SmartButton.h"
#include "game/shell/Game.h"

using engine::Node;
using engine::Sprite;
using engine::Vec2;

// Needs the Game instance to exist already. The strings are copied, so a panel already built keeps
// its directory and font if the language changes later.
PanelStyle PanelStyle::current() {
    const Game* game = Game::getInstance();
    PanelStyle style;
    style.languageDirectory = game->languageDirectory;
    style.fontFile = game->fontFile;
    style.centre = Game::SCREEN_CENTER;
    style.screen = Game::SCREEN_SIZE;
    style.chinese = LocaleManager::isChinese(LocaleManager::getInstance()->getLanguage());
    return style;
}

void showMenu(engine::Menu* menu, bool shown) {
    menu->setVisible(shown);
    menu->setEnabled(shown);
}

void fadeMenu(engine::Menu* menu, bool shown) {
    menu->setVisible(true);
    menu->setOpacity(shown ? 255 : 0);
    menu->setEnabled(shown);
}

float blankCentre(const engine::Label* label, const std::string& fontFile) {
    static const std::string kBlank = "\u3000";
    const std::string& text = label->getString();
    const size_t found = text.find(kBlank);
    if (found == std::string::npos) {
        return 0;
    }
    const size_t lineStart =
        text.rfind('\n', found) == std::string::npos ? 0 : text.rfind('\n', found) + 1;
    // On the last line find() gives npos, and the minimum turns that into the end of the text.
    const size_t lineEnd = std::min(text.find('\n', found), text.size());
    const std::string line = text.substr(lineStart, lineEnd - lineStart);
    const size_t start = found - lineStart;
    size_t end = start;
    // Joins neighbouring ideographic spaces into one blank. At the end of the line compare() sees
    // an empty rest, which differs from kBlank, so the loop stops.
    while (line.compare(end, kBlank.size(), kBlank) == 0) {
        end += kBlank.size();
    }
    // The font and size must be those of the label, or the widths would not match the text on
    // screen.
    auto width = [label, &fontFile](const std::string& part) {
        return engine::Label::createWithTTF(part, fontFile, label->getFontSize())
            ->getContentSize()
            .width;
    };
    // Blanks at the end of a line are not measured: the blank's end is where the rest begins.
    const float whole = width(line);
    const float before = width(line.substr(0, start));
    const float through = whole - width(line.substr(end));
    return (before + through) / 2 - whole / 2;
}

std::unique_ptr<Sprite> screenCover(const std::string& file, float width, float height) {
    auto cover = Sprite::create(file);
    cover->setLayoutRole(engine::LayoutRole::COVER);
    const engine::Size size = cover->getContentSize();
    // Each axis gets its own factor, so proportions are not kept: a 10 by 10 picture over 640 by
    // 960 is scaled by 64 and 96. An empty picture keeps its scale, which avoids a division by
    // zero.
    if (size.width > 0 && size.height > 0) {
        cover->setScale(width / size.width, height / size.height);
    }
    return cover;
}

engine::Menu* addTouchBlocker(Node* parent, int z, float width, float height) {
    auto blocker = engine::Menu::create();
    blocker->setPosition(Vec2::ZERO);
    blocker->setName("touchBlocker");
    blocker->setLayoutRole(engine::LayoutRole::COVER);
    auto item =
        engine::MenuItemSprite::create(Sprite::create("none.png"), nullptr, nullptr, [](Node*) {});
    // With its bottom left corner at the origin, the scaled item grows up and to the right across
    // the screen.
    item->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    item->setPosition(Vec2::ZERO);
    // The item is scaled rather than its picture: a menu finds its items by their own bounds,
    // so a stretched picture inside an unscaled item would only guard the picture's own size.
    const engine::Size picture = item->getContentSize();
    if (picture.width > 0 && picture.height > 0) {
        item->setScale(width / picture.width, height / picture.height);
    }
    blocker->addChild(std::move(item));
    return parent->addChild(std::move(blocker), z);
}

std::unique_ptr<SmartButton> dimOverlay(const Vec2& centre, const engine::Size& screen,
                                        uint8_t opacity) {
    auto overlay = SmartButton::create("black.png", "black.png", "black.png");
    overlay->setName("overlay");
    overlay->setLayoutRole(engine::LayoutRole::COVER);
    overlay->setPosition(centre);
    const engine::Size cover = overlay->getContentSize();
    if (cover.width > 0 && cover.height > 0) {
        overlay->setScale(screen.width / cover.width, screen.height / cover.height);
    }
    overlay->setOpacity(opacity);
    overlay->addClickEventListener([](Node*) {});
    return overlay;
}

engine::Menu* addPanelMenu(Node* parent, const std::string& name, int z) {
    auto menu = engine::Menu::create();
    menu->setPosition(Vec2::ZERO);
    menu->setName(name);
    return parent->addChild(std::move(menu), z);
}

engine::MenuItem* addFrameButton(engine::Menu* menu, const std::string& normal,
                                 const std::string& pressed, const Vec2& position,
                                 const std::string& name, std::function<void()> handler) {
    // The handler is copied into the item's callback, so whatever it captures by pointer must
    // outlive the button.
    auto item = engine::MenuItemSprite::create(Sprite::createWithSpriteFrameName(normal),
                                               Sprite::createWithSpriteFrameName(pressed), nullptr,
                                               [handler](Node*) { handler(); });
    item->setPosition(position);
    item->setName(name);
    return menu->addChild(std::move(item));
}

namespace {

// A sprite button that zooms while it is pressed.
class ZoomingMenuItem : public engine::MenuItemSprite {
public:
    explicit ZoomingMenuItem(float pressedZoom) : pressedZoom_(pressedZoom) {}
    void selected() override {
        // The scale is recorded only when a press begins. At scale 1 and zoom 0.9 a repeated
        // selected() gives 0.9 again; recording every time would give 0.81 and leave the button
        // small after release.
        if (!isSelected()) {
            restingScale_ = getScale();
        }
        MenuItemSprite::selected();
        setScale(restingScale_ * pressedZoom_);
    }
    void unselected() override {
        MenuItemSprite::unselected();
        setScale(restingScale_);
    }

private:
    float pressedZoom_;
    float restingScale_ = 1.0f;
};

}  // namespace

engine::MenuItem* addZoomingFrameButton(engine::Menu* menu, const std::string& normal,
                                        const std::string& pressed, const Vec2& position,
                                        const std::string& name, float pressedZoom,
                                        std::function<void()> handler) {
    // Made directly, because MenuItemSprite::create() would give an item without the zoom;
    // pictures and callback are then set one by one.
    auto item = std::make_unique<ZoomingMenuItem>(pressedZoom);
    item->setNormalImage(Sprite::createWithSpriteFrameName(normal));
    item->setSelectedImage(Sprite::createWithSpriteFrameName(pressed));
    item->setCallback([handler](Node*) { handler(); });
    item->setPosition(position);
    item->setName(name);
    return menu->addChild(std::move(item));
}

engine::Label* addPanelLabel(Node* parent, const std::string& content, const std::string& fontFile,
                             float size, const engine::Color3B& color, const std::string& name,
                             const Vec2& position, int z) {
    auto label = engine::Label::createWithTTF(content, fontFile, size);
    label->setTextColor(engine::Color4B(color));
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    // The anchor centres the label as a whole, while this centres each line within it.
    label->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    label->setName(name);
    label->setPosition(position);
    return parent->addChild(std::move(label), z);
}

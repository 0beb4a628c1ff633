#include "tools/screenshots/ScreenModel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Menu.h"

namespace {

using engine::AffineTransform;
using engine::Node;
using engine::Rect;
using engine::Vec2;

// The screen box of a rectangle of a node's space.
Rect worldBox(const AffineTransform& t, float x0, float y0, float x1, float y1) {
    const Vec2 corners[4] = {t.apply({x0, y0}), t.apply({x1, y0}), t.apply({x0, y1}),
                             t.apply({x1, y1})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// The overlap of two boxes; an empty box at a's origin when they do not meet.
Rect intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.getMinX(), b.getMinX()), x1 = std::min(a.getMaxX(), b.getMaxX());
    const float y0 = std::max(a.getMinY(), b.getMinY()), y1 = std::min(a.getMaxY(), b.getMaxY());
    if (x1 <= x0 || y1 <= y0) {
        return Rect(a.origin, engine::Size(0, 0));
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect hull(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.getMinX(), b.getMinX()), x1 = std::max(a.getMaxX(), b.getMaxX());
    const float y0 = std::min(a.getMinY(), b.getMinY()), y1 = std::max(a.getMaxY(), b.getMaxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// The opaque part of a texture's rectangle, as insets in pixels from its left, top, right and
// bottom edges; none when the texture cannot tell (its pixels live in the renderer only) or the
// frame is rotated. Pictures keep clear margins around what they show; those are not drawn.
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
};

Insets opaqueInsets(const engine::Texture& texture, const Rect& rect, bool rotated) {
    static std::map<std::tuple<const engine::Texture*, std::string, int, int, int, int>, Insets>
        cache;
    const int x0 = static_cast<int>(rect.getMinX()), y0 = static_cast<int>(rect.getMinY());
    const int w = static_cast<int>(rect.size.width), h = static_cast<int>(rect.size.height);
    if (rotated || w <= 0 || h <= 0) {
        return {};
    }
    const auto key = std::make_tuple(&texture, texture.getPath(), x0, y0, w, h);
    if (auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (texture.isOpaque(x0 + x, y0 + y)) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    }
    Insets insets;
    if (maxX >= 0) {
        insets = {static_cast<float>(minX), static_cast<float>(minY),
                  static_cast<float>(w - 1 - maxX), static_cast<float>(h - 1 - maxY)};
    }
    cache.emplace(key, insets);
    return insets;
}

// The part of a sprite's box its picture covers: the trimmed frame less its clear margins.
Rect spriteBox(const engine::Sprite& sprite, const AffineTransform& t) {
    const engine::Size& original = sprite.getContentSize();
    const Rect& rect = sprite.getTextureRect();
    const Vec2& offset = sprite.getOffsetPosition();
    const float x0 = (original.width - rect.size.width) / 2.0f + offset.x;
    const float y0 = (original.height - rect.size.height) / 2.0f + offset.y;
    Insets clear;
    if (sprite.getTexture() != nullptr) {
        clear = opaqueInsets(*sprite.getTexture(), rect, sprite.isTextureRectRotated());
    }
    float left = x0 + clear.left, right = x0 + rect.size.width - clear.right;
    float bottom = y0 + clear.bottom, top = y0 + rect.size.height - clear.top;
    if (sprite.isFlippedX()) {
        const float mirroredLeft = original.width - right;
        right = original.width - left, left = mirroredLeft;
    }
    if (sprite.isFlippedY()) {
        const float mirroredBottom = original.height - top;
        top = original.height - bottom, bottom = mirroredBottom;
    }
    return worldBox(t, left, bottom, right, top);
}

std::string pictureName(const Node* node) {
    const auto* sprite = dynamic_cast<const engine::Sprite*>(node);
    if (sprite == nullptr) {
        return {};
    }
    if (auto frame = sprite->getSpriteFrame(); frame != nullptr && !frame->name.empty()) {
        return frame->name;
    }
    if (auto texture = sprite->getTexture(); texture != nullptr) {
        const std::string& path = texture->getPath();
        return path.substr(
            path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    }
    return {};
}

// The picture a button shows now: its visible image child, if it is a sprite.
const engine::Sprite* shownImage(const Node* button) {
    std::vector<const Node*> images;
    if (const auto* item = dynamic_cast<const engine::MenuItemSprite*>(button)) {
        images = {item->getDisabledImage(), item->getSelectedImage(), item->getNormalImage()};
    } else if (const auto* widget = dynamic_cast<const engine::ui::Button*>(button)) {
        images = {widget->getRendererDisabled(), widget->getRendererClicked(),
                  widget->getRendererNormal()};
    }
    for (const Node* image : images) {
        if (image != nullptr && image->isVisible()) {
            return dynamic_cast<const engine::Sprite*>(image);
        }
    }
    return nullptr;
}

const char* kindName(const Node* node) {
    if (dynamic_cast<const engine::Label*>(node) != nullptr) {
        return "Label";
    }
    if (dynamic_cast<const engine::ui::Button*>(node) != nullptr) {
        return "Button";
    }
    if (dynamic_cast<const engine::MenuItem*>(node) != nullptr) {
        return "MenuItem";
    }
    if (dynamic_cast<const engine::Menu*>(node) != nullptr) {
        return "Menu";
    }
    if (dynamic_cast<const engine::Sprite*>(node) != nullptr) {
        return "Sprite";
    }
    if (dynamic_cast<const engine::ui::Layout*>(node) != nullptr) {
        return "Layout";
    }
    return "Node";
}

// How far a transform scales a vertical length (a text's size).
float verticalScale(const AffineTransform& t) {
    return std::sqrt(t.c * t.c + t.d * t.d);
}

class Walker {
public:
    explicit Walker(ScreenModel& model) : model_(model) {}

    struct Context {
        AffineTransform transform;
        uint8_t opacity = 255;
        Rect clip;
        std::string path;
        bool inCover = false;
        bool attached = false;
        const Node* dialog = nullptr;
        bool insideButton = false;  // a button's own pictures are the button
        bool menuEnabled = true;
    };

    void visit(Node* node, const Context& parent) {
        if (!node->isVisible()) {
            return;
        }
        Context here = parent;
        here.transform = parent.transform * node->getNodeToParentTransform();
        here.opacity = static_cast<uint8_t>(node->getParent() != nullptr &&
                                                    node->getParent()->isCascadeOpacityEnabled()
                                                ? parent.opacity * node->getOpacity() / 255
                                                : node->getOpacity());
        const std::string name = node->getName().empty() ? kindName(node) : node->getName();
        here.path = parent.path.empty() ? name : parent.path + "/" + name;
        // A path met again gets its number, so the nodes below it are told apart too.
        if (const int seen = ++pathCounts_[here.path]; seen > 1) {
            here.path += "#" + std::to_string(seen);
        }
        here.attached = parent.attached || node->getLayoutRole() == engine::LayoutRole::ATTACHED;
        const auto* menu = dynamic_cast<const engine::Menu*>(node);
        if (menu != nullptr) {
            here.menuEnabled = parent.menuEnabled && menu->isEnabled();
        }
        // A faded-out cover or a blocker switched off covers nothing, but is no less a cover:
        // what is in it is never compared with anything.
        const bool cover = node->getLayoutRole() == engine::LayoutRole::COVER;
        const bool isCover = cover && here.opacity > 0 && (menu == nullptr || here.menuEnabled);
        here.inCover = parent.inCover || cover;

        std::vector<Node*> children = node->getChildren();
        if (std::any_of(children.begin(), children.end(), [](const Node* c) {
                return c->isVisible() && c->getLayoutRole() == engine::LayoutRole::COVER;
            })) {
            here.dialog = node;  // what the cover dims is under it; the rest is the dialog
        }
        auto firstAbove = std::find_if(children.begin(), children.end(),
                                       [](Node* c) { return c->getLocalZOrder() >= 0; });
        Context inner = here;
        if (dynamic_cast<const engine::ui::Button*>(node) != nullptr ||
            dynamic_cast<const engine::MenuItem*>(node) != nullptr) {
            inner.insideButton = true;  // its pictures are the button's own
        }
        if (const auto* layout = dynamic_cast<const engine::ui::Layout*>(node);
            layout != nullptr && layout->isClippingEnabled()) {
            const engine::Size& s = node->getContentSize();
            inner.clip =
                intersection(parent.clip, worldBox(here.transform, 0, 0, s.width, s.height));
        }
        // A cover hides what was drawn before it, its own children below it included.
        if (isCover) {
            ++coverLevel_;
        }
        for (auto it = children.begin(); it != firstAbove; ++it) {
            visit(*it, inner);
        }
        addItem(node, here);
        if (dynamic_cast<const engine::Label*>(node) != nullptr) {
            return;  // its letters are the text itself
        }
        for (auto it = firstAbove; it != children.end(); ++it) {
            visit(*it, inner);
        }
    }

private:
    // The item the node is drawn as, if it draws one.
    void addItem(Node* node, const Context& c) {
        ScreenItem item;
        item.node = node;
        item.opacity = c.opacity;
        item.z = node->getLocalZOrder();
        item.attached = c.attached;
        item.inCover = c.inCover;
        item.dialog = c.dialog;
        Rect full;
        if (auto* label = dynamic_cast<engine::Label*>(node)) {
            for (const Rect& glyph : label->getGlyphBoxes()) {
                item.glyphs.push_back(worldBox(c.transform, glyph.getMinX(), glyph.getMinY(),
                                               glyph.getMaxX(), glyph.getMaxY()));
                full = item.glyphs.size() == 1 ? item.glyphs[0] : hull(full, item.glyphs.back());
            }
            if (item.glyphs.empty()) {
                return;
            }
            item.kind = ScreenItem::Kind::TEXT;
            item.text = label->getString();
            item.font = label->getFontFile();
            item.textSize = label->getRenderingFontSize() * verticalScale(c.transform);
        } else if (dynamic_cast<engine::ui::Button*>(node) != nullptr ||
                   dynamic_cast<engine::MenuItem*>(node) != nullptr) {
            item.kind = ScreenItem::Kind::BUTTON;
            if (const auto* widget = dynamic_cast<const engine::ui::Button*>(node)) {
                item.enabled = widget->isEnabled();
                item.touchable = widget->isTouchEnabled() && widget->isEnabled();
            } else {
                const auto* menuItem = dynamic_cast<const engine::MenuItem*>(node);
                item.enabled = menuItem->isEnabled() && c.menuEnabled;
                item.touchable = item.enabled;
            }
            // A button is what it draws; one that draws no picture, its rectangle.
            const engine::Sprite* image = shownImage(node);
            item.picture = pictureName(image);
            if (image != nullptr && image->getTexture() != nullptr &&
                image->getTextureRect().size.width > 0) {
                item.pictured = true;
                full = spriteBox(*image, c.transform * image->getNodeToParentTransform());
            } else if (!item.touchable) {
                return;  // an item that only holds a label, switched off: the label is all
            } else {
                const engine::Size& s = node->getContentSize();
                full = worldBox(c.transform, 0, 0, s.width, s.height);
            }
        } else if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
            if (c.insideButton || sprite->getTexture() == nullptr ||
                sprite->getTextureRect().size.width <= 0) {
                return;
            }
            item.kind = ScreenItem::Kind::PICTURE;
            item.picture = pictureName(node);
            full = spriteBox(*sprite, c.transform);
        } else {
            return;
        }
        if (c.opacity == 0 || full.size.width <= 0 || full.size.height <= 0) {
            return;
        }
        item.box = intersection(full, c.clip);
        if (item.box.size.width <= 0 || item.box.size.height <= 0) {
            return;  // scrolled out of its list
        }
        item.coverLevel = coverLevel_;
        item.order = static_cast<int>(model_.items.size());
        item.path = c.path;
        model_.items.push_back(std::move(item));
    }

    ScreenModel& model_;
    int coverLevel_ = 0;
    std::map<std::string, int> pathCounts_;
};

}  // namespace

ScreenModel ScreenModel::of(Node* root, const Rect& screen, const Rect& safeArea) {
    ScreenModel model;
    model.screen = screen;
    model.safeArea = safeArea;
    if (root == nullptr) {
        return model;
    }
    Walker::Context top;
    // Nothing is clipped beyond a generous margin around the screen: what lies off it is kept,
    // so the check can say so.
    top.clip = Rect(screen.getMinX() - screen.size.width, screen.getMinY() - screen.size.height,
                    screen.size.width * 3, screen.size.height * 3);
    top.transform = root->getParent() != nullptr ? root->getParent()->getNodeToWorldTransform()
                                                 : AffineTransform{};
    top.opacity = 255;
    Walker(model).visit(root, top);
    return model;
}

bool ScreenModel::isAncestor(int a, int b) const {
    return items[static_cast<size_t>(a)].node->isAncestorOf(items[static_cast<size_t>(b)].node);
}

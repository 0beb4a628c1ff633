/*
 * Turns touches on a menu into selection and activation of its items, and lays those items out
 * around the menu's origin. Menu tracks one touch at a time: touchBegan picks an item, touchMoved
 * hands the selection over as the finger slides, and touchEnded clears the state before
 * activating. The item classes react to the selected, unselected and setEnabled calls by swapping
 * pictures, or by scaling and recolouring a label. Because callbacks can remove items, Menu looks
 * a remembered item up among its children before using it.
 */
#include "engine/ui/Menu.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"

namespace engine {

// --- MenuItem ---------------------------------------------------------------------------------

MenuItem::MenuItem() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}
MenuItem::~MenuItem() = default;

void MenuItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    markDirty();
}

void MenuItem::selected() {
    selected_ = true;
}
void MenuItem::unselected() {
    selected_ = false;
}

void MenuItem::activate() {
    if (enabled_) {
        // Runs a copy, so the callback may replace callback_ or destroy this item while it is
        // still executing. An empty callback is skipped.
        if (auto cb = callback_) {
            cb(this);
        }
    }
}

Rect MenuItem::rect() const {
    return getBoundingBox();
}

// --- MenuItemSprite ---------------------------------------------------------------------------

namespace {
// Hands the picture to the item and returns the raw pointer kept in a slot, or null for no
// picture. The bottom-left anchor at (0, 0) lines the picture up with the item's content box,
// which is what touches are tested against.
Node* placeImage(MenuItem* item, std::unique_ptr<Node> image) {
    if (!image) {
        return nullptr;
    }
    image->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    image->setPosition(0, 0);
    return item->addChild(std::move(image));
}
}  // namespace

std::unique_ptr<MenuItemSprite> MenuItemSprite::create(std::unique_ptr<Node> normal,
                                                       std::unique_ptr<Node> selected,
                                                       Callback callback) {
    return create(std::move(normal), std::move(selected), nullptr, std::move(callback));
}

std::unique_ptr<MenuItemSprite> MenuItemSprite::create(std::unique_ptr<Node> normal,
                                                       std::unique_ptr<Node> selected,
                                                       std::unique_ptr<Node> disabled,
                                                       Callback callback) {
    auto item = std::make_unique<MenuItemSprite>();
    item->setNormalImage(std::move(normal));
    item->setSelectedImage(std::move(selected));
    item->setDisabledImage(std::move(disabled));
    item->setCallback(std::move(callback));
    return item;
}

// The normal picture alone sets the item's size, so the touch area stays the same when a selected
// or disabled picture of another size is shown. A null picture empties the slot and makes the size
// zero.
void MenuItemSprite::setNormalImage(std::unique_ptr<Node> image) {
    if (normal_ != nullptr) {
        removeChild(normal_);
    }
    normal_ = placeImage(this, std::move(image));
    setContentSize(normal_ != nullptr ? normal_->getContentSize() : Size());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(std::unique_ptr<Node> image) {
    if (selected_ != nullptr) {
        removeChild(selected_);
    }
    selected_ = placeImage(this, std::move(image));
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(std::unique_ptr<Node> image) {
    if (disabled_ != nullptr) {
        removeChild(disabled_);
    }
    disabled_ = placeImage(this, std::move(image));
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    // The base call comes first because updateImagesVisibility reads the flag it stores; selected
    // and unselected keep the same order.
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

// Shows at most one picture. A disabled item ignores its pressed state, and a missing picture for
// the current state falls back to the normal one; if that is missing too, the others are hidden.
void MenuItemSprite::updateImagesVisibility() {
    Node* shown = normal_;
    // In this class selected_ is a picture and hides the base flag of the same name, so the
    // pressed state has to be read through isSelected().
    if (enabled_ && isSelected() && selected_ != nullptr) {
        shown = selected_;
    } else if (!enabled_ && disabled_ != nullptr) {
        shown = disabled_;
    } else {
        shown = normal_;
    }
    for (Node* image : {normal_, selected_, disabled_}) {
        if (image != nullptr) {
            image->setVisible(image == shown);
        }
    }
}

// --- MenuItemImage ----------------------------------------------------------------------------

std::unique_ptr<MenuItemImage> MenuItemImage::create(const std::string& normalImage,
                                                     const std::string& selectedImage,
                                                     Callback callback) {
    return create(normalImage, selectedImage, "", std::move(callback));
}

std::unique_ptr<MenuItemImage> MenuItemImage::create(const std::string& normalImage,
                                                     const std::string& selectedImage,
                                                     const std::string& disabledImage,
                                                     Callback callback) {
    auto item = std::make_unique<MenuItemImage>();
    item->setNormalImage(Sprite::create(normalImage));
    // An empty name leaves the slot null, so updateImagesVisibility falls back to the normal
    // picture.
    if (!selectedImage.empty()) {
        item->setSelectedImage(Sprite::create(selectedImage));
    }
    if (!disabledImage.empty()) {
        item->setDisabledImage(Sprite::create(disabledImage));
    }
    item->setCallback(std::move(callback));
    return item;
}

std::unique_ptr<MenuItemImage> MenuItemImage::createWithSpriteFrameNames(
    const std::string& normal, const std::string& selected, const std::string& disabled,
    Callback callback) {
    auto item = std::make_unique<MenuItemImage>();
    item->setNormalImage(Sprite::createWithSpriteFrameName(normal));
    if (!selected.empty()) {
        item->setSelectedImage(Sprite::createWithSpriteFrameName(selected));
    }
    if (!disabled.empty()) {
        item->setDisabledImage(Sprite::createWithSpriteFrameName(disabled));
    }
    item->setCallback(std::move(callback));
    return item;
}

// --- MenuItemLabel ----------------------------------------------------------------------------

std::unique_ptr<MenuItemLabel> MenuItemLabel::create(std::unique_ptr<Node> label,
                                                     Callback callback) {
    auto item = std::make_unique<MenuItemLabel>();
    if (label) {
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        label->setPosition(0, 0);
        // Must be read before the label is moved into the item on the next line.
        item->colorBackup_ = label->getColor();
        item->label_ = item->addChild(std::move(label));
    }
    item->setCallback(std::move(callback));
    item->fitToLabel();
    return item;
}

void MenuItemLabel::fitToLabel() {
    setContentSize(label_ != nullptr ? label_->getContentSize() : Size());
}

void MenuItemLabel::setString(const std::string& text) {
    // The cast gives null for a missing label or another kind of node, and then neither the text
    // nor the size changes.
    if (auto* l = dynamic_cast<Label*>(label_)) {
        l->setString(text);
        fitToLabel();
    }
}

void MenuItemLabel::setEnabled(bool enabled) {
    // Acts only on a real change. A second setEnabled(false) would otherwise save the disabled
    // colour as the backup and lose the label's own colour.
    if (enabled_ != enabled && label_ != nullptr) {
        if (!enabled) {
            colorBackup_ = label_->getColor();
            label_->setColor(disabledColor_);
        } else {
            label_->setColor(colorBackup_);
        }
    }
    MenuItem::setEnabled(enabled);
}

void MenuItemLabel::selected() {
    // The isSelected check keeps repeated calls from compounding the zoom: a scale of 0.5 becomes
    // 0.6 and stays there, and unselected sets it back to 0.5.
    if (enabled_ && !isSelected()) {
        originalScale_ = getScaleX();
        setScale(originalScale_ * 1.2f);
    }
    MenuItem::selected();
}

void MenuItemLabel::unselected() {
    // Has to run before the base call, which clears the flag tested here.
    if (enabled_ && isSelected()) {
        setScale(originalScale_);
    }
    MenuItem::unselected();
}

// --- Menu -------------------------------------------------------------------------------------

Menu::Menu() {
    // With the anchor ignored, the menu's position is its origin, so item positions count from
    // that point although the menu is as large as the window.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance().getWinSize());
    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t) { return touchBegan(t); };
    listener->onTouchMoved = [this](Touch* t) { touchMoved(t); };
    listener->onTouchEnded = [this](Touch* t) { touchEnded(t); };
    listener->onTouchCancelled = [this](Touch* t) { touchCancelled(t); };
    Director::getInstance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        std::move(listener), this);
}

Menu::~Menu() = default;

std::unique_ptr<Menu> Menu::create() {
    return std::make_unique<Menu>();
}

// Keeps the given order and skips null entries.
std::unique_ptr<Menu> Menu::createWithArray(std::vector<std::unique_ptr<MenuItem>> items) {
    auto menu = std::make_unique<Menu>();
    for (auto& item : items) {
        if (item) {
            menu->addChild(std::move(item));
        }
    }
    return menu;
}

void Menu::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled && selectedItem_ != nullptr && tracking_) {
        // Clears tracking_, so when the finger is lifted later touchEnded returns early and no
        // item is activated. The null argument is fine because touchCancelled does not use its
        // touch.
        touchCancelled(nullptr);
    }
}

void Menu::onExit() {
    // Ends a press in progress, or the item would stay selected and tracking_ would make
    // touchBegan refuse later touches.
    if (tracking_) {
        touchCancelled(nullptr);
    }
    Node::onExit();
}

// Searches from the last child backwards, so where items overlap the later one wins. The point is
// converted to each item's own space and compared with its unscaled content size.
MenuItem* Menu::itemForTouch(const Vec2& worldPoint) {
    std::vector<Node*> children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        Vec2 local = item->convertToNodeSpace(worldPoint);
        if (Rect(Vec2(), item->getContentSize()).containsPoint(local)) {
            return item;
        }
    }
    return nullptr;
}

bool Menu::touchBegan(Touch* touch) {
    // A second finger is refused while one is tracked, since there is a single selectedItem_.
    if (!enabled_ || tracking_ || !isRunning() || !isVisibleInTree()) {
        return false;
    }
    MenuItem* item = itemForTouch(touch->getLocation());
    if (item == nullptr) {
        return false;
    }
    selectedItem_ = item;
    tracking_ = true;
    item->selected();
    return true;
}

void Menu::touchMoved(Touch* touch) {
    if (!tracking_) {
        return;
    }
    MenuItem* item = itemForTouch(touch->getLocation());
    // Off all items selectedItem_ becomes null but tracking_ stays set, so sliding back onto an
    // item selects it again.
    if (item != selectedItem_) {
        std::vector<Node*> children = getChildren();
        // The item may have been removed during the touch, so its pointer is only compared, not
        // followed, until it is found among the children.
        bool stillHere =
            std::find(children.begin(), children.end(), selectedItem_) != children.end();
        if (selectedItem_ != nullptr && stillHere) {
            selectedItem_->unselected();
        }
        selectedItem_ = item;
        if (item != nullptr) {
            item->selected();
        }
    }
}

void Menu::touchEnded(Touch*) {
    if (!tracking_) {
        return;
    }
    // State is reset before any item code runs, so the menu is ready for a new touch when the
    // callback starts.
    tracking_ = false;
    MenuItem* item = selectedItem_;
    selectedItem_ = nullptr;
    std::vector<Node*> children = getChildren();
    if (item == nullptr || std::find(children.begin(), children.end(), item) == children.end()) {
        return;
    }
    item->unselected();
    if (enabled_) {
        // May destroy this menu: nothing of it is used afterwards.
        item->activate();
    }
}

// Deselects without activating. With no press in progress selectedItem_ is null and nothing is
// deselected.
void Menu::touchCancelled(Touch*) {
    tracking_ = false;
    MenuItem* item = selectedItem_;
    selectedItem_ = nullptr;
    std::vector<Node*> children = getChildren();
    if (item != nullptr && std::find(children.begin(), children.end(), item) != children.end()) {
        item->unselected();
    }
}

void Menu::alignItemsVertically(float padding) {
    std::vector<Node*> children = getChildren();
    // Starting at minus one padding cancels the extra one the loop adds. Heights 20 and 40 with
    // padding 5 total 65, so y starts at 32.5 and the items go to 22.5 and -12.5, spanning 32.5 to
    // -32.5. All children count, hidden ones too, and the placement assumes centred anchors.
    float height = -padding;
    for (Node* c : children) {
        height += c->getContentSize().height * c->getScaleY() + padding;
    }
    float y = height / 2.0f;
    for (Node* c : children) {
        float h = c->getContentSize().height * c->getScaleY();
        c->setPosition(0, y - h / 2.0f);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally(float padding) {
    std::vector<Node*> children = getChildren();
    // Same scheme from left to right: widths 30 and 50 with padding 10 total 90, so x starts at
    // -45 and the centres land at -30 and 20.
    float width = -padding;
    for (Node* c : children) {
        width += c->getContentSize().width * c->getScaleX() + padding;
    }
    float x = -width / 2.0f;
    for (Node* c : children) {
        float w = c->getContentSize().width * c->getScaleX();
        c->setPosition(x + w / 2.0f, 0);
        x += w + padding;
    }
}

}  // namespace engine

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class EventListenerTouchOneByOne;
class Label;
class Sprite;
class Touch;

// One entry of a Menu. Selecting (finger down on it) and activating (finger lifted on it) are
// driven by the menu; activation calls the callback with the item. A disabled item cannot be
// selected.
class MenuItem : public Node {
public:
    using Callback = std::function<void(Node* sender)>;

    MenuItem();
    ~MenuItem() override;

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    virtual void selected();
    virtual void unselected();
    virtual void activate();
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    // The item's rectangle in its parent's space.
    Rect rect() const;

protected:
    bool enabled_ = true;
    bool selected_ = false;
    Callback callback_;
};

// An item drawn with node pictures: normal, selected (pressed) and disabled; a missing selected
// or disabled picture shows the normal one.
class MenuItemSprite : public MenuItem {
public:
    static std::unique_ptr<MenuItemSprite> create(std::unique_ptr<Node> normal,
                                                  std::unique_ptr<Node> selected,
                                                  Callback callback = nullptr);
    static std::unique_ptr<MenuItemSprite> create(std::unique_ptr<Node> normal,
                                                  std::unique_ptr<Node> selected,
                                                  std::unique_ptr<Node> disabled,
                                                  Callback callback = nullptr);

    void setNormalImage(std::unique_ptr<Node> image);
    void setSelectedImage(std::unique_ptr<Node> image);
    void setDisabledImage(std::unique_ptr<Node> image);
    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selected_; }
    Node* getDisabledImage() const { return disabled_; }

    void setEnabled(bool enabled) override;
    void selected() override;
    void unselected() override;

protected:
    void updateImagesVisibility();
    Node* normal_ = nullptr;
    Node* selected_ = nullptr;
    Node* disabled_ = nullptr;
};

// MenuItemSprite from image files, or sprite frames with createWithSpriteFrameNames.
class MenuItemImage : public MenuItemSprite {
public:
    static std::unique_ptr<MenuItemImage> create(const std::string& normalImage,
                                                 const std::string& selectedImage,
                                                 Callback callback = nullptr);
    static std::unique_ptr<MenuItemImage> create(const std::string& normalImage,
                                                 const std::string& selectedImage,
                                                 const std::string& disabledImage,
                                                 Callback callback = nullptr);
    static std::unique_ptr<MenuItemImage> createWithSpriteFrameNames(
        const std::string& normal, const std::string& selected, const std::string& disabled = "",
        Callback callback = nullptr);
};

// An item showing a label (or any node); pressed it zooms to 1.2, disabled it turns grey.
class MenuItemLabel : public MenuItem {
public:
    static std::unique_ptr<MenuItemLabel> create(std::unique_ptr<Node> label,
                                                 Callback callback = nullptr);
    Node* getLabel() const { return label_; }
    // Sets the text when the label is a Label; the item takes the label's new size.
    void setString(const std::string& text);
    void setEnabled(bool enabled) override;
    void selected() override;
    void unselected() override;
    void setDisabledColor(const Color3B& color) { disabledColor_ = color; }

private:
    void fitToLabel();
    Node* label_ = nullptr;
    Color3B colorBackup_ = Color3B::WHITE;
    Color3B disabledColor_ = Color3B(126, 126, 126);
    float originalScale_ = 1.0f;
};

// A layer of MenuItems that handles their touches: the top-most enabled, visible item under the
// finger is selected; lifting the finger on it activates it. Touches that hit no item are left
// for the nodes below; a touch on an item is swallowed. Its position is (0, 0) by default, so
// items are placed in the parent's coordinates.
class Menu : public Node {
public:
    Menu();
    ~Menu() override;
    static std::unique_ptr<Menu> create();
    static std::unique_ptr<Menu> createWithArray(std::vector<std::unique_ptr<MenuItem>> items);
    template <class... Items>
    static std::unique_ptr<Menu> create(std::unique_ptr<Items>... items) {
        std::vector<std::unique_ptr<MenuItem>> list;
        (list.push_back(std::move(items)), ...);
        return createWithArray(std::move(list));
    }

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void alignItemsVertically(float padding = 5.0f);
    void alignItemsHorizontally(float padding = 5.0f);
    MenuItem* getSelectedItem() const { return selectedItem_; }

    void onExit() override;

private:
    MenuItem* itemForTouch(const Vec2& worldPoint);
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled(Touch* touch);

    bool enabled_ = true;
    MenuItem* selectedItem_ = nullptr;
    bool tracking_ = false;
};

}  // namespace engine

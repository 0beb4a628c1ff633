#pragma once

#include <functional>

#include "engine/core/Types.h"

namespace engine {
class Label;
class Menu;
class MenuItem;
class Node;
class Sprite;
}  // namespace engine
class Collection;
class FoodInfo;
struct RecordSceneContext;

// Barring a food from ever being offered again, for Turu power, and releasing it for the same
// amount back: the bar and release panels of the food detail page, their two confirmation
// dialogs and the greyed confirm picture shown when the balance is too low. Owned by the
// detail page; its nodes by the tree. Writes the balance and the barred state at once. Main
// thread.
class FoodBarring {
public:
    // The price of barring a food of a category (1..6); 0 for any other category.
    static int priceOf(int foodCategory);

    // Panels on the detail page; the release panel's barred sign hangs at signCorner (its
    // top-right). refreshBalance refreshes every balance label of the tab.
    FoodBarring(const RecordSceneContext& context, engine::Node* detailLayer,
                const engine::Vec2& signCorner, std::function<void()> refreshBalance);

    // A detail page opens on this food: its panel, and its price when its category has one
    // (otherwise the last price stays).
    void open(const FoodInfo& food, Collection* entry);
    // The balance the two dialogs show.
    void showBalance(int balance);
    // The page closes: the bar dialog's confirm item goes.
    void close();

    // Buttons.
    void toggleNoEatBtnCallback();
    void noEatConfirmBtnCallback();
    void noEatConfirmCancelBtnCallback();
    void toggleEatBtnCallback();
    void eatConfirmBtnCallback();
    void eatConfirmCancelBtnCallback();

    int shownCost() const { return shownCost_; }
    engine::Node* barDialog() const { return barDialog_; }
    engine::Node* releaseDialog() const { return releaseDialog_; }

private:
    void buildPanels(engine::Node* detailLayer, const engine::Vec2& signCorner);
    void buildBarDialog();
    void buildReleaseDialog();
    void setBalance(long long balance);
    int balance() const;
    void addDim(engine::Node* dialog, int z) const;
    // Where a number drawn over the blank of a centred text goes (its middle).
    engine::Vec2 blankPlace(engine::Label* text) const;

    const RecordSceneContext& context_;
    std::function<void()> refreshBalance_;
    Collection* entry_ = nullptr;
    int shownCost_ = 0;

    engine::Node* barPanel_ = nullptr;
    engine::Node* releasePanel_ = nullptr;
    engine::Label* panelPrice_ = nullptr;
    engine::Node* barDialog_ = nullptr;
    engine::Label* dialogPrice_ = nullptr;
    engine::Label* barBalance_ = nullptr;
    engine::MenuItem* barCancel_ = nullptr;
    engine::MenuItem* barConfirm_ = nullptr;
    engine::Sprite* greyedConfirm_ = nullptr;
    engine::Node* releaseDialog_ = nullptr;
    engine::Menu* releaseMenu_ = nullptr;
    engine::Menu* releaseBlocker_ = nullptr;
    engine::Label* releaseBalance_ = nullptr;
};

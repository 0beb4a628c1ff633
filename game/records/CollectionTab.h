#pragma once

#include <memory>
#include <vector>

#include "game/records/FoodDetailPage.h"
#include "game/records/ScrollArrows.h"

namespace engine {
class Label;
class Menu;
class Node;
namespace ui {
class ScrollView;
}
}  // namespace engine
class RecordScene;
struct RecordSceneContext;

// The collection tab of the record scene: every food of the catalogue as a grid of icons
// (question icons for foods not met yet, new marks, barred signs), the known-foods counter, the
// Turu power header, the food detail page with barring and releasing, and the one-time
// tutorial. Built once when the scene is created; the grid is not rebuilt while the scene
// lives, marks and signs change in place. Owned by the scene, its nodes by the tree.
class CollectionTab {
public:
    CollectionTab(const RecordSceneContext& context, RecordScene& scene);

    // The three balance labels (header and both dialogs) show the balance.
    void loadFoodCount();

    // A known food's cell: opens its detail page. Indexes are 0-based.
    void foodBtnCallback(int typeIndex, int foodIndex);
    void foodCloseBtnCallback();

    // The tutorial over the tab, on a first start.
    void tutorialLayer();
    void cancelTutorialLayerBtnCallback();

    engine::Node* deathLayer() const { return deathLayer_; }
    engine::Node* headerLayer() const { return headerLayer_; }
    engine::Node* detailLayer() const { return page_->layer(); }
    engine::Node* tutorialNode() const { return tutorialNode_; }
    engine::Label* balanceLabel() const { return balance_; }
    engine::ui::ScrollView* grid() const { return grid_; }
    ScrollArrows& arrows() { return *arrows_; }
    FoodDetailPage& page() { return *page_; }
    int knownFoods() const { return knownFoods_; }
    int totalFoods() const { return totalFoods_; }

private:
    void buildHeader();
    void buildGrid();
    engine::Node* buildCell(int type, int id);

    const RecordSceneContext& context_;
    RecordScene& scene_;
    engine::Node* headerLayer_ = nullptr;
    engine::Label* balance_ = nullptr;
    engine::Node* deathLayer_ = nullptr;
    engine::ui::ScrollView* grid_ = nullptr;
    std::unique_ptr<ScrollArrows> arrows_;
    std::unique_ptr<FoodDetailPage> page_;
    // The new mark on each known food's cell, by 0-based type and position (null when none).
    std::vector<std::vector<engine::Node*>> newMarks_;
    engine::Node* tutorialNode_ = nullptr;
    engine::Menu* tutorialBlocker_ = nullptr;
    engine::Menu* tutorialMenu_ = nullptr;
    int knownFoods_ = 0;
    int totalFoods_ = 0;
};

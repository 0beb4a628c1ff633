#pragma once

#include <memory>
#include <string>

#include "engine/core/Types.h"
#include "game/gameplay/PanelParts.h"

namespace engine {
class Label;
class Menu;
class MenuItem;
class Node;
class Sprite;
}  // namespace engine
class GameScene;
class Player;
class SmartButton;

// The Turu power panel of the game scene: with 10 points to spend, the player lowers today's
// death chance by a random amount (same food) or swaps today's food for one of two others shown
// as silhouettes (other food). It builds its pages into a node the scene gives it, charges the
// points and hands the outcome back to the game scene it was built for. Owned by that scene
// and reused for the whole run; main thread only.
class TuruPowerLayer {
public:
    enum Mode { kNone = 0, kSameFood = 1, kOtherFood = 2 };

    TuruPowerLayer(engine::Node* root, GameScene* scene);
    ~TuruPowerLayer();

    void show();
    void hide();
    bool isVisible() const { return visible_; }

    // First page.
    void sameFoodBtnCallback();
    void otherFoodBtnCallback();
    void cancelBtnCallback();
    // Second pages.
    void eatLeftBtnCallback();
    void eatRightBtnCallback();
    void okBtnCallback();
    void setChoice();

    int getMode() const { return mode_; }
    int getReduction() const { return reduction_; }
    engine::Node* getRoot() const { return root_; }

private:
    void build();
    void buildFirstPage();
    void buildTexts();
    void buildSecondPages();
    std::string localised(const std::string& name) const { return style_.localised(name); }
    void closeSecondPage(engine::Menu* pageMenu);
    // Charges the cost of a power; with too few points it cancels the panel and says false.
    bool spendPoints();
    // Eats the candidate the scene's take callback picks, then closes the choice page.
    void eatChoice(void (GameScene::*take)());

    Player* player_ = nullptr;
    engine::Node* root_ = nullptr;
    GameScene* scene_ = nullptr;
    engine::Sprite* panelBackground_ = nullptr;
    engine::Sprite* resultBackground_ = nullptr;
    engine::Node* balanceLabel_ = nullptr;
    engine::Label* balanceText_ = nullptr;
    engine::Label* questionLabel_ = nullptr;
    engine::Label* helpLabel_ = nullptr;
    engine::Label* costLabel_ = nullptr;
    engine::Label* sameFoodTextLabel_ = nullptr;
    engine::Label* reductionTextLabel_ = nullptr;
    engine::Label* reductionLabel_ = nullptr;
    engine::Label* otherFoodTextLabel_ = nullptr;
    engine::Label* chooseLabel_ = nullptr;
    engine::Menu* touchBlocker_ = nullptr;
    engine::Menu* optionsMenu_ = nullptr;
    engine::Menu* okMenu_ = nullptr;
    engine::Menu* choiceMenu_ = nullptr;
    int reduction_ = 0;
    int mode_ = kNone;
    engine::MenuItem* leftChoice_ = nullptr;
    engine::MenuItem* rightChoice_ = nullptr;
    SmartButton* overlay_ = nullptr;
    PanelStyle style_;
    bool visible_ = false;
};

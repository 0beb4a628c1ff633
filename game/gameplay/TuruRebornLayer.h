#pragma once

#include <string>

#include "game/gameplay/PanelParts.h"

namespace engine {
class Label;
class Menu;
class Node;
class Sprite;
}  // namespace engine
class GameScene;
class SmartButton;

// The revive panel of the game scene, offered once per run after a death by eating late
// enough in it: the first page asks (revive or give up), the second tells the player it was
// all a bad dream and goes on with OK. It builds its pages into a node the scene gives it and
// hands the answers to that scene, which performs the revive. Owned by the scene; main thread
// only.
class TuruRebornLayer {
public:
    TuruRebornLayer(engine::Node* root, GameScene* scene);
    ~TuruRebornLayer();

    void show();
    // The second page, once the scene has granted the revive.
    void bonusReward();
    void hide();
    bool isVisible() const { return visible_; }

    void bonusRebornBtnCallback();
    void cancelBtnCallback();
    void OKBtnCallback();

    engine::Node* getRoot() const { return root_; }

private:
    void build();
    void closePages();
    std::string localised(const std::string& name) const { return style_.localised(name); }

    engine::Node* root_ = nullptr;
    GameScene* scene_ = nullptr;
    engine::Sprite* askBackground_ = nullptr;
    engine::Sprite* dreamBackground_ = nullptr;
    engine::Label* titleLabel_ = nullptr;
    engine::Label* dreamLabel_ = nullptr;
    engine::Label* dialogLabel_ = nullptr;
    engine::Menu* askMenu_ = nullptr;
    engine::Menu* okMenu_ = nullptr;
    SmartButton* overlay_ = nullptr;
    PanelStyle style_;
    bool visible_ = false;
};

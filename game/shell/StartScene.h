#pragma once

#include <memory>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/shell/AtlasPages.h"

class SmartButton;

// The first start's language choice: a prompt in the played languages and one button each for
// Japanese, Simplified and Traditional Chinese and English (Chinese first in the China
// release). A choice switches the game's language, marks the first start done and fades to the
// home scene a second later; a language whose tables are missing keeps the player here. Opened
// again from the home scene's globe, once a language has been chosen, it also has a back button
// (the back key) that returns home with the language unchanged. A layer on its own scene, owned
// by the director; main thread.
class StartScene : public engine::Layer {
public:
    static constexpr float kLeaveDelay = 1.0f;
    static constexpr float kButtonGap = 25.0f;

    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<StartScene> create();
    bool init();

    // The button of a language code (10, 2 or 1); null for any other code.
    SmartButton* getLanguageButton(int code) const;

    void changeLanguageCallback(int code);
    void gotoTitle(float dt);
    // Back home without a new choice; only offered once a language has been chosen.
    void backBtnCallback();
    // Null on a first start.
    SmartButton* getBackButton() const { return backButton_; }

private:
    SmartButton* addLanguageButton(const char* normal, const char* pressed, int code);

    struct LanguageButton {
        int code;
        SmartButton* button;
    };
    std::vector<LanguageButton> buttons_;
    SmartButton* backButton_ = nullptr;
    bool chosen_ = false;
    // The home and game scenes' pictures (and the tall phone's background shown here), kept
    // loaded so that the home scene that follows needs no wait.
    atlaspages::Hold atlases_;
};

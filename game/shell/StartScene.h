#pragma once

#include <memory>
#include <vector>

#include "engine/scene/Scene.h"

class SmartButton;

// The first start's language choice: a prompt in the three played languages and one button
// each for Japanese, Simplified and Traditional Chinese (Chinese first in the China release).
// A choice switches the game's language, marks the first start done and fades to the home
// scene a second later; a language whose tables are missing keeps the player here. A layer on
// its own scene, owned by the director; main thread.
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

private:
    SmartButton* addLanguageButton(const char* normal, const char* pressed, int code);

    struct LanguageButton {
        int code;
        SmartButton* button;
    };
    std::vector<LanguageButton> buttons_;
    bool chosen_ = false;
};

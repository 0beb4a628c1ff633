#pragma once

#include <memory>

#include "engine/scene/Scene.h"
#include "game/shell/UserConsentListener.h"

// Pushed over the splash scene while the consent question is open: on screen it shows the Java
// part's consent dialog and waits for the answer, which it stores, passes on and then pops
// itself, so the splash scene goes on. An unanswered dialog keeps it on screen. It has no
// content of its own. Owned by the director; main thread.
class ConsentScene : public engine::Scene, public UserConsentListener {
public:
    static std::unique_ptr<ConsentScene> create();
    ConsentScene();

    void onEnter() override;
    void onExit() override;

    void onUserConsentResult(bool granted) override;

private:
    bool answered_ = false;
};

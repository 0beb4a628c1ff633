#include "game/shell/ConsentScene.h"

#include "engine/scene/Director.h"
#include "game/shell/ConsentManager.h"
#include "game/shell/Game.h"
#include "game/shell/GameScenes.h"

std::unique_ptr<ConsentScene> ConsentScene::create() {
    return std::make_unique<ConsentScene>();
}

ConsentScene::ConsentScene() {
    setName("consent");
}

void ConsentScene::onEnter() {
    Scene::onEnter();
    Game::getInstance()->setUserConsentListener(this);
    ConsentManager::getInstance()->showUserConsentDialog();
}

void ConsentScene::onExit() {
    Game* game = Game::getInstance();
    if (game->userConsentListener == this)
        game->setUserConsentListener(nullptr);
    Scene::onExit();
}

void ConsentScene::onUserConsentResult(bool granted) {
    // One answer pops the scene once, however many the Java part sends.
    if (answered_)
        return;
    answered_ = true;
    ConsentManager* consent = ConsentManager::getInstance();
    consent->setUserConsent(granted);
    consent->updateUserConsent();
    engine::Director& director = engine::Director::getInstance();
    if (director.getSceneCount() > 1) {
        director.popScene();
    } else {
        // Started on its own (--scene consent): the launch goes on as after the splash scene.
        director.replaceScene(scenes::splash());
    }
}

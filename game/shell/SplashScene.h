#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/shell/AtlasPages.h"

// The first scene of every launch. Built, it loads the game context and the sprite atlases;
// each time it comes on screen (again when the consent scene over it is popped) it asks for
// the permissions and, where the law asks for it, pushes the consent scene; once the consent
// is known it starts the game's components and, a second later, fades to the language choice
// (first start) or the home scene. It shows no node of its own. Owned by the director; main
// thread.
class SplashScene : public engine::Scene {
public:
    static constexpr float kStartGameDelay = 1.0f;  // from the consent to startGame
    static constexpr float kLeaveDelay = 1.0f;      // from startGame to the next scene

    static std::unique_ptr<SplashScene> create();
    SplashScene();

    // The atlases loaded while the scene is built (names such as "Game-3"): those of the home
    // and game scenes. The record scene loads its own when it is first entered.
    static std::vector<std::string> atlasNames();
    // Their pages (plists) in the language of this picture folder ("ja/", "zh/", ...; see
    // atlaspages), and the atlas of this screen's shape (tablet or tall phone), if any.
    static std::vector<std::string> atlasFiles(const std::string& languageFolder);
    // The same in the context's language.
    static std::vector<std::string> atlasFiles();
    // Loads those not loaded yet, decoded together on worker threads, doing `whileWaiting`
    // meanwhile (see atlaspages::load); returns how many it loaded.
    static int loadAtlases(const std::function<bool()>& whileWaiting = nullptr);
    // The same, kept loaded while the result lives (loaded now, or at its loadMissing).
    static atlaspages::Hold holdAtlases(bool loadNow = true);
    // Starts decoding their pictures on worker threads before the context exists, while the
    // process starts (see engine::TextureCache::prefetch): first those every language loads,
    // then, once the store is open, those of the language the context will start in. The
    // atlas of a screen's shape, small, loads with the others.
    static void prefetchCommonAtlases();
    static void prefetchLanguageAtlases();

    void onEnter() override;

    void startGame(float dt);
    void gotoStart(float dt);
    void gotoTitle(float dt);

private:
    // The home and game scenes' pictures, until the scene that follows holds them.
    atlaspages::Hold atlases_;
};

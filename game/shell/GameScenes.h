#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/shell/AtlasPages.h"

namespace engine {
class Scene;
}

// The one place that knows every scene of the game. Scenes reach each other through the makers
// below instead of through each other's headers, so a scene's header is read only by its own
// files and by this list. The makers are also the framework's scene registry entries, under
// the names "splash", "consent", "start", "home", "moreApps", "game", and "record" and
// "collection" (the record scene on its records or its collection tab), so the host's
// --scene NAME and the first-scene choice of the application delegate can start them. Main
// thread.
namespace scenes {

// --- Makers: a new scene, ready to run -------------------------------------------------------
std::unique_ptr<engine::Scene> splash();
std::unique_ptr<engine::Scene> consent();
// The language choice.
std::unique_ptr<engine::Scene> start();
std::unique_ptr<engine::Scene> home();
std::unique_ptr<engine::Scene> moreApps();
// A fresh life.
std::unique_ptr<engine::Scene> game();
// The record scene on the tab the context's fromJumpButton names; null when it cannot be
// built (the context is not ready).
std::unique_ptr<engine::Scene> records();
std::unique_ptr<engine::Scene> recordsOnRecordsTab();
std::unique_ptr<engine::Scene> recordsOnCollectionTab();

// --- Pictures -----------------------------------------------------------------------------------
// The atlases of the home and game scenes (the splash scene's preload), doing `whileWaiting`
// while they decode (see atlaspages::load); returns how many were loaded now.
int loadAllAtlases(const std::function<bool()>& whileWaiting = nullptr);
// The same kept loaded while the result lives (loaded now, or at its loadMissing): the splash,
// language choice and home scenes hold them, so that the life the home scene starts needs no
// wait for its pictures.
atlaspages::Hold holdAllAtlases(bool loadNow = true);

}  // namespace scenes

// Makes the game's scenes known to the framework's scene registry under their names. Safe to
// call more than once. Main thread.
void registerGameScenes();

// The registry name of a scene on screen ("home", "game", ...): its own name when it has one,
// else what its content shows it is; a transition answers for the scene it leads to. Empty for
// a scene the game does not know.
std::string gameSceneName(const engine::Scene* scene);

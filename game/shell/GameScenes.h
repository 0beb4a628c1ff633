#pragma once

#include <string>

namespace engine {
class Scene;
}

// Makes the game's scenes known to the framework's scene registry under their names ("splash",
// "consent", "start", "home", "moreApps", "game", and "record" and "collection": the record
// scene on its records or its collection tab), so the host's --scene NAME and the
// first-scene choice of the application delegate can start them. Safe to call more than once.
// Main thread.
void registerGameScenes();

// The registry name of a scene on screen ("home", "game", ...): its own name when it has one,
// else what its content shows it is; a transition answers for the scene it leads to. Empty for
// a scene the game does not know.
std::string gameSceneName(const engine::Scene* scene);

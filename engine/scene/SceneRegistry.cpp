/*
 * Maps names to factory functions and runs the matching one for each request; the registry keeps
 * no scene, so the caller owns what it gets.
 */
#include "engine/scene/SceneRegistry.h"

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {

SceneRegistry& SceneRegistry::getInstance() {
    static SceneRegistry registry;
    return registry;
}

void SceneRegistry::registerScene(const std::string& name, Factory factory) {
    // An empty name or function is dropped silently, so create can call whatever it finds.
    if (name.empty() || !factory) {
        return;
    }
    // A name registered twice keeps the later factory.
    factories_[name] = std::move(factory);
}

bool SceneRegistry::has(const std::string& name) const {
    return factories_.count(name) > 0;
}

std::unique_ptr<Scene> SceneRegistry::create(const std::string& name) const {
    auto it = factories_.find(name);
    if (it == factories_.end()) {
        log("SceneRegistry: no scene named %s", name.c_str());
        return nullptr;
    }
    return it->second();
}

std::vector<std::string> SceneRegistry::names() const {
    std::vector<std::string> out;
    // The map's order gives the names sorted.
    for (const auto& [name, factory] : factories_) {
        out.push_back(name);
    }
    return out;
}

}  // namespace engine

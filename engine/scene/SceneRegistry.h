#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scene;

// Scenes that can be started by name (the host's --scene NAME and scripts). The game registers
// its scenes; the desktop host adds the engine's examples. Main thread only.
class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    static SceneRegistry& getInstance();

    void registerScene(const std::string& name, Factory factory);
    bool has(const std::string& name) const;
    // A new scene, or null (logged) for an unknown name.
    std::unique_ptr<Scene> create(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace engine

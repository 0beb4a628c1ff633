#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

// A scene standing in for one whose pictures or fonts have not come yet (the web page fetches
// the later asset packs while the game runs): it draws nothing of its own, has the host show
// its loading screen, and once every pack it waits for is on hand, makes the scene it stands
// for and puts it in its place. Where every pack is on hand (the desktop) the scene is made at
// once and this one never shows. Owned by the director; main thread.
class PackWaitScene : public engine::Scene {
public:
    using Maker = std::function<std::unique_ptr<engine::Scene>()>;

    // The scene `make` builds when `packs` are on hand, else a waiting scene that builds it
    // when they come. `fallback` is made instead when `make` gives nothing.
    static std::unique_ptr<engine::Scene> when(std::vector<std::string> packs, Maker make,
                                               Maker fallback);

    PackWaitScene(std::vector<std::string> packs, Maker make, Maker fallback);

    const std::vector<std::string>& packs() const { return packs_; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

private:
    std::vector<std::string> packs_;
    Maker make_;
    Maker fallback_;
    bool replaced_ = false;
};

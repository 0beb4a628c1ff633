#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Types.h"
#include "game/records/RecordSceneLayout.h"

namespace engine {
class Label;
class Menu;
class MenuItem;
class Node;
class Sprite;
}  // namespace engine

class CollectionManager;
class FoodManager;
class Player;
class RecordManager;

// What every part of the record scene builds with: the context's objects (not owned), the
// language's picture folder and font, and the layout of this screen. Filled once by the scene
// and handed to its tabs by reference; main thread.
struct RecordSceneContext {
    engine::Node* scene = nullptr;  // the scene's layer: dialogs and overlays go here
    engine::Node* paper = nullptr;  // the paper sheet: the tab layers go here
    RecordSceneLayout layout;
    std::string imageFolder;
    std::string fontFile;
    int language = 10;
    FoodManager* catalogue = nullptr;
    RecordManager* records = nullptr;
    CollectionManager* collection = nullptr;
    Player* player = nullptr;

    // A picture of the language's folder ("zh/btn_back_off.png").
    std::string localised(const std::string& name) const { return imageFolder + name; }
    bool chinese() const { return language == 1 || language == 2; }
    // A label in the context's font.
    std::unique_ptr<engine::Label> label(const std::string& text, float size,
                                         const engine::Color3B& color,
                                         const engine::Vec2& anchor) const;
    // The same, added to parent under name at position and z.
    engine::Label* addLabel(engine::Node* parent, const std::string& name, const std::string& text,
                            float size, const engine::Color3B& color, const engine::Vec2& anchor,
                            const engine::Vec2& position, int z = 0) const;
    // A sprite of an atlas frame added to parent under name.
    engine::Sprite* addSprite(engine::Node* parent, const std::string& name,
                              const std::string& frame, const engine::Vec2& position, int z = 0,
                              const engine::Vec2& anchor = engine::Vec2::ANCHOR_MIDDLE) const;
    // An empty node of the screen's size named name, added to parent at z.
    engine::Node* addLayer(engine::Node* parent, const std::string& name, const engine::Size& size,
                           const engine::Vec2& origin, int z) const;
};

// Record-scene colours and sounds.
namespace record_scene {
constexpr engine::Color3B kBlack{0, 0, 0};
constexpr engine::Color3B kRed{255, 0, 0};
// Shows or hides a menu item and lets it take touches or not.
void showItem(engine::MenuItem* item, bool shown);
}  // namespace record_scene

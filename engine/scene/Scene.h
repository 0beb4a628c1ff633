#pragma once

#include <memory>

#include "engine/scene/Node.h"

namespace engine {

// The root of one screen. A scene covers the visible window: its content size is the
// director's window size and its position places its bottom-left corner. The director owns the
// running scene and the scenes pushed below it.
class Scene : public Node {
public:
    Scene();
    static std::unique_ptr<Scene> create();
};

// A full-screen container node, the usual parent of a screen's content.
class Layer : public Node {
public:
    Layer();
    static std::unique_ptr<Layer> create();
};

// A layer filled with one colour (its opacity in the colour's alpha).
class LayerColor : public Layer {
public:
    static std::unique_ptr<LayerColor> create(const Color4B& color);
    static std::unique_ptr<LayerColor> create(const Color4B& color, float width, float height);
    explicit LayerColor(const Color4B& color);
    void draw(Renderer& renderer, const DrawState& state) override;
};

}  // namespace engine

/*
 * Sets up window-sized scenes and layers and paints a coloured layer as one solid quad. The
 * constructors read the director's window size, so that size must be set before a node is made. A
 * coloured layer keeps its colour in the node's own colour and opacity, and draws with the values
 * carried by the draw state.
 */
#include "engine/scene/Scene.h"

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

Scene::Scene() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance().getWinSize());
}

std::unique_ptr<Scene> Scene::create() {
    return std::make_unique<Scene>();
}

Layer::Layer() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance().getWinSize());
}

std::unique_ptr<Layer> Layer::create() {
    return std::make_unique<Layer>();
}

LayerColor::LayerColor(const Color4B& color) {
    setColor(color.rgb());
    setOpacity(color.a);
}

std::unique_ptr<LayerColor> LayerColor::create(const Color4B& color) {
    return std::make_unique<LayerColor>(color);
}

std::unique_ptr<LayerColor> LayerColor::create(const Color4B& color, float width, float height) {
    auto layer = std::make_unique<LayerColor>(color);
    // Replaces the window size set by the Layer constructor.
    layer->setContentSize(Size(width, height));
    return layer;
}

void LayerColor::draw(Renderer& renderer, const DrawState& state) {
    const Size& s = getContentSize();
    // An empty or fully transparent layer submits no quad.
    if (s.width <= 0 || s.height <= 0 || state.opacity == 0) {
        return;
    }
    // Corners go bottom-left, bottom-right, top-left, top-right: a Z, not a ring around the
    // rectangle.
    Vec2 corners[4] = {state.transform.apply({0, 0}), state.transform.apply({s.width, 0}),
                       state.transform.apply({0, s.height}),
                       state.transform.apply({s.width, s.height})};
    renderer.drawSolidQuad(corners, Color4B(state.color, state.opacity));
}

}  // namespace engine

/*
 * Builds the labels, sprites and plain nodes that the record scene is made of. A new node is held
 * by a unique_ptr until addChild takes it over, so the pointer the add functions hand back does
 * not own it and is good only while the node stays in the tree.
 */
#include "game/records/RecordSceneParts.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"

using engine::Label;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

// Uses fontFile as it stands at the call, so the context has to be filled first. The label comes
// back unattached and owned by the caller, who still has to place and add it.
std::unique_ptr<Label> RecordSceneContext::label(const std::string& text, float size,
                                                 const engine::Color3B& color,
                                                 const Vec2& anchor) const {
    auto made = Label::createWithTTF(text, fontFile, size);
    made->setTextColor(engine::Color4B(color));
    made->setAnchorPoint(anchor);
    return made;
}

Label* RecordSceneContext::addLabel(Node* parent, const std::string& name, const std::string& text,
                                    float size, const engine::Color3B& color, const Vec2& anchor,
                                    const Vec2& position, int z) const {
    auto made = label(text, size, color, anchor);
    made->setName(name);
    made->setPosition(position);
    return parent->addChild(std::move(made), z);
}

Sprite* RecordSceneContext::addSprite(Node* parent, const std::string& name,
                                      const std::string& frame, const Vec2& position, int z,
                                      const Vec2& anchor) const {
    auto sprite = Sprite::createWithSpriteFrameName(frame);
    sprite->setName(name);
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(position);
    return parent->addChild(std::move(sprite), z);
}

Node* RecordSceneContext::addLayer(Node* parent, const std::string& name, const engine::Size& size,
                                   const Vec2& origin, int z) const {
    // No anchor is set, so origin applies to the node's default anchor point.
    auto layer = Node::create();
    layer->setName(name);
    layer->setContentSize(size);
    layer->setPosition(origin);
    return parent->addChild(std::move(layer), z);
}

namespace record_scene {

void showItem(engine::MenuItem* item, bool shown) {
    // Both flags change together, so that a hidden item does not go on taking touches.
    item->setVisible(shown);
    item->setEnabled(shown);
}

}  // namespace record_scene

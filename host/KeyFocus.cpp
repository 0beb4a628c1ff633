/*
 * Works out which buttons of a scene can be tapped at this moment and keeps one of them as the
 * focused one. reachable() flattens the node tree into drawing order and filters it; move() sorts
 * that list into reading order and picks a node from it, and draw() paints four bars around the
 * choice. Both call current() first, which looks for the remembered pointer in a fresh list before
 * reading through it, so a node freed between two frames is dropped. All positions are compared in
 * world space.
 */
#include "host/KeyFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScrollView.h"
#include "host/KeyBindings.h"

namespace key_focus {

namespace {

// A touchable node covering this share of the visible screen is a blocker, not a button.
constexpr float kBlockerShare = 0.9f;
constexpr float kRingWidth = 4.0f;
constexpr float kRingGap = 3.0f;
const engine::Color4B kRingColor(255, 140, 0, 255);

engine::Rect visibleArea() {
    const engine::Director& director = engine::Director::getInstance();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const engine::Size size = director.getVisibleSize();
    return engine::Rect(origin.x, origin.y, size.width, size.height);
}

// Takes two opposite corners to world space and orders them with min and abs, so a node mirrored
// by a negative scale still gets a box of positive size.
engine::Rect worldBox(const engine::Node& node) {
    const engine::Size& size = node.getContentSize();
    const engine::Vec2 a = node.convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 b = node.convertToWorldSpace(engine::Vec2(size.width, size.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                        std::abs(b.y - a.y));
}

engine::Vec2 centre(const engine::Node& node) {
    const engine::Rect box = worldBox(node);
    return engine::Vec2(box.getMidX(), box.getMidY());
}

// Nodes in the order they are drawn: children below the node (negative z) first, then the
// node, then the rest of its children.
void inDrawingOrder(engine::Node& node, std::vector<engine::Node*>& out) {
    const std::vector<engine::Node*> children = node.getChildren();
    size_t i = 0;
    // Stops at the first child with a z of 0 or more, so it counts on the children being sorted by
    // z: with -2, -1, 0 and 3, the first two go before the node and the others after it.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        inDrawingOrder(*children[i], out);
    }
    out.push_back(&node);
    for (; i < children.size(); ++i) {
        inDrawingOrder(*children[i], out);
    }
}

// Inside every scrolling list that holds it: a cell scrolled out of view is not under a
// finger.
bool insideItsLists(const engine::Node& node, const engine::Vec2& point) {
    // Climbs all the way to the root, so with one list inside another the point has to lie in
    // both.
    for (const engine::Node* up = node.getParent(); up != nullptr; up = up->getParent()) {
        if (dynamic_cast<const engine::ui::ScrollView*>(up) != nullptr &&
            !worldBox(*up).containsPoint(point)) {
            return false;
        }
    }
    return true;
}

// Reading order: top to bottom (y is up), then left to right, rows a few units apart.
bool readsBefore(engine::Node* a, engine::Node* b) {
    const engine::Vec2 pa = centre(*a), pb = centre(*b);
    if (std::abs(pa.y - pb.y) > 8.0f) {
        return pa.y > pb.y;
    }
    return pa.x < pb.x;
}

}  // namespace

std::vector<engine::Node*> reachable(engine::Scene& scene) {
    std::vector<engine::Node*> drawn;
    inDrawingOrder(scene, drawn);
    const engine::Rect screen = visibleArea();
    const float screenArea = screen.size.width * screen.size.height;
    std::vector<engine::Node*> out;
    for (engine::Node* node : drawn) {
        // A list may take touches itself, but it is no button; its cells come up as nodes of their
        // own.
        if (!key_bindings::isTouchable(*node) ||
            dynamic_cast<engine::ui::ScrollView*>(node) != nullptr) {
            continue;
        }
        const engine::Rect box = worldBox(*node);
        // On a 640 x 960 screen (614400) the limit is about 552960: a 640 x 870 node is a blocker,
        // a 640 x 860 one is still a button. The blocker itself is not kept either.
        if (box.size.width * box.size.height >= kBlockerShare * screenArea) {
            // Everything drawn before a blocker lies under it.
            out.clear();
            continue;
        }
        const engine::Vec2 middle(box.getMidX(), box.getMidY());
        // Only the middle has to be in view: a button partly scrolled out of its list stays in
        // reach until its middle leaves the list.
        if (box.size.width <= 0 || box.size.height <= 0 || !screen.containsPoint(middle) ||
            !insideItsLists(*node, middle)) {
            continue;
        }
        out.push_back(node);
    }
    return out;
}

engine::Node* Focus::current(engine::Scene& scene) {
    if (node_ == nullptr) {
        return nullptr;
    }
    // Only a pointer found in the live tree is touched: the focused node may be gone.
    const std::vector<engine::Node*> nodes = reachable(scene);
    // The order of these tests matters: || stops at the first true one, so getSerial() is called
    // through node_ only after find() has met that pointer in the live list. Moved forward, it
    // could read a freed node.
    if (sceneSerial_ != scene.getSerial() ||
        std::find(nodes.begin(), nodes.end(), node_) == nodes.end() ||
        node_->getSerial() != serial_) {
        clear();
    }
    return node_;
}

bool Focus::move(engine::Scene& scene, Move move) {
    std::vector<engine::Node*> nodes = reachable(scene);
    if (nodes.empty()) {
        clear();
        return false;
    }
    std::stable_sort(nodes.begin(), nodes.end(), readsBefore);
    engine::Node* from = current(scene);
    // Set only after current() has compared the old value; any earlier, a focus left from another
    // scene would pass that test.
    sceneSerial_ = scene.getSerial();
    auto focusOn = [this](engine::Node* node) {
        node_ = node;
        serial_ = node->getSerial();
    };
    if (from == nullptr) {
        // With no ring yet, an arrow only brings it up on the first button, while Previous starts
        // from the last.
        focusOn(move == Move::Previous ? nodes.back() : nodes.front());
        return true;
    }
    if (move == Move::Next || move == Move::Previous) {
        const auto at = std::find(nodes.begin(), nodes.end(), from) - nodes.begin();
        const auto n = static_cast<long>(nodes.size());
        // Adding n - 1 steps back without going below zero: of 4 buttons, Previous from 0 gives (0
        // + 3) % 4 = 3 and Next from 3 gives (3 + 1) % 4 = 0, so the ring wraps at both ends.
        focusOn(nodes[static_cast<size_t>((at + (move == Move::Next ? 1 : n - 1)) % n)]);
        return true;
    }
    // The nearest button the arrow points to, a step across the arrow counting double.
    const engine::Vec2 p = centre(*from);
    engine::Node* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (engine::Node* node : nodes) {
        if (node == from) {
            continue;
        }
        const engine::Vec2 q = centre(*node);
        const float dx = q.x - p.x, dy = q.y - p.y;
        float along = 0, across = 0;
        switch (move) {
            case Move::Up:
                along = dy, across = dx;
                break;
            case Move::Down:
                along = -dy, across = dx;
                break;
            case Move::Right:
                along = dx, across = dy;
                break;
            case Move::Left:
                along = -dx, across = dy;
                break;
            default:
                break;
        }
        // Leaves out buttons behind or level with the focused one, such as a neighbour in the same
        // row for Up.
        if (along <= 1.0f) {
            continue;
        }
        // Going right from (100, 100), a button at (200, 160) scores 100 + 120 = 220 and one at
        // (300, 100) scores 200, so the farther but straighter one wins. On a tie the earlier in
        // reading order stays.
        const float score = along + 2.0f * std::abs(across);
        if (score < bestScore) {
            bestScore = score;
            best = node;
        }
    }
    if (best != nullptr) {
        focusOn(best);
    }
    // With no button that way the ring stays where it is, and the answer is still true because the
    // scene has buttons.
    return true;
}

void Focus::draw(engine::Renderer& renderer) {
    engine::Scene* scene = engine::Director::getInstance().getRunningScene();
    // Checked anew for each frame, so the ring goes as soon as its button is hidden, disabled or
    // covered by a blocker.
    if (node_ == nullptr || scene == nullptr || current(*scene) == nullptr) {
        return;
    }
    const engine::Rect box = worldBox(*node_);
    const float x0 = box.getMinX() - kRingGap, y0 = box.getMinY() - kRingGap;
    const float x1 = box.getMaxX() + kRingGap, y1 = box.getMaxY() + kRingGap;
    const float w = kRingWidth;
    auto bar = [&](float ax, float ay, float bx, float by) {
        const engine::Vec2 corners[4] = {{ax, ay}, {bx, ay}, {ax, by}, {bx, by}};
        renderer.drawSolidQuad(corners, kRingColor);
    };
    // The bottom and top bars reach w further at both ends and fill the corners, so the side bars
    // run only from y0 to y1 and nothing is painted twice.
    bar(x0 - w, y0 - w, x1 + w, y0);  // bottom
    bar(x0 - w, y1, x1 + w, y1 + w);  // top
    bar(x0 - w, y0, x0, y1);          // left
    bar(x1, y0, x1 + w, y1);          // right
}

}  // namespace key_focus

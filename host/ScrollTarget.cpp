/*
 * Finds the list a point scrolls by searching children from last to first before the node itself,
 * so an inner or later list wins; a hidden node rules out everything below it.
 */
#include "host/ScrollTarget.h"

#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/ScrollView.h"

engine::ui::ScrollView* scrollViewAt(engine::Node* node, const engine::Vec2& point) {
    if (node == nullptr || !node->isVisible()) {
        return nullptr;
    }
    std::vector<engine::Node*> children = node->getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto* found = scrollViewAt(*it, point)) {
            return found;
        }
    }
    auto* view = dynamic_cast<engine::ui::ScrollView*>(node);
    return view != nullptr && view->isEnabled() && view->hitTest(point) ? view : nullptr;
}

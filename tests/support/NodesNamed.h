#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"

// Every node below `root` (not `root` itself) named `name`, in drawing order, depth first.
inline std::vector<engine::Node*> nodesNamed(engine::Node* root, const std::string& name) {
    std::vector<engine::Node*> found;
    for (engine::Node* child : root->getChildren()) {
        if (child->getName() == name) {
            found.push_back(child);
        }
        for (engine::Node* inner : nodesNamed(child, name)) {
            found.push_back(inner);
        }
    }
    return found;
}

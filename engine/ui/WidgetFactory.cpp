/*
 * Builds widgets by looking a type name up in a map of creation functions and calling the one it
 * finds. Registration fills the map and the const queries only read it, so a type has to be
 * registered before createWidget() can find it.
 */
#include "engine/ui/WidgetFactory.h"

#include "engine/core/Log.h"

namespace engine::ui {

WidgetFactory& WidgetFactory::getInstance() {
    static WidgetFactory factory;
    return factory;
}

void WidgetFactory::registerType(const std::string& typeName, Creator creator) {
    if (typeName.empty() || !creator) {
        return;
    }
    creators_[typeName] = std::move(creator);
}

bool WidgetFactory::has(const std::string& typeName) const {
    return creators_.count(typeName) != 0;
}

std::unique_ptr<Widget> WidgetFactory::createWidget(const std::string& typeName) const {
    const auto it = creators_.find(typeName);
    if (it == creators_.end()) {
        log("WidgetFactory: no widget type \"%s\"", typeName.c_str());
        return nullptr;
    }
    // A registered creator may itself return null; that passes straight through without a log
    // line.
    return it->second();
}

// Names come out in ascending order, because the map keeps its keys sorted.
std::vector<std::string> WidgetFactory::typeNames() const {
    std::vector<std::string> names;
    for (const auto& entry : creators_) {
        names.push_back(entry.first);
    }
    return names;
}

}  // namespace engine::ui

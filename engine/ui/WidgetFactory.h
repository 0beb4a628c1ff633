#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Widget.h"

namespace engine::ui {

// Widget types that can be created by their type name (layout files, scripts). A widget type
// registers a creation function under its name; creating an unknown name gives null and one
// log line. Main thread only.
class WidgetFactory {
public:
    using Creator = std::function<std::unique_ptr<Widget>()>;

    static WidgetFactory& getInstance();

    // Replaces an earlier registration of the same name; an empty name or creator is ignored.
    void registerType(const std::string& typeName, Creator creator);
    bool has(const std::string& typeName) const;
    std::unique_ptr<Widget> createWidget(const std::string& typeName) const;
    std::vector<std::string> typeNames() const;

private:
    std::map<std::string, Creator> creators_;
};

}  // namespace engine::ui

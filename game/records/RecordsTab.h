#pragma once

#include <memory>

#include "game/records/ScrollArrows.h"

namespace engine {
class Node;
namespace ui {
class ScrollView;
}
}  // namespace engine
struct RecordSceneContext;

// The records tab of the record scene: the latest lives (at most 17), oldest at the top and
// newest at the bottom, in a scrolling list with the four scroll arrows. Built once on the
// paper when the scene is created and never rebuilt; owned by the scene, its nodes by the tree.
class RecordsTab {
public:
    explicit RecordsTab(const RecordSceneContext& context);

    engine::Node* layer() const { return layer_; }
    engine::ui::ScrollView* list() const { return list_; }
    ScrollArrows& arrows() { return *arrows_; }
    int rowCount() const { return rowCount_; }

private:
    engine::Node* layer_ = nullptr;
    engine::ui::ScrollView* list_ = nullptr;
    std::unique_ptr<ScrollArrows> arrows_;
    int rowCount_ = 0;
};

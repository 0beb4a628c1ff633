#pragma once

namespace engine {
class Node;
class Sprite;
namespace ui {
class ScrollView;
}
}  // namespace engine

// The four blinking arrows at the corners of a scrolling list (tags 100 top-left, 101
// top-right, 102 bottom-left, 103 bottom-right): the bottom ones say more lies below, the top
// ones more above. Built on the list's layer and owned by it; the tab calls update with its
// scroll view whenever the inner container moves. Main thread.
class ScrollArrows {
public:
    static constexpr int kTopLeft = 100;
    static constexpr int kTopRight = 101;
    static constexpr int kBottomLeft = 102;
    static constexpr int kBottomRight = 103;
    static constexpr float kFrameSeconds = 0.25f;

    // Arrows on layer with their top edge at topY and their bottom edge at bottomY; the bottom
    // ones show at once when the list is taller than its view.
    ScrollArrows(engine::Node* layer, float topY, float bottomY, bool listOverflows);

    // Once `ready`: the container-moved rule, for lists taller than their view less 100.
    void update(const engine::ui::ScrollView& view);
    void setReady(bool ready) { ready_ = ready; }

    engine::Sprite* arrow(int tag) const;

private:
    engine::Sprite* arrows_[4] = {nullptr, nullptr, nullptr, nullptr};
    bool ready_ = false;
};

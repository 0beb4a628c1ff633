#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Types.h"

namespace engine {
class Node;
}

// What a player sees of a node tree, flattened in drawing order: every text, picture and button
// that is drawn (visible, not faded out, not clipped away), with its box on screen in design
// units. Texts are measured by the glyphs drawn (after wrapping and shrinking), pictures by the
// trimmed part of their frame, buttons by their rectangle. The layout check and the text
// snapshots both read it. Built on the main thread from a tree that is not changing.
struct ScreenItem {
    enum class Kind { TEXT, PICTURE, BUTTON };

    Kind kind = Kind::PICTURE;
    const engine::Node* node = nullptr;
    // The names from the scene down to the node; a nameless node is shown by its kind, and a
    // node whose path was met before gets "#2", "#3"... in drawing order.
    std::string path;
    engine::Rect box;  // on screen, clipped by the lists it scrolls in
    int order = 0;     // drawing order, from 0
    // How many covers (see engine::LayoutRole::COVER) were drawn before it: items are only
    // compared with items of the same level.
    int coverLevel = 0;
    bool inCover = false;   // the item is a cover or part of one
    bool attached = false;  // the item (or an ancestor) is ATTACHED
    // The dialog the item belongs to: the nearest node above it (or itself) that holds a
    // cover among its children; null outside every dialog.
    const engine::Node* dialog = nullptr;
    bool touchable = false;
    bool pictured = false;  // a button that draws a picture (else it is only its rectangle)
    bool enabled = true;
    int z = 0;
    uint8_t opacity = 255;  // as displayed
    // Texts.
    std::string text;
    std::string font;
    float textSize = 0;                // drawn size in design units
    std::vector<engine::Rect> glyphs;  // on screen, unclipped; box is their hull
    // Pictures and buttons: the frame or file shown.
    std::string picture;
};

struct ScreenModel {
    engine::Rect screen;    // the visible part of the design, in design units
    engine::Rect safeArea;  // the screen less the unsafe insets
    std::vector<ScreenItem> items;

    // The drawn items of the tree under root.
    static ScreenModel of(engine::Node* root, const engine::Rect& screen,
                          const engine::Rect& safeArea);
    // Whether item a lies above item b in the tree.
    bool isAncestor(int a, int b) const;
};

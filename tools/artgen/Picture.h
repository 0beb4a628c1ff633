#pragma once

#include <string>
#include <vector>

namespace artgen {

// A straight (not premultiplied) colour with components in 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// How a shape is filled or stroked: nothing, one colour, or a vertical gradient from
// `top` to `bottom` across the shape's bounding box.
struct Paint {
    bool none = true;
    bool gradient = false;
    Rgba top, bottom;
};

// One resolved drawing operation of a picture: every number, colour and text is final.
// Coordinates are picture pixels, x to the right and y downwards.
struct Op {
    enum Kind { Rect, Circle, Ellipse, Poly, Line, Arc, Text, Emoji, Group };
    Kind kind = Rect;
    std::vector<double> v;  // geometry, by kind (see Renderer)
    Paint fill, stroke;
    double width = 0;  // stroke width

    // Text and emoji.
    std::string text;  // UTF-8
    double size = 0;   // font size (text) or target width (emoji)
    std::string font;  // "ja", "zh", "sh" (Noto Sans CJK JP/TC/SC)
    bool bold = true;
    int align = 0;  // -1 left, 0 centre, 1 right
    double maxWidth = 0;
    double lineHeight = 0;
    Paint outline;
    double outlineWidth = 0;
    Paint tint;  // emoji and groups: replace the colour, keep the alpha

    // Groups.
    double opacity = 1;
    Paint shadow;
    double shadowDx = 0, shadowDy = 0, shadowBlur = 0;
    bool flipX = false;
    std::vector<Op> children;
};

// A picture ready to draw: its frame name (with the language directory in front for
// localised pictures), the atlas or plain file it goes to, its size and its operations.
struct Picture {
    std::string name;      // e.g. "zh/btn_eat_off.png" or "food01_003.png"
    std::string baseName;  // the name without the language directory
    std::string atlas;     // atlas name, or "" for a plain image file
    std::string lang;      // "" (Japanese or no text), "zh" or "sh"
    bool localised = false;
    int width = 0, height = 0;
    bool trim = true;
    std::vector<Op> ops;
    std::string source;  // "file:line" of the statement that made it
};

// Canonical text of a picture's operations, used to tell whether it changed.
std::string describe(const Picture& picture);

}  // namespace artgen

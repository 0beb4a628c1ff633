#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Types.h"

namespace engine {
class Label;
class Menu;
class MenuItem;
class Node;
class Sprite;
}  // namespace engine
class SmartButton;

// The pieces the game scene, its dialogs and its Turu panels are built from.

// What every panel of a scene starts from: the language's picture directory and font and the
// screen's centre and size, read from the game context when the panel is built.
struct PanelStyle {
    std::string languageDirectory;
    std::string fontFile;
    engine::Vec2 centre;
    engine::Size screen;
    bool chinese = false;  // the play language is one of the two Chinese scripts

    static PanelStyle current();
    // A picture name under the language directory.
    std::string localised(const std::string& name) const { return languageDirectory + name; }
};

// A panel's menu shown and taking taps, or hidden and deaf.
void showMenu(engine::Menu* menu, bool shown);
// A scene's menu kept visible but faded in or out (so fade actions can bring it in), taking
// taps only while shown.
void fadeMenu(engine::Menu* menu, bool shown);

// Where the middle of the first run of ideographic spaces (the blank a text leaves for a
// number drawn over it) lies, across from the centre of a centred label: 0 when the text has
// none. Each line of a centred label is centred on its own, so the blank's line is measured.
float blankCentre(const engine::Label* label, const std::string& fontFile);

// A full-screen picture ("black.png" dims, "none.png" is clear) stretched over the screen. It
// covers what was drawn before it on purpose (engine::LayoutRole::COVER), as the blocker and the
// overlay below do.
std::unique_ptr<engine::Sprite> screenCover(const std::string& file, float width, float height);

// A clear menu over the whole screen, named "touchBlocker", that keeps touches off what lies
// below it; added to parent at z.
engine::Menu* addTouchBlocker(engine::Node* parent, int z, float width, float height);

// The dimming "overlay" of a panel: "black.png" stretched over the screen around centre at the
// given opacity, swallowing taps.
std::unique_ptr<SmartButton> dimOverlay(const engine::Vec2& centre, const engine::Size& screen,
                                        uint8_t opacity);

// An empty menu named name at the origin of parent, added at z.
engine::Menu* addPanelMenu(engine::Node* parent, const std::string& name, int z);

// A button of two sprite frames (normal, pressed) named name at position in menu.
engine::MenuItem* addFrameButton(engine::Menu* menu, const std::string& normal,
                                 const std::string& pressed, const engine::Vec2& position,
                                 const std::string& name, std::function<void()> handler);

// The same, shrinking (or growing) to pressedZoom of its size while pressed.
engine::MenuItem* addZoomingFrameButton(engine::Menu* menu, const std::string& normal,
                                        const std::string& pressed, const engine::Vec2& position,
                                        const std::string& name, float pressedZoom,
                                        std::function<void()> handler);

// A centred text of a Turu panel standing on position (anchored at its middle bottom).
engine::Label* addPanelLabel(engine::Node* parent, const std::string& content,
                             const std::string& fontFile, float size, const engine::Color3B& color,
                             const std::string& name, const engine::Vec2& position, int z);

#include "host/KeyBindings.h"

#include <cctype>
#include <map>
#include <utility>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"
#include "engine/ui/Menu.h"
#include "engine/ui/Widget.h"
#include "game/shell/GameScenes.h"

namespace key_bindings {

namespace {

// `key` and `ctrl` must both match, so Q without Ctrl finds no row, and neither does Ctrl+N. An
// engineKey of OTHER means that press sends no key event to the engine.
struct KeyRow {
    const char* name;
    Key key;
    bool ctrl;
    Action action;
    engine::KeyCode engineKey;
};

// Every key the game answers. Enter and Space are the main button (eat, else the next day);
// Esc is the phone's back key.
const KeyRow kKeys[] = {
    {"enter", Key::Enter, false, Action::Primary, engine::KeyCode::ENTER},
    {"space", Key::Space, false, Action::Primary, engine::KeyCode::SPACE},
    {"backspace", Key::Backspace, false, Action::Skip, engine::KeyCode::OTHER},
    {"n", Key::N, false, Action::Skip, engine::KeyCode::OTHER},
    {"right", Key::Right, false, Action::FocusRight, engine::KeyCode::RIGHT},
    {"left", Key::Left, false, Action::FocusLeft, engine::KeyCode::LEFT},
    {"up", Key::Up, false, Action::FocusUp, engine::KeyCode::UP},
    {"down", Key::Down, false, Action::FocusDown, engine::KeyCode::DOWN},
    {"tab", Key::Tab, false, Action::FocusNext, engine::KeyCode::OTHER},
    {"shift+tab", Key::BackTab, false, Action::FocusPrevious, engine::KeyCode::OTHER},
    {"t", Key::T, false, Action::TuruPower, engine::KeyCode::OTHER},
    {"back", Key::Back, false, Action::Back, engine::KeyCode::BACK},
    {"f11", Key::F11, false, Action::FullScreen, engine::KeyCode::F11},
    {"ctrl+q", Key::Q, true, Action::Quit, engine::KeyCode::OTHER},
};

// Has no engine key: a pad press acts only through its action.
struct PadRow {
    const char* name;
    PadButton button;
    Action action;
};

// The pad as hostKeyHelp() tells it.
const PadRow kPad[] = {
    {"a", PadButton::A, Action::Primary},
    {"x", PadButton::X, Action::Skip},
    {"y", PadButton::Y, Action::TuruPower},
    {"b", PadButton::B, Action::Back},
    {"start", PadButton::Start, Action::NextDay},
    {"leftshoulder", PadButton::LeftShoulder, Action::Skip},
    {"rightshoulder", PadButton::RightShoulder, Action::TuruPower},
    {"dpup", PadButton::DpadUp, Action::FocusUp},
    {"dpdown", PadButton::DpadDown, Action::FocusDown},
    {"dpleft", PadButton::DpadLeft, Action::FocusLeft},
    {"dpright", PadButton::DpadRight, Action::FocusRight},
};

using SceneTable = std::map<Action, std::vector<std::string>>;

// The buttons of each scene, named after their handlers. Dialogs and panels come first, the
// topmost first: while one is open the scene's own buttons lie under its blocker.
const std::map<std::string, SceneTable>& table() {
    static const std::map<std::string, SceneTable> scenes = {
        {"game",
         {
             // The messages' OK (the reward, the revive's result, the Turu power's result),
             // then the day's buttons.
             {Action::Primary, {"rewardOk", "OK", "ok", "eat", "nextDay", "retry"}},
             {Action::Skip, {"notEat"}},
             {Action::NextDay, {"nextDay"}},
             {Action::TuruPower, {"turuPower"}},
             // The review prompt, the points-bonus dialog, the reward message, the revive
             // panel (its ask and its message), the Turu power panel (its first page and its
             // result), then home.
             {Action::Back,
              {"reviewDialogCancel", "bonusCancel", "rewardOk", "OK", "cancel", "ok", "home"}},
         }},
        {"record",
         {
             // The tutorial, the timed bonus dialog, the bar and release dialogs, the food's
             // detail page, the online ranking panel, then home.
             {Action::Back,
              {"cancelTutorialLayer", "bonusCancel", "noEatConfirmCancel", "eatConfirmCancel",
               "foodClose", "onlineRankingClose", "home"}},
         }},
        {"home", {{Action::Primary, {"start"}}}},
        {"moreApps", {{Action::Back, {"back"}}}},
        // The language choice opened from home; a first start has no back button.
        {"start", {{Action::Back, {"back"}}}},
    };
    return scenes;
}

std::string lower(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Adds a node before its descendants and goes through siblings in getChildren order;
// touchableNamed depends on this order when it searches from the end. The starting node itself is
// not compared.
void collectNamed(engine::Node& node, const std::string& name, std::vector<engine::Node*>& out) {
    for (engine::Node* child : node.getChildren()) {
        if (child->getName() == name) {
            out.push_back(child);
        }
        collectNamed(*child, name, out);
    }
}

}  // namespace

Action actionFor(const Input& input) {
    // Key and PadButton values overlap: Key::Enter and PadButton::A are both 0. `pad` must
    // therefore choose the table before `code` is compared.
    if (input.pad) {
        for (const PadRow& row : kPad) {
            if (static_cast<int>(row.button) == input.code) {
                return row.action;
            }
        }
        return Action::None;
    }
    for (const KeyRow& row : kKeys) {
        if (static_cast<int>(row.key) == input.code && row.ctrl == input.ctrl) {
            return row.action;
        }
    }
    return Action::None;
}

const std::vector<std::string>& buttonsFor(const std::string& scene, Action action) {
    // A lasting empty list, so that a scene or action without an entry can still return a
    // reference. "home" with Skip gives this list; "game" with NextDay gives "nextDay".
    static const std::vector<std::string> none;
    auto s = table().find(scene);
    if (s == table().end()) {
        return none;
    }
    auto a = s->second.find(action);
    return a == s->second.end() ? none : a->second;
}

bool keyByName(const std::string& name, Input& input) {
    std::string n = lower(name);
    // Maps the other common names to the ones in the table, after lowering the case: "ESC" becomes
    // "back". `input` is not touched when the name is unknown.
    if (n == "esc" || n == "escape") {
        n = "back";
    } else if (n == "return") {
        n = "enter";
    }
    for (const KeyRow& row : kKeys) {
        if (n == row.name) {
            input = Input::key(row.key, row.ctrl);
            return true;
        }
    }
    return false;
}

bool padButtonByName(const std::string& name, Input& input) {
    const std::string n = lower(name);
    for (const PadRow& row : kPad) {
        if (n == row.name) {
            input = Input::padButton(row.button);
            return true;
        }
    }
    return false;
}

// The reverse of keyByName and padButtonByName. It returns the table's own name, so an input read
// from "esc" comes back as "back", which keyByName also accepts.
std::string nameOf(const Input& input) {
    if (input.pad) {
        for (const PadRow& row : kPad) {
            if (static_cast<int>(row.button) == input.code) {
                return row.name;
            }
        }
        return {};
    }
    for (const KeyRow& row : kKeys) {
        if (static_cast<int>(row.key) == input.code && row.ctrl == input.ctrl) {
            return row.name;
        }
    }
    return {};
}

bool isTouchable(const engine::Node& node) {
    if (!node.isVisibleInTree() || node.getDisplayedOpacity() == 0) {
        return false;
    }
    // A widget is decided here by its own two flags; the menu test below is for nodes that are not
    // widgets.
    if (const auto* widget = dynamic_cast<const engine::ui::Widget*>(&node)) {
        return widget->isTouchEnabled() && widget->isEnabled();
    }
    if (const auto* item = dynamic_cast<const engine::MenuItem*>(&node)) {
        // An item whose parent is not a Menu gives nullptr here, and its own enabled state then
        // decides.
        const auto* menu = dynamic_cast<const engine::Menu*>(item->getParent());
        return item->isEnabled() && (menu == nullptr || menu->isEnabled());
    }
    return false;
}

engine::Node* touchableNamed(engine::Node& root, const std::string& name) {
    std::vector<engine::Node*> named;
    collectNamed(root, name, named);
    // Searches from the end so the last match wins, skipping hidden or disabled nodes of the same
    // name.
    for (auto it = named.rbegin(); it != named.rend(); ++it) {
        if (isTouchable(**it)) {
            return *it;
        }
    }
    return nullptr;
}

key_focus::Focus& focus() {
    static key_focus::Focus ring;
    return ring;
}

void installFocusRing() {
    engine::Director::getInstance().setOverlay(
        [](engine::Renderer& renderer) { focus().draw(renderer); });
}

void pointerUsed() {
    if (focus().shown()) {
        focus().clear();
        engine::Director::getInstance().setNeedsRedraw();
    }
}

namespace {

void tapMiddleOf(engine::Node& button) {
    const engine::Size& size = button.getContentSize();
    engine::Director::getInstance().tap(
        button.convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
}

key_focus::Move focusMove(Action action) {
    switch (action) {
        case Action::FocusPrevious:
            return key_focus::Move::Previous;
        case Action::FocusUp:
            return key_focus::Move::Up;
        case Action::FocusDown:
            return key_focus::Move::Down;
        case Action::FocusLeft:
            return key_focus::Move::Left;
        case Action::FocusRight:
            return key_focus::Move::Right;
        default:
            return key_focus::Move::Next;
    }
}

}  // namespace

Effects press(const Input& input) {
    engine::Director& director = engine::Director::getInstance();
    Effects effects;
    if (!input.pad) {
        for (const KeyRow& row : kKeys) {
            if (static_cast<int>(row.key) == input.code && row.ctrl == input.ctrl &&
                row.engineKey != engine::KeyCode::OTHER) {
                director.injectKey(row.engineKey);
                break;
            }
        }
    }
    const Action action = actionFor(input);
    if (action == Action::Quit) {
        effects.quit = true;
        director.end();
        return effects;
    }
    if (action == Action::FullScreen) {
        effects.fullScreen = true;
        return effects;
    }
    engine::Scene* scene = director.getRunningScene();
    // A scene fading in or out takes no taps from keys: the player cannot see it yet.
    if (action == Action::None || scene == nullptr ||
        dynamic_cast<engine::TransitionScene*>(scene) != nullptr) {
        return effects;
    }
    engine::Node* focused = focus().current(*scene);
    // With no ring shown the right arrow keeps its old meaning, the next day.
    Action act = action == Action::FocusRight && focused == nullptr ? Action::NextDay : action;
    if (act >= Action::FocusNext) {
        focus().move(*scene, focusMove(act));
        director.setNeedsRedraw();
        return effects;
    }
    // Enter, Space and A tap the focused button; the ring stays on it.
    if (act == Action::Primary && focused != nullptr) {
        tapMiddleOf(*focused);
        effects.tapped = true;
        return effects;
    }
    for (const std::string& name : buttonsFor(gameSceneName(scene), act)) {
        if (engine::Node* button = touchableNamed(*scene, name)) {
            tapMiddleOf(*button);
            effects.tapped = true;
            break;
        }
    }
    return effects;
}

}  // namespace key_bindings

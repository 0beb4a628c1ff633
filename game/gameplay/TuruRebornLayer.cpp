/*
 * Holds two pages in one node and shows one at a time: the question with its two buttons, and the
 * dream text with OK. show() opens the first; the revive button only asks the scene, and the
 * second page appears when bonusReward() is called. Cancel and OK both close everything through
 * closePages() before they report to the scene. The panel itself changes no player data.
 */
#include "game/gameplay/TuruRebornLayer.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/SmartButton.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/PanelParts.h"

using engine::Label;
using engine::Menu;
using engine::MenuItem;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {
constexpr uint8_t kOverlayOpacity = 200;
constexpr int kZText = 20;
}  // namespace

TuruRebornLayer::TuruRebornLayer(Node* root, GameScene* scene)
    : root_(root), scene_(scene), style_(PanelStyle::current()) {
    build();
}

TuruRebornLayer::~TuruRebornLayer() = default;

// Both pages are built together and none is hidden here; show(), bonusReward() and closePages()
// decide what is seen. The local helpers add each node to root_, which owns it, and the members
// keep plain pointers for switching pages.
void TuruRebornLayer::build() {
    const Vec2 C = style_.centre;
    const engine::Size screen = style_.screen;

    overlay_ = root_->addChild(dimOverlay(C, screen, kOverlayOpacity), 0);

    auto sprite = [this](const std::string& frame, const char* name, const Vec2& position) {
        auto made = Sprite::createWithSpriteFrameName(localised(frame));
        made->setName(name);
        made->setPosition(position);
        return root_->addChild(std::move(made), 0);
    };
    auto label = [this](const std::string& key, float size, const char* name,
                        const Vec2& position) {
        return addPanelLabel(root_, LocalizedString(key), style_.fontFile, size,
                             engine::Color3B::BLACK, name, position, kZText);
    };
    auto menu = [this](const char* name) { return addPanelMenu(root_, name, 0); };
    auto button = [this](Menu* parent, const std::string& normal, const std::string& pressed,
                         const Vec2& position, const char* name, std::function<void()> handler) {
        addFrameButton(parent, localised(normal), localised(pressed), position, name,
                       std::move(handler));
    };

    askBackground_ = sprite("turupower/turupwr_bg2.png", "askBackground", Vec2(C.x, C.y + 80));
    // Placed relative to the background, which must therefore exist first. With the centre at
    // (320, 480) the background is at (320, 560) and the title at (405, 605).
    titleLabel_ =
        label("TURU_REBORN_TITLE", 28, "titleLabel", askBackground_->getPosition() + Vec2(85, 45));
    askMenu_ = menu("askMenu");
    button(askMenu_, "turupower/btn_reborn_off.png", "turupower/btn_reborn_on.png",
           Vec2(C.x, C.y + 40), "bonusReborn", [this] { bonusRebornBtnCallback(); });
    button(askMenu_, "turupower/btn_reborn_cancel_off.png", "turupower/btn_reborn_cancel_on.png",
           Vec2(C.x, C.y - 50), "cancel", [this] { cancelBtnCallback(); });

    dreamBackground_ = sprite("turupower/turupwr_bg.png", "dreamBackground", Vec2(C.x, C.y + 80));
    dreamLabel_ = label("TURU_REBORN_BAD_DREAM", 28, "dreamLabel", Vec2(C.x, C.y + 80));
    dialogLabel_ = label("TURU_REBORN_DIALOG", 40, "dialogLabel", Vec2(C.x, C.y - 20));
    okMenu_ = menu("okMenu");
    button(okMenu_, "turupower/btn_ok_off.png", "turupower/btn_ok_on.png", Vec2(C.x, C.y - 110),
           "OK", [this] { OKBtnCallback(); });
}

// Sets the nodes of both pages, not just the first, so the panel opens on the question even if the
// last visit ended on the dream page. The overlay needs its opacity and taps back because
// closePages() removed them.
void TuruRebornLayer::show() {
    root_->setVisible(true);
    askBackground_->setVisible(true);
    titleLabel_->setVisible(true);
    showMenu(askMenu_, true);
    dreamBackground_->setVisible(false);
    dreamLabel_->setVisible(false);
    dialogLabel_->setVisible(false);
    showMenu(okMenu_, false);
    overlay_->setOpacity(kOverlayOpacity);
    overlay_->setEnabled(true);
    visible_ = true;
}

// Swaps the pages but leaves the overlay and visible_ alone, so it relies on an earlier show().
// After closePages() it would bring up the page without dimming, and isVisible() would still
// answer false.
void TuruRebornLayer::bonusReward() {
    root_->setVisible(true);
    askBackground_->setVisible(false);
    titleLabel_->setVisible(false);
    showMenu(askMenu_, false);
    dreamBackground_->setVisible(true);
    dreamLabel_->setVisible(true);
    dialogLabel_->setVisible(true);
    showMenu(okMenu_, true);
}

// Hides each node as well as the root, so that making root_ visible again does not by itself bring
// a page back. Calling it on a closed panel changes nothing.
void TuruRebornLayer::closePages() {
    for (Node* node : std::initializer_list<Node*>{askBackground_, titleLabel_, dreamBackground_,
                                                   dreamLabel_, dialogLabel_}) {
        node->setVisible(false);
    }
    showMenu(askMenu_, false);
    showMenu(okMenu_, false);
    overlay_->setOpacity(0);
    overlay_->setEnabled(false);
    root_->setVisible(false);
    visible_ = false;
}

void TuruRebornLayer::hide() {
    closePages();
}

// The panel stays open on the question, since the answer lies with the scene.
void TuruRebornLayer::bonusRebornBtnCallback() {
    scene_->turuRebornBonusBtnCallback();
}

// Closing comes first, so isVisible() already answers false when the scene is called, and a page
// the scene opens from its callback is not closed again afterwards. OKBtnCallback() keeps the same
// order.
void TuruRebornLayer::cancelBtnCallback() {
    closePages();
    scene_->turuRebornCancelBtnCallback();
}

void TuruRebornLayer::OKBtnCallback() {
    closePages();
    scene_->turuRebornOKBtnCallback();
}

/*
 * Builds a white page with a back button and shows on it a web view lent by Game. The view is not
 * touched while the layer is built: onEnter takes it, and giveBackWebView returns it when the exit
 * transition starts or, failing that, on destruction. A non-null webView_ marks the loan as open.
 */
#include "game/shell/MoreAppScene.h"

#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/WebView.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/shell/Game.h"
#include "game/shell/GameScenes.h"

using engine::Vec2;

namespace {

constexpr const char* kBackImage = "btn_moreapps_back.png";
constexpr const char* kNothingToShow = "TEXT_MORE_APPS_EMPTY";
constexpr float kCaptionSize = 26.0f;

}  // namespace

std::unique_ptr<engine::Scene> MoreAppScene::scene() {
    auto scene = engine::Scene::create();
    scene->setName("moreApps");
    // If init fails, the caller still gets a scene, only without the layer.
    if (auto layer = create())
        scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<MoreAppScene> MoreAppScene::create() {
    auto layer = std::make_unique<MoreAppScene>();
    if (!layer->init())
        return nullptr;
    return layer;
}

MoreAppScene::~MoreAppScene() {
    // Destroyed while still on screen (the process ending): the view goes back all the same.
    giveBackWebView();
}

bool MoreAppScene::init() {
    setName("MoreAppScene");
    const engine::Size screen = Game::SCREEN_SIZE;
    auto white = engine::LayerColor::create(engine::Color4B::WHITE, screen.width, screen.height);
    white->setName("white");
    white->setPosition(Vec2(0, 0));
    addChild(std::move(white), kZWhite);

    auto back = engine::ui::Button::create(kBackImage);
    back->setName("back");
    back->setAnchorPoint(Vec2::ANCHOR_TOP_RIGHT);
    back->setPosition(Vec2(screen.width - kBackMargin, Game::SCREEN_SAFE_TOP - kBackMargin));
    back->addClickEventListener([this](engine::Node*) { backBtnCallback(); });
    backButton_ = addChild(std::move(back), kZBack);
    return true;
}

void MoreAppScene::onEnter() {
    Layer::onEnter();
    // A view still held is kept: taking another would overwrite the pointer to the first, which
    // could then not be given back.
    if (webView_ != nullptr)
        return;
    std::unique_ptr<engine::ui::WebView> view = Game::getInstance()->takeMoreAppsView();
    if (!view)
        return;
    // Anchored at its bottom middle, the view reaches from y 0 to 50 units below the safe top: a
    // safe top of 1100 gives a height of 1050.
    view->setContentSize(
        engine::Size(Game::SCREEN_SIZE.width, Game::SCREEN_SAFE_TOP - kWebViewTopMargin));
    view->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    view->setPosition(Vec2(Game::SCREEN_CENTER.x, 0));
    // The view was made before a first start chose the language: its own line follows the
    // language of this visit.
    view->setCaptionFont(Game::getInstance()->fontFile, kCaptionSize);
    view->setPlaceholder(LocalizedString(kNothingToShow));
    view->setVisible(true);
    webView_ = addChild(std::move(view), kZWebView);
}

void MoreAppScene::onExitTransitionDidStart() {
    Layer::onExitTransitionDidStart();
    giveBackWebView();
}

// Clearing webView_ makes a second call do nothing, such as the destructor's after a normal exit.
void MoreAppScene::giveBackWebView() {
    if (webView_ == nullptr)
        return;
    webView_->setVisible(false);
    std::unique_ptr<engine::Node> node = detachChild(webView_);
    webView_ = nullptr;
    auto* view = dynamic_cast<engine::ui::WebView*>(node.get());
    if (view != nullptr) {
        // Ownership moves from node to the typed pointer; without the release both would delete
        // the view. If the cast fails, node destroys the object at the end of the function.
        node.release();
        Game::getInstance()->returnMoreAppsView(std::unique_ptr<engine::ui::WebView>(view));
    }
}

void MoreAppScene::backBtnCallback() {
    // Disabled for good, so that a second tap during the leave cannot pop another scene.
    backButton_->setEnabled(false);
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    engine::Director& director = engine::Director::getInstance();
    if (director.getSceneCount() > 1) {
        director.popScene();
    } else {
        // Opened on its own (--scene moreApps): there is no home scene below to go back to.
        director.replaceSceneWithFade(scenes::home());
    }
}

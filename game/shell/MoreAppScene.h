#pragma once

#include <memory>

#include "engine/scene/Scene.h"

namespace engine::ui {
class Button;
class WebView;
}  // namespace engine::ui

// The more-apps page, pushed over the home scene: a white page showing the catalogue of the
// maker's other apps in the one web view the game context created at start, and a back button
// that pops it. The web view is borrowed from the context while the page is on screen and given
// back, hidden, when it leaves. A layer on its own scene, owned by the director; main thread.
class MoreAppScene : public engine::Layer {
public:
    static constexpr int kZWhite = 0;
    static constexpr int kZWebView = 10000;
    static constexpr int kZBack = 3000;
    static constexpr float kBackMargin = 6.0f;
    static constexpr float kWebViewTopMargin = 50.0f;

    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<MoreAppScene> create();
    bool init();
    ~MoreAppScene() override;

    void onEnter() override;
    void onExitTransitionDidStart() override;

    void backBtnCallback();

    // The borrowed web view while the page is on screen, else null.
    engine::ui::WebView* getWebView() const { return webView_; }

private:
    void giveBackWebView();

    engine::ui::Button* backButton_ = nullptr;
    engine::ui::WebView* webView_ = nullptr;
};

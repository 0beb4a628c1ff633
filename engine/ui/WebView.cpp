/*
 * Shows an address or a placeholder as a centred caption on a plain panel and hands taps to
 * OpenUrl. loadURL stores the address, updates the caption and schedules a callback that marks the
 * load finished and tells the listener.
 */
#include "engine/ui/WebView.h"

#include "engine/platform/OpenUrl.h"
#include "engine/render/Label.h"
#include "engine/render/Renderer.h"

namespace engine::ui {

WebView::WebView() {
    auto caption = Label::createWithTTF("", "", 20);
    caption->setTextColor(Color4B(90, 90, 90, 255));
    caption->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
    caption_ = addChild(std::move(caption));
    setTouchEnabled(true);
    // This takes the widget's single click slot; adding another click listener replaces the
    // opening of the browser.
    addClickEventListener([this](Node*) { openInBrowser(); });
}

WebView::~WebView() = default;

std::unique_ptr<WebView> WebView::create() {
    return std::make_unique<WebView>();
}

void WebView::loadURL(const std::string& url) {
    url_ = url;
    loaded_ = false;
    showCaption();
    scheduleOnce(
        [this](float) {
            // Set before the listener runs, so isLoaded() is already true inside it. The listener
            // is copied first, which lets it install another one while it is running.
            loaded_ = true;
            if (auto cb = onFinished_) {
                cb(this, url_);
            }
        },
        0.0f, "web-view-load");
}

void WebView::setPlaceholder(const std::string& text) {
    placeholder_ = text;
    showCaption();
}

void WebView::setCaptionFont(const std::string& fontFile, float size) {
    caption_->setFontFile(fontFile);
    caption_->setFontSize(size);
    onContentSizeChanged();
}

void WebView::showCaption() {
    caption_->setString(url_.empty() ? placeholder_ : url_);
    onContentSizeChanged();
}

bool WebView::openInBrowser() {
    return !url_.empty() && OpenUrl::open(url_);
}

void WebView::reload() {
    if (!url_.empty()) {
        loadURL(url_);
    }
}

void WebView::onContentSizeChanged() {
    const Size& s = getContentSize();
    // Leaves 10 units on each side: a width of 300 gives a caption 280 wide, centred at 150.
    // Widths under 20 are held at zero instead of going negative.
    caption_->setDimensions(std::max(0.0f, s.width - 20.0f), 0);
    caption_->setPosition(s.width / 2.0f, s.height / 2.0f);
}

void WebView::draw(Renderer& renderer, const DrawState& state) {
    const Size& s = getContentSize();
    if (s.width <= 0 || s.height <= 0) {
        return;
    }
    const AffineTransform& t = state.transform;
    // The corners go in row by row, not around the outline, and are transformed here so the panel
    // follows the node's rotation and scale.
    Vec2 corners[4] = {t.apply({0, 0}), t.apply({s.width, 0}), t.apply({0, s.height}),
                       t.apply({s.width, s.height})};
    renderer.drawSolidQuad(corners, Color4B(245, 245, 240, state.opacity));
}

}  // namespace engine::ui

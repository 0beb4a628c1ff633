#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class Label;
}

namespace engine::ui {

// The desktop stand-in for a web page view: it remembers the address it was asked to load and
// shows it on a pale panel of its size; nothing is fetched. "Loading" finishes on the next frame
// and reports to the finish listener, so code that waits for a page works as on the phone. A
// tap opens the address in the desktop's browser (through OpenUrl), never anything by itself;
// with no address the panel shows the placeholder line instead.
class WebView : public Widget {
public:
    using Callback = std::function<void(WebView* sender, const std::string& url)>;

    WebView();
    ~WebView() override;
    static std::unique_ptr<WebView> create();

    void loadURL(const std::string& url);
    const std::string& getURL() const { return url_; }
    void reload();
    bool isLoaded() const { return loaded_; }
    void setScalesPageToFit(bool fit) { scalesPageToFit_ = fit; }
    void setOnDidFinishLoading(Callback callback) { onFinished_ = std::move(callback); }

    // The line shown while no address is loaded, and the font of the panel's text.
    void setPlaceholder(const std::string& text);
    void setCaptionFont(const std::string& fontFile, float size);
    const Label* getCaption() const { return caption_; }
    // What a tap does: opens the address in the browser; false when there is none.
    bool openInBrowser();

    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    void onContentSizeChanged() override;

private:
    void showCaption();

    std::string url_;
    std::string placeholder_;
    bool loaded_ = false;
    bool scalesPageToFit_ = false;
    Callback onFinished_;
    Label* caption_ = nullptr;
};

}  // namespace engine::ui

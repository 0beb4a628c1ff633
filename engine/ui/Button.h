#pragma once

#include <memory>
#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

namespace engine::ui {

// A button widget with normal, pressed and disabled pictures (image files or sprite frames),
// an optional title, and a click listener. Pressed, it shows the pressed picture, zoomed by the
// zoom scale when the pressed action is on; without a pressed picture the normal one zooms. A
// disabled button shows its disabled picture (or the normal one greyed) and takes no touches.
// The hit test is its rectangle. Touch is on from creation.
class Button : public Widget {
public:
    Button();
    ~Button() override;

    static std::unique_ptr<Button> create();
    static std::unique_ptr<Button> create(const std::string& normalImage,
                                          const std::string& selectedImage = "",
                                          const std::string& disableImage = "",
                                          TextureResType texType = TextureResType::LOCAL);

    void loadTextures(const std::string& normal, const std::string& selected,
                      const std::string& disabled = "",
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& normal,
                           TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected,
                            TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled,
                             TextureResType texType = TextureResType::LOCAL);

    // Zoom while pressed: scale 1 + zoomScale (default 0.1).
    void setPressedActionEnabled(bool enabled);
    bool isPressedActionEnabled() const { return pressedActionEnabled_; }
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleFontName(const std::string& font);
    void setTitleFontSize(float size);
    void setTitleColor(const Color3B& color);
    Label* getTitleRenderer() const { return title_; }

    Sprite* getRendererNormal() const { return normal_; }
    Sprite* getRendererClicked() const { return pressed_; }
    Sprite* getRendererDisabled() const { return disabled_; }
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    void ignoreContentAdaptWithSize(bool ignore) override;

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onContentSizeChanged() override;

private:
    bool loadInto(Sprite* sprite, const std::string& name, TextureResType type);
    void updateContentSize();
    void placeRenderers();

    Sprite* normal_ = nullptr;
    Sprite* pressed_ = nullptr;
    Sprite* disabled_ = nullptr;
    Label* title_ = nullptr;
    bool normalLoaded_ = false;
    bool pressedLoaded_ = false;
    bool disabledLoaded_ = false;
    bool pressedActionEnabled_ = false;
    float zoomScale_ = 0.1f;
    std::string titleFont_;
    float titleSize_ = 14.0f;
    Color3B titleColor_ = Color3B::WHITE;
    bool sizing_ = false;
};

}  // namespace engine::ui

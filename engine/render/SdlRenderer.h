#pragma once

#include <memory>

#include "engine/render/Renderer.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

// The SDL backend. On a window it uses SDL's own renderer (accelerated when it can) and lets SDL
// letterbox the frame into the window; offscreen it draws with SDL's software renderer into a
// surface of the frame size, which needs no display. Both run the same drawing code.
class SdlRenderer : public Renderer {
public:
    // A renderer on a window; the frame (logical) size is letterboxed into it. Null on failure
    // (logged).
    static std::unique_ptr<SdlRenderer> createForWindow(SDL_Window* window, int frameWidth,
                                                        int frameHeight, bool vsync);
    // An offscreen renderer of the given pixel size. Null on failure (logged).
    static std::unique_ptr<SdlRenderer> createOffscreen(int width, int height);
    ~SdlRenderer() override;

    int getPixelWidth() const override { return width_; }
    int getPixelHeight() const override { return height_; }
    void beginFrame(const Color4B& clear) override;
    void endFrame() override;
    void drawTriangles(Texture* texture, const Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount) override;
    void setPixelClip(const Rect* pixelRect) override;
    bool readPixels(Image& out) override;
    void prepare(Texture& texture) override;

    // A new frame size (window resize keeps the frame; --frame-size changes it).
    void setFrameSize(int width, int height);
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    // Window mode: shows the last frame again (after a resize or expose) without drawing.
    void present();
    // Window output pixels to frame pixels through the letterbox.
    Vec2 outputToFrame(const Vec2& output) const;
    bool isOffscreen() const { return surface_ != nullptr; }

private:
    SdlRenderer() = default;
    struct State;
    std::unique_ptr<State> state_;
    struct NativeTexture;
    NativeTexture* nativeFor(Texture* texture);
    SDL_Rect letterbox() const;
    bool fillAsRect(const Vertex* vertices);
    void submit(SDL_Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                int indexCount, Texture* source, NativeTexture* native);
    bool copyTurned(SDL_Texture* texture, const Vertex* vertices, Texture* source,
                    NativeTexture* native);
    SDL_Texture* uprightFor(Texture* source, NativeTexture* native, const SDL_Rect& src,
                            double angle, int flip);

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    bool software_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine

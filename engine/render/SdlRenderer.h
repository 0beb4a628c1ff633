#pragma once

#include <memory>

#include "engine/render/Renderer.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

// The SDL backend. On a window it draws straight into the window, SDL mapping the frame (its
// logical size) into it with letterboxing; offscreen it draws with SDL's software renderer into
// a surface of the frame size, which needs no display. Both run the same drawing code.
//
// A frame whose first drawing is an opaque rectangle over the whole frame starts with that
// colour as its clear instead of filling it (when no letterbox bars must stay black).
class SdlRenderer : public Renderer {
public:
    // Which of SDL's renderers draws into a window. AUTO takes the accelerated one (OpenGL) and
    // falls back to SDL's software renderer. Even where OpenGL runs on the CPU (Mesa's llvmpipe
    // under Xvfb) it draws our frames with less CPU than the software renderer, whose every
    // frame ends in a full copy to the window (bench/window_frame.cpp measures both).
    enum class WindowBackend { AUTO, ACCELERATED, SOFTWARE };
    // AUTO, or what OMB_RENDERER ("gl" or "software") asks for; unknown values are logged.
    static WindowBackend backendFromEnvironment();
    // The rasterizer threads of OpenGL on the CPU (LP_NUM_THREADS, unless already set): many-core
    // machines without a GPU spend less CPU a frame on a few (done by createForWindow).
    static constexpr int kCpuRasterizerThreads = 4;
    static void capCpuRasterizerThreads();

    // A renderer on a window; the frame (logical) size is letterboxed into it. Null on failure
    // (logged).
    static std::unique_ptr<SdlRenderer> createForWindow(
        SDL_Window* window, int frameWidth, int frameHeight, bool vsync,
        WindowBackend backend = WindowBackend::AUTO);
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
    size_t directUploadBytes(int width, int height) const override;
    uint8_t* beginDirectUpload(Texture& texture, size_t& pitch, void* memory) override;
    void finishDirectUpload(Texture& texture, bool written) override;

    // A new frame size (window resize keeps the frame; --frame-size changes it).
    void setFrameSize(int width, int height);
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    // Window mode: false, since a window frame is not kept; the caller draws the frame again
    // (after a resize or expose).
    bool present();
    bool beginCapture() override;
    // The SDL renderer's name ("opengl", "software", ...).
    const char* backendName() const;
    // Window output pixels to frame pixels through the letterbox.
    Vec2 outputToFrame(const Vec2& output) const;
    bool isOffscreen() const { return surface_ != nullptr; }

private:
    SdlRenderer() = default;
    struct State;
    std::unique_ptr<State> state_;
    struct NativeTexture;
    NativeTexture* nativeFor(Texture* texture);
    NativeTexture* createNative(Texture& texture);
    SDL_Rect letterbox() const;
    bool fillAsRect(const Vertex* vertices);
    void clearPending();
    void flushBatch();
    bool foldIntoClear(const Vertex* vertices);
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

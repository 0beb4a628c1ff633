#include "engine/render/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/WorkerThreads.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// Destroying a renderer frees its textures; textures that outlive it must not free them again.
struct Alive {
    bool alive = true;
};
}  // namespace

struct SdlRenderer::NativeTexture : Texture::BackendData {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    uint64_t version = 0;
    bool streaming = false;  // software renderer: lockable, so its pixels can be read back
    std::shared_ptr<Alive> owner;
    // Software renderer only: quarter-turned frames already turned upright, keyed by source
    // rectangle, angle and flip. SDL's software renderer would otherwise build a turned copy
    // of the frame on every draw, which for a full-screen background is most of a frame.
    struct Upright {
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
    };
    std::map<std::array<int, 6>, Upright> upright;
    ~NativeTexture() override {
        if (owner && owner->alive) {
            if (texture != nullptr) {
                SDL_DestroyTexture(texture);
            }
            for (auto& [key, u] : upright) {
                SDL_DestroyTexture(u.texture);
            }
        }
    }
};

namespace {
constexpr size_t kMaxUprightPerTexture = 64;
// The most bytes of coverage turned into RGBA at a time for an upload.
constexpr size_t kCoverageBandBytes = 64 * 1024;

// Coverage bytes as white pixels with that alpha.
void coverageToRgba(const uint8_t* coverage, int pitch, int w, int h, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = coverage + static_cast<size_t>(y) * pitch;
        uint8_t* o = &out[static_cast<size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x) {
            o[x * 4] = o[x * 4 + 1] = o[x * 4 + 2] = 255;
            o[x * 4 + 3] = in[x];
        }
    }
}
}  // namespace

struct SdlRenderer::State {
    std::shared_ptr<Alive> alive = std::make_shared<Alive>();
    SDL_Window* window = nullptr;
    // Window mode, captures only: the frame is drawn here at its own size to be read back.
    SDL_Texture* target = nullptr;
    bool capturing = false;
    // The frame's clear, done at its first drawing (which may fold into it).
    bool clearPending = false;
    Color4B clear;
    bool clipped = false;
    std::vector<SDL_Vertex> vertices;
    std::vector<uint8_t> scratch;  // coverage turned into RGBA for upload
    // Accelerated renderers: consecutive triangles of one texture, handed to SDL as one call.
    struct Batch {
        SDL_Texture* texture = nullptr;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    } batch;
};

SdlRenderer::WindowBackend SdlRenderer::backendFromEnvironment() {
    const char* value = std::getenv("OMB_RENDERER");
    if (value == nullptr || *value == '\0' || std::strcmp(value, "auto") == 0) {
        return WindowBackend::AUTO;
    }
    if (std::strcmp(value, "gl") == 0 || std::strcmp(value, "opengl") == 0) {
        return WindowBackend::ACCELERATED;
    }
    if (std::strcmp(value, "software") == 0) {
        return WindowBackend::SOFTWARE;
    }
    log("SdlRenderer: OMB_RENDERER=%s is not gl, software or auto; choosing by itself", value);
    return WindowBackend::AUTO;
}

namespace {

// The index of SDL's render driver of that name, or -1.
int renderDriver(const char* name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

// Where OpenGL runs on the CPU (Mesa's llvmpipe, on a machine without a GPU) it rasterizes on a
// thread per core. Our frames are small: a few threads draw the busiest in a fraction of a frame,
// and each thread more costs more CPU in wake-ups than it saves (bench/window_frame.cpp). Only
// llvmpipe reads the variable; a value already set is kept (and then the environment is not
// written at all). Call it before other threads start where they may read the environment.
void SdlRenderer::capCpuRasterizerThreads() {
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
    const std::string threads = std::to_string(kCpuRasterizerThreads);
    setenv("LP_NUM_THREADS", threads.c_str(), 0);
#endif
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window, int frameWidth,
                                                          int frameHeight, bool vsync,
                                                          WindowBackend backend) {
    if (window == nullptr) {
        return nullptr;
    }
    SDL_Renderer* sdl = nullptr;
    const Uint32 syncFlag = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (backend != WindowBackend::SOFTWARE) {
        capCpuRasterizerThreads();
        sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | syncFlag);
    }
    if (sdl == nullptr) {
        // Asked for, or no accelerated renderer at all.
        sdl = SDL_CreateRenderer(window, renderDriver("software"), SDL_RENDERER_SOFTWARE);
    }
    if (sdl == nullptr) {
        log("SdlRenderer: cannot create a renderer: %s", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->state_ = std::make_unique<State>();
    r->renderer_ = sdl;
    r->state_->window = window;
    SDL_RendererInfo info;
    r->software_ =
        SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    r->setFrameSize(frameWidth, frameHeight);
    return r;
}

const char* SdlRenderer::backendName() const {
    SDL_RendererInfo info;
    return renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

namespace {

// A block of memory the texture made next on this thread is to take for its pixels (see
// beginDirectUpload): SDL asks for at least `least` bytes then, and nothing else it allocates
// on the way is that large (its records are a few hundred bytes; blocks are offered only for
// pictures of kLeastAdoptedBytes or more).
struct Adoption {
    void* block = nullptr;
    size_t least = 0;
    size_t capacity = 0;
};
thread_local Adoption tAdoption;
constexpr size_t kLeastAdoptedBytes = 64 * 1024;

void* sdlMalloc(size_t size) {
    Adoption& adoption = tAdoption;
    if (adoption.block != nullptr && size >= adoption.least && size <= adoption.capacity) {
        void* block = adoption.block;
        adoption = Adoption();
        return block;
    }
    return std::malloc(size);
}

// SDL allocates with the C library's functions as before, through the hook above. Set before
// main(), while no other thread can be allocating through SDL.
const bool kSdlMemoryFunctionsSet =
    SDL_SetMemoryFunctions(sdlMalloc, std::calloc, std::realloc, std::free) == 0;

}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        log("SdlRenderer: cannot create a %dx%d surface: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    if (sdl == nullptr) {
        log("SdlRenderer: cannot create the software renderer: %s", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->state_ = std::make_unique<State>();
    r->renderer_ = sdl;
    r->surface_ = surface;
    r->software_ = true;
    r->width_ = width;
    r->height_ = height;
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    return r;
}

SdlRenderer::~SdlRenderer() {
    state_->alive->alive = false;
    if (state_->target != nullptr && renderer_ != nullptr) {
        SDL_DestroyTexture(state_->target);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
}

void SdlRenderer::setFrameSize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (surface_ != nullptr) {
        if (width == width_ && height == height_) {
            return;
        }
        // Offscreen: a new surface and software renderer of the new size.
        auto& st = (*state_);
        st.alive->alive = false;
        st.alive = std::make_shared<Alive>();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = surface_ != nullptr ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (renderer_ != nullptr) {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        }
        width_ = width;
        height_ = height;
        return;
    }
    auto& st = (*state_);
    if (st.target != nullptr) {
        SDL_DestroyTexture(st.target);
        st.target = nullptr;
    }
    // SDL maps the frame into the window, letterboxed, and keeps it so as the window changes.
    SDL_RenderSetLogicalSize(renderer_, width, height);
    width_ = width;
    height_ = height;
}

void SdlRenderer::beginFrame(const Color4B& clear) {
    resetFrameCounters();
    if (renderer_ == nullptr) {
        return;
    }
    auto& st = (*state_);
    if (st.capturing) {
        if (st.target == nullptr) {
            st.target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_TARGET, width_, height_);
        }
        if (st.target == nullptr || SDL_SetRenderTarget(renderer_, st.target) != 0) {
            log("SdlRenderer: cannot draw a frame to capture: %s", SDL_GetError());
            st.capturing = false;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    st.clipped = false;
    st.clear = clear;
    st.clearPending = true;
}

// The frame's clear, unless its first drawing already took its place.
void SdlRenderer::clearPending() {
    auto& st = (*state_);
    if (!st.clearPending) {
        return;
    }
    st.clearPending = false;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, st.clear.r, st.clear.g, st.clear.b, st.clear.a);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// True when the frame's first drawing is an opaque rectangle of one colour over all of it and
// became the clear. Not while clipped (a clear ignores the clip), nor in a window with bars
// around the frame (the clear would colour them).
bool SdlRenderer::foldIntoClear(const Vertex* v) {
    auto& st = (*state_);
    const Color4B& c = v[0].color;
    if (!st.clearPending || st.clipped || c.a != 255) {
        return false;
    }
    float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        if (v[i].color != c) {
            return false;
        }
        x0 = std::min(x0, v[i].position.x);
        x1 = std::max(x1, v[i].position.x);
        y0 = std::min(y0, v[i].position.y);
        y1 = std::max(y1, v[i].position.y);
    }
    if (x0 > 0.01f || y0 > 0.01f || x1 < width_ - 0.01f || y1 < height_ - 0.01f) {
        return false;
    }
    if (surface_ == nullptr && !st.capturing) {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        SDL_Rect box = letterbox();
        if (box.x > 0 || box.y > 0 || box.w < ow || box.h < oh) {
            return false;
        }
    }
    st.clear = c;
    clearPending();
    return true;
}

void SdlRenderer::endFrame() {
    if (renderer_ == nullptr) {
        return;
    }
    clearPending();
    flushBatch();
    SDL_RenderSetClipRect(renderer_, nullptr);
    auto& st = (*state_);
    if (surface_ != nullptr || st.capturing) {
        // Offscreen, or a frame to capture: kept where readPixels reads it.
        SDL_RenderFlush(renderer_);
        return;
    }
    SDL_RenderPresent(renderer_);
}

bool SdlRenderer::present() {
    return false;
}

bool SdlRenderer::beginCapture() {
    if (surface_ != nullptr || renderer_ == nullptr) {
        return false;
    }
    state_->capturing = true;
    return true;
}

// The frame's place in the window's output pixels, as SDL letterboxes it.
SDL_Rect SdlRenderer::letterbox() const {
    SDL_Rect viewport{0, 0, width_, height_};
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetViewport(renderer_, &viewport);
    SDL_RenderGetScale(renderer_, &sx, &sy);
    return SDL_Rect{static_cast<int>(std::lround(viewport.x * sx)),
                    static_cast<int>(std::lround(viewport.y * sy)),
                    std::max(1, static_cast<int>(std::lround(width_ * sx))),
                    std::max(1, static_cast<int>(std::lround(height_ * sy)))};
}

Vec2 SdlRenderer::outputToFrame(const Vec2& output) const {
    if (surface_ != nullptr || renderer_ == nullptr) {
        return output;
    }
    SDL_Rect box = letterbox();
    return Vec2((output.x - box.x) * width_ / static_cast<float>(box.w),
                (output.y - box.y) * height_ / static_cast<float>(box.h));
}

SdlRenderer::NativeTexture* SdlRenderer::nativeFor(Texture* texture) {
    auto& st = (*state_);
    auto* native = static_cast<NativeTexture*>(texture->backendData(st.alive.get()));
    if (native != nullptr && native->version == texture->getVersion()) {
        return native;
    }
    const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    // Quads already batched were placed on the texture as it was.
    flushBatch();
    bool full = native == nullptr || native->width != w || native->height != h ||
                texture->needsFullUpload();
    if (native == nullptr || native->width != w || native->height != h) {
        if (texture->getFormat() == Texture::Format::RGBA && texture->pixels().isEmpty()) {
            return nullptr;
        }
        // A page that grew is uploaded whole from its own pixels: the copy of its old size goes
        // first, so that the two are never held at once (for a glyph page doubled to 1024 x
        // 1024, 2 MiB more at the most resident moment of a life).
        const bool grew = native != nullptr;
        if (grew) {
            texture->setBackendData(st.alive.get(), nullptr);
            native = nullptr;
        }
        native = createNative(*texture);
        if (native == nullptr) {
            return nullptr;
        }
        if (grew) {
            // Rare (a glyph page grows a few times a life), and both the old copy and the
            // page's old pixels have just been freed: the holes they leave go back to the
            // system rather than staying resident beside the new copy.
            releaseFreeMemory();
        }
        full = true;
    }
    // The whole picture, or only what changed since the last upload.
    SDL_Rect area{0, 0, w, h};
    const Rect& dirty = texture->getDirtyRect();
    if (!full && dirty.size.width > 0 && dirty.size.height > 0) {
        area = SDL_Rect{static_cast<int>(dirty.origin.x), static_cast<int>(dirty.origin.y),
                        static_cast<int>(dirty.size.width), static_cast<int>(dirty.size.height)};
    }
    if (texture->getFormat() == Texture::Format::COVERAGE) {
        // In bands of rows, so that the RGBA copy kept for the next upload stays small rather
        // than as large as the largest page ever uploaded whole.
        const int bandRows =
            std::max(1, static_cast<int>(kCoverageBandBytes / (static_cast<size_t>(area.w) * 4)));
        const uint8_t* coverage = texture->getCoverage().data();
        for (int y = area.y; y < area.y + area.h; y += bandRows) {
            const SDL_Rect band{area.x, y, area.w, std::min(bandRows, area.y + area.h - y)};
            coverageToRgba(coverage + static_cast<size_t>(y) * w + area.x, w, band.w, band.h,
                           st.scratch);
            SDL_UpdateTexture(native->texture, &band, st.scratch.data(), band.w * 4);
        }
    } else {
        const Image& image = texture->pixels();
        if (image.isEmpty()) {
            return nullptr;
        }
        const uint8_t* from = image.getData() + (static_cast<size_t>(area.y) * w + area.x) * 4;
        SDL_UpdateTexture(native->texture, &area, from, w * 4);
    }
    native->version = texture->getVersion();
    texture->uploaded();
    return native;
}

SdlRenderer::NativeTexture* SdlRenderer::createNative(Texture& texture) {
    auto& st = (*state_);
    const int w = texture.getPixelsWide(), h = texture.getPixelsHigh();
    auto created = std::make_unique<NativeTexture>();
    created->owner = st.alive;
    created->streaming = software_;
    created->texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                          software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
    if (created->texture == nullptr) {
        log("SdlRenderer: cannot create a %dx%d texture: %s", w, h, SDL_GetError());
        return nullptr;
    }
    created->width = w;
    created->height = h;
    SDL_SetTextureBlendMode(created->texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(created->texture, SDL_ScaleModeLinear);
    NativeTexture* native = created.get();
    texture.setBackendData(st.alive.get(), std::move(created));
    return native;
}

size_t SdlRenderer::directUploadBytes(int width, int height) const {
    if (renderer_ == nullptr || !software_ || !kSdlMemoryFunctionsSet || width <= 0 ||
        height <= 0) {
        return 0;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Small pictures' pages cost little to clear; they are written where SDL puts them.
    if (bytes < kLeastAdoptedBytes) {
        return 0;
    }
    // The surface's rows of four bytes a pixel, with room for SDL's alignment of them.
    return bytes + 256;
}

uint8_t* SdlRenderer::beginDirectUpload(Texture& texture, size_t& pitch, void* memory) {
    pitch = 0;
    // The block, when given, goes to the texture made below; one that none takes is freed.
    struct Offer {
        void* memory;
        bool offered = false;
        ~Offer() {
            const bool pending = offered && tAdoption.block == memory;
            if (pending) {
                tAdoption = Adoption();
            }
            if (memory != nullptr && (!offered || pending)) {
                std::free(memory);
            }
        }
    } offer{memory};
    // Only the software renderer's textures are plain memory the picture can be decoded into
    // (a GPU's streaming texture would keep a second copy of its pixels for as long as it
    // lives); theirs are decoded into an Image and copied up.
    const int w = texture.getPixelsWide(), h = texture.getPixelsHigh();
    if (renderer_ == nullptr || !software_ || w <= 0 || h <= 0 ||
        texture.getFormat() != Texture::Format::RGBA) {
        return nullptr;
    }
    if (memory != nullptr) {
        tAdoption = Adoption{memory, static_cast<size_t>(w) * static_cast<size_t>(h) * 4,
                             directUploadBytes(w, h)};
        offer.offered = true;
    }
    NativeTexture* native = createNative(texture);
    if (native == nullptr) {
        return nullptr;
    }
    void* pixels = nullptr;
    int rowBytes = 0;
    if (SDL_LockTexture(native->texture, nullptr, &pixels, &rowBytes) != 0 || pixels == nullptr ||
        rowBytes < w * 4) {
        log("SdlRenderer: cannot write a %dx%d texture: %s", w, h, SDL_GetError());
        texture.setBackendData(nullptr, nullptr);
        return nullptr;
    }
    pitch = static_cast<size_t>(rowBytes);
    return static_cast<uint8_t*>(pixels);
}

void SdlRenderer::finishDirectUpload(Texture& texture, bool written) {
    auto* native = static_cast<NativeTexture*>(texture.backendData(state_->alive.get()));
    if (native == nullptr) {
        return;
    }
    SDL_UnlockTexture(native->texture);
    if (!written) {
        texture.setBackendData(nullptr, nullptr);
        return;
    }
    native->version = texture.getVersion();
    texture.uploaded();
}

void SdlRenderer::prepare(Texture& texture) {
    if (renderer_ != nullptr) {
        nativeFor(&texture);
    }
}

void SdlRenderer::drawTriangles(Texture* texture, const Vertex* vertices, int vertexCount,
                                const int* indices, int indexCount) {
    if (renderer_ == nullptr || vertexCount <= 0) {
        return;
    }
    if (texture == nullptr && vertexCount == 4 && foldIntoClear(vertices)) {
        return;
    }
    clearPending();
    if (software_ && texture == nullptr && vertexCount == 4 && fillAsRect(vertices)) {
        return;
    }
    SDL_Texture* sdlTexture = nullptr;
    NativeTexture* native = nullptr;
    if (texture != nullptr) {
        native = nativeFor(texture);
        if (native == nullptr) {
            return;
        }
        sdlTexture = native->texture;
    }
    if (!software_) {
        // The GPU's renderer draws many small quads (glyphs, sprites of one atlas) fastest as one
        // call: they join the batch until the texture or the clip changes.
        auto& batch = state_->batch;
        if (batch.texture != sdlTexture) {
            flushBatch();
            batch.texture = sdlTexture;
        }
        const int base = static_cast<int>(batch.vertices.size());
        for (int i = 0; i < vertexCount; ++i) {
            const Vertex& v = vertices[i];
            batch.vertices.push_back(SDL_Vertex{
                SDL_FPoint{v.position.x, v.position.y},
                SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a}, SDL_FPoint{v.uv.x, v.uv.y}});
        }
        if (indices != nullptr) {
            for (int i = 0; i < indexCount; ++i) {
                batch.indices.push_back(base + indices[i]);
            }
        } else {
            for (int i = 0; i < vertexCount; ++i) {
                batch.indices.push_back(base + i);
            }
        }
        return;
    }
    auto& verts = state_->vertices;
    verts.resize(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        verts[i].position = SDL_FPoint{v.position.x, v.position.y};
        verts[i].tex_coord = SDL_FPoint{v.uv.x, v.uv.y};
        verts[i].color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
    }
    submit(sdlTexture, vertices, vertexCount, indices, indexCount, texture, native);
}

void SdlRenderer::flushBatch() {
    auto& batch = state_->batch;
    if (!batch.indices.empty()) {
        SDL_RenderGeometry(renderer_, batch.texture, batch.vertices.data(),
                           static_cast<int>(batch.vertices.size()), batch.indices.data(),
                           static_cast<int>(batch.indices.size()));
    }
    batch.vertices.clear();
    batch.indices.clear();
    batch.texture = nullptr;
}

// Hands prepared vertices (state_->vertices) to SDL.
void SdlRenderer::submit(SDL_Texture* sdlTexture, const Vertex* vertices, int vertexCount,
                         const int* indices, int indexCount, Texture* source,
                         NativeTexture* native) {
    auto& verts = state_->vertices;
    // SDL's software renderer turns two triangles that form an upright rectangle into a plain
    // copy and then ignores a quarter-turned texture mapping (frames packed rotated), and its
    // triangle filler misplaces large turned pictures. Such quads are drawn as a turned copy.
    // Upright ones are copied too: SDL truncates the float texture coordinates back to pixels,
    // which on some page sizes moves a frame edge one pixel into its neighbour.
    if (software_ && sdlTexture != nullptr && vertexCount == 4 && indexCount == 6 &&
        copyTurned(sdlTexture, vertices, source, native)) {
        return;
    }
    SDL_RenderGeometry(renderer_, sdlTexture, verts.data(), vertexCount, indices, indexCount);
}

// A quad of one colour that shows a texture rectangle upright on screen, as it is or turned a
// quarter (and maybe flipped): drawn with SDL_RenderCopyEx from a whole-pixel source rectangle,
// whose quarter turns are exact. False for anything else.
bool SdlRenderer::copyTurned(SDL_Texture* texture, const Vertex* v, Texture* source,
                             NativeTexture* native) {
    auto same = [](float a, float b) { return std::abs(a - b) < 1e-4f; };
    // The corners of the texture rectangle: A (u min, v min), B (u max, v min), C (u min, v max).
    float umin = v[0].uv.x, umax = v[0].uv.x, vmin = v[0].uv.y, vmax = v[0].uv.y;
    for (int i = 1; i < 4; ++i) {
        umin = std::min(umin, v[i].uv.x);
        umax = std::max(umax, v[i].uv.x);
        vmin = std::min(vmin, v[i].uv.y);
        vmax = std::max(vmax, v[i].uv.y);
    }
    const Vertex *a = nullptr, *b = nullptr, *c = nullptr;
    for (int i = 0; i < 4; ++i) {
        if (same(v[i].uv.x, umin) && same(v[i].uv.y, vmin)) {
            a = &v[i];
        } else if (same(v[i].uv.x, umax) && same(v[i].uv.y, vmin)) {
            b = &v[i];
        } else if (same(v[i].uv.x, umin) && same(v[i].uv.y, vmax)) {
            c = &v[i];
        }
    }
    if (a == nullptr || b == nullptr || c == nullptr) {
        return false;
    }
    Vec2 du = b->position - a->position;
    Vec2 dv = c->position - a->position;
    auto axis = [](const Vec2& d) { return std::abs(d.x) < 1e-3f || std::abs(d.y) < 1e-3f; };
    bool turned = std::abs(du.x) < 1e-3f && std::abs(dv.y) < 1e-3f;
    bool upright = std::abs(du.y) < 1e-3f && std::abs(dv.x) < 1e-3f;
    if (!(turned || upright) || !axis(du) || !axis(dv)) {
        return false;
    }
    const auto& verts = state_->vertices;
    for (int i = 1; i < 4; ++i) {
        const SDL_Color& c0 = verts[0].color;
        const SDL_Color& ci = verts[static_cast<size_t>(i)].color;
        if (ci.r != c0.r || ci.g != c0.g || ci.b != c0.b || ci.a != c0.a) {
            return false;  // a colour gradient needs the triangle path
        }
    }
    double angle = 0.0;
    int flip = SDL_FLIP_NONE;
    if (upright) {
        flip = (du.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (dv.y < 0 ? SDL_FLIP_VERTICAL : 0);
    } else if (du.y < 0 && dv.x > 0) {
        angle = 270.0;
    } else if (du.y > 0 && dv.x < 0) {
        angle = 90.0;
    } else if (du.y > 0 && dv.x > 0) {
        angle = 90.0;
        flip = SDL_FLIP_VERTICAL;
    } else {
        angle = 270.0;
        flip = SDL_FLIP_VERTICAL;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    SDL_Rect src{static_cast<int>(std::lround(umin * tw)), static_cast<int>(std::lround(vmin * th)),
                 static_cast<int>(std::lround((umax - umin) * tw)),
                 static_cast<int>(std::lround((vmax - vmin) * th))};
    // On screen the rectangle is lu wide and lv high before the turn (SDL turns about its centre).
    float lu = upright ? std::abs(du.x) : std::abs(du.y);
    float lv = upright ? std::abs(dv.y) : std::abs(dv.x);
    Vec2 centre((v[0].position.x + v[1].position.x + v[2].position.x + v[3].position.x) / 4.0f,
                (v[0].position.y + v[1].position.y + v[2].position.y + v[3].position.y) / 4.0f);
    SDL_FRect dst{centre.x - lu / 2.0f, centre.y - lv / 2.0f, lu, lv};
    const SDL_Color& col = state_->vertices[0].color;
    if (turned && source != nullptr && native != nullptr && texture == native->texture) {
        if (SDL_Texture* upright = uprightFor(source, native, src, angle, flip)) {
            SDL_FRect onScreen{centre.x - lv / 2.0f, centre.y - lu / 2.0f, lv, lu};
            SDL_SetTextureColorMod(upright, col.r, col.g, col.b);
            SDL_SetTextureAlphaMod(upright, col.a);
            SDL_RenderCopyF(renderer_, upright, nullptr, &onScreen);
            return true;
        }
    }
    SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(texture, col.a);
    SDL_RenderCopyExF(renderer_, texture, &src, &dst, angle, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    return true;
}

// The source rectangle of a texture flipped, then turned clockwise by a quarter or three, as
// SDL_RenderCopyEx would show it; made once and kept with the texture.
SDL_Texture* SdlRenderer::uprightFor(Texture* source, NativeTexture* native, const SDL_Rect& src,
                                     double angle, int flip) {
    if (!native->streaming || src.x < 0 || src.y < 0 || src.w <= 0 || src.h <= 0 ||
        src.x + src.w > native->width || src.y + src.h > native->height) {
        return nullptr;
    }
    const int quarter = angle > 180.0 ? 3 : 1;
    const std::array<int, 6> key{src.x, src.y, src.w, src.h, quarter, flip};
    auto it = native->upright.find(key);
    if (it == native->upright.end()) {
        if (native->upright.size() >= kMaxUprightPerTexture) {
            return nullptr;
        }
        NativeTexture::Upright u;
        u.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      src.h, src.w);
        if (u.texture == nullptr) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(u.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(u.texture, SDL_ScaleModeLinear);
        it = native->upright.emplace(key, u).first;
    }
    if (it->second.version != source->getVersion()) {
        // Output is src.h wide and src.w high. A clockwise quarter takes output (ox, oy) from
        // the flipped source at (oy, h - 1 - ox); three quarters from (w - 1 - oy, ox).
        const int outW = src.h, outH = src.w;
        std::vector<uint8_t> pixels(static_cast<size_t>(outW) * outH * 4);
        // The source pixels are read from the renderer's own copy (the picture may have let
        // go of its pixels once uploaded).
        void* locked = nullptr;
        int inStride = 0;
        if (SDL_LockTexture(native->texture, nullptr, &locked, &inStride) != 0) {
            return nullptr;
        }
        const auto* in = static_cast<const uint8_t*>(locked);
        for (int oy = 0; oy < outH; ++oy) {
            for (int ox = 0; ox < outW; ++ox) {
                int x = quarter == 1 ? oy : src.w - 1 - oy;
                int y = quarter == 1 ? src.h - 1 - ox : ox;
                if (flip & SDL_FLIP_HORIZONTAL) {
                    x = src.w - 1 - x;
                }
                if (flip & SDL_FLIP_VERTICAL) {
                    y = src.h - 1 - y;
                }
                const uint8_t* p = in + static_cast<size_t>(src.y + y) * inStride +
                                   static_cast<size_t>(src.x + x) * 4;
                std::memcpy(&pixels[(static_cast<size_t>(oy) * outW + ox) * 4], p, 4);
            }
        }
        SDL_UnlockTexture(native->texture);
        SDL_UpdateTexture(it->second.texture, nullptr, pixels.data(), outW * 4);
        it->second.version = source->getVersion();
    }
    return it->second.texture;
}

// An upright rectangle of one colour (backgrounds, veils, panels) is a rectangle fill, far
// cheaper than triangles on the software renderer; an opaque one needs no blending at all.
bool SdlRenderer::fillAsRect(const Vertex* v) {
    auto same = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
    const Color4B& c = v[0].color;
    for (int i = 1; i < 4; ++i) {
        if (v[i].color != c) {
            return false;
        }
    }
    // Corners in the order bottom-left, bottom-right, top-left, top-right.
    if (!same(v[0].position.y, v[1].position.y) || !same(v[2].position.y, v[3].position.y) ||
        !same(v[0].position.x, v[2].position.x) || !same(v[1].position.x, v[3].position.x)) {
        return false;
    }
    float x0 = std::min(v[0].position.x, v[1].position.x);
    float x1 = std::max(v[0].position.x, v[1].position.x);
    float y0 = std::min(v[0].position.y, v[2].position.y);
    float y1 = std::max(v[0].position.y, v[2].position.y);
    SDL_FRect rect{x0, y0, x1 - x0, y1 - y0};
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    if (c.a == 255) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(renderer_, &rect);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    } else {
        SDL_RenderFillRectF(renderer_, &rect);
    }
    return true;
}

void SdlRenderer::setPixelClip(const Rect* pixelRect) {
    if (renderer_ == nullptr) {
        return;
    }
    flushBatch();
    state_->clipped = pixelRect != nullptr;
    if (pixelRect == nullptr) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect r{static_cast<int>(std::floor(pixelRect->origin.x)),
               static_cast<int>(std::floor(pixelRect->origin.y)),
               static_cast<int>(std::ceil(pixelRect->size.width)),
               static_cast<int>(std::ceil(pixelRect->size.height))};
    if (r.w <= 0 || r.h <= 0) {
        // An empty clip: SDL treats a zero rectangle as "no clip", so clip to a corner pixel
        // outside any content instead.
        r = SDL_Rect{-2, -2, 1, 1};
    }
    SDL_RenderSetClipRect(renderer_, &r);
}

bool SdlRenderer::readPixels(Image& out) {
    if (renderer_ == nullptr) {
        return false;
    }
    out = Image(width_, height_);
    if (surface_ != nullptr) {
        SDL_RenderFlush(renderer_);
        SDL_LockSurface(surface_);
        for (int y = 0; y < height_; ++y) {
            std::memcpy(out.getData() + static_cast<size_t>(y) * width_ * 4,
                        static_cast<const uint8_t*>(surface_->pixels) +
                            static_cast<size_t>(y) * surface_->pitch,
                        static_cast<size_t>(width_) * 4);
        }
        SDL_UnlockSurface(surface_);
        return true;
    }
    auto& st = (*state_);
    if (!st.capturing || st.target == nullptr) {
        log("SdlRenderer: a window frame is read back only after beginCapture");
        return false;
    }
    int rc =
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.getData(), width_ * 4);
    SDL_SetRenderTarget(renderer_, nullptr);
    st.capturing = false;
    if (rc != 0) {
        log("SdlRenderer: cannot read pixels: %s", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine

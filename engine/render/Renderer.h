#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/Types.h"

namespace engine {

class Image;
class Texture;

// One corner of a triangle: position, texture coordinate (0..1) and colour.
struct Vertex {
    Vec2 position;
    Vec2 uv;
    Color4B color;
};

// The drawing backend interface. Nodes draw in design units through the helpers below, which
// map to the backend's pixels with the design-to-pixel transform the director sets from the
// view; a backend only fills triangles in pixels (y down), clips and reads its pixels back.
// Backends: the SDL renderer on a window, and the same SDL renderer on an offscreen surface
// (software, no display). Main thread only.
class Renderer {
public:
    virtual ~Renderer() = default;

    // Size of the target in pixels.
    virtual int getPixelWidth() const = 0;
    virtual int getPixelHeight() const = 0;
    virtual void beginFrame(const Color4B& clear) = 0;
    virtual void endFrame() = 0;
    // Triangles in pixel coordinates; texture null fills with the vertex colours.
    virtual void drawTriangles(Texture* texture, const Vertex* vertices, int vertexCount,
                               const int* indices, int indexCount) = 0;
    // Clip rectangle in pixels (x, y from the top-left); null clears it.
    virtual void setPixelClip(const Rect* pixelRect) = 0;
    // The target's current pixels.
    virtual bool readPixels(Image& out) = 0;
    // Makes the renderer's copy of a texture now rather than at its first draw, so that a
    // picture that lets go of its pixels once uploaded does so at once.
    virtual void prepare(Texture& texture) { (void)texture; }
    // The renderer's own memory for a picture about to be decoded straight into it (its
    // width x height RGBA pixels, rows `pitch` bytes apart), which any thread may fill until
    // `finishDirectUpload`. Null where the renderer keeps no such memory: the picture is then
    // decoded into an Image and prepared.
    //
    // `memory`, when given, is a block of directUploadBytes(width, height) bytes from malloc
    // that the renderer takes for those pixels (or frees). Made and first written on another
    // thread, it spares the main thread the system's clearing of each fresh page, which for
    // large pictures takes longer than decoding them.
    virtual size_t directUploadBytes(int width, int height) const {
        (void)width;
        (void)height;
        return 0;
    }
    virtual uint8_t* beginDirectUpload(Texture& texture, size_t& pitch, void* memory) {
        (void)texture;
        std::free(memory);
        pitch = 0;
        return nullptr;
    }
    // Ends what beginDirectUpload began: the pixels are written (`written`), or the renderer
    // lets go of its copy. Main thread.
    virtual void finishDirectUpload(Texture& texture, bool written) {
        (void)texture;
        (void)written;
    }
    // Asks that the next frame be drawn where `readPixels` can read it back at the frame's own
    // size. False when every frame can be read back anyway (offscreen).
    virtual bool beginCapture() { return false; }

    // --- Design-unit helpers used by the nodes ------------------------------------------------
    // Design units (y up) to pixels (y down).
    void setDesignToPixel(const AffineTransform& transform) { designToPixel_ = transform; }
    const AffineTransform& getDesignToPixel() const { return designToPixel_; }
    // A textured quad: world corners in design units (bottom-left, bottom-right, top-left,
    // top-right) with their texture coordinates.
    void drawQuad(Texture* texture, const Vec2 corners[4], const Vec2 uvs[4], const Color4B& color);
    // A filled quad (no texture).
    void drawSolidQuad(const Vec2 corners[4], const Color4B& color);
    // Narrows drawing to a world rectangle (design units) until the matching popClip.
    void pushClip(const Rect& worldRect);
    void popClip();
    // Counters of the current frame (for tests and benchmarks).
    int getQuadCount() const { return quadCount_; }

protected:
    void resetFrameCounters() {
        quadCount_ = 0;
        clips_.clear();
    }

private:
    void applyClip();
    AffineTransform designToPixel_;
    std::vector<Rect> clips_;
    int quadCount_ = 0;
};

}  // namespace engine

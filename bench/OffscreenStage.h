#pragma once

#include <memory>

#include "engine/platform/View.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Director.h"

namespace bench {

// The 640 x 960 design drawn on SDL's offscreen renderer, installed on the director for as
// long as the object lives: the stage every scene benchmark draws on. Main thread.
class OffscreenStage {
public:
    OffscreenStage() {
        view_.setFrameSize(640, 960);
        view_.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        renderer_ = engine::SdlRenderer::createOffscreen(640, 960);
        engine::Director& director = engine::Director::getInstance();
        director.setView(&view_);
        director.setRenderer(renderer_.get());
    }
    ~OffscreenStage() {
        engine::Director& director = engine::Director::getInstance();
        director.setRenderer(nullptr);
        director.setView(nullptr);
    }
    OffscreenStage(const OffscreenStage&) = delete;
    OffscreenStage& operator=(const OffscreenStage&) = delete;

    bool ready() const { return renderer_ != nullptr; }

private:
    engine::View view_;
    std::unique_ptr<engine::SdlRenderer> renderer_;
};

}  // namespace bench

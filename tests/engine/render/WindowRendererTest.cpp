#include <SDL.h>

#include "engine/render/Image.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Scene.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

// The window renderer on SDL's offscreen video driver (the test environment sets it).
class WindowRendererTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (ok_) {
            window_ = SDL_CreateWindow("test", 0, 0, 400, 300, SDL_WINDOW_RESIZABLE);
        }
    }
    void TearDown() override {
        renderer_.reset();
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        if (ok_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        EngineTest::TearDown();
    }
    bool ok_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
};

TEST_F(WindowRendererTest, TheFrameIsLetterboxedIntoTheWindowAndPointsMapBack) {
    if (window_ == nullptr) {
        GTEST_SKIP() << "no video driver: " << SDL_GetError();
    }
    renderer_ = SdlRenderer::createForWindow(window_, 640, 960, false);
    ASSERT_NE(renderer_, nullptr);
    // 640 x 960 into 400 x 300: scale 0.3125, a 200 x 300 picture with bars of 100 each side.
    Vec2 centre = renderer_->outputToFrame(Vec2(200, 150));
    EXPECT_NEAR(centre.x, 320, 0.5);
    EXPECT_NEAR(centre.y, 480, 0.5);
    Vec2 corner = renderer_->outputToFrame(Vec2(100, 0));
    EXPECT_NEAR(corner.x, 0, 0.5);
    EXPECT_NEAR(corner.y, 0, 0.5);

    // The frame is drawn at its own size whatever the window: captures are 640 x 960.
    auto layer = LayerColor::create(Color4B(10, 200, 30, 255), 640, 960);
    renderer_->setDesignToPixel({1, 0, 0, -1, 0, 960});
    renderer_->beginFrame(Color4B::BLACK);
    layer->visit(*renderer_, DrawState{});
    renderer_->endFrame();
    Image out;
    ASSERT_TRUE(renderer_->readPixels(out));
    EXPECT_EQ(out.getWidth(), 640);
    EXPECT_EQ(out.getHeight(), 960);
    EXPECT_EQ(out.getPixel(320, 480) >> 8, 0x0AC81Eu);
}

}  // namespace

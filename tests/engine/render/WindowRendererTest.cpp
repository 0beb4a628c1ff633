/*
 * Checks an SDL renderer by what can be observed from outside: mapped points, pixels read back,
 * log lines and environment variables. The window tests share a fixture that owns an SDL window
 * and skip themselves when none could be made; each then makes its own renderer for that window.
 * The background test needs no window: it draws small scenes into an offscreen renderer and
 * compares every pixel with the same blend worked out by hand. Drawing keeps one order: set the
 * design-to-pixel transform, begin the frame, visit the nodes, end the frame, then read pixels.
 */
#include <SDL.h>

#include <cstdlib>
#include <string>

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
    // The renderer was made for the window, so it goes first, then the window, then the video
    // subsystem. The base class comes last, the reverse of SetUp.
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
    // True only when the video subsystem started, so TearDown quits it exactly when there is a
    // start to undo.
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
    // (200 - 100) / 0.3125 = 320 and 150 / 0.3125 = 480: the middle of the window is the middle of
    // the frame.
    EXPECT_NEAR(centre.x, 320, 0.5);
    EXPECT_NEAR(centre.y, 480, 0.5);
    Vec2 corner = renderer_->outputToFrame(Vec2(100, 0));
    EXPECT_NEAR(corner.x, 0, 0.5);
    EXPECT_NEAR(corner.y, 0, 0.5);

    // A window keeps no frame to read back; a capture draws one at the frame's own size,
    // whatever the window: captures are 640 x 960.
    auto layer = LayerColor::create(Color4B(10, 200, 30, 255), 640, 960);
    auto draw = [&] {
        // Design y runs upwards and pixel y downwards: y becomes 960 - y, so design 0 lands on the
        // bottom edge.
        renderer_->setDesignToPixel({1, 0, 0, -1, 0, 960});
        renderer_->beginFrame(Color4B::BLACK);
        layer->visit(*renderer_, DrawState{});
        renderer_->endFrame();
    };
    draw();
    Image out;
    EXPECT_FALSE(renderer_->readPixels(out));
    EXPECT_TRUE(logged("only after beginCapture"));
    ASSERT_TRUE(renderer_->beginCapture());
    draw();
    ASSERT_TRUE(renderer_->readPixels(out));
    EXPECT_EQ(out.getWidth(), 640);
    EXPECT_EQ(out.getHeight(), 960);
    // The shift drops alpha and leaves red, green and blue: 10, 200, 30 is 0x0AC81E. Two opposite
    // corners are checked as well, since letterbox bars in the capture would leave another colour
    // there.
    EXPECT_EQ(out.getPixel(320, 480) >> 8, 0x0AC81Eu);
    EXPECT_EQ(out.getPixel(0, 0) >> 8, 0x0AC81Eu);
    EXPECT_EQ(out.getPixel(639, 959) >> 8, 0x0AC81Eu);
    // The capture is over: the next frame goes to the window again.
    draw();
    EXPECT_FALSE(renderer_->readPixels(out));
}

TEST_F(WindowRendererTest, AResizedWindowLetterboxesTheFrameAnew) {
    if (window_ == nullptr) {
        GTEST_SKIP() << "no video driver: " << SDL_GetError();
    }
    renderer_ = SdlRenderer::createForWindow(window_, 640, 960, false);
    ASSERT_NE(renderer_, nullptr);
    // 640 x 960 into 960 x 480: scale 0.5, a 320 x 480 picture with bars of 320 each side.
    SDL_SetWindowSize(window_, 960, 480);
    SDL_PumpEvents();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_->sdlRenderer(), &ow, &oh);
    // A driver may not honour the new size, and the numbers below hold only for exactly 960 x 480.
    if (ow != 960 || oh != 480) {
        GTEST_SKIP() << "the video driver kept the window at " << ow << "x" << oh;
    }
    Vec2 corner = renderer_->outputToFrame(Vec2(320, 0));
    EXPECT_NEAR(corner.x, 0, 0.5);
    EXPECT_NEAR(corner.y, 0, 0.5);
    // (640 - 320) / 0.5 = 640 and 480 / 0.5 = 960, the frame's far corner.
    Vec2 far = renderer_->outputToFrame(Vec2(640, 480));
    EXPECT_NEAR(far.x, 640, 0.5);
    EXPECT_NEAR(far.y, 960, 0.5);
}

TEST_F(WindowRendererTest, TheRendererCanBeForcedEitherWay) {
    if (window_ == nullptr) {
        GTEST_SKIP() << "no video driver: " << SDL_GetError();
    }
    renderer_ = SdlRenderer::createForWindow(window_, 640, 960, false,
                                             SdlRenderer::WindowBackend::SOFTWARE);
    ASSERT_NE(renderer_, nullptr);
    EXPECT_STREQ(renderer_->backendName(), "software");

    struct Case {
        const char* value;
        SdlRenderer::WindowBackend expected;
    };
    // A name the renderer does not know, such as "vulkan", falls back to AUTO instead of failing;
    // the log check after the loop makes sure it is reported.
    const Case cases[] = {{"gl", SdlRenderer::WindowBackend::ACCELERATED},
                          {"software", SdlRenderer::WindowBackend::SOFTWARE},
                          {"auto", SdlRenderer::WindowBackend::AUTO},
                          {"", SdlRenderer::WindowBackend::AUTO},
                          {"vulkan", SdlRenderer::WindowBackend::AUTO}};
    for (const Case& c : cases) {
        setenv("OMB_RENDERER", c.value, 1);
        EXPECT_EQ(SdlRenderer::backendFromEnvironment(), c.expected) << c.value;
    }
    unsetenv("OMB_RENDERER");
    EXPECT_TRUE(logged("OMB_RENDERER=vulkan"));
}

// OpenGL on the CPU is given a few rasterizer threads, unless the player chose a number.
TEST(CpuRasterizerThreads, AreCappedUnlessAlreadyChosen) {
    const char* given = std::getenv("LP_NUM_THREADS");
    // Copied before the variable is changed, because the pointer from getenv may not outlast
    // unsetenv or setenv.
    const std::string saved = given != nullptr ? given : "";
    unsetenv("LP_NUM_THREADS");
    SdlRenderer::capCpuRasterizerThreads();
    ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr);
    EXPECT_EQ(std::string(std::getenv("LP_NUM_THREADS")),
              std::to_string(SdlRenderer::kCpuRasterizerThreads));
    setenv("LP_NUM_THREADS", "12", 1);
    SdlRenderer::capCpuRasterizerThreads();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "12");
    // The variable belongs to the whole process, so later tests find it as it was, unset included.
    if (given != nullptr) {
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
}

}  // namespace

namespace {

class ClearFoldTest : public EngineTest {};

// An opaque full-frame background folds into the clear; what the frame shows stays the same,
// including when the first rectangle only looks full-frame (clipped, translucent, smaller).
TEST_F(ClearFoldTest, BackgroundsFoldIntoTheClearWithoutChangingTheFrame) {
    struct Case {
        const char* name;
        Color4B colour;
        Rect rect;
        bool clipped;
    };
    const Case cases[] = {
        {"opaque, whole frame", Color4B(200, 40, 40, 255), Rect(0, 0, 64, 48), false},
        {"translucent", Color4B(200, 40, 40, 128), Rect(0, 0, 64, 48), false},
        {"smaller than the frame", Color4B(200, 40, 40, 255), Rect(4, 4, 50, 30), false},
        {"clipped", Color4B(200, 40, 40, 255), Rect(0, 0, 64, 48), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = Node::create();
        auto background = LayerColor::create(c.colour, c.rect.size.width, c.rect.size.height);
        background->setPosition(c.rect.origin);
        root->addChild(std::move(background));
        // The veil is drawn second and lets the colour below show through, so a wrong background
        // would also spoil the blend here.
        auto veil = LayerColor::create(Color4B(0, 0, 255, 100), 20, 20);
        veil->setPosition(10, 10);
        root->addChild(std::move(veil));

        auto renderer = SdlRenderer::createOffscreen(64, 48);
        ASSERT_NE(renderer, nullptr);
        renderer->setDesignToPixel({1, 0, 0, -1, 0, 48});
        renderer->beginFrame(Color4B(0, 0, 0, 255));
        // Cuts off columns 40 to 63. Folding this rectangle into the clear would wrongly paint
        // them.
        Rect clip(0, 0, 40, 48);
        if (c.clipped) {
            renderer->pushClip(clip);
        }
        root->visit(*renderer, DrawState{});
        if (c.clipped) {
            renderer->popClip();
        }
        renderer->endFrame();
        Image out;
        ASSERT_TRUE(renderer->readPixels(out));

        // The same drawn by hand.
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Pixel row 0 is the top of the frame, design row 47; pixel row 47 is design row
                // 0.
                int designY = 47 - y;
                bool inRect = x >= c.rect.origin.x && x < c.rect.origin.x + c.rect.size.width &&
                              designY >= c.rect.origin.y &&
                              designY < c.rect.origin.y + c.rect.size.height &&
                              (!c.clipped || x < 40);
                int r = 0, g = 0, b = 0;
                if (inRect) {
                    // Blends over the black clear in whole numbers: red 200 at alpha 128 gives
                    // 25600 / 255 = 100, and at alpha 255 stays 200.
                    r = (c.colour.r * c.colour.a + r * (255 - c.colour.a)) / 255;
                    g = (c.colour.g * c.colour.a + g * (255 - c.colour.a)) / 255;
                    b = (c.colour.b * c.colour.a + b * (255 - c.colour.a)) / 255;
                }
                bool inVeil =
                    x >= 10 && x < 30 && designY >= 10 && designY < 30 && (!c.clipped || x < 40);
                if (inVeil) {
                    // 155 is 255 - 100, the share the veil lets through: over the opaque
                    // background red 200 becomes 121 and blue 40 becomes 124.
                    r = (r * 155) / 255;
                    g = (g * 155) / 255;
                    b = (255 * 100 + b * 155) / 255;
                }
                uint32_t p = out.getPixel(x, y);
                int pr = p >> 24, pg = (p >> 16) & 0xFF, pb = (p >> 8) & 0xFF;
                // The differences of the three channels may add up to 6, which leaves room for the
                // renderer rounding differently from the integer division above.
                ASSERT_LE(std::abs(pr - r) + std::abs(pg - g) + std::abs(pb - b), 6)
                    << x << "," << y;
            }
        }
    }
}

}  // namespace

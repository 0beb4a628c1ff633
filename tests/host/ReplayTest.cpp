#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/SdlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/store/UserStore.h"
#include "game/foundation/GameRandom.h"
#include "host/ScriptRunner.h"
#include "host/WindowInput.h"
#include "tests/game/shell/LaunchFixture.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr uint32_t kSeed = 20261224;

// A life played through the window's input layer, from SDL events as the window gets them
// (mouse, finger, keys, game pad), recorded, then replayed by the script runner on a fresh
// store: the replay must end on the same store and the same pixels.
class ReplayTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        renderer_ = engine::SdlRenderer::createOffscreen(640, 960);
        ASSERT_NE(renderer_, nullptr);
    }
    void TearDown() override {
        engine::Director::getInstance().setRenderer(nullptr);
        renderer_.reset();
        LaunchFixture::TearDown();
    }

    // A fresh data directory and store, and the game launched on it as a new process.
    void freshStart(const std::string& name) {
        const std::filesystem::path dir = dataDir() / name;
        std::filesystem::create_directories(dir);
        engine::UserStore::shared().close();
        ASSERT_TRUE(engine::UserStore::shared().open((dir / "store.db").string()));
        engine::FileUtils::getInstance().setWritablePath(dir.string() + "/");
        launch();
    }

    // The window is the frame: points from the top left, design units from the bottom left.
    static WindowInput::Geometry geometry() {
        WindowInput::Geometry g;
        g.pointToDesign = [](float x, float y) { return engine::Vec2(x, 960.0f - y); };
        g.fingerToDesign = [](float x, float y) {
            return engine::Vec2(x * 640.0f, 960.0f - y * 960.0f);
        };
        return g;
    }

    // Where the player would click the shown button `name`, in window points.
    SDL_Point windowPointOf(const std::string& name) {
        engine::Node* node = find(name);
        EXPECT_NE(node, nullptr) << name << " is not on screen";
        if (node == nullptr)
            return SDL_Point{0, 0};
        const engine::Size size = node->getContentSize();
        engine::Vec2 p = node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        return SDL_Point{static_cast<int>(p.x), static_cast<int>(960.0f - p.y)};
    }

    static SDL_Event mouse(Uint32 type, SDL_Point p) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = p.x;
            e.motion.y = p.y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = p.x;
            e.button.y = p.y;
        }
        return e;
    }
    static SDL_Event finger(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 3;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event keyDown(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        return e;
    }
    static SDL_Event padDown(SDL_GameControllerButton button) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = static_cast<Uint8>(button);
        return e;
    }

    void frame() {
        engine::Director::getInstance().mainLoop(kDt);
        ++frames_;
    }
    // Plays frames up to `until`, feeding `events` before the frame each is due on.
    void playUntil(int until, WindowInput& input) {
        while (frames_ < until) {
            auto due = planned_.find(frames_);
            if (due != planned_.end()) {
                for (const auto& make : due->second)
                    input.handle(make(), frames_);
            }
            frame();
        }
    }
    void at(int frameNumber, std::function<SDL_Event()> make) {
        planned_[frameNumber].push_back(std::move(make));
    }
    // A click on a shown button a few frames long, its place found when the press comes.
    void clickAt(int frameNumber, const std::string& name) {
        auto point = std::make_shared<SDL_Point>();
        at(frameNumber, [this, name, point] {
            *point = windowPointOf(name);
            return mouse(SDL_MOUSEBUTTONDOWN, *point);
        });
        at(frameNumber + 2, [point] { return mouse(SDL_MOUSEMOTION, {point->x + 1, point->y}); });
        at(frameNumber + 4, [point] { return mouse(SDL_MOUSEBUTTONUP, {point->x + 1, point->y}); });
    }

    std::string capture(const std::string& file) {
        const std::string path = (dataDir() / file).string();
        engine::Director::getInstance().setRenderer(renderer_.get());
        EXPECT_TRUE(engine::Director::getInstance().captureScreen(path));
        engine::Director::getInstance().setRenderer(nullptr);
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::unique_ptr<engine::SdlRenderer> renderer_;
    std::map<int, std::vector<std::function<SDL_Event()>>> planned_;
    int frames_ = 0;
};

TEST_F(ReplayTest, ARecordedLifeReplaysToTheSameStoreAndPixels) {
    // The recorded session.
    freshStart("recorded");
    GameRandom::seed(kSeed);
    std::ostringstream recording;
    InputRecorder recorder(recording, kSeed, " --frame-size 640x960");
    WindowInput input(geometry(), &recorder);
    clickAt(150, "changeLanguage" + std::to_string(LocaleManager::kJapanese));
    at(300, [] { return keyDown(SDLK_RETURN); });  // home: start
    int f = 480;
    for (int day = 0; day < 24; ++day) {
        // Eat by key, pad and finger in turn, then go on to the next day.
        if (day % 3 == 0) {
            at(f, [] { return keyDown(SDLK_SPACE); });
        } else if (day % 3 == 1) {
            at(f, [] { return padDown(SDL_CONTROLLER_BUTTON_A); });
        } else {
            at(f, [] { return keyDown(SDLK_n); });  // skip
        }
        at(f + 100, [day] {
            return day % 2 == 0 ? keyDown(SDLK_RIGHT) : padDown(SDL_CONTROLLER_BUTTON_START);
        });
        f += 200;
    }
    // The Turu power panel opened and closed, a finger on the screen, and keys nobody uses.
    at(f, [] { return keyDown(SDLK_t); });
    at(f + 60, [] { return keyDown(SDLK_ESCAPE); });
    at(f + 120, [] { return finger(SDL_FINGERDOWN, 0.5f, 0.5f); });
    at(f + 123, [] { return finger(SDL_FINGERMOTION, 0.52f, 0.5f); });
    at(f + 126, [] { return finger(SDL_FINGERUP, 0.52f, 0.5f); });
    at(f + 130, [] { return keyDown(SDLK_a); });
    // Back on the day's food (from home, Enter starts a life); the last frame shows it.
    at(f + 200, [] { return keyDown(SDLK_RETURN); });
    at(f + 400, [] { return keyDown(SDLK_RETURN); });
    const int end = f + 500;
    ASSERT_NO_FATAL_FAILURE(playUntil(end, input));
    recorder.finish(frames_);
    ASSERT_EQ(sceneName(), "game");
    const std::string storeRecorded = engine::UserStore::shared().dumpJson();
    const std::string pixelsRecorded = capture("recorded.png");
    const std::string script = recording.str();
    ASSERT_NE(script.find("seed 20261224\n"), std::string::npos) << script;
    ASSERT_NE(script.find("\npad a\n"), std::string::npos) << script;
    ASSERT_NE(script.find("\nkey space\n"), std::string::npos) << script;
    ASSERT_NE(script.find("\ndown "), std::string::npos) << script;
    EXPECT_EQ(script.find("key a"), std::string::npos) << "a key of no use is left out";
    // The life went somewhere: days were lived and written down.
    ASSERT_NE(storeRecorded, "{}");

    // The replay, on a fresh store.
    const int recordedFrames = frames_;
    frames_ = 0;
    resetSingletons();
    freshStart("replayed");
    ScriptRunner runner;
    std::string error;
    ASSERT_TRUE(runner.parse(script, error)) << error;
    ASSERT_TRUE(runner.seed().has_value());
    GameRandom::seed(*runner.seed());
    // As the host steps: the script's commands due, then the frame, until the script is done.
    do {
        runner.advance(kDt);
        frame();
    } while (!runner.isDone() && frames_ < recordedFrames + 10);
    EXPECT_EQ(runner.failures(), 0);
    EXPECT_EQ(frames_, recordedFrames);
    EXPECT_EQ(engine::UserStore::shared().dumpJson(), storeRecorded);
    EXPECT_TRUE(capture("replayed.png") == pixelsRecorded) << "the last frames differ";
}

}  // namespace

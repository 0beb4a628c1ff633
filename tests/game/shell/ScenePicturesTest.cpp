#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Transition.h"
#include "tests/game/shell/LaunchFixture.h"

// Each scene loads the atlases it draws from when it is entered and the pages no scene on
// screen uses go once it has left: played on the shipped pictures from home to the records,
// back home, to the records again and into a life, on each screen shape.
namespace {

constexpr const char* kDeathCards = "artworks/Death-1.plist";   // the game scene's alone
constexpr const char* kRecordRows = "artworks/Record-2.plist";  // the record scene's alone
constexpr const char* kPressedIcons = "artworks/Food-8.plist";  // the record scene's alone

class ScenePicturesTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        engine::setLogSink([this](const std::string& line) {
            if (line.find("SpriteFrameCache") != std::string::npos ||
                line.find("TextureCache") != std::string::npos)
                pictureFaults.push_back(line);
        });
    }
    void TearDown() override {
        engine::setLogSink(nullptr);
        LaunchFixture::TearDown();
    }

    static bool loaded(const std::string& plist) {
        return engine::SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded(plist);
    }

    // The pictures the scene's sprites show (texture, frame rectangle), in tree order; each
    // must be the one the texture cache holds under its name, never one dropped from under it.
    static std::vector<std::string> pictures(engine::Node* node, const std::string& where) {
        std::vector<std::string> shown;
        collect(node, where, shown);
        return shown;
    }
    static void collect(engine::Node* node, const std::string& where,
                        std::vector<std::string>& shown) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
            const std::shared_ptr<engine::Texture> texture = sprite->getTexture();
            // Pictures from files (a glyph page is the text's own).
            if (texture != nullptr && texture->getFormat() == engine::Texture::Format::RGBA) {
                EXPECT_EQ(engine::TextureCache::getInstance().getTextureForKey(texture->getPath()),
                          texture)
                    << where << ": " << sprite->getName() << " shows " << texture->getPath()
                    << ", which the cache no longer holds";
                const engine::Rect r = sprite->getTextureRect();
                shown.push_back(texture->getPath() + " " + std::to_string(r.origin.x) + "," +
                                std::to_string(r.origin.y) + " " + std::to_string(r.size.width) +
                                "x" + std::to_string(r.size.height));
            }
        }
        for (engine::Node* child : node->getChildren())
            collect(child, where, shown);
    }

    // Taps the button, then checks both scenes halfway through the fade and the new one at
    // its end.
    void fadeBy(const std::string& button, const std::string& to) {
        ASSERT_TRUE(tap(button)) << button;
        step(engine::Director::kFadeSeconds / 2);
        auto* fade = dynamic_cast<engine::TransitionScene*>(
            engine::Director::getInstance().getRunningScene());
        ASSERT_NE(fade, nullptr) << "no fade to " << to;
        pictures(fade->getOutScene(), "leaving for " + to);
        pictures(fade->getInScene(), "fading to " + to);
        step(engine::Director::kFadeSeconds / 2 + 0.05);
        ASSERT_EQ(sceneName(), to);
    }

    std::vector<std::string> pictureFaults;
};

TEST_F(ScenePicturesTest, EachSceneKeepsWhatItShowsAndALeftSceneTakesWhatOnlyItUsed) {
    struct Frame {
        const char* name;
        float width, height;
        bool tablet;
    } frames[] = {
        {"phone", 640, 960, false},
        {"tall phone", 1080, 2340, false},
        {"tablet", 1536, 2048, true},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        setFrame(f.width, f.height, f.tablet);
        launchToHome();
        pictures(engine::Director::getInstance().getRunningScene(), "home");
        // The home scene keeps the game's pictures ready for the life it starts.
        EXPECT_TRUE(loaded(kDeathCards));

        fadeBy("record", "record");
        const std::vector<std::string> firstVisit =
            pictures(engine::Director::getInstance().getRunningScene(), "record");
        EXPECT_FALSE(loaded(kDeathCards));
        EXPECT_TRUE(loaded(kRecordRows));

        fadeBy("home", "home");
        pictures(engine::Director::getInstance().getRunningScene(), "home again");
        EXPECT_FALSE(loaded(kRecordRows));
        EXPECT_FALSE(loaded(kPressedIcons));
        EXPECT_TRUE(loaded(kDeathCards));

        // Entered again, the record scene shows every picture it showed the first time.
        fadeBy("record", "record");
        EXPECT_EQ(pictures(engine::Director::getInstance().getRunningScene(), "record again"),
                  firstVisit);

        fadeBy("home", "home");
        fadeBy("start", "game");
        pictures(engine::Director::getInstance().getRunningScene(), "game");
        EXPECT_TRUE(loaded(kDeathCards));
        EXPECT_FALSE(loaded(kRecordRows));
    }
    EXPECT_EQ(pictureFaults, std::vector<std::string>{});
}

// Nothing is held twice: what the phone holds on the record scene is its own pages, and back
// home the same as before the visit.
TEST_F(ScenePicturesTest, AVisitToTheRecordsLeavesTheHomeSceneAsItWas) {
    launchToHome();
    const size_t home = engine::Texture::liveRgbaBytes();
    fadeBy("record", "record");
    const size_t records = engine::Texture::liveRgbaBytes();
    fadeBy("home", "home");
    EXPECT_EQ(engine::Texture::liveRgbaBytes(), home);
    fadeBy("record", "record");
    EXPECT_EQ(engine::Texture::liveRgbaBytes(), records);
    EXPECT_EQ(pictureFaults, std::vector<std::string>{});
}

}  // namespace

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/render/FontAtlas.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

// An asset root that starts without a font file the game names, which comes later (as the web
// page's later packs bring one).
class FontRefreshTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root_ = fs::temp_directory_path() / ("omb-font-refresh-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "fonts");
        FileUtils::getInstance().setAssetRoot(root_.string() + "/");
    }
    void TearDown() override {
        FileUtils::getInstance().setAssetRoot(OMB_TEST_DATA_DIR);
        FontResolver::refresh();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        EngineTest::TearDown();
    }
    // A font of other metrics than the default face: the installed colour emoji.
    std::string arrive(const std::string& name) {
        const FontFace emoji = FontResolver::resolve("Noto Color Emoji");
        fs::create_symlink(emoji.path, root_ / name);
        return emoji.path;
    }

    fs::path root_;
};

TEST_F(FontRefreshTest, AFontFileThatComesLaterIsUsedByTheAtlasLabelsAlreadyHold) {
    FontResolver::setAlias("Noto Color Emoji", "Noto Color Emoji");
    FontAtlas* held = FontAtlas::get("fonts/Later.ttf", 40);
    ASSERT_NE(held, nullptr);
    const float defaultHeight = held->lineHeight();
    arrive("fonts/Later.ttf");
    arrive("fonts/Already.ttf");
    FontAtlas* fresh = FontAtlas::get("fonts/Already.ttf", 40);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh->lineHeight(), defaultHeight) << "the two faces need other metrics";
    // Nothing changes until the host says files came.
    EXPECT_EQ(held->lineHeight(), defaultHeight);

    FontResolver::refresh();
    EXPECT_EQ(FontAtlas::get("fonts/Later.ttf", 40), held);
    EXPECT_EQ(held->lineHeight(), fresh->lineHeight());
    // A letter the new face lacks still comes from the fallback.
    EXPECT_TRUE(held->glyph(U'A').hasBitmap);
}

}  // namespace

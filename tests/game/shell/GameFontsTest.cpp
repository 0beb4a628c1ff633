#include "game/shell/GameFonts.h"

#include <gtest/gtest.h>

#include "engine/render/FontAtlas.h"

namespace {

// The game's language fonts are not in the assets: its aliases lead them to the installed
// Japanese and Traditional Chinese faces, which differ, rather than both to the default.
TEST(GameFontsTest, TheLanguageFontsLeadToTheirOwnInstalledFaces) {
    GameFonts::registerAliases();
    const engine::FontFace japanese = engine::FontResolver::resolve("fonts/JK_Gothic_M.ttf");
    const engine::FontFace chinese =
        engine::FontResolver::resolve("fonts/GenYoGothicTW-Medium.ttf");
    ASSERT_FALSE(japanese.path.empty());
    ASSERT_FALSE(chinese.path.empty());
    EXPECT_TRUE(japanese < chinese || chinese < japanese)
        << japanese.path << " #" << japanese.index << " for both languages";
}

}  // namespace

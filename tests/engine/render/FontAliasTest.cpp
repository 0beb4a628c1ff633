#include "engine/render/FontAtlas.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

class FontAliasTest : public EngineTest {};

// The engine names no font of its own game: a font the assets lack gets the default unless
// the game gave it an alias.
TEST_F(FontAliasTest, AnAliasLeadsAFontNameToTheInstalledFontItNames) {
    const FontFace unknown = FontResolver::resolve("fonts/NotInTheAssets.ttf");
    ASSERT_FALSE(unknown.path.empty()) << "no default font installed";
    FontResolver::setAlias("fonts/AliasedEmoji.ttf", "Noto Color Emoji");
    const FontFace aliased = FontResolver::resolve("fonts/AliasedEmoji.ttf");
    EXPECT_FALSE(aliased.path.empty());
    EXPECT_TRUE(aliased < unknown || unknown < aliased) << aliased.path;
    EXPECT_NE(aliased.path.find("Emoji"), std::string::npos) << aliased.path;
}

}  // namespace

#include "game/shell/AtlasPages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/foundation/LocaleManager.h"
#include "tests/game/shell/ShellFixture.h"

namespace {

// An atlas "Sign" of one picture without words (under every language directory) and one with
// words, on pages of Japanese, Traditional Chinese and English; Simplified Chinese has none.
class AtlasPagesTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        writePage("artworks/Sign", {"dot.png", "zh/dot.png", "sh/dot.png", "en/dot.png"});
        writePage("artworks/ja/Sign", {"word.png"});
        writePage("artworks/zh/Sign", {"zh/word.png"});
        writePage("artworks/en/Sign", {"en/word.png"});
        clearCaches();
    }
    void TearDown() override {
        clearCaches();
        ShellFixture::TearDown();
    }
    static void clearCaches() {
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
    }

    // A 4 x 4 page whose frames all show the whole picture.
    void writePage(const std::string& page, const std::vector<std::string>& names) {
        std::vector<uint8_t> rgba(4 * 4 * 4, 200);
        engine::Image image;
        ASSERT_TRUE(image.initWithRawData(rgba.data(), 4, 4));
        std::string png;
        ASSERT_TRUE(image.encodePng(png));
        writeAsset(page + ".png", png);
        std::string frames;
        for (const std::string& name : names) {
            frames += "<key>" + name +
                      "</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>"
                      "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                      "<key>sourceColorRect</key><string>{{0,0},{4,4}}</string>"
                      "<key>sourceSize</key><string>{4,4}</string></dict>";
        }
        const std::string picture = page.substr(page.find_last_of('/') + 1) + ".png";
        writeAsset(page + ".plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                   "<key>frames</key><dict>" +
                       frames +
                       "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                       "<key>textureFileName</key><string>" +
                       picture + "</string></dict></dict></plist>");
    }

    static bool has(const std::string& frame) {
        return engine::SpriteFrameCache::getInstance().hasSpriteFrame(frame);
    }
};

TEST_F(AtlasPagesTest, ListsTheAtlasPageAndTheLanguagePageThatExist) {
    struct Case {
        const char* folder;
        std::vector<std::string> pages;
    } cases[] = {
        {"ja/", {"artworks/Sign.plist", "artworks/ja/Sign.plist"}},
        {"zh/", {"artworks/Sign.plist", "artworks/zh/Sign.plist"}},
        {"sh/", {"artworks/Sign.plist"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(atlaspages::plists({"Sign", "Missing"}, c.folder), c.pages) << c.folder;
    }
    EXPECT_EQ(atlaspages::languageFolder(""), "ja/");
    EXPECT_EQ(atlaspages::languageFolder("en/"), "en/");
}

// A language change swaps the loaded words for the new language's; the old page leaves the
// caches, while a sprite that still shows it keeps its picture until it goes.
TEST_F(AtlasPagesTest, ALanguageChangeSwapsTheLoadedWords) {
    ASSERT_TRUE(Game::getInstance()->setLanguage(LocaleManager::kJapanese));
    EXPECT_EQ(atlaspages::load({"Sign"}), 2);
    EXPECT_TRUE(has("dot.png"));
    EXPECT_TRUE(has("word.png"));
    EXPECT_FALSE(has("zh/word.png"));
    std::shared_ptr<engine::SpriteFrame> shown =
        engine::SpriteFrameCache::getInstance().getSpriteFrameByName("word.png");
    ASSERT_NE(shown, nullptr);
    const size_t pages = engine::TextureCache::getInstance().getTextureCount();

    ASSERT_TRUE(Game::getInstance()->setLanguage(LocaleManager::kTraditionalChinese));
    EXPECT_TRUE(has("zh/word.png"));
    EXPECT_TRUE(has("zh/dot.png"));
    EXPECT_FALSE(has("word.png"));
    EXPECT_TRUE(has("dot.png"));
    // One page out, one in: the Japanese one lives on in the sprite alone.
    EXPECT_EQ(engine::TextureCache::getInstance().getTextureCount(), pages);
    ASSERT_NE(shown->texture, nullptr);
    EXPECT_EQ(shown->texture.use_count(), 1);
    EXPECT_EQ(atlaspages::load({"Sign"}), 0);  // already there

    // A language without words of its own on this atlas keeps its common pictures.
    ASSERT_TRUE(Game::getInstance()->setLanguage(LocaleManager::kSimplifiedChinese));
    EXPECT_FALSE(has("zh/word.png"));
    EXPECT_TRUE(has("sh/dot.png"));
    EXPECT_EQ(engine::TextureCache::getInstance().getTextureCount(), pages - 1);
}

// Pages dropped with the caches are not brought back by a language change.
TEST_F(AtlasPagesTest, ALanguageChangeLoadsNothingThatWasDropped) {
    ASSERT_TRUE(Game::getInstance()->setLanguage(LocaleManager::kJapanese));
    atlaspages::load({"Sign"});
    clearCaches();
    ASSERT_TRUE(Game::getInstance()->setLanguage(LocaleManager::kEnglish));
    EXPECT_FALSE(has("en/word.png"));
    EXPECT_EQ(engine::TextureCache::getInstance().getTextureCount(), 0u);
}

}  // namespace

#include "game/shell/AtlasPages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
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
        writePage("artworks/Card", {"card.png"});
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
    static bool cached(const std::string& page) {
        return engine::TextureCache::getInstance().getTextureForKey(page) != nullptr;
    }
    static std::shared_ptr<engine::Texture> pictureOf(const std::string& frame) {
        auto shown = engine::SpriteFrameCache::getInstance().getSpriteFrameByName(frame);
        return shown != nullptr ? shown->texture : nullptr;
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

// Scenes hold the pages they draw from: a page stays while some hold names it and goes with
// the last one, frames and picture; one a sprite still shows lives on in it alone.
TEST_F(AtlasPagesTest, APageGoesWithTheLastHoldThatNamesIt) {
    ASSERT_TRUE(Game::getInstance()->setLanguage(LocaleManager::kJapanese));
    auto home = std::make_unique<atlaspages::Hold>(std::vector<std::string>{"Sign"});
    auto records = std::make_unique<atlaspages::Hold>(std::vector<std::string>{"Sign", "Card"});
    EXPECT_TRUE(has("word.png"));
    EXPECT_TRUE(has("card.png"));
    const std::shared_ptr<engine::Texture> card = pictureOf("card.png");
    ASSERT_NE(card, nullptr);

    records.reset();
    EXPECT_FALSE(has("card.png"));
    EXPECT_FALSE(cached(card->getPath()));
    EXPECT_EQ(card.use_count(), 1);  // the sprite's alone
    EXPECT_TRUE(has("word.png"));
    EXPECT_TRUE(has("dot.png"));

    home.reset();
    EXPECT_FALSE(has("word.png"));
    EXPECT_FALSE(has("dot.png"));
    EXPECT_EQ(engine::TextureCache::getInstance().getTextureCount(), 0u);

    // A scene that comes back loads its pages again.
    atlaspages::Hold again({"Sign", "Card"});
    EXPECT_TRUE(has("word.png"));
    EXPECT_TRUE(has("card.png"));
}

// A new hold first drops what no hold names any more, pages loaded without one included, and
// keeps without a second load what it shares with the hold just forgotten.
TEST_F(AtlasPagesTest, ANewHoldDropsWhatNoneNamesAndKeepsWhatItShares) {
    ASSERT_TRUE(Game::getInstance()->setLanguage(LocaleManager::kJapanese));
    atlaspages::load({"Card"});
    auto home = std::make_unique<atlaspages::Hold>(std::vector<std::string>{"Sign"});
    EXPECT_FALSE(has("card.png"));
    const std::shared_ptr<engine::Texture> word = pictureOf("word.png");

    auto ready = std::make_unique<atlaspages::Hold>(std::vector<std::string>{"Card"});
    ASSERT_TRUE(has("card.png"));
    home->forget();
    EXPECT_TRUE(has("word.png"));  // forgetting drops nothing yet
    atlaspages::Hold records({"Sign"});
    EXPECT_EQ(pictureOf("word.png"), word);  // kept, not loaded again
    EXPECT_TRUE(has("card.png"));            // still named
    ready.reset();
    EXPECT_FALSE(has("card.png"));
    EXPECT_TRUE(has("word.png"));
    home.reset();  // already forgotten: takes nothing with it
    EXPECT_TRUE(has("word.png"));
}

// A hold made to load later keeps what is loaded of its pages and loads the rest on demand.
TEST_F(AtlasPagesTest, AHoldThatLoadsLaterKeepsWhatIsThereAndLoadsTheRestOnDemand) {
    ASSERT_TRUE(Game::getInstance()->setLanguage(LocaleManager::kJapanese));
    auto splash = std::make_unique<atlaspages::Hold>(std::vector<std::string>{"Sign"});
    atlaspages::Hold later({"Sign", "Card"}, {}, false);
    EXPECT_FALSE(has("card.png"));
    splash.reset();
    EXPECT_TRUE(has("word.png"));
    EXPECT_EQ(later.loadMissing(), 1);
    EXPECT_TRUE(has("card.png"));
    EXPECT_EQ(later.loadMissing(), 0);
}

// A hold names its atlases in whatever language is on: after a language change the new pages
// are the held ones, and letting go takes them.
TEST_F(AtlasPagesTest, AHoldFollowsTheLanguage) {
    ASSERT_TRUE(Game::getInstance()->setLanguage(LocaleManager::kJapanese));
    auto hold = std::make_unique<atlaspages::Hold>(std::vector<std::string>{"Sign"});
    ASSERT_TRUE(Game::getInstance()->setLanguage(LocaleManager::kEnglish));
    EXPECT_EQ(atlaspages::heldPlists(),
              (std::vector<std::string>{"artworks/Sign.plist", "artworks/en/Sign.plist"}));
    atlaspages::dropUnheld();
    EXPECT_TRUE(has("en/word.png"));
    hold.reset();
    EXPECT_FALSE(has("en/word.png"));
    EXPECT_FALSE(has("en/dot.png"));
    EXPECT_EQ(engine::TextureCache::getInstance().getTextureCount(), 0u);
}

}  // namespace

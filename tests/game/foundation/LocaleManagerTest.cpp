/*
 * Follows LocaleManager along its whole path: device language and country become a numeric id, a
 * stored choice may override it, the id selects a JSON table under the asset root, and lookups by
 * key or index path read that table with fallbacks. The ids are 0 for English, 1 for Traditional
 * Chinese, 2 for Simplified Chinese and 10 for Japanese. The fixture redirects the global asset
 * root and restores it afterwards. A test that wants another fixture set must select it before the
 * manager loads a table.
 */
#include "game/foundation/LocaleManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/platform/CommonFunction.h"
#include "tests/support/RecordingBridge.h"

namespace {

// Built from the path of this source file, so the fixtures are read from the source tree and must
// still be there when the test runs.
const std::string kFixtures = (std::filesystem::path(__FILE__).parent_path() / "fixtures").string();

// Points the asset root at one of the fixture sets for the length of a test.
class LocaleManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // FileUtils is shared by the whole process, so the old root and paths have to be saved
        // before useFixture() overwrites the root.
        engine::FileUtils& files = engine::FileUtils::getInstance();
        savedRoot_ = files.getAssetRoot();
        savedPaths_ = files.getSearchPaths();
        useFixture("locale_basic");
        files.setSearchPaths({""});
    }
    void TearDown() override {
        engine::FileUtils& files = engine::FileUtils::getInstance();
        files.setAssetRoot(savedRoot_);
        files.setSearchPaths(savedPaths_);
        // The bridge also hangs on a singleton; clearing it here keeps one installed by a test
        // from reaching the next test.
        CommonFunction::getInstance()->setBridge(nullptr);
    }
    void useFixture(const std::string& name) {
        engine::FileUtils::getInstance().setAssetRoot(kFixtures + "/" + name);
    }
    // Managers made in one test share the same data and store, so making a second one acts like a
    // new launch that finds what the first one saved.
    std::unique_ptr<LocaleManager> make(int deviceLanguage) {
        return std::make_unique<LocaleManager>(&data, deviceLanguage);
    }

    engine::UserStore store;
    // Declared after store because it takes its address: members are destroyed in reverse order,
    // so the store outlives its user.
    DataManager data{&store};

private:
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

TEST_F(LocaleManagerTest, DeviceLanguageCodes) {
    struct Case {
        std::string language;
        std::string country;
        int id;
    };
    // Chinese is split by country: CN, SG and MY give 2, while TW, HK and a missing country give
    // 1. Letter case does not matter, as EN-gb shows, and an unknown language yields kUnsupported
    // here instead of falling back to English.
    const std::vector<Case> cases = {
        {"zh", "TW", 1},
        {"zh", "HK", 1},
        {"zh", "", 1},
        {"zh", "CN", 2},
        {"zh", "SG", 2},
        {"zh", "MY", 2},
        {"sh", "", 2},
        {"ja", "JP", 10},
        {"ja", "", 10},
        {"en", "US", 0},
        {"EN", "gb", 0},
        {"fr", "FR", LocaleManager::kUnsupported},
        {"", "", LocaleManager::kUnsupported},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleManager::languageForDevice(c.language, c.country), c.id)
            << c.language << "-" << c.country;
    }
}

TEST_F(LocaleManagerTest, DeviceLocaleFromTheHost) {
    struct Case {
        std::string tag;
        int id;
    };
    // The host may separate language and country with a hyphen or an underscore; zh_TW gives 1
    // just as zh-TW would be split.
    const std::vector<Case> cases = {{"zh-SG", 2}, {"zh_TW", 1},
                                     {"zh", 1},    {"ja-JP", 10},
                                     {"en-US", 0}, {"fr-FR", LocaleManager::kUnsupported}};
    for (const Case& c : cases) {
        ASSERT_TRUE(engine::Device::setDeviceLanguage(c.tag));
        EXPECT_EQ(LocaleManager::getDeviceLanguage(), c.id) << c.tag;
    }
    // The device language is global too; without this, later tests would run with the last tag,
    // fr-FR.
    engine::Device::resetFromEnvironment();
}

TEST_F(LocaleManagerTest, FirstStartTakesTheDeviceLanguage) {
    struct Case {
        int device;
        int language;
        std::string table;
    };
    // Traditional (TW) and Simplified (SG) Chinese, Japanese, and a French device (English;
    // its table is missing here, so the Japanese one is loaded).
    const std::vector<Case> cases = {
        {LocaleManager::languageForDevice("zh", "TW"), 1, "zh"},
        {LocaleManager::languageForDevice("zh", "SG"), 2, "sh"},
        {10, 10, "ja"},
        {LocaleManager::languageForDevice("fr", "FR"), 0, "ja"},
    };
    for (const Case& c : cases) {
        const auto locale = make(c.device);
        EXPECT_EQ(locale->getLanguage(), c.language);
        EXPECT_FALSE(locale->isSpecified());
        EXPECT_EQ(locale->getString("TEXT_TABLE"), c.table) << c.device;
        // A language taken from the device must not be stored: the cases share one store, so an
        // entry written by the first would decide the language of the second.
        EXPECT_FALSE(store.hasKey("KEY_LANGUAGE"));
    }
    // The file name depends on the id alone. English gets its own name although this fixture set
    // has no such file; the fallback to Japanese happens on loading.
    EXPECT_EQ(LocaleManager::tableFileFor(1), "locale/localized_zh.json");
    EXPECT_EQ(LocaleManager::tableFileFor(2), "locale/localized_sh.json");
    EXPECT_EQ(LocaleManager::tableFileFor(10), "locale/localized_ja.json");
    EXPECT_EQ(LocaleManager::tableFileFor(0), "locale/localized_en.json");
}

TEST_F(LocaleManagerTest, StoredChoiceWins) {
    // Stored choice and device language differ on purpose, so the result shows which of them was
    // used.
    data.saveData("KEY_LANGUAGE", 2, true);
    const auto locale = make(10);
    EXPECT_TRUE(locale->isSpecified());
    EXPECT_EQ(locale->getLanguage(), 2);
    EXPECT_EQ(locale->getString("TEXT_TABLE"), "sh");
}

TEST_F(LocaleManagerTest, SetLanguage) {
    auto locale = make(10);
    // Neither 5 nor -1 is a known id, so the call is refused and nothing reaches the store.
    EXPECT_FALSE(locale->setLanguage(5));
    EXPECT_FALSE(locale->setLanguage(-1));
    EXPECT_FALSE(store.hasKey("KEY_LANGUAGE"));
    // Fresh install: the same language still counts as a change, and is stored.
    EXPECT_TRUE(locale->setLanguage(10));
    // The default of -1 is not a language id, so a missing entry cannot pass for a stored one.
    EXPECT_EQ(data.loadData("KEY_LANGUAGE", -1, true), 10);
    EXPECT_TRUE(locale->setLanguage(1));
    EXPECT_EQ(locale->getString("TEXT_TABLE"), "zh");
    EXPECT_EQ(data.loadData("KEY_LANGUAGE", -1, true), 1);
    // isSpecified() tells what was found at construction. It stays false after two saved changes,
    // and turns true for the manager built next, which reads the entry.
    EXPECT_FALSE(locale->isSpecified());

    // With a stored choice, choosing the current language again writes nothing.
    locale = make(10);
    ASSERT_TRUE(locale->isSpecified());
    // With the entry deleted, a write would show up as the key coming back. The manager already
    // runs in language 1, taken from the store in spite of device language 10.
    store.deleteValueForKey("KEY_LANGUAGE");
    EXPECT_FALSE(locale->setLanguage(1));
    EXPECT_FALSE(store.hasKey("KEY_LANGUAGE"));
    // English has no table here: its texts are the Japanese ones.
    EXPECT_TRUE(locale->setLanguage(0));
    // The chosen id stays 0 even though the texts come from the Japanese table.
    EXPECT_EQ(locale->getLanguage(), 0);
    EXPECT_EQ(locale->getString("TEXT_TABLE"), "ja");
}

TEST_F(LocaleManagerTest, TextsAndFallbacks) {
    const auto locale = make(10);
    // A text that is found wins over the default. For a missing one the caller's fallback is
    // returned, and without a fallback text the key itself, so a gap in the table shows up as the
    // key's name.
    EXPECT_EQ(locale->getString("TEXT_HELLO", "x"), "こんにちは");
    EXPECT_EQ(locale->getString("TEXT_MISSING", ""), "TEXT_MISSING");
    EXPECT_EQ(locale->getString("TEXT_MISSING", "fallback"), "fallback");
    // Keys are case-sensitive.
    EXPECT_EQ(locale->getString("text_hello", ""), "text_hello");
    // A value that is not a string, be it a number or an array, is treated like a missing text.
    EXPECT_EQ(locale->getString("NUMBER", "n"), "n");
    EXPECT_EQ(locale->getString("NESTED", "n"), "n");
    // When a table holds the same key twice, the first value counts.
    EXPECT_EQ(locale->getString("DUP", ""), "first");
    EXPECT_EQ(LocaleManager(&data, 10).getSpriteName("IMAGE_TITLE"), "title/logo.png");
    // Unlike getString(), this does not hand the key back, so a key is never mistaken for a
    // picture name.
    EXPECT_EQ(locale->getSpriteName("IMAGE_MISSING"), "");
}

TEST_F(LocaleManagerTest, IndexPaths) {
    const auto locale = make(10);
    struct Case {
        std::string key;
        std::vector<int> path;
        std::string expected;
    };
    // A path has to end exactly on a string. In NESTED, {0, 1} reaches "second", {0} stops on an
    // array and {0, 0, 0} tries to go on inside a string, so the last two give the default, as do
    // indices that are negative or past the end. If the key itself holds a string, the path is
    // ignored: TEXT_HELLO with {3, 4} still gives the whole text.
    const std::vector<Case> cases = {
        {"NESTED", {1, 0}, "only"},
        {"NESTED", {1, 1}, "dflt"},
        {"NESTED", {0, 1}, "second"},
        {"NESTED", {0}, "dflt"},
        {"NESTED", {}, "dflt"},
        {"NESTED", {2, 0}, "dflt"},
        {"NESTED", {-1, 0}, "dflt"},
        {"NESTED", {0, 0, 0}, "dflt"},
        {"DEEP", {0, 0, 1}, "b"},
        {"DEEP", {0, 1, 0}, "c"},
        {"DEEP", {1}, "flat"},
        {"DEEP", {1, 0}, "dflt"},
        {"TEXT_HELLO", {3, 4}, "こんにちは"},
        {"NUMBER", {0}, "dflt"},
        {"TEXT_LANGUAGES", {3}, "简体中文"},
        {"MISSING", {0}, "dflt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locale->getString(c.key, c.path, "dflt"), c.expected) << c.key;
    }
    EXPECT_EQ(locale->getString("NESTED", {5}, ""), "NESTED");
    // Counts the outer elements alone, not the strings nested in them; a plain string or a missing
    // key counts as 0.
    EXPECT_EQ(locale->getStringArraySize("NESTED"), 2);
    EXPECT_EQ(locale->getStringArraySize("TEXT_LANGUAGES"), 4);
    EXPECT_EQ(locale->getStringArraySize("TEXT_HELLO"), 0);
    EXPECT_EQ(locale->getStringArraySize("MISSING"), 0);
}

TEST_F(LocaleManagerTest, LanguageAndRegionNames) {
    auto bridge = std::make_unique<RecordingBridge>();
    // setBridge() takes over ownership, so this raw pointer is kept to change the country code
    // later. It stays usable until TearDown() removes the bridge.
    RecordingBridge* fake = bridge.get();
    CommonFunction::getInstance()->setBridge(std::move(bridge));
    auto locale = make(10);
    EXPECT_EQ(locale->getLanguageString(), "日本語");
    locale->setLanguage(2);
    EXPECT_EQ(locale->getLanguageString(), "简体中文");
    locale->setLanguage(1);
    EXPECT_EQ(locale->getLanguageString(), "繁體中文");

    struct Case {
        std::string country;
        int region;
        std::string name;
    };
    // Codes must match exactly, so lower-case jp falls into region 0 with the other countries. The
    // names are in Traditional Chinese because language 1 was set last.
    const std::vector<Case> cases = {{"JP", 1, "日本"},
                                     {"CN", 2, "中國"},
                                     {"TW", 0, "其他"},
                                     {"", 0, "其他"},
                                     {"jp", 0, "其他"}};
    for (const Case& c : cases) {
        // The region follows the bridge on the next call, without a new manager.
        fake->countryCode = c.country;
        EXPECT_EQ(locale->getRegion(), c.region) << c.country;
        EXPECT_EQ(locale->getRegionString(), c.name) << c.country;
    }
}

TEST_F(LocaleManagerTest, UnparsableTablesGiveDefaults) {
    // Has to come before make(), since the constructor loads the table.
    useFixture("locale_broken");
    auto locale = make(10);
    EXPECT_EQ(locale->getString("TEXT_HELLO", ""), "TEXT_HELLO");
    EXPECT_EQ(locale->getString("TEXT_HELLO", {0}, "d"), "d");
    EXPECT_EQ(locale->getStringArraySize("TEXT_LANGUAGES"), 0);
    EXPECT_EQ(locale->getSpriteName("IMAGE_TITLE"), "");
    EXPECT_EQ(locale->getLanguageString(), "TEXT_LANGUAGES");
    // A table whose root is an array is no better.
    EXPECT_TRUE(locale->setLanguage(1));
    EXPECT_EQ(locale->getString("TEXT_TABLE", "d"), "d");
    // No table at all.
    useFixture("nowhere");
    // Reports that the language changed, not that a table was loaded: it returns true although the
    // folder does not exist.
    EXPECT_TRUE(locale->setLanguage(10));
    EXPECT_EQ(locale->getString("TEXT_TABLE", ""), "TEXT_TABLE");
}

TEST_F(LocaleManagerTest, SingletonAndShorthand) {
    LocaleManager::replaceInstance(make(10));
    EXPECT_EQ(LocalizedString("TEXT_HELLO", ""), "こんにちは");
    EXPECT_EQ(LocalizedString("NOPE", "x"), "x");
    // The installed manager works on this fixture's DataManager, so it has to be dropped before
    // the fixture is destroyed; the singleton would outlive both.
    LocaleManager::replaceInstance(nullptr);
}

}  // namespace

namespace {

TEST_F(LocaleManagerTest, SpritesByKey) {
    const auto locale = make(10);
    // An image file of the table's name (a 1 x 1 picture in the fixture).
    const auto sprite = locale->getSprite("IMAGE_TITLE", false);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(1, 1));
    const auto frame = locale->getSpriteFrame("IMAGE_TITLE", false);
    ASSERT_NE(frame, nullptr);
    // No such key: no sprite; a frame of an atlas that is not loaded: no frame.
    EXPECT_EQ(locale->getSprite("IMAGE_MISSING", false), nullptr);
    EXPECT_EQ(locale->getSprite("IMAGE_MISSING", true), nullptr);
    EXPECT_EQ(locale->getSpriteFrame("IMAGE_MISSING", false), nullptr);
    // The flag selects the source: the same key gave a frame above, where false loads the name as
    // an image file, while true looks it up among atlas frames.
    EXPECT_EQ(locale->getSpriteFrame("IMAGE_TITLE", true), nullptr);
}

}  // namespace

#pragma once

#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

class DataManager;

namespace engine {
class Sprite;
struct SpriteFrame;
}  // namespace engine

// The game's current language and its string table. Every visible text, text array and
// language-specific picture name comes from here. The language is taken from the device on
// the first start, chosen by the player later and remembered in the store ("KEY_LANGUAGE").
// One JSON table ("locale/localized_<suffix>.json") is loaded at a time; a missing table
// falls back to Japanese, an unparsable one gives the defaults everywhere. Process-wide,
// created on first use; main thread only.
class LocaleManager {
public:
    // Language ids, as the platform numbers them and the store keeps them.
    static constexpr int kEnglish = 0;
    static constexpr int kTraditionalChinese = 1;
    static constexpr int kSimplifiedChinese = 2;
    static constexpr int kJapanese = 10;
    // The id of any device language the game has no table for.
    static constexpr int kUnsupported = -1;

    static LocaleManager* getInstance();
    // Replaces the singleton (tests, and a host that must choose the device language first);
    // null makes the next getInstance() create a fresh one.
    static void replaceInstance(std::unique_ptr<LocaleManager> manager);

    // Runs the creation steps: stored choice, else the device language (else English).
    LocaleManager(DataManager* data, int deviceLanguage);

    // Texts: the member `key`, else `fallback`, else the key itself.
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    // The element of an array member addressed by `path` (a text member gives its text).
    std::string getString(const std::string& key, const std::vector<int>& path,
                          const std::string& fallback = "") const;
    int getStringArraySize(const std::string& key) const;

    // The image name stored under `key`; empty when absent.
    std::string getSpriteName(const std::string& key) const;
    // A sprite of the image stored under `key`: the sprite frame of that name (its atlas
    // loaded) or the image file; none when the key is absent.
    std::unique_ptr<engine::Sprite> getSprite(const std::string& key, bool fromAtlas) const;
    // The frame such a sprite shows; none when the key, the frame or the file is missing.
    std::shared_ptr<engine::SpriteFrame> getSpriteFrame(const std::string& key,
                                                        bool fromAtlas) const;

    bool setLanguage(int language);
    int getLanguage() const { return language_; }
    std::string getLanguageString() const;
    bool isSpecified() const { return specified_; }

    // Device country from the Java part: 1 Japan ("JP"), 2 China ("CN"), 0 anywhere else.
    int getRegion() const;
    std::string getRegionString() const;

    static bool isSupported(int language);
    // Traditional or Simplified Chinese: the layouts that differ for Chinese texts ask this.
    static bool isChinese(int language) {
        return language == kTraditionalChinese || language == kSimplifiedChinese;
    }
    // The table file of a language before the Japanese fallback.
    static std::string tableFileFor(int language);
    // The platform's language id for a device language code ("ja", "zh", "sh", "en", ...)
    // and country: "zh" in CN, SG or MY is Simplified Chinese.
    static int languageForDevice(const std::string& languageCode, const std::string& countryCode);

    // The device's language id (from the platform's device language and region).
    static int getDeviceLanguage();

private:
    void loadTable();
    const rapidjson::Value* findMember(const std::string& key) const;
    std::string fallbackFor(const std::string& key, const std::string& fallback) const;

    DataManager* data_;
    bool specified_ = false;
    int language_ = kEnglish;
    rapidjson::Document document_;
};

// Shorthand for LocaleManager::getInstance()->getString(key, fallback).
std::string LocalizedString(const std::string& key, const std::string& fallback = "");

/*
 * Chooses the game's language and serves its texts and image names from one JSON string table. The
 * constructor takes the stored choice or else the device's language, then loads the matching
 * table; setLanguage stores a new choice and reloads. All lookups go through findMember on the
 * loaded document, so they follow the language at once, but texts already fetched by callers do
 * not change. Text lookups fall back to the given default or the key, while image lookups give
 * nothing.
 */
#include "game/foundation/LocaleManager.h"

#include <cctype>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/foundation/DataManager.h"
#include "game/platform/CommonFunction.h"

namespace {

constexpr char kLanguageKey[] = "KEY_LANGUAGE";
constexpr char kLanguagesKey[] = "TEXT_LANGUAGES";
constexpr char kRegionsKey[] = "TEXT_REGIONS";
constexpr char kJapaneseTable[] = "locale/localized_ja.json";
constexpr int kNoStoredLanguage = -1;

// A function-local static is built on first use, so the slot is ready even if it is needed during
// static initialisation.
std::unique_ptr<LocaleManager>& instanceSlot() {
    static std::unique_ptr<LocaleManager> instance;
    return instance;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Creates the manager on the first call, and again after replaceInstance was given null.
LocaleManager* LocaleManager::getInstance() {
    std::unique_ptr<LocaleManager>& slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<LocaleManager>(DataManager::getInstance(), getDeviceLanguage());
    return slot.get();
}

// Destroys the previous manager, so pointers obtained from getInstance before this call must not
// be used afterwards.
void LocaleManager::replaceInstance(std::unique_ptr<LocaleManager> manager) {
    instanceSlot() = std::move(manager);
}

// data is used again when setLanguage saves, so it has to outlive the manager.
LocaleManager::LocaleManager(DataManager* data, int deviceLanguage) : data_(data) {
    const int stored = data_->loadData(kLanguageKey, kNoStoredLanguage, true);
    if (stored == kNoStoredLanguage) {
        specified_ = false;
        // The device's language is used but not saved, so it is worked out again at the next start
        // until the player chooses one.
        language_ = isSupported(deviceLanguage) ? deviceLanguage : kEnglish;
    } else {
        // A damaged entry reads as -1 too, and counts as no choice. Any other stored id is
        // used as it stands; the game context turns the ids it does not offer into Japanese.
        specified_ = true;
        language_ = stored;
    }
    loadTable();
}

bool LocaleManager::isSupported(int language) {
    return language == kEnglish || language == kTraditionalChinese ||
           language == kSimplifiedChinese || language == kJapanese;
}

std::string LocaleManager::tableFileFor(int language) {
    switch (language) {
        case kTraditionalChinese:
            return "locale/localized_zh.json";
        case kSimplifiedChinese:
            return "locale/localized_sh.json";
        case kJapanese:
            return kJapaneseTable;
        default:
            return "locale/localized_en.json";
    }
}

// Case does not matter in either argument. For Chinese the country decides the script: "zh" with
// "SG" gives simplified, while "zh" with "TW" or an empty country gives traditional.
int LocaleManager::languageForDevice(const std::string& languageCode,
                                     const std::string& countryCode) {
    const std::string code = lower(languageCode);
    const std::string country = upper(countryCode);
    if (code == "sh")
        return kSimplifiedChinese;
    if (code == "zh") {
        return (country == "CN" || country == "SG" || country == "MY") ? kSimplifiedChinese
                                                                       : kTraditionalChinese;
    }
    if (code == "ja")
        return kJapanese;
    if (code == "en")
        return kEnglish;
    // The constructor turns this into English.
    return kUnsupported;
}

int LocaleManager::getDeviceLanguage() {
    return languageForDevice(engine::Device::getLanguageCode(),
                             engine::Device::getLanguageRegion());
}

void LocaleManager::loadTable() {
    engine::FileUtils& files = engine::FileUtils::getInstance();
    std::string path = tableFileFor(language_);
    // A missing file falls back to the Japanese table, not the English one. language_ keeps its
    // value, so the reported language and the texts can differ.
    if (!files.isFileExist(path))
        path = kJapaneseTable;
    const std::string text = files.getStringFromFile(path);
    // Starting from a fresh document frees the old table, which invalidates the Value pointers
    // findMember returned earlier.
    document_ = rapidjson::Document();
    // A table that does not parse leaves a root that is not an object: every lookup then
    // gives its default.
    std::string error;
    if (!engine::parseJson(document_, text, &error))
        engine::log("LocaleManager: string table %s: %s", path.c_str(), error.c_str());
    else if (!document_.IsObject())
        engine::log("LocaleManager: string table %s is not a JSON object", path.c_str());
}

// Returns a pointer into document_, valid only until the next loadTable, or null when the key is
// absent or the root is no object.
const rapidjson::Value* LocaleManager::findMember(const std::string& key) const {
    if (!document_.IsObject())
        return nullptr;
    // StringRef does not copy: the name borrows the key's characters for this lookup alone.
    const rapidjson::Value name(rapidjson::StringRef(key.data(), key.size()));
    const auto member = document_.FindMember(name);
    return member == document_.MemberEnd() ? nullptr : &member->value;
}

// An empty fallback counts as none, and the key itself is returned so that a missing text shows up
// on screen under its name.
std::string LocaleManager::fallbackFor(const std::string& key, const std::string& fallback) const {
    return fallback.empty() ? key : fallback;
}

// An empty string in the table is a valid text and is returned as it is; only a missing or
// non-string entry uses the fallback.
std::string LocaleManager::getString(const std::string& key, const std::string& fallback) const {
    const rapidjson::Value* value = findMember(key);
    if (!value || !value->IsString())
        return fallbackFor(key, fallback);
    return std::string(value->GetString(), value->GetStringLength());
}

// Follows the path through nested arrays, one index per level: {1, 0} on [["a"], ["b", "c"]] gives
// "b". A plain string entry is returned whatever the path says. An index out of range, or a path
// that ends on something other than a string, gives the fallback.
std::string LocaleManager::getString(const std::string& key, const std::vector<int>& path,
                                     const std::string& fallback) const {
    const rapidjson::Value* value = findMember(key);
    if (value && value->IsString())
        return std::string(value->GetString(), value->GetStringLength());
    if (!value || !value->IsArray() || path.empty())
        return fallbackFor(key, fallback);
    for (size_t i = 0; i < path.size(); ++i) {
        if (!value->IsArray() || path[i] < 0 ||
            static_cast<rapidjson::SizeType>(path[i]) >= value->Size()) {
            return fallbackFor(key, fallback);
        }
        value = &(*value)[static_cast<rapidjson::SizeType>(path[i])];
    }
    if (!value->IsString())
        return fallbackFor(key, fallback);
    return std::string(value->GetString(), value->GetStringLength());
}

// A missing key and a plain string entry both count as 0, although getString with a path still
// returns the plain string.
int LocaleManager::getStringArraySize(const std::string& key) const {
    const rapidjson::Value* value = findMember(key);
    return value && value->IsArray() ? static_cast<int>(value->Size()) : 0;
}

// Returns an empty name instead of the key, so that getSprite and getSpriteFrame give null and do
// not look for an image named after the key.
std::string LocaleManager::getSpriteName(const std::string& key) const {
    const rapidjson::Value* value = findMember(key);
    if (!value || !value->IsString())
        return {};
    return std::string(value->GetString(), value->GetStringLength());
}

std::unique_ptr<engine::Sprite> LocaleManager::getSprite(const std::string& key,
                                                         bool fromAtlas) const {
    const std::string name = getSpriteName(key);
    if (name.empty())
        return nullptr;
    return fromAtlas ? engine::Sprite::createWithSpriteFrameName(name)
                     : engine::Sprite::create(name);
}

std::shared_ptr<engine::SpriteFrame> LocaleManager::getSpriteFrame(const std::string& key,
                                                                   bool fromAtlas) const {
    const std::string name = getSpriteName(key);
    if (name.empty())
        return nullptr;
    if (fromAtlas)
        return engine::SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    // Outside the atlas the name is an image file, loaded through the texture cache; a failed load
    // gives null.
    std::shared_ptr<engine::Texture> texture = engine::TextureCache::getInstance().addImage(name);
    return texture ? engine::SpriteFrame::createWithTexture(texture) : nullptr;
}

bool LocaleManager::setLanguage(int language) {
    // Picking the language already in use is still saved when the constructor found no stored
    // choice, which turns the device's language into a fixed one. Unsupported ids change nothing.
    if ((specified_ && language == language_) || !isSupported(language))
        return false;
    language_ = language;
    // The id is stored before the reload, so the choice is kept even if its table turns out to be
    // missing or damaged.
    data_->saveData(kLanguageKey, language, true);
    loadTable();
    return true;
}

std::string LocaleManager::getLanguageString() const {
    // These are positions in the "TEXT_LANGUAGES" array, not language ids, so the order here must
    // match the array in each table. English and unknown ids use 0.
    int index = 0;
    switch (language_) {
        case kJapanese:
            index = 1;
            break;
        case kTraditionalChinese:
            index = 2;
            break;
        case kSimplifiedChinese:
            index = 3;
            break;
        default:
            index = 0;
            break;
    }
    return getString(kLanguagesKey, {index}, "");
}

// The region comes from the platform's country code and is independent of the chosen language. The
// comparison is exact, so a lower-case "jp" gives 0 like any other country.
int LocaleManager::getRegion() const {
    const std::string country = CommonFunction::getInstance()->getCountryCode();
    if (country == "JP")
        return 1;
    if (country == "CN")
        return 2;
    return 0;
}

// The results of getRegion are used as indices, so the "TEXT_REGIONS" array needs its entries in
// the order other, JP, CN.
std::string LocaleManager::getRegionString() const {
    return getString(kRegionsKey, {getRegion()}, "");
}

std::string LocalizedString(const std::string& key, const std::string& fallback) {
    return LocaleManager::getInstance()->getString(key, fallback);
}

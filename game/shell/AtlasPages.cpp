#include "game/shell/AtlasPages.h"

#include <map>

#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/shell/Game.h"

namespace {

constexpr const char* kAtlasFolder = "artworks/";
constexpr const char* kJapaneseFolder = "ja/";

std::string commonPage(const std::string& atlas) {
    return std::string(kAtlasFolder) + atlas + ".plist";
}

std::string languagePage(const std::string& atlas, const std::string& folder) {
    return std::string(kAtlasFolder) + folder + atlas + ".plist";
}

// The atlases whose language page is loaded, with the folder it was loaded from.
std::map<std::string, std::string>& loadedLanguagePages() {
    static std::map<std::string, std::string> pages;
    return pages;
}

}  // namespace

namespace atlaspages {

std::string languageFolder(const std::string& languageDirectory) {
    return languageDirectory.empty() ? kJapaneseFolder : languageDirectory;
}

std::string currentLanguageFolder() {
    return languageFolder(Game::getInstance()->languageDirectory);
}

std::vector<std::string> plists(const std::vector<std::string>& atlases,
                                const std::string& folder) {
    const engine::FileUtils& files = engine::FileUtils::getInstance();
    std::vector<std::string> found;
    for (const std::string& atlas : atlases) {
        for (const std::string& plist : {commonPage(atlas), languagePage(atlas, folder)}) {
            if (files.isFileExist(plist))
                found.push_back(plist);
        }
    }
    return found;
}

std::vector<std::string> plists(const std::vector<std::string>& atlases) {
    return plists(atlases, currentLanguageFolder());
}

std::vector<std::string> commonPlists(const std::vector<std::string>& atlases) {
    const engine::FileUtils& files = engine::FileUtils::getInstance();
    std::vector<std::string> found;
    for (const std::string& atlas : atlases) {
        if (files.isFileExist(commonPage(atlas)))
            found.push_back(commonPage(atlas));
    }
    return found;
}

int load(const std::vector<std::string>& atlases, const std::vector<std::string>& others,
         const std::function<bool()>& whileWaiting) {
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    const std::string folder = currentLanguageFolder();
    std::vector<std::string> wanted = plists(atlases, folder);
    wanted.insert(wanted.end(), others.begin(), others.end());
    std::vector<std::string> missing;
    for (const std::string& plist : wanted) {
        if (!frames.isSpriteFramesWithFileLoaded(plist))
            missing.push_back(plist);
    }
    frames.addSpriteFramesWithFiles(missing, whileWaiting);
    int loaded = 0;
    for (const std::string& plist : missing) {
        if (frames.isSpriteFramesWithFileLoaded(plist))
            ++loaded;
    }
    for (const std::string& atlas : atlases) {
        if (frames.isSpriteFramesWithFileLoaded(languagePage(atlas, folder)))
            loadedLanguagePages()[atlas] = folder;
    }
    return loaded;
}

void followLanguage() {
    const std::string folder = currentLanguageFolder();
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    std::vector<std::string> swapped;
    for (auto it = loadedLanguagePages().begin(); it != loadedLanguagePages().end();) {
        const auto& [atlas, loadedFolder] = *it;
        if (loadedFolder == folder) {
            ++it;
            continue;
        }
        // A page dropped since (the caches emptied) is not loaded again.
        const std::string old = languagePage(atlas, loadedFolder);
        if (frames.isSpriteFramesWithFileLoaded(old)) {
            frames.releaseSpriteFramesFromFile(old);
            swapped.push_back(atlas);
        }
        it = loadedLanguagePages().erase(it);
    }
    if (!swapped.empty())
        load(swapped);
}

}  // namespace atlaspages

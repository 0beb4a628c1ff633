/*
 * Decides which atlas plists are in the sprite frame cache, from the names that holds carry and
 * the language the Game has set. A new Hold enters its names in a shared map under its id, drops
 * the plists no hold names, then loads its own missing ones. Three tables carry the state between
 * calls: the living holds, the plists loaded here, and the folder each atlas's language page came
 * from. followLanguage works from the last one, so it must run after Game has its new
 * languageDirectory.
 */
#include "game/shell/AtlasPages.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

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
    static auto* pages = new std::map<std::string, std::string>();
    return *pages;
}

// The plists loaded here (by `load`), which a drop may take out again. Pages others loaded
// stay theirs.
std::set<std::string>& loadedPlists() {
    static auto* plists = new std::set<std::string>();
    return *plists;
}

// What each living hold names. Never destroyed: scenes may go at the program's end.
struct Held {
    std::vector<std::string> atlases;
    std::vector<std::string> others;
};
std::map<int, Held>& holds() {
    static auto* held = new std::map<int, Held>();
    return *held;
}
int nextHoldId = 1;

}  // namespace

namespace atlaspages {

std::string languageFolder(const std::string& languageDirectory) {
    // Japanese has an empty picture directory, but its pages sit in a folder of their own: ""
    // gives "ja/", so Game-3 becomes artworks/ja/Game-3.plist, while "en/" passes through
    // unchanged.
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
        // Asks the cache again instead of assuming success, since the wait may stop early or a
        // file may fail; only pages really there become ours to drop.
        if (frames.isSpriteFramesWithFileLoaded(plist)) {
            loadedPlists().insert(plist);
            ++loaded;
        }
    }
    for (const std::string& atlas : atlases) {
        // Looks at all the atlases, not just the missing pages, so a language page that was in the
        // cache before this call is remembered for followLanguage too.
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
        // Both names refer into the map entry, so they are used up before the erase below destroys
        // it; the atlas name is copied into swapped for the same reason.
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
        loadedPlists().erase(old);
        it = loadedLanguagePages().erase(it);
    }
    // Waits until the loop is over, because load writes to the map the loop walks through.
    if (!swapped.empty())
        load(swapped);
}

Hold::Hold(std::vector<std::string> atlases, std::vector<std::string> others, bool loadNow)
    : id_(nextHoldId++) {
    // Entered before the drop, so pages left by a forgotten hold and named here too stay in the
    // cache and need no second load.
    holds()[id_] = Held{std::move(atlases), std::move(others)};
    dropUnheld();
    if (loadNow)
        loadMissing();
}

Hold::~Hold() {
    release(true);
}

int Hold::loadMissing() {
    // Ids start at 1, so an empty, moved-from or forgotten hold (id 0) finds no entry and loads
    // nothing.
    auto it = holds().find(id_);
    if (it == holds().end())
        return 0;
    const Held what = it->second;
    return load(what.atlases, what.others);
}

void Hold::forget() {
    release(false);
}

Hold::Hold(Hold&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

Hold& Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        // The other hold's entry is still in the map during this release, so plists both of them
        // name survive the drop.
        release(true);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Hold::release(bool drop) {
    if (id_ == 0)
        return;
    holds().erase(id_);
    id_ = 0;
    if (drop)
        dropUnheld();
}

std::vector<std::string> heldPlists() {
    const std::string folder = currentLanguageFolder();
    std::set<std::string> held;
    for (const auto& [id, what] : holds()) {
        for (const std::string& plist : plists(what.atlases, folder))
            held.insert(plist);
        held.insert(what.others.begin(), what.others.end());
    }
    // The set gives the plists in ascending order and without repeats; dropUnheld needs that order
    // for its binary search.
    return {held.begin(), held.end()};
}

void dropUnheld() {
    const std::vector<std::string> held = heldPlists();
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    // Collected first and erased afterwards, as erasing the current plist from the set inside the
    // loop would invalidate the loop's iterator.
    std::vector<std::string> dropped;
    for (const std::string& plist : loadedPlists()) {
        if (!std::binary_search(held.begin(), held.end(), plist))
            dropped.push_back(plist);
    }
    for (const std::string& plist : dropped) {
        frames.releaseSpriteFramesFromFile(plist);
        loadedPlists().erase(plist);
    }
    // An atlas whose language page went has none to swap at the next language change.
    for (auto it = loadedLanguagePages().begin(); it != loadedLanguagePages().end();) {
        if (loadedPlists().count(languagePage(it->first, it->second)) == 0)
            it = loadedLanguagePages().erase(it);
        else
            ++it;
    }
}

}  // namespace atlaspages

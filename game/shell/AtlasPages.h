#pragma once

#include <functional>
#include <string>
#include <vector>

// The pages of the game's atlases. An atlas NAME is "artworks/NAME.plist", the pictures without
// words, and "artworks/LANG/NAME.plist", the pictures with words in one language (LANG is "ja",
// "zh", "sh" or "en"); either may be missing where the atlas has nothing of that kind. A player
// loads the pages of their language alone, and a language change swaps the loaded pages for the
// new language's. Main thread.
namespace atlaspages {

// The folder of a language's pages for a picture directory of the context ("" for Japanese,
// "zh/", "sh/", "en/"): "ja/", "zh/", ...
std::string languageFolder(const std::string& languageDirectory);
// The same for the context's language.
std::string currentLanguageFolder();

// The plists of these atlases (names such as "Game-3") that exist, for the pages of this
// language folder: the atlas's own page first, then its language page.
std::vector<std::string> plists(const std::vector<std::string>& atlases, const std::string& folder);
// For the context's language.
std::vector<std::string> plists(const std::vector<std::string>& atlases);
// Only the pages every language loads (the pictures without words) that exist.
std::vector<std::string> commonPlists(const std::vector<std::string>& atlases);

// Loads these atlases' pages not loaded yet, and these other plists (the atlas of a screen
// shape), decoded together, doing `whileWaiting` meanwhile until it returns false (see
// engine::SpriteFrameCache::addSpriteFramesWithFiles); how many were loaded now.
int load(const std::vector<std::string>& atlases, const std::vector<std::string>& others = {},
         const std::function<bool()>& whileWaiting = nullptr);

// After a language change: every language page loaded in another language is swapped for the
// one of the context's language. The old pictures are freed once no sprite shows them.
void followLanguage();

// The pages a scene keeps loaded while it lives: made with the scene (before its nodes), let
// go with it. Made, it first drops the pages no hold names any more (so that what a scene
// leaves behind goes before the next one loads), then loads what it names that is missing.
// Letting go drops every page loaded here that no other hold names, in whatever language is on
// then; its pictures are freed as soon as no sprite shows them. A transition keeps both its
// scenes, and so both their holds, until it ends, and a scene under a pushed one keeps its own;
// a scene that comes back makes a new hold, which loads again what was dropped. Pages loaded
// without a hold (`load`) go at the next drop.
class Hold {
public:
    Hold() = default;
    // The atlases by name (their pages in the language of the moment) and other plists. With
    // `loadNow` false it keeps what is loaded of them and loads the rest at `loadMissing`.
    explicit Hold(std::vector<std::string> atlases, std::vector<std::string> others = {},
                  bool loadNow = true);
    ~Hold();
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Loads what it names that is not loaded; how many pages it loaded.
    int loadMissing();
    // Names nothing any more, dropping nothing now: its pages go at the next drop unless
    // another hold names them by then (the one a new scene makes, say).
    void forget();

private:
    void release(bool drop);
    int id_ = 0;  // 0: holds nothing
};

// The plists some living hold names, in the context's language.
std::vector<std::string> heldPlists();
// Drops the pages loaded here that no hold names (what letting a hold go does).
void dropUnheld();

}  // namespace atlaspages

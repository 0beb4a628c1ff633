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

}  // namespace atlaspages

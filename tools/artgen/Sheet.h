#pragma once

#include <string>

namespace artgen {

// Draws a contact sheet of every picture of one language directory found in a generated
// artworks/ directory: each atlas frame cut back out of its page (plus the plain image files
// for the base directory), on a checkerboard, with its name underneath. `lang` is "", "zh"
// or "sh"; `filter`, when not empty, keeps only names containing it.
bool makeSheet(const std::string& artworksDir, const std::string& lang, const std::string& filter,
               const std::string& outPng, int& count, std::string& error);

}  // namespace artgen

#pragma once

#include <string>
#include <vector>

#include "tools/artgen/Catalogue.h"

namespace artgen {

// Draws a contact sheet of every picture of one language directory found in a generated
// artworks/ directory: each atlas frame cut back out of its page (plus the plain image files
// for the base directory), on a checkerboard, with its name underneath. `lang` is "", "zh"
// or "sh"; `filter`, when not empty, keeps only names containing it.
bool makeSheet(const std::string& artworksDir, const std::string& lang, const std::string& filter,
               const std::string& outPng, int& count, std::string& error);

// Draws the contact sheet of the food pictures: one cell per food of `foods` (groups 1 to 6;
// `group` > 0 keeps that group only) with its picture on the play paper, its collection icon
// and its silhouette beside it, and its number and name underneath (in `font`: ja, zh or sh,
// the language the names are written in). Fails when a food's picture is missing.
bool makeFoodSheet(const std::string& artworksDir, const std::vector<CatalogueFood>& foods,
                   int group, const std::string& font, const std::string& outPng, int& count,
                   std::string& error);

}  // namespace artgen

#pragma once

#include <string>
#include <vector>

#include "tools/artgen/ArtSource.h"

namespace artgen {

// One food of the catalogue as the pictures need it: its group, its id and its name.
struct CatalogueFood {
    int type = 0;
    int id = 0;
    std::string name;
};

// Reads the foods of the Japanese food data file (data/food_data.xml). False with a message
// when the file is unreadable or lacks a group element.
bool readCatalogue(const std::string& path, std::vector<CatalogueFood>& foods, std::string& error);

// The catalogue used while the food data file does not exist yet: 30 foods in each of the
// groups 1 to 6 and the one entry of group 7.
std::vector<CatalogueFood> defaultCatalogue();

// Builds the table "catalogue" (columns type, id, emoji, draw, name) of the art sources from
// the foods. A food listed in the table "fooddraw" (type, id, draw) is drawn by the template
// food_<draw> (its emoji, if "foodemoji" names one, is there for that template to use);
// every other food has draw "emoji" and takes its emoji from the table "foodemoji" (type, id,
// emoji) or, when it has none there, from its group's row of "foodpool" (type, emojis as a
// comma list). The foods without a picture of their own are returned in `fallbacks` as
// "type/id". Two foods with a picture of their own that is the same emoji or the same
// drawing are an error.
bool buildCatalogueTable(ArtSource& art, const std::vector<CatalogueFood>& foods,
                         std::vector<std::string>& fallbacks, std::string& error);

}  // namespace artgen

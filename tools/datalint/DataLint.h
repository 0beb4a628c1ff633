#pragma once

#include <string>
#include <vector>

// Checks the game's content files: the food data file and the string table of every
// language, alone and against each other, for what would break a rule of the game or the
// content guidelines. Used by onemorebite-datalint and its tests.
namespace datalint {

struct Finding {
    std::string file;  // relative to the asset root ("data/food_data_zh.xml")
    std::string food;  // "FoodArray3 #4 name" when the finding is about one food
    std::string message;
};

struct Language {
    const char* code;        // "ja", "zh", "sh", "en"
    const char* foodSuffix;  // "", "_zh", "_sh", "_en"
};
// The base language (Japanese) first.
const std::vector<Language>& languages();

// Every text key the game reads as a plain text, and the array keys with their row counts.
const std::vector<std::string>& requiredTextKeys();

// Lints every language under the asset root.
std::vector<Finding> lintAssets(const std::string& assetRoot);

// "file: food: message" (without the food part when there is none).
std::string formatFinding(const Finding& finding);

}  // namespace datalint

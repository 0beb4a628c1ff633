/*
 * Checks the food data and the string table of every language under one asset root and returns the
 * problems as a list of findings. For each language Linter::run loads both files, lints the table,
 * fills the food manager's text pools from it and then lints the catalogue, which reads those
 * pools. The first catalogue that loads becomes the base the later ones are compared with, so the
 * order of languages() matters. The tables are compared with each other at the end. A problem is
 * recorded and the run goes on, so one pass reports as much as it can.
 */
#include "tools/datalint/DataLint.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "engine/core/Log.h"
#include "game/gameplay/DataRes.h"

namespace datalint {

namespace {

// Content guidelines.
constexpr int kMinRegularFoods = 150;
constexpr int kMinFoodsPerGroup = 20;
constexpr int kMinFoodsOnDayOne = 3;
// The first day is gentle: no food offered then may kill more than one time in ten.
constexpr int kMaxDayOneDeathChance = 10;
// Death pictures are numbered from 1 up to this. A first picture of 0 is outside the numbering and
// marks a food as harmless.
constexpr int kMaxDeathPicture = 40;
constexpr int kMaxHarmlessRisk = 10;
// Sets the number of EAT_DONE rows, the letters lintFood accepts and the letters lintCoverage
// looks for. The message in lintFood spells out "A..W", so it has to change along with this.
constexpr char kLastEatLetter = 'W';
// Counts only the texts before the point where a row ends, see lintPool.
constexpr int kMinTextsPerRow = 3;

// Both bounds are allowed values: stomach 120 passes and 121 is reported. The member pointer lets
// lintFood read every listed field in one loop, so a new check needs only a new row in the table.
struct Range {
    const char* field;
    int low;
    int high;
    int FoodInfo::*member;
};
const Range kRanges[] = {
    {"risk", 1, 95, &FoodInfo::risk},
    {"riskRange", 1, 30, &FoodInfo::riskRange},
    {"stomach", -30, 120, &FoodInfo::stomach},
    {"stamina", -30, 60, &FoodInfo::stamina},
    {"turupowerpoint", 0, 5, &FoodInfo::turuPowerPoint},
};

// The rows are a minimum; a pool with more of them is accepted.
struct Pool {
    const char* key;
    int rows;
};
// EAT_DONE needs one row per letter: 'W' - 'A' + 1 = 23.
const Pool kPools[] = {{"STATUS", 3}, {"RISK", 7}, {"EAT_DONE", kLastEatLetter - 'A' + 1}};

// Unlike a pool's rows, this size must be met exactly.
struct TextArray {
    const char* key;
    int size;
};
const TextArray kTextArrays[] = {{"TEXT_LANGUAGES", 4}, {"TEXT_REGIONS", 3}};

// Texts used as printf formats, with the conversions they must hold in order.
struct Format {
    const char* key;
    std::vector<std::string> conversions;
};
// The order counts because printf takes its arguments by position: a translation that put %s
// before %d would read the number as a text pointer.
const Format kFormats[] = {{"DAY_TAG", {"%s"}}, {"SHARE_RESULT", {"%d", "%s"}}};

// Text keys that name a picture: each table names the one in its own language's directory.
const char* const kPictureKeys[] = {"IMAGE_SHARE"};

// Japanese pictures lie in the base directory and have no prefix. The others end in a slash
// ("zh/"), the form lintLanguageTexts cuts from a picture's path.
std::string pictureDirectory(const std::string& languageCode) {
    return languageCode == "ja" ? "" : languageCode + "/";
}

// The play fonts set U+2026 centred on the line, as Chinese and Japanese text wants it; in
// English it would float above the baseline.
constexpr const char* kEllipsis = "\u2026";

// Type indexes count from 0 and the group names from 1, so index 6 is FoodArray7.
std::string groupName(int typeIndex) {
    return "FoodArray" + std::to_string(typeIndex + 1);
}

// Type 2, food 4 gives "FoodArray3 #5" and the food's name. Past the end of the catalogue the name
// is just left out; only the upper ends are tested, so neither index may be negative.
std::string foodLabel(int typeIndex, int foodIndex, const FoodManager& foods) {
    const auto all = foods.getAllFoods();
    std::string label = groupName(typeIndex) + " #" + std::to_string(foodIndex + 1);
    if (typeIndex < static_cast<int>(all.size()) &&
        foodIndex < static_cast<int>(all[typeIndex].size())) {
        label += " " + all[typeIndex][foodIndex]->name;
    }
    return label;
}

// Whether the file opened is told through ok, because an empty file also gives an empty text.
// Binary mode keeps the bytes as they are, so the offsets in JSON errors fit the file.
std::string readFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The printf conversions of a text ("%%" is none).
std::vector<std::string> conversionsOf(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        size_t j = i + 1;
        // Flags, width, precision and the l modifier are stepped over but stay in the result:
        // "%02d" is returned whole and so does not match a required "%d".
        while (j < text.size() && std::strchr("-+ #0123456789.l", text[j]) != nullptr) {
            ++j;
        }
        // Moving i to the second percent sign keeps it from being taken as the start of a new
        // conversion: "100%% %s" yields only "%s".
        if (j < text.size() && text[j] == '%') {
            i = j;
            continue;
        }
        // A percent sign with no conversion letter before the end of the text is dropped.
        if (j < text.size()) {
            out.push_back(text.substr(i, j - i + 1));
        }
        i = j;
    }
    return out;
}

// Used for messages only, where an empty list reads better as "none".
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        out += (out.empty() ? "" : " ") + part;
    }
    return out.empty() ? "none" : out;
}

// Good for a single run: run moves findings_ out at the end and leaves the loaded catalogues and
// tables behind, so each lint needs a new object.
class Linter {
public:
    explicit Linter(std::string root) : root_(std::move(root)) {}

    std::vector<Finding> run() {
        // Points to the food manager of a catalogue held in catalogues_. That vector stores
        // pointers, so its growth does not move the catalogue that base depends on.
        const FoodManager* base = nullptr;
        std::string baseFile;
        for (const Language& language : languages()) {
            const std::string foodFile = DataRes::foodDataPath(language.foodSuffix);
            const std::string tableFile =
                std::string("locale/localized_") + language.code + ".json";
            // Both files are loaded before either result is looked at, so a broken table does not
            // hide the problems of its catalogue, nor the other way round.
            auto table = loadTable(tableFile);
            auto catalogue = loadCatalogue(foodFile);
            if (table) {
                lintTable(tableFile, *table);
                lintLanguageTexts(tableFile, language, *table);
            }
            // The table has been linted by now, but it is not added to tables_ either, so
            // compareTables sees only languages whose two files both loaded.
            if (catalogue == nullptr) {
                continue;
            }
            FoodManager* foods = catalogue->getFoodManager();
            // Must come before lintCatalogue, because lintFood looks up the EAT_DONE texts in
            // these pools. Without a table that one check is skipped.
            if (table) {
                buildPools(*foods, *table);
            }
            lintCatalogue(foodFile, *foods, table != nullptr);
            // Coverage is checked on the base alone; the other languages are held to the base food
            // by food.
            if (base == nullptr) {
                base = foods;
                baseFile = foodFile;
                lintCoverage(foodFile, *foods);
            } else {
                compareCatalogues(foodFile, *foods, baseFile, *base);
            }
            // The move leaves table null, so everything that tests or reads it has to come before
            // this.
            if (table) {
                tables_.emplace_back(tableFile, std::move(table));
            }
            catalogues_.push_back(std::move(catalogue));
        }
        compareTables();
        // findings_ is a member and would be copied on return without the explicit move.
        return std::move(findings_);
    }

private:
    // An empty food means that the finding concerns the file as a whole; formatFinding then leaves
    // that part out.
    void report(const std::string& file, const std::string& food, const std::string& message) {
        findings_.push_back({file, food, message});
    }

    std::unique_ptr<DataRes> loadCatalogue(const std::string& file) {
        const std::string path = root_ + "/" + file;
        // Tested apart from loading so that an absent file gets its own message and not the
        // loader's error.
        if (!std::filesystem::exists(path)) {
            report(file, "", "food data file missing");
            return nullptr;
        }
        auto reader = std::make_unique<DataRes>();
        if (!reader->loadXML(path)) {
            report(file, "", reader->lastError());
            return nullptr;
        }
        // Missing groups are reported but do not stop the run: the groups that are there still get
        // checked.
        if (!reader->missingGroups().empty()) {
            report(file, "", "group elements missing: " + reader->missingGroups());
        }
        return reader;
    }

    std::unique_ptr<rapidjson::Document> loadTable(const std::string& file) {
        bool ok = false;
        const std::string text = readFile(root_ + "/" + file, &ok);
        if (!ok) {
            report(file, "", "string table missing");
            return nullptr;
        }
        auto document = std::make_unique<rapidjson::Document>();
        document->Parse(text.c_str(), text.size());
        if (document->HasParseError()) {
            report(file, "",
                   std::string("not valid JSON at offset ") +
                       std::to_string(document->GetErrorOffset()) + ": " +
                       rapidjson::GetParseError_En(document->GetParseError()));
            return nullptr;
        }
        // The later checks call FindMember on the root, which RapidJSON allows only on an object.
        if (!document->IsObject()) {
            report(file, "", "the root is not an object");
            return nullptr;
        }
        return document;
    }

    // The pools as the game builds them from the table.
    static void buildPools(FoodManager& foods, const rapidjson::Document& table) {
        // The first callback gives the number of rows under a key, 0 when the key is missing or
        // not an array. The second gives one text, or the key itself when there is no text at that
        // place. The key thus works as the end mark of a row: for a row of three texts, column 3
        // returns "STATUS".
        foods.setUp(
            [&](const std::string& key) {
                auto it = table.FindMember(key.c_str());
                return it != table.MemberEnd() && it->value.IsArray()
                           ? static_cast<int>(it->value.Size())
                           : 0;
            },
            [&](const std::string& key, int row, int column) {
                auto it = table.FindMember(key.c_str());
                if (it == table.MemberEnd() || !it->value.IsArray() ||
                    row >= static_cast<int>(it->value.Size())) {
                    return key;
                }
                const auto& r = it->value[row];
                if (!r.IsArray() || column >= static_cast<int>(r.Size()) || !r[column].IsString()) {
                    return key;
                }
                return std::string(r[column].GetString(), r[column].GetStringLength());
            });
    }

    void lintTable(const std::string& file, const rapidjson::Document& table) {
        // Each key gets at most one finding, as the tests run from missing through wrong type to
        // empty.
        for (const std::string& key : requiredTextKeys()) {
            auto it = table.FindMember(key.c_str());
            if (it == table.MemberEnd()) {
                report(file, "", "text key " + key + " missing");
            } else if (!it->value.IsString()) {
                report(file, "", "text key " + key + " is not a text");
            } else if (it->value.GetStringLength() == 0) {
                report(file, "", "text key " + key + " is empty");
            }
        }
        for (const TextArray& array : kTextArrays) {
            auto it = table.FindMember(array.key);
            if (it == table.MemberEnd() || !it->value.IsArray()) {
                report(file, "", std::string("array ") + array.key + " missing");
                continue;
            }
            // Only texts that are not empty count, and both the array's length and this count must
            // match. Four elements with one empty give 3 and are reported; five good texts fail on
            // the length.
            int texts = 0;
            for (const auto& element : it->value.GetArray()) {
                texts += element.IsString() && element.GetStringLength() > 0 ? 1 : 0;
            }
            if (static_cast<int>(it->value.Size()) != array.size || texts != array.size) {
                report(file, "",
                       std::string("array ") + array.key + " must hold " +
                           std::to_string(array.size) + " texts");
            }
        }
        for (const Pool& pool : kPools) {
            lintPool(file, table, pool);
        }
        for (const Format& format : kFormats) {
            auto it = table.FindMember(format.key);
            if (it == table.MemberEnd() || !it->value.IsString()) {
                continue;  // reported above
            }
            // Number, order and spelling of the conversions must all agree, so an extra one is
            // reported just like a missing one.
            const auto found = conversionsOf(it->value.GetString());
            if (found != format.conversions) {
                report(file, "",
                       std::string(format.key) + " must hold the placeholders " +
                           join(format.conversions) + " in this order, holds " + join(found));
            }
        }
    }

    // What depends on the table's own language: the pictures it names and, in English, the
    // ellipsis written as three full stops.
    void lintLanguageTexts(const std::string& file, const Language& language,
                           const rapidjson::Document& table) {
        const std::string directory = pictureDirectory(language.code);
        for (const char* key : kPictureKeys) {
            auto it = table.FindMember(key);
            if (it == table.MemberEnd() || !it->value.IsString()) {
                continue;  // reported with the required keys
            }
            const std::string picture = it->value.GetString();
            const auto slash = picture.rfind('/');
            // Keeps everything up to and including the last slash: "zh/a.png" gives "zh/", and
            // "a.png" gives an empty text, which matches the base directory.
            const std::string in = slash == std::string::npos ? "" : picture.substr(0, slash + 1);
            if (in != directory) {
                report(file, "",
                       std::string(key) + " names " + picture + ", not a picture in " +
                           (directory.empty() ? "the base directory" : directory));
            }
        }
        if (std::string(language.code) != "en") {
            return;
        }
        // One finding is made per text, however many ellipses it holds.
        std::vector<std::string> found;
        collectEllipses(table, "", found);
        for (const std::string& key : found) {
            report(file, "", "text " + key + " holds \u2026: write three full stops");
        }
    }

    // Walks the whole table, so texts inside pools and arrays are found too, not just the plain
    // keys.
    static void collectEllipses(const rapidjson::Value& value, const std::string& path,
                                std::vector<std::string>& found) {
        if (value.IsString()) {
            if (std::string(value.GetString()).find(kEllipsis) != std::string::npos) {
                found.push_back(path);
            }
        } else if (value.IsObject()) {
            for (const auto& member : value.GetObject()) {
                // A member's path starts anew from its own name, while array elements add their
                // index to it: a text in a pool is named like "RISK[2][0]".
                collectEllipses(member.value, member.name.GetString(), found);
            }
        } else if (value.IsArray()) {
            for (rapidjson::SizeType i = 0; i < value.Size(); ++i) {
                collectEllipses(value[i], path + "[" + std::to_string(i) + "]", found);
            }
        }
    }

    void lintPool(const std::string& file, const rapidjson::Document& table, const Pool& pool) {
        auto it = table.FindMember(pool.key);
        if (it == table.MemberEnd() || !it->value.IsArray()) {
            report(file, "", std::string("pool ") + pool.key + " missing");
            return;
        }
        const auto& rows = it->value;
        // Too few rows do not end the check; the rows that exist are still looked at one by one.
        if (static_cast<int>(rows.Size()) < pool.rows) {
            report(file, "",
                   std::string("pool ") + pool.key + " has " + std::to_string(rows.Size()) +
                       " rows, " + std::to_string(pool.rows) + " needed");
        }
        for (rapidjson::SizeType r = 0; r < rows.Size(); ++r) {
            const std::string where = std::string("pool ") + pool.key + " row " + std::to_string(r);
            if (!rows[r].IsArray()) {
                report(file, "", where + " is not an array of texts");
                continue;
            }
            // Counting stops at the first element that ends the row, so texts after it do not
            // count. A row with the key at index 1 has one text and gets two findings, one for the
            // key and one for being short.
            int texts = 0;
            for (const auto& text : rows[r].GetArray()) {
                if (!text.IsString()) {
                    report(file, "", where + " holds something other than a text");
                    break;
                }
                // The std::string on the right makes this a comparison of contents; two plain char
                // pointers would be compared by address.
                if (text.GetString() == std::string(pool.key)) {
                    report(file, "", where + " holds the key itself, which ends the row there");
                    break;
                }
                ++texts;
            }
            if (texts < kMinTextsPerRow) {
                report(file, "",
                       where + " is short: " + std::to_string(texts) + " texts, at least " +
                           std::to_string(kMinTextsPerRow) + " wanted");
            }
        }
    }

    void lintCatalogue(const std::string& file, const FoodManager& foods, bool havePools) {
        // Problems the food manager finds itself come first, turned into findings with the same
        // labels as the rest.
        for (const FoodDataProblem& problem : foods.checkBug()) {
            report(file, foodLabel(problem.typeIndex, problem.foodIndex, foods), problem.text);
        }
        const auto groups = foods.getAllFoods();
        int regular = 0;
        // Covers the regular groups only. The nothing-to-eat group follows its own rules, checked
        // further down, and does not count towards the total.
        for (int g = 0; g < FoodManager::kRegularGroupCount; ++g) {
            const FoodGroup& group = groups[g];
            regular += static_cast<int>(group.size());
            int dayOne = 0;
            for (int k = 0; k < static_cast<int>(group.size()); ++k) {
                const FoodInfo& food = *group[k];
                // A value of 0 or below counts as day 1 as well; lintFood draws the line at the
                // same place.
                dayOne += food.daysToAppeared <= 1 ? 1 : 0;
                lintFood(file, g, k, food, foods, havePools);
            }
            if (dayOne == 0) {
                report(file, "", groupName(g) + " has no food on day 1");
            } else if (dayOne < kMinFoodsOnDayOne) {
                report(file, "",
                       groupName(g) + " has only " + std::to_string(dayOne) +
                           " foods on day 1, at least " + std::to_string(kMinFoodsOnDayOne) +
                           " wanted");
            }
            if (static_cast<int>(group.size()) < kMinFoodsPerGroup) {
                report(file, "",
                       groupName(g) + " holds " + std::to_string(group.size()) +
                           " foods, at least " + std::to_string(kMinFoodsPerGroup) + " wanted");
            }
        }
        if (regular < kMinRegularFoods) {
            report(file, "",
                   std::to_string(regular) + " regular foods, at least " +
                       std::to_string(kMinRegularFoods) + " wanted");
        }
        // The type number counts from 1 and the groups from 0, hence the - 1.
        const FoodGroup& last = groups[FoodManager::kNothingToEatType - 1];
        if (last.empty()) {
            report(file, "", "FoodArray7 has no nothing-to-eat entry");
        } else {
            // Only the first entry is tested, because the others are never used.
            if (!last.front()->isNothingToEat()) {
                report(file, foodLabel(6, 0, foods),
                       "the nothing-to-eat entry must have daysToAppeared 99");
            }
            if (last.size() > 1) {
                report(file, "",
                       "FoodArray7 holds " + std::to_string(last.size()) +
                           " entries; only the first is ever used");
            }
        }
    }

    void lintFood(const std::string& file, int g, int k, const FoodInfo& food,
                  const FoodManager& foods, bool havePools) {
        const std::string label = foodLabel(g, k, foods);
        // k counts from 0 and ids from 1, so the first food of a group must have Id 1.
        if (food.id != k + 1) {
            report(file, label,
                   "Id " + std::to_string(food.id) + " but position " + std::to_string(k + 1) +
                       " in its group (pictures, collection and records go by position)");
        }
        if (food.name.empty()) {
            report(file, label, "no name");
        }
        for (const Range& range : kRanges) {
            const int value = food.*range.member;
            if (value < range.low || value > range.high) {
                report(file, label,
                       std::string(range.field) + " " + std::to_string(value) + " outside " +
                           std::to_string(range.low) + ".." + std::to_string(range.high));
            }
        }
        // Called for regular groups only, so a food carrying that mark here is in the wrong group.
        if (food.isNothingToEat()) {
            report(file, label, "daysToAppeared 99 marks the nothing-to-eat entry of FoodArray7");
        }
        // The offer's death chance lies in risk .. risk + riskRange - 1.
        const int highestChance = food.risk + std::max(food.riskRange, 1) - 1;
        // With risk 8 and riskRange 4 the chance goes up to 11, which is over the limit of 10. A
        // riskRange below 1 is taken as 1, which leaves just the risk itself.
        if (food.daysToAppeared <= 1 && highestChance > kMaxDayOneDeathChance) {
            report(file, label,
                   "offered on day 1 with a death chance up to " + std::to_string(highestChance) +
                       " %, at most " + std::to_string(kMaxDayOneDeathChance) + " % wanted");
        }
        // Decided by the first picture alone. A food without any pictures is not harmless, and its
        // causes of death must be filled in.
        const bool harmless = !food.deathImages.empty() && food.deathImages[0] == 0;
        for (size_t c = 0; c < food.causesOfDeath.size(); ++c) {
            if (food.causesOfDeath[c].empty() && !harmless) {
                report(file, label, "causeOfDeath" + std::to_string(c + 1) + " empty");
            }
        }
        // For a harmless food the pictures after the first are not checked, but its risk must stay
        // low.
        if (harmless) {
            if (food.risk > kMaxHarmlessRisk) {
                report(file, label,
                       "harmless (first death picture 0) but risk " + std::to_string(food.risk) +
                           ", at most " + std::to_string(kMaxHarmlessRisk) + " wanted");
            }
        } else {
            for (size_t j = 0; j < food.deathImages.size(); ++j) {
                const int picture = food.deathImages[j];
                if (picture < 1 || picture > kMaxDeathPicture) {
                    report(file, label,
                           "deathimage" + std::to_string(j + 1) + " " + std::to_string(picture) +
                               " outside 1.." + std::to_string(kMaxDeathPicture));
                }
            }
        }
        // Exactly one capital letter passes; a small letter, a longer text or an empty one is
        // reported. The pool lookup below runs only for a letter that passed.
        const bool letter =
            food.eatTxt.size() == 1 && food.eatTxt[0] >= 'A' && food.eatTxt[0] <= kLastEatLetter;
        if (!letter) {
            report(file, label, "eatTxt \"" + food.eatTxt + "\" is not one letter A..W");
        } else if (havePools) {
            // The letter is turned into a row of EAT_DONE. The row may lie past the end when the
            // pool is too short, so the size is tested before the row is read.
            const int row = foods.getType(food.eatTxt);
            const auto& rows = foods.getEatDoneTexts();
            if (row >= static_cast<int>(rows.size()) || rows[row].empty()) {
                report(file, label, "eatTxt " + food.eatTxt + " has no texts in pool EAT_DONE");
            }
        }
    }

    // Content that should appear somewhere in the catalogue (checked on the base language;
    // the other languages must match it).
    void lintCoverage(const std::string& file, const FoodManager& foods) {
        // What the regular foods use is gathered into sets first; the loops below then ask for
        // each expected value whether it turned up.
        std::set<std::string> incidences;
        std::set<std::string> letters;
        std::set<int> pictures;
        const auto groups = foods.getAllFoods();
        for (int g = 0; g < FoodManager::kRegularGroupCount; ++g) {
            for (const FoodInfo* food : groups[g]) {
                incidences.insert(food->incidence);
                letters.insert(food->eatTxt);
                // Pictures of harmless foods are left out, so a picture named only by such a food
                // still counts as unused.
                if (food->deathImages.empty() || food->deathImages[0] != 0) {
                    pictures.insert(food->deathImages.begin(), food->deathImages.end());
                }
            }
        }
        // Only the absence of these three words is reported; another word in the data is not
        // noticed here.
        for (const char* word : {"high", "middle", "low"}) {
            if (!incidences.count(word)) {
                report(file, "", std::string("no food has incidence ") + word);
            }
        }
        std::string unusedLetters;
        // The unused letters are collected into one finding, not reported one by one.
        for (char c = 'A'; c <= kLastEatLetter; ++c) {
            if (!letters.count(std::string(1, c))) {
                unusedLetters += (unusedLetters.empty() ? "" : " ") + std::string(1, c);
            }
        }
        if (!unusedLetters.empty()) {
            report(file, "", "eatTxt letters no food uses: " + unusedLetters);
        }
        std::string unusedPictures;
        // Same approach for the pictures: if only 7 and 12 are unused, the single finding ends in
        // "7 12".
        for (int p = 1; p <= kMaxDeathPicture; ++p) {
            if (!pictures.count(p)) {
                unusedPictures += (unusedPictures.empty() ? "" : " ") + std::to_string(p);
            }
        }
        if (!unusedPictures.empty()) {
            report(file, "", "death pictures no food uses: " + unusedPictures);
        }
    }

    // Foods are paired by group and position, not by name. A food inserted in the middle of one
    // language's group therefore shifts the rest, and the foods after it are likely to be reported
    // as different too.
    void compareCatalogues(const std::string& file, const FoodManager& foods,
                           const std::string& baseFile, const FoodManager& base) {
        const auto mine = foods.getAllFoods();
        const auto theirs = base.getAllFoods();
        // Runs over all groups, so the nothing-to-eat entry is compared as well. Where the sizes
        // differ, only the positions both sides have are compared.
        for (size_t g = 0; g < mine.size() && g < theirs.size(); ++g) {
            if (mine[g].size() != theirs[g].size()) {
                report(file, "",
                       groupName(static_cast<int>(g)) + " holds " + std::to_string(mine[g].size()) +
                           " foods, " + std::to_string(theirs[g].size()) + " in " + baseFile);
            }
            for (size_t k = 0; k < mine[g].size() && k < theirs[g].size(); ++k) {
                const std::string differences = differencesOf(*mine[g][k], *theirs[g][k]);
                if (!differences.empty()) {
                    // The label carries the name in this language and the message the name in the
                    // base, so the pair can be found in both files.
                    report(file, foodLabel(static_cast<int>(g), static_cast<int>(k), foods),
                           "differs from " + baseFile + " (" + theirs[g][k]->name +
                               "): " + differences);
                }
            }
        }
    }

    // Gives all differing fields in one text, such as "risk 10 vs 12, stomach 5 vs 6", or an empty
    // text when nothing differs. Names and causes of death are not compared, since they are
    // written in each language.
    static std::string differencesOf(const FoodInfo& a, const FoodInfo& b) {
        std::string out;
        auto number = [&](const char* field, int x, int y) {
            if (x != y) {
                out += (out.empty() ? "" : ", ") + std::string(field) + " " + std::to_string(x) +
                       " vs " + std::to_string(y);
            }
        };
        auto text = [&](const char* field, const std::string& x, const std::string& y) {
            if (x != y) {
                out += (out.empty() ? "" : ", ") + std::string(field) + " \"" + x + "\" vs \"" + y +
                       "\"";
            }
        };
        number("foodCategory", a.foodCategory, b.foodCategory);
        text("eatTxt", a.eatTxt, b.eatTxt);
        number("Id", a.id, b.id);
        number("risk", a.risk, b.risk);
        number("riskRange", a.riskRange, b.riskRange);
        number("stomach", a.stomach, b.stomach);
        number("stamina", a.stamina, b.stamina);
        text("incidence", a.incidence, b.incidence);
        number("daysToAppeared", a.daysToAppeared, b.daysToAppeared);
        // Compares only the places both lists have; a difference in length alone goes unreported.
        for (size_t j = 0; j < a.deathImages.size() && j < b.deathImages.size(); ++j) {
            const std::string field = "deathimage" + std::to_string(j + 1);
            number(field.c_str(), a.deathImages[j], b.deathImages[j]);
        }
        number("turupowerpoint", a.turuPowerPoint, b.turuPowerPoint);
        number("costToClose", a.costToClose, b.costToClose);
        return out;
    }

    // Keys the base table has that another lacks.
    void compareTables() {
        // One table has nothing to be compared with, and front() below must not be called on an
        // empty vector.
        if (tables_.size() < 2) {
            return;
        }
        // The base is the first language whose two files both loaded. It can be another language
        // than the catalogue base: if only the ja table is broken, catalogues are compared with ja
        // and tables with zh.
        const auto& [baseFile, base] = tables_.front();
        for (size_t t = 1; t < tables_.size(); ++t) {
            const auto& [file, table] = tables_[t];
            for (const auto& member : base->GetObject()) {
                const std::string key(member.name.GetString(), member.name.GetStringLength());
                // Only presence is tested, in one direction: extra keys in the other table are not
                // reported, nor are values of a different type.
                if (!table->HasMember(member.name)) {
                    report(file, "", "key " + key + " of " + baseFile + " missing");
                }
            }
        }
    }

    std::string root_;
    std::vector<Finding> findings_;
    // Keeps every loaded catalogue until the linter is destroyed, as the base is read for each
    // later language.
    std::vector<std::unique_ptr<DataRes>> catalogues_;
    // File name and parsed table, in the order of languages(); the first entry is the base for
    // compareTables.
    std::vector<std::pair<std::string, std::unique_ptr<rapidjson::Document>>> tables_;
};

}  // namespace

// The code names the string table and the picture directory, the suffix the food data file.
// Japanese comes first and so is the base whenever its files load; moving another entry to the
// front changes what all the others are measured against.
const std::vector<Language>& languages() {
    static const std::vector<Language> all = {
        {"ja", ""}, {"zh", "_zh"}, {"sh", "_sh"}, {"en", "_en"}};
    return all;
}

// lintTable wants each of these as a text that is not empty. Arrays and pools have their own
// checks and do not belong here. The keys in kFormats and kPictureKeys must be listed, because
// their checks skip an absent key on the understanding that it has been reported from this list.
const std::vector<std::string>& requiredTextKeys() {
    // Every plain text the game looks up, by screen: play, panels, records, collection,
    // bonus, home and share, start-up dialogs, notifications, cloud backup, promotion.
    static const std::vector<std::string> keys = {
        "DAY_TAG",
        "RISK_TAG",
        "STAMINA_TAG",
        "STOMACH_TAG",
        "REMAIN_TAG",
        "TURU_POWER_GOT",
        "DEAD_TAG",
        "DEATH_REASON_TAG",
        "HUNGRY_DIE",
        "EAT",
        "DID_NOT_EAT",
        "NO_FOOD_TO_EAT",
        "REVIEW",
        "MOVIE_REWARD_DESC",
        "MOVIE_REWARD_CONTENT",
        "TWITTER_REWARD_CONTENT",
        "SHARE_RESULT",
        "SHARE_TAG",
        "SHARE_HOME",
        "URL_SHARE_ANDROID",
        "IMAGE_SHARE",
        "USE_WHAT_DIALOG",
        "TURU_POWER_HELP_DIALOG",
        "SAME_FOOD_DESC",
        "REDUCE_DEATH_CHANCE_CONTENT",
        "OTHER_FOOD_DIALOG",
        "CHOOSE_EITHER",
        "TURU_REBORN_TITLE",
        "TURU_REBORN_BAD_DREAM",
        "TURU_REBORN_DIALOG",
        "MY_BEST_TAG",
        "ONLINE_RANKING_TITLE",
        "ONLINE_RANKING_LOADING",
        "ONLINE_RANKING_EMPTY",
        "ONLINE_RANKING_FAILED",
        "ONLINE_RANKING_YOU",
        "EAT_NUM_TAG",
        "DIE_NUM_TAG",
        "NO_DEATH_REASON",
        "UNKNOWN_DEATH_REASON",
        "NO_EAT_COST_TAG",
        "NO_EAT_COST_DESC",
        "NO_EAT_CONFIRM_DIALOG",
        "EAT_CONFIRM_DIALOG",
        "EAT_CONFIRM_COST_DIALOG",
        "NOT_EAT_WILL_DIE",
        "RANK_TEXT",
        "RECORD_FIX_REASON_FROM",
        "RECORD_FIX_REASON_TO",
        "RECORD_FIX_DESCRIPTION_1_FROM",
        "RECORD_FIX_DESCRIPTION_1_TO",
        "RECORD_FIX_DESCRIPTION_2_FROM",
        "RECORD_FIX_DESCRIPTION_2_TO",
        "REWARD_POINT_DIALOG",
        "REWARD_POINT_20",
        "TITLE_DESC",
        "TEXT_MORE_APPS_EMPTY",
        "TEXT_APP_NAME",
        "TEXT_OK",
        "TEXT_CANCEL",
        "TEXT_NOTICE",
        "TEXT_CONSENT_WHY",
        "TEXT_CONSENT_ASK",
        "TEXT_CONSENT_DESC",
        "TEXT_CONSENT_YES",
        "TEXT_CONSENT_NO",
        "TEXT_NOTIFICATION_DAY_3",
        "TEXT_NOTIFICATION_DAY_5",
        "TEXT_NOTIFICATION_DAILY_2100",
        "TEXT_CLOUDSAVE_ERROR_NO_SAVED_DATA",
        "TEXT_CLOUDSAVE_ERROR_PARSE_FAILED",
        "TEXT_CLOUDSAVE_ERROR_CODE_NOT_MATCH",
        "TEXT_CLOUDSAVE_ERROR_CONNECT_FAILED",
        "TEXT_SAVE_FAILED",
        "TEXT_SOCIAL_MEDIA_PROMOTION_MESSAGE",
        "URL_SOCIAL_MEDIA_PROMOTION_PAGE",
    };
    return keys;
}

std::vector<Finding> lintAssets(const std::string& assetRoot) {
    // The catalogue's own diagnostics go to the log; the findings say it all.
    engine::setLogSink([](const std::string&) {});
    std::vector<Finding> findings = Linter(assetRoot).run();
    // Takes the discarding sink out again, so that it is in place only while the linter runs. The
    // findings are kept in a variable above so that this can happen before they are returned.
    engine::setLogSink({});
    return findings;
}

// Gives "file: food: message", or "file: message" for a finding that is not about a single food.
std::string formatFinding(const Finding& finding) {
    std::string line = finding.file + ": ";
    if (!finding.food.empty()) {
        line += finding.food + ": ";
    }
    return line + finding.message;
}

}  // namespace datalint

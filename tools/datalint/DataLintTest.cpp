/*
 * Runs lintAssets on real files: a content set that keeps the rules is written to a temporary
 * directory, one thing in it is broken, and the findings are searched for the matching line.
 * soundFoods and soundTable make the passing contents; foodsWith and tableWith let a lambda edit
 * them and return file text again. A ContentTree holds the whole set on disk, so a case overwrites
 * or removes one file after the tree is built and lints before it goes out of scope. The expected
 * lines repeat positions and numbers from the generators, so changing a formula there means going
 * through the case table too.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/game/gameplay/FoodFixtures.h"
#include "tools/datalint/DataLint.h"

namespace datalint {
namespace {

// A complete, sound content set: 6 groups of 25 foods covering every letter, picture and
// incidence word, the nothing-to-eat entry, and string tables with every key and full pools.
std::vector<TestFood> soundFoods() {
    std::vector<TestFood> foods;
    const char* incidences[] = {"high", "middle", "low"};
    // n runs on across the groups while k restarts in each, so n is also the index in the returned
    // vector and the number in the food's name.
    int n = 0;
    for (int type = 1; type <= 6; ++type) {
        for (int k = 0; k < 25; ++k, ++n) {
            TestFood food;
            food.type = type;
            food.name = "food " + std::to_string(n);
            // Day-1 foods stay gentle: a death chance of at most 10 %.
            food.risk = k < 4 ? 1 + k : 1 + n % 90;
            // The highest death chance is risk + riskRange - 1: 4 + 4 - 1 = 7 % for k = 3, within
            // the limit. The case that sets f[2].riskRange to 9 reaches 3 + 9 - 1 = 11 %.
            food.riskRange = k < 4 ? 1 + k : 1 + n % 30;
            // Four foods per group start on day 1, because a group without one is a finding; the
            // rest follow from day 12 (k = 4) to day 72 (k = 24).
            food.daysToAppeared = k < 4 ? 1 : k * 3;
            food.incidence = incidences[n % 3];
            // Wraps to A after W, the 23rd letter. Food 22 is the first with W, which the case
            // with the emptied EAT_DONE row counts on.
            food.eatTxt = std::string(1, static_cast<char>('A' + n % 23));
            // Three pictures in a row, wrapping from 40 to 1: food 13 gets 40, 1 and 2, so the
            // first 14 foods already use all of 1..40.
            food.deathImages = {1 + (3 * n) % 40, 1 + (3 * n + 1) % 40, 1 + (3 * n + 2) % 40};
            foods.push_back(food);
        }
    }
    return foods;
}

// A table in the language of that code ("ja", "zh", "sh", "en"), naming its own pictures.
std::string soundTable(const std::string& code = "en") {
    rapidjson::Document table;
    table.SetObject();
    auto& a = table.GetAllocator();
    // Passing the allocator copies the characters into the document. The strings built by the
    // callers are gone before the table is written out, so a mere reference would dangle.
    auto text = [&](const std::string& key, const std::string& value) {
        table.AddMember(rapidjson::Value(key.c_str(), a), rapidjson::Value(value.c_str(), a), a);
    };
    for (const std::string& key : requiredTextKeys()) {
        text(key, "text of " + key);
    }
    // operator[] finds a member but does not add one, so DAY_TAG, IMAGE_SHARE and SHARE_RESULT
    // must be among requiredTextKeys(). The filler text is replaced here because it holds no
    // placeholders and names no picture.
    table["DAY_TAG"].SetString("Day %s", a);
    // The base language has its picture at the top level, the others in a folder named by their
    // code: "share_image.png" for ja, "en/share_image.png" for en.
    const std::string sharePicture = (code == "ja" ? "" : code + "/") + "share_image.png";
    table["IMAGE_SHARE"].SetString(sharePicture.c_str(), a);
    table["SHARE_RESULT"].SetString("I lived %d days, then %s got me", a);
    // Adds rows of filler such as "RISK 6/3". PushBack and AddMember move their value and leave
    // the source null, hence a new row in each turn.
    auto array = [&](const std::string& key, int rows, int texts) {
        rapidjson::Value pool(rapidjson::kArrayType);
        for (int r = 0; r < rows; ++r) {
            rapidjson::Value row(rapidjson::kArrayType);
            for (int t = 0; t < texts; ++t) {
                const std::string value = key + " " + std::to_string(r) + "/" + std::to_string(t);
                row.PushBack(rapidjson::Value(value.c_str(), a), a);
            }
            pool.PushBack(row, a);
        }
        table.AddMember(rapidjson::Value(key.c_str(), a), pool, a);
    };
    array("STATUS", 3, 3);
    array("RISK", 7, 4);
    // One row per letter, counted from A: row 0 is A, row 22 is W.
    array("EAT_DONE", 23, 3);
    auto list = [&](const std::string& key, int size) {
        rapidjson::Value values(rapidjson::kArrayType);
        for (int i = 0; i < size; ++i) {
            values.PushBack(rapidjson::Value(("name " + std::to_string(i)).c_str(), a), a);
        }
        table.AddMember(rapidjson::Value(key.c_str(), a), values, a);
    };
    list("TEXT_LANGUAGES", 4);
    list("TEXT_REGIONS", 3);
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    table.Accept(writer);
    return out.GetString();
}

class ContentTree {
public:
    ContentTree() {
        static int serial = 0;
        // The process id keeps test processes running side by side apart, the serial the trees
        // within one process; with a shared name, one destructor would delete another tree's
        // files.
        root_ = std::filesystem::temp_directory_path() /
                ("omb-rules-lint-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        for (const Language& language : languages()) {
            // Every language gets the same foods, since a number that differs from the base file
            // is a finding.
            write(std::string("data/food_data") + language.foodSuffix + ".xml",
                  foodDataXml(soundFoods()));
            write(std::string("locale/localized_") + language.code + ".json",
                  soundTable(language.code));
        }
    }
    ~ContentTree() { std::filesystem::remove_all(root_); }

    // Replaces a file that is already there. The temporary stream closes at the end of its
    // statement, so the contents are written out before lintAssets reads them.
    void write(const std::string& name, const std::string& contents) const {
        std::filesystem::create_directories((root_ / name).parent_path());
        std::ofstream(root_ / name, std::ios::binary) << contents;
    }
    void remove(const std::string& name) const { std::filesystem::remove(root_ / name); }
    std::string root() const { return root_.string(); }

private:
    std::filesystem::path root_;
};

// A table with one change made to its JSON document.
std::string tableWith(const std::function<void(rapidjson::Document&)>& change) {
    // Starts from the English table, even for the case that stores the result as
    // localized_ja.json; its IMAGE_SHARE then still names en/share_image.png.
    rapidjson::Document table;
    table.Parse(soundTable().c_str());
    change(table);
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    table.Accept(writer);
    return out.GetString();
}

// The lambda sees one flat list: f[n] is in group n / 25 + 1 at position n % 25 + 1, so f[30] is
// reported as FoodArray2 #6.
std::string foodsWith(const std::function<void(std::vector<TestFood>&)>& change) {
    auto foods = soundFoods();
    change(foods);
    return foodDataXml(foods);
}

// The baseline for the cases below: if the untouched set had findings, a case could pass without
// its change having any effect.
TEST(DataLintTest, ASoundContentSetHasNoFindings) {
    ContentTree tree;
    const auto findings = lintAssets(tree.root());
    for (const auto& finding : findings) {
        ADD_FAILURE() << formatFinding(finding);
    }
}

TEST(DataLintTest, EachBrokenFileGivesItsFinding) {
    using Document = rapidjson::Document;
    struct Case {
        const char* label;
        std::string file;
        std::string contents;  // empty: the file is removed
        std::string expected;  // a finding line holds this
    };
    const std::string zhFoods = "data/food_data_zh.xml";
    const std::string jaFoods = "data/food_data.xml";
    const std::string enTable = "locale/localized_en.json";
    const Case cases[] = {
        {"missing food data", zhFoods, "", "data/food_data_zh.xml: food data file missing"},
        {"malformed food data", zhFoods, "<data><FoodArray1>",
         "data/food_data_zh.xml: not well-formed"},
        {"missing table", enTable, "", "locale/localized_en.json: string table missing"},
        {"malformed table", enTable, "{\"DAY_TAG\": ", "locale/localized_en.json: not valid JSON"},
        {"zero risk (checkBug)", jaFoods, foodsWith([](auto& f) { f[3].risk = 0; }),
         "data/food_data.xml: FoodArray1 #4 food 3: risk i=0  k=3"},
        {"unknown incidence (checkBug)", jaFoods,
         foodsWith([](auto& f) { f[30].incidence = "often"; }),
         "FoodArray2 #6 food 30: myIncidence error 1 5"},
        {"number differs between languages", zhFoods, foodsWith([](auto& f) { f[10].risk += 1; }),
         "data/food_data_zh.xml: FoodArray1 #11 food 10: differs from data/food_data.xml (food "
         "10): risk 12 vs 11"},
        {"food missing in one language", zhFoods,
         foodsWith([](auto& f) { f.erase(f.begin() + 60); }),
         "FoodArray3 holds 24 foods, 25 in data/food_data.xml"},
        {"text key missing", enTable,
         tableWith([](Document& t) { t.RemoveMember("TURU_REBORN_TITLE"); }),
         "locale/localized_en.json: text key TURU_REBORN_TITLE missing"},
        {"key missing against the base table", enTable,
         tableWith([](Document& t) { t.RemoveMember("TEXT_OK"); }),
         "key TEXT_OK of locale/localized_ja.json missing"},
        {"pool row missing", enTable, tableWith([](Document& t) { t["RISK"].PopBack(); }),
         "pool RISK has 6 rows, 7 needed"},
        {"pool row short", enTable, tableWith([](Document& t) { t["STATUS"][1].PopBack(); }),
         "pool STATUS row 1 is short: 2 texts"},
        {"pool row ended by its key", enTable,
         tableWith([&](Document& t) { t["STATUS"][0][1].SetString("STATUS"); }),
         "pool STATUS row 0 holds the key itself"},
        {"letter without a row", "locale/localized_ja.json",
         tableWith([](Document& t) { t["EAT_DONE"][22].Clear(); }),
         "data/food_data.xml: FoodArray1 #23 food 22: eatTxt W has no texts in pool EAT_DONE"},
        {"letter after W", jaFoods, foodsWith([](auto& f) { f[5].eatTxt = "X"; }),
         "FoodArray1 #6 food 5: eatTxt \"X\" is not one letter A..W"},
        {"death picture outside 1-40", jaFoods,
         foodsWith([](auto& f) { f[7].deathImages[2] = 41; }),
         "FoodArray1 #8 food 7: deathimage3 41 outside 1..40"},
        {"death picture unused", jaFoods, foodsWith([](auto& f) {
             // Picture 17 becomes 18 everywhere, so the numbers stay in range and just the
             // coverage of 1..40 breaks.
             for (auto& food : f) {
                 for (int& p : food.deathImages) {
                     p = p == 17 ? 18 : p;
                 }
             }
         }),
         "death pictures no food uses: 17"},
        {"group without a day-1 food", jaFoods, foodsWith([](auto& f) {
             for (auto& food : f) {
                 if (food.type == 4) {
                     food.daysToAppeared = std::max(food.daysToAppeared, 2);
                 }
             }
         }),
         "data/food_data.xml: FoodArray4 has no food on day 1"},
        {"day-1 food too deadly", jaFoods, foodsWith([](auto& f) { f[2].riskRange = 9; }),
         "data/food_data.xml: FoodArray1 #3 food 2: offered on day 1 with a death chance up to "
         "11 %, at most 10 % wanted"},
        {"Id not the position", jaFoods,
         [] {
             // Edits the XML text directly. The search includes both tags, so Id 12 or 20 does not
             // match, and 10 is the length of the matched text.
             std::string xml = foodDataXml(soundFoods());
             const auto at = xml.find("<Id>2</Id>");
             return xml.replace(at, 10, "<Id>7</Id>");
         }(),
         "FoodArray1 #2 food 1: Id 7 but position 2"},
        {"placeholders", enTable,
         tableWith([](Document& t) { t["SHARE_RESULT"].SetString("%s and %d", t.GetAllocator()); }),
         "SHARE_RESULT must hold the placeholders %d %s in this order, holds %s %d"},
        {"share picture of another language", enTable,
         tableWith([](Document& t) { t["IMAGE_SHARE"].SetString("share_image.png"); }),
         "locale/localized_en.json: IMAGE_SHARE names share_image.png, not a picture in en/"},
        {"ellipsis in English", enTable, tableWith([](Document& t) {
             t["STATUS"][2][0].SetString("So hungry\u2026", t.GetAllocator());
         }),
         "locale/localized_en.json: text STATUS[2][0] holds \u2026: write three full stops"},
        {"value out of range", jaFoods, foodsWith([](auto& f) { f[0].stamina = 90; }),
         "FoodArray1 #1 food 0: stamina 90 outside -30..60"},
        {"nothing-to-eat entry missing", jaFoods, foodDataXml(soundFoods(), false),
         "FoodArray7 has no nothing-to-eat entry"},
    };
    // A new tree for each case keeps one case's damage out of the next.
    for (const Case& c : cases) {
        ContentTree tree;
        if (c.contents.empty()) {
            tree.remove(c.file);
        } else {
            tree.write(c.file, c.contents);
        }
        const auto findings = lintAssets(tree.root());
        bool found = false;
        std::string all;
        for (const auto& finding : findings) {
            const std::string line = formatFinding(finding);
            // Further findings are accepted, as one change can break several rules: TEXT_OK comes
            // from requiredTextKeys(), so removing it breaks the required list as well as the
            // comparison with the base table.
            found = found || line.find(c.expected) != std::string::npos;
            all += "\n  " + line;
        }
        EXPECT_TRUE(found) << c.label << ": expected a finding with \"" << c.expected
                           << "\", got:" << all;
    }
}

}  // namespace
}  // namespace datalint

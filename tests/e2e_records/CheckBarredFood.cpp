// The two checks of the record scene's end-to-end run, on store dumps of the desktop program
// (one JSON object of all entries):
//   plan PLAYED.json ASSETS SCRIPT  the lives and the bonus are stored; writes the script that
//                                   scrolls the grid to the first food met that the balance
//                                   can pay to bar, and bars it
//   verify PLAYED.json BARRED.json ASSETS SCRIPT
//                                   that food is barred and the balance paid its price
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

#include "GameSettings.h"
#include "game/foundation/DataEncryptor.h"
#include "game/gameplay/DataRes.h"
#include "game/records/FoodBarring.h"
#include "game/records/RecordSceneLayout.h"

namespace {

int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++failures;
}

bool readDump(const std::string& path, rapidjson::Document& dump) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    dump.Parse(text.str().c_str());
    if (dump.HasParseError() || !dump.IsObject()) {
        fail("the dump " + path + " is not a JSON object");
        return false;
    }
    return true;
}

// The plain text of a protected entry, or empty when it is missing.
std::string protectedText(const rapidjson::Document& dump, const std::string& key) {
    auto it = dump.FindMember(key.c_str());
    if (it == dump.MemberEnd() || !it->value.IsString()) {
        return {};
    }
    return DataEncryptor::getInstance()->decrypt(it->value.GetString(), OMB_STORE_KEY);
}

long number(const rapidjson::Document& dump, const std::string& key, long missing = -1000) {
    const std::string text = protectedText(dump, key);
    return text.empty() ? missing : std::stol(text);
}

std::string indexes(int type, int id) {
    return std::to_string(type - 1) + "_" + std::to_string(id - 1);
}

std::unique_ptr<DataRes> catalogue(const std::string& assets) {
    auto reader = std::make_unique<DataRes>();
    if (!reader->loadXML(assets + "/data/food_data.xml")) {
        fail("cannot read the catalogue: " + reader->lastError());
        return nullptr;
    }
    return reader;
}

// The food the plan chose, as its script names it ("tap food_T_I").
bool chosenFood(const std::string& script, int& type, int& id) {
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) {
        if (std::sscanf(line.c_str(), "tap food_%d_%d", &type, &id) == 2) {
            return true;
        }
    }
    fail("the bar script names no food");
    return false;
}

int plan(const std::string& played, const std::string& assets, const std::string& script) {
    rapidjson::Document dump;
    auto reader = catalogue(assets);
    if (!readDump(played, dump) || reader == nullptr) {
        return 1;
    }
    const long lives = number(dump, "MY_TOTAL_SAVED_RECORD");
    if (lives < 2) {
        fail("expected several stored lives, found " + std::to_string(lives));
    }
    // A grant always leaves a rest behind: a minute of the day to wait for, or (from 23:30) a
    // small minute of the next day; a store that never granted holds neither.
    if (number(dump, "MOVIE_TIMER_KEY", 0) <= 0 && number(dump, "MOVIE_TIMER_DAY_KEY", 0) <= 0) {
        fail("the collection tab's bonus was not collected");
    }
    const long balance = number(dump, "ANOTHER_FOOD_LEFT");
    int cell = 0;
    for (const FoodGroup& group : reader->getFoodManager()->getAllFoods()) {
        for (const FoodInfo* food : group) {
            const int row = cell++ / RecordSceneLayout::kCellsPerRow;
            const int price = FoodBarring::priceOf(food->foodCategory);
            if (protectedText(dump, "COLLECTION_UNLOCK_" + indexes(food->type, food->id)) != "1" ||
                price == 0 || price > balance) {
                continue;
            }
            std::ofstream out(script);
            // Opened on the collection tab on what is still a first start, the scene shows
            // its tutorial first.
            if (protectedText(dump, "FIRST_START_GAME_KEY") != "0") {
                out << "wait 0.5\ntap cancelTutorialLayer\n";
            }
            // To the top of the grid, then the food's row to the top of the view: the wheel
            // at the middle of the screen, over the grid on every frame.
            const int notches = row * static_cast<int>(RecordSceneLayout::kCellSize) / 60;
            out << "wait 0.5\nwheel 320 480 -1000\nwait 1\nwheel 320 480 " << notches
                << "\nwait 1\ntap food_" << food->type << "_" << food->id
                << "\nwait 0.3\ntap toggleNoEat\nwait 0.3\ntap noEatConfirm\nwait 0.3\n"
                   "tap foodClose\nwait 0.3\n";
            std::printf("%ld lives; barring food %d/%d (%s) for %d of %ld Turu power\n", lives,
                        food->type, food->id, food->name.c_str(), price, balance);
            return failures == 0 ? 0 : 1;
        }
    }
    fail("no food met costs " + std::to_string(balance) + " Turu power or less");
    return 1;
}

int verify(const std::string& played, const std::string& barred, const std::string& assets,
           const std::string& script) {
    rapidjson::Document before, after;
    auto reader = catalogue(assets);
    int type = 0, id = 0;
    if (!readDump(played, before) || !readDump(barred, after) || reader == nullptr ||
        !chosenFood(script, type, id)) {
        return 1;
    }
    const FoodInfo* food = reader->getFoodManager()->getFood(type, id);
    if (food == nullptr) {
        fail("no food " + indexes(type, id) + " in the catalogue");
        return 1;
    }
    if (protectedText(after, "COLLECTION_TOGGLE_NO_EAT_" + indexes(type, id)) != "1") {
        fail("the food is not stored as barred");
    }
    const long paid = number(before, "ANOTHER_FOOD_LEFT") - number(after, "ANOTHER_FOOD_LEFT");
    if (paid != FoodBarring::priceOf(food->foodCategory)) {
        fail("barring took " + std::to_string(paid) + " Turu power, not " +
             std::to_string(FoodBarring::priceOf(food->foodCategory)));
    }
    if (protectedText(after, "COLLECTION_NEW_" + indexes(type, id)) == "1") {
        fail("opening the food left its new mark");
    }
    if (protectedText(after, "FIRST_START_GAME_KEY") != "0") {
        fail("a player with lives is still on a first start");
    }
    if (number(after, "MY_TOTAL_SAVED_RECORD") != number(before, "MY_TOTAL_SAVED_RECORD")) {
        fail("the lives changed in the collection");
    }
    if (failures == 0) {
        std::printf("%s is barred; the balance paid %ld\n", food->name.c_str(), paid);
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "plan" && argc == 5) {
        return plan(argv[2], argv[3], argv[4]);
    }
    if (mode == "verify" && argc == 6) {
        return verify(argv[2], argv[3], argv[4], argv[5]);
    }
    std::fprintf(stderr,
                 "usage: %s plan PLAYED.json ASSETS SCRIPT\n"
                 "       %s verify PLAYED.json BARRED.json ASSETS SCRIPT\n",
                 argv[0], argv[0]);
    return 2;
}

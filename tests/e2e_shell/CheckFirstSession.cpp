// Checks a first session of the desktop program and the launch after it: where the player was
// at each step (the `names` files the scripts wrote: the scene on the first line, then what can
// be touched) and what the store holds afterwards (its dump as one JSON object).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "GameSettings.h"
#include "engine/render/Image.h"
#include "game/foundation/DataEncryptor.h"

namespace {

int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++failures;
}

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        fail("missing " + path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The scene named on the first line, with every button listed among the touchable nodes.
void expectScene(const std::string& dir, const std::string& file, const std::string& scene,
                 const std::vector<std::string>& buttons = {}) {
    const std::vector<std::string> names = lines(dir + "/" + file);
    if (names.empty() || names[0] != scene) {
        fail(file + ": expected the " + scene + " scene, found '" +
             (names.empty() ? std::string() : names[0]) + "'");
        return;
    }
    for (const std::string& button : buttons) {
        bool found = false;
        for (size_t i = 1; i < names.size(); ++i)
            found = found || names[i] == button;
        if (!found)
            fail(file + ": no " + button + " to touch on the " + scene + " scene");
    }
}

const rapidjson::Value* entry(const rapidjson::Document& dump, const char* key) {
    auto it = dump.FindMember(key);
    if (it == dump.MemberEnd()) {
        fail(std::string("the store has no ") + key);
        return nullptr;
    }
    return &it->value;
}

// The plain text of a protected entry (bools are stored as 0 and 1).
std::string protectedText(const rapidjson::Document& dump, const char* key) {
    const rapidjson::Value* value = entry(dump, key);
    if (value == nullptr || !value->IsString())
        return {};
    return DataEncryptor::getInstance()->decrypt(value->GetString(), OMB_STORE_KEY);
}

void expectProtected(const rapidjson::Document& dump, const char* key, const std::string& want) {
    const std::string got = protectedText(dump, key);
    if (got != want)
        fail(std::string(key) + " is '" + got + "', expected '" + want + "'");
}

}  // namespace

// While the splash scene gets the game ready the window shows the host's launch picture, not a
// black frame: its wall, warm at the top corners, and the title in the middle.
void expectLaunchPicture(const std::string& path) {
    engine::Image frame;
    if (!frame.initWithImageFile(path) || frame.getWidth() < 10 || frame.getHeight() < 10) {
        fail("no launch frame in " + path);
        return;
    }
    auto pixel = [&](int x, int y) {
        return frame.getData() + (static_cast<size_t>(y) * frame.getWidth() + x) * 4;
    };
    for (const int x : {2, frame.getWidth() - 3}) {
        const uint8_t* p = pixel(x, 2);
        if (p[0] < 200 || p[1] < 170 || p[2] < 110) {
            fail(path + ": the launch frame's top corner is (" + std::to_string(p[0]) + "," +
                 std::to_string(p[1]) + "," + std::to_string(p[2]) +
                 "), not the launch picture's wall");
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WORK_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // The build names no catalogue page, so the home scene offers no more-apps button.
    const std::vector<std::string> home = {"start",         "home",   "sound",
                                           "noEatFeatures", "record", "share"};

    expectScene(dir, "01-start.txt", "start",
                {"changeLanguage10", "changeLanguage2", "changeLanguage1"});
    expectScene(dir, "02-home.txt", "home", home);
    expectScene(dir, "03-game.txt", "game", {"eat", "notEat"});
    expectScene(dir, "04-dead.txt", "game", {"retry", "record", "home"});
    expectScene(dir, "05-records.txt", "record", {"home", "death", "ranking"});
    expectScene(dir, "06-home.txt", "home", home);
    expectScene(dir, "07-collection.txt", "record", {"home", "cancelTutorialLayer"});
    expectScene(dir, "08-home.txt", "home", home);
    expectLaunchPicture(dir + "/09-launch.png");
    expectScene(dir, "10-second-launch.txt", "home", home);

    std::ifstream in(dir + "/store.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document dump;
    dump.Parse(text.str().c_str());
    if (dump.HasParseError() || !dump.IsObject()) {
        std::fprintf(stderr, "the dump is not a JSON object:\n%s\n", text.str().c_str());
        return 1;
    }
    expectProtected(dump, "FIRST_START_GAME_KEY", "0");
    expectProtected(dump, "FIRST_START_AFTER_UPDATE", "0");
    expectProtected(dump, "FROM_JUMP_BUTTON_KEY", "1");
    expectProtected(dump, "KEY_LANGUAGE", "10");
    expectProtected(dump, "MY_TOTAL_SAVED_RECORD", "1");
    const rapidjson::Value* consent = entry(dump, "KEY_USER_CONSENT");
    if (consent != nullptr && !(consent->IsInt() && consent->GetInt() == 1))
        fail("KEY_USER_CONSENT is not the integer 1");

    if (failures == 0)
        std::printf("first session and second launch as expected\n");
    return failures == 0 ? 0 : 1;
}

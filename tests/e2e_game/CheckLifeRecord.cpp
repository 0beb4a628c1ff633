// Reads a store dump of the desktop program (one JSON object of all entries) and checks that
// it holds exactly one finished life with everything a death stores.
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

#include "GameSettings.h"
#include "game/foundation/DataEncryptor.h"

namespace {

// Counts failed checks instead of stopping at the first, so one run reports them all; main turns
// the count into the exit status.
int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++failures;
}

// The plain text of a protected entry, or empty when it is missing.
std::string protectedText(const rapidjson::Document& dump, const char* key) {
    auto it = dump.FindMember(key);
    // The failure is recorded here, so a missing entry usually prints two messages: this one and
    // that of the check that asked for it.
    if (it == dump.MemberEnd() || !it->value.IsString()) {
        fail(std::string("missing entry ") + key);
        return {};
    }
    return DataEncryptor::getInstance()->decrypt(it->value.GetString(), OMB_STORE_KEY);
}

long number(const rapidjson::Document& dump, const char* key) {
    const std::string text = protectedText(dump, key);
    // -1000 lies outside every range main accepts. It can't be -1, which is a valid value in a
    // hunger death.
    return text.empty() ? -1000 : std::stol(text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s STORE_DUMP.json [LANGUAGE_CODE]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document dump;
    dump.Parse(text.str().c_str());
    // A file that can't be opened also ends up here: the text stays empty, and empty text is a
    // parse error.
    if (dump.HasParseError() || !dump.IsObject()) {
        std::fprintf(stderr, "the dump is not a JSON object:\n%s\n", text.str().c_str());
        return 1;
    }

    if (number(dump, "MY_TOTAL_SAVED_RECORD") != 1) {
        fail("expected one stored life");
    }
    const long days = number(dump, "RECORD_DAYS_0");
    if (days < 1 || days > 6) {
        fail("the life lasted " + std::to_string(days) + " days, expected 1 to 6");
    }
    const long type = number(dump, "RECORD_FOODTYPE_0");
    const long id = number(dump, "RECORD_FOODID_0");
    const long cause = number(dump, "RECORD_CAUSEINDEX_0");
    // Hunger needs -1 in all three entries; a mix such as (-1, 3, 0) matches neither form and
    // fails below.
    const bool hunger = type == -1 && id == -1 && cause == -1;
    const bool food = type >= 1 && type <= 6 && id >= 1 && cause >= 0 && cause <= 2;
    if (!hunger && !food) {
        fail("the cause of death (" + std::to_string(type) + ", " + std::to_string(id) + ", " +
             std::to_string(cause) + ") is neither hunger nor a food");
    }
    const std::string date = protectedText(dump, "RECORD_DATE_0");
    // The whole text must match, with two spaces before the time: "2024/3/7  09:05" passes,
    // "2024/3/7  9:05" does not. Only digit counts are checked, not calendar ranges.
    if (!std::regex_match(date, std::regex(R"(\d{4}/\d{1,2}/\d{1,2}  \d{2}:\d{2})"))) {
        fail("the date \"" + date + "\" is not in the record form");
    }
    const long picture = number(dump, "DEATH_INDEX_0");
    if (picture < 0 || picture > 40) {
        fail("death picture " + std::to_string(picture));
    }
    if (number(dump, "KEY_DIE_COUNT") != 1) {
        fail("the death was not counted for the review prompt");
    }
    // Only a lower bound, so a balance that grew passes, while a missing entry (-1000) fails.
    if (number(dump, "ANOTHER_FOOD_LEFT") < 20) {
        fail("the Turu power balance lost points");
    }
    if (number(dump, "MOVIE_COUNT_KEY") != 1) {
        fail("the points-bonus count was not advanced");
    }
    // The life was played in the language asked for (0 English, 1 and 2 Chinese, 10 Japanese).
    if (argc == 3 && number(dump, "KEY_LANGUAGE") != std::stol(argv[2])) {
        fail(std::string("the life was not played in language ") + argv[2]);
    }
    if (failures == 0) {
        std::printf("one life of %ld days, died of %s\n", days, hunger ? "hunger" : "a food");
    }
    // The count itself is not returned, because an exit status keeps only its low eight bits and
    // 256 failures would read as success.
    return failures == 0 ? 0 : 1;
}

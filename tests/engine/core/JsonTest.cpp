/*
 * Feeds parseJson a table of texts and compares its result, its error text and the state of the
 * document it filled.
 */
#include "engine/core/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// nested(3) gives [[[1]]], so depth is the number of open brackets.
std::string nested(int depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Every JSON text we read goes through parseJson: well-formed texts up to the depth limit
// parse as before, deeper or broken ones give a clear error and a null document.
TEST(ParseJson, RefusesTextsNestedTooDeepOrBroken) {
    struct Case {
        const char* what;
        std::string text;
        bool parses;
        const char* error;
    };
    // Byte offsets count from zero: "{} x" fails at 3, the x, and the cut-short text at 11, which
    // is its length. The 200,000 brackets would exhaust the stack of a recursive parser without a
    // limit.
    const Case cases[] = {
        {"an object", "{\"A\": [1, {\"B\": \"x\"}]}", true, ""},
        {"at the limit", nested(kJsonMaxDepth), true, ""},
        {"one past the limit", nested(kJsonMaxDepth + 1), false, "nested deeper than 128"},
        {"200,000 open brackets", std::string(200000, '['), false, "nested deeper than 128"},
        {"200,000 open braces", std::string(200000, '{'), false, "nested deeper than 128"},
        {"brackets inside a string do not count", "[\"" + std::string(1000, '[') + "\\\"[\"]", true,
         ""},
        {"unbalanced closing brackets", "]]]]", false, "not well-formed JSON at byte 0"},
        {"cut short", "{\"A\": [1, 2", false, "not well-formed JSON at byte 11"},
        {"empty", "", false, "not well-formed JSON at byte 0"},
        {"trailing text", "{} x", false, "not well-formed JSON at byte 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rapidjson::Document document;
        // Starts as an object so that a null document after a failure proves parseJson reset it.
        document.SetObject();
        std::string error;
        EXPECT_EQ(parseJson(document, c.text, &error), c.parses);
        if (c.parses) {
            EXPECT_TRUE(error.empty());
            EXPECT_FALSE(document.IsNull());
        } else {
            // The table holds just a part of the message, so its other wording may change.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_TRUE(document.IsNull());
        }
    }
}

}  // namespace
}  // namespace engine

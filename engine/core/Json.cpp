/*
 * Reads JSON in two passes: a scan of the brackets that refuses deep nesting, then the parse
 * itself. The document is set to null before the scan and again after a parse error, so a caller
 * that gets false never sees part of a tree.
 */
#include "engine/core/Json.h"

#include <rapidjson/error/en.h>

namespace engine {

int jsonNestingDepth(const char* text, size_t size, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                // One level past the limit is enough to refuse the text; the rest is not read.
                if (deepest > limit) {
                    return deepest;
                }
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket without an opener is ignored, which keeps depth from going
            // negative.
            --depth;
        }
    }
    return deepest;
}

bool parseJson(rapidjson::Document& document, const char* text, size_t size, std::string* error) {
    document.SetNull();
    if (text == nullptr) {
        text = "";
    }
    if (jsonNestingDepth(text, size, kJsonMaxDepth) > kJsonMaxDepth) {
        if (error != nullptr) {
            *error = "nested deeper than " + std::to_string(kJsonMaxDepth) + " levels";
        }
        return false;
    }
    document.Parse<rapidjson::kParseIterativeFlag>(text, size);
    if (document.HasParseError()) {
        if (error != nullptr) {
            *error = std::string("not well-formed JSON at byte ") +
                     std::to_string(document.GetErrorOffset()) + " (" +
                     rapidjson::GetParseError_En(document.GetParseError()) + ")";
        }
        document.SetNull();
        return false;
    }
    return true;
}

bool parseJson(rapidjson::Document& document, const std::string& text, std::string* error) {
    return parseJson(document, text.data(), text.size(), error);
}

}  // namespace engine

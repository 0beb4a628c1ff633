#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace engine {

// The one way we read JSON from files, stored entries and answers from outside. A text
// nested deeper than kJsonMaxDepth is refused before parsing (a hostile "[[[[…" would
// otherwise exhaust the stack of whoever walks or writes the tree), and the parse itself runs
// iteratively. Any thread; no state.
constexpr int kJsonMaxDepth = 128;

// Parses text into document. False when the text is not well-formed JSON or nests too deep;
// error (when given) then says what is wrong and where, and document is left null.
bool parseJson(rapidjson::Document& document, const char* text, size_t size,
               std::string* error = nullptr);
bool parseJson(rapidjson::Document& document, const std::string& text,
               std::string* error = nullptr);

// How deeply arrays and objects nest in text (brackets inside strings do not count); stops
// counting once past limit. Text that is not JSON gives a number all the same.
int jsonNestingDepth(const char* text, size_t size, int limit);

}  // namespace engine

#pragma once

#include <string>

namespace engine {

// UTF-8 to code points; invalid bytes become U+FFFD. Returns false when any byte was invalid.
bool utf8ToCodepoints(const std::string& text, std::u32string& out);
// Appends one code point (at most U+10FFFF) in UTF-8.
void appendUtf8(std::string& out, char32_t cp);
std::string codepointsToUtf8(const std::u32string& text);

}  // namespace engine

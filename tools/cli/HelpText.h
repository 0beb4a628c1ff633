#pragma once

#include <cstddef>
#include <string>

namespace CLI {
class App;
}

// The --help texts of the game and the tools, made fit for a terminal.
namespace help_text {

// Breaks the lines of a help text longer than `width` at spaces; a broken line goes on under
// its own description column (where the text after the option's name starts).
std::string wrap(const std::string& text, size_t width);

// Options without a value text of their own show what they take instead of CLI11's type
// names ("TEXT:{phone,tall} REQUIRED" becomes "phone|tall REQUIRED", "INT" becomes "N").
void plainValueTexts(CLI::App& app);

// The terminal's width, 80 when standard output is not a terminal.
size_t terminalColumns();

}  // namespace help_text

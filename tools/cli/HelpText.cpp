/*
 * Fits the help that CLI11 makes to the terminal. plainValueTexts has to run first, because it
 * changes the options from which the help text is made; wrap then breaks the finished text at the
 * width terminalColumns gives.
 */
#include "tools/cli/HelpText.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include <CLI/CLI.hpp>

namespace help_text {

std::string wrap(const std::string& text, size_t width) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline makes find return npos; min turns that into the end of the
        // text, and start then passes it and ends the loop.
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // The column of the description: after the option's names and the run of spaces.
        // A line that is all description (its option's names filled the column) keeps its
        // own indent.
        size_t indent = line.find_first_not_of(' ');
        // The search starts at 2 to step over the indent before the option. In "  --out DIR
        // where" the gap is at 11 and the description starts at 14.
        const size_t gap = line.find("  ", 2);
        if (line.rfind("  -", 0) == 0 && gap != std::string::npos) {
            indent = line.find_first_not_of(' ', gap);
        }
        // A blank line has no indent, and a column in the right half would leave too little room
        // for text; both fall back to 4.
        if (indent == std::string::npos || indent >= width / 2) {
            indent = 4;
        }
        while (line.size() > width) {
            // A space at index width still leaves exactly width characters before it. A cut inside
            // the indent would never shorten the line, so a long unbroken word stays whole.
            size_t cut = line.rfind(' ', width);
            if (cut == std::string::npos || cut <= indent) {
                break;
            }
            out += line.substr(0, cut) + "\n";
            line = std::string(indent, ' ') + line.substr(cut + 1);
        }
        out += line + "\n";
    }
    return out;
}

void plainValueTexts(CLI::App& app) {
    for (CLI::Option* option : app.get_options()) {
        // Flags take no value and have an empty type name, so they are left alone.
        if (!option->get_option_text().empty() || option->get_type_name().empty()) {
            continue;
        }
        const std::string type = option->get_type_name();
        const size_t open = type.find('{');
        const size_t close = type.rfind('}');
        std::string text;
        if (open != std::string::npos && close != std::string::npos && close > open) {
            text = type.substr(open + 1, close - open - 1);
            std::replace(text.begin(), text.end(), ',', '|');
        } else if (type.rfind("INT", 0) == 0 || type.rfind("UINT", 0) == 0 ||
                   type.rfind("FLOAT", 0) == 0 || type.rfind("NUMBER", 0) == 0) {
            text = "N";
        } else {
            text = "VALUE";
        }
        const std::string given = option->get_default_str();
        // A text set here replaces everything CLI11 would print after the name, so the default and
        // the REQUIRED mark are added back: a number with default 30 shows as "N [30]".
        option->option_text(text + (given.empty() ? "" : " [" + given + "]") +
                            (option->get_required() ? " REQUIRED" : ""));
    }
}

size_t terminalColumns() {
    winsize size{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

}  // namespace help_text

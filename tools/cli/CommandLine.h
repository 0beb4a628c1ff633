#pragma once

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/cli/BuildInfo.h"
#include "tools/cli/HelpText.h"

namespace tools {

// Fails the parse with a message of the tool's own, as a bad command line.
inline int usageError(const CLI::App& app, const std::string& message) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", app.get_name().c_str(), message.c_str(),
                 app.get_name().c_str());
    return 2;
}

// Parses the command line against the tool's CLI11 definitions, so each --help is made from
// the same definitions the parser reads; -v / --version is added to every tool. Returns -1 when
// the tool should go on; otherwise the code to exit with: 0 after --help or --version (printed
// on standard output), 2 after a bad command line ("TOOL: what is wrong (see TOOL --help)" on
// standard error).
inline int parseCommandLine(CLI::App& app, int argc, const char* const* argv) {
    app.set_version_flag("-v,--version", build_info::versionLine(app.get_name()),
                         "print the version (and the commit) and exit");
    try {
        app.parse(argc, argv);
        return -1;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", build_info::versionLine(app.get_name()).c_str());
        return 0;
    } catch (const CLI::CallForHelp&) {
        help_text::plainValueTexts(app);
        std::fputs(help_text::wrap(app.help(), help_text::terminalColumns()).c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        return usageError(app, e.what());
    }
}

}  // namespace tools

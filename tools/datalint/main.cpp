// onemorebite-datalint: checks the food data files and string tables of every language under
// an asset root and prints one line per finding. Exit status 0 when there is none, 1 when
// there are findings, 2 for a usage error.

#include <cstdio>
#include <string>

#include "tools/cli/CommandLine.h"
#include "tools/datalint/DataLint.h"

int main(int argc, char** argv) {
    std::string root = OMB_SOURCE_ASSET_DIR;
    CLI::App app(
        "Checks data/food_data*.xml and locale/localized_*.json of every language under an "
        "asset root and prints one line per finding.",
        "onemorebite-datalint");
    app.add_option("--assets", root, "the asset root (default: the source assets)")
        ->option_text("DIR");
    if (int code = tools::parseCommandLine(app, argc, argv); code >= 0) {
        return code;
    }
    const auto findings = datalint::lintAssets(root);
    for (const auto& finding : findings) {
        std::printf("%s\n", datalint::formatFinding(finding).c_str());
    }
    if (findings.empty()) {
        std::printf("%s: no findings\n", root.c_str());
        return 0;
    }
    std::printf("%zu findings\n", findings.size());
    return 1;
}

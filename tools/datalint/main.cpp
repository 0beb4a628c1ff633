// onemorebite-datalint: checks the food data files and string tables of every language under
// an asset root and prints one line per finding. Exit status 0 when there is none, 1 when
// there are findings, 2 for a usage error.

#include <cstdio>
#include <string>

#include "tools/datalint/DataLint.h"

int main(int argc, char** argv) {
    std::string root = OMB_SOURCE_ASSET_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--assets" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: onemorebite-datalint [--assets DIR]\n"
                "Checks data/food_data*.xml and locale/localized_*.json of every language under\n"
                "DIR (default: the source assets) and prints one line per finding.\n");
            return 0;
        } else {
            std::fprintf(stderr, "onemorebite-datalint: unknown argument %s (see --help)\n",
                         arg.c_str());
            return 2;
        }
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

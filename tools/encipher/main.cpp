// Enciphers a configuration file for the game with the configuration key of this build, as the
// game's start-up expects to find it: onemorebite-encipher PLAIN.json OUT.json
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "GameSettings.h"
#include "game/foundation/DataEncryptor.h"
#include "tools/cli/CommandLine.h"

int main(int argc, char** argv) {
    std::string plainPath, outPath;
    CLI::App app("Enciphers a configuration file with this build's configuration key.",
                 "onemorebite-encipher");
    app.add_option("plain", plainPath, "the plain configuration file")->required();
    app.add_option("out", outPath, "the enciphered file to write")->required();
    if (int code = tools::parseCommandLine(app, argc, argv); code >= 0) {
        return code;
    }
    std::ifstream in(plainPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "onemorebite-encipher: cannot read %s\n", plainPath.c_str());
        return 1;
    }
    std::stringstream plain;
    plain << in.rdbuf();
    const std::string enciphered =
        DataEncryptor::getInstance()->encrypt(plain.str(), OMB_CONFIG_KEY);
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out << enciphered;
    if (!out) {
        std::fprintf(stderr, "onemorebite-encipher: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

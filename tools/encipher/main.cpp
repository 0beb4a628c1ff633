// Enciphers a configuration file for the game with the configuration key of this build, as the
// game's start-up expects to find it: omb_encipher_config PLAIN.json OUT.json
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "GameSettings.h"
#include "game/foundation/DataEncryptor.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PLAIN OUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "omb_encipher_config: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream plain;
    plain << in.rdbuf();
    const std::string enciphered =
        DataEncryptor::getInstance()->encrypt(plain.str(), OMB_CONFIG_KEY);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << enciphered;
    if (!out) {
        std::fprintf(stderr, "omb_encipher_config: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

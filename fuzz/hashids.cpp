// Hashids codes as the game reads them back, and coders built from any salt and alphabet.
#include <algorithm>

#include "fuzz/FuzzTarget.h"
#include "game/foundation/DataEncryptor.h"
#include "game/foundation/Hashids.h"

OMB_FUZZ_TARGET(hashids) {
    const std::string input = fuzz::text(data, size);
    const Hashids standard("salt", 8, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    standard.decode(input);
    standard.decodeHex(input);
    DataEncryptor::getInstance()->fromHash(input, "salt");
    // The first bytes choose a salt and an alphabet, the rest is the code.
    const size_t saltLength = size > 0 ? data[0] % 16 : 0;
    const size_t alphabetLength = size > 1 ? data[1] % 64 : 0;
    const size_t start = std::min(size, size_t{2});
    const std::string salt = input.substr(start, saltLength);
    const std::string alphabet = input.substr(std::min(size, start + saltLength), alphabetLength);
    const Hashids coder(salt, saltLength, alphabet);
    const std::string code = input.substr(std::min(size, start + saltLength + alphabetLength));
    coder.decode(code);
    coder.decodeHex(code);
}

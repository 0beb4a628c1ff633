// A protected store value as read back: Base64, then XXTEA, under the build's store key and
// under a key taken from the input.
#include "GameSettings.h"
#include "fuzz/FuzzTarget.h"
#include "game/foundation/DataEncryptor.h"

OMB_FUZZ_TARGET(protected_value) {
    DataEncryptor* encryptor = DataEncryptor::getInstance();
    const std::string input = fuzz::text(data, size);
    encryptor->decrypt(input, OMB_STORE_KEY);
    const size_t split = size > 0 ? data[0] % (size + 1) : 0;
    encryptor->decrypt(input.substr(split), input.substr(0, split));
}

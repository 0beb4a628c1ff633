#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Turns stored texts into a form a user who opens the store cannot read or edit meaningfully,
// and back: XXTEA under a 16-byte key, armoured with standard Base64. Also opens the
// enciphered configuration files shipped with the game, and offers two reversible text codes
// (Hashids over hexadecimal text, and a letter-plus-digits scramble of digit strings).
// Stateless: every operation is a pure function of its arguments, safe on any thread.
class DataEncryptor {
public:
    static DataEncryptor* getInstance();

    // Protected text (Base64 of the XXTEA ciphertext of the text and its length).
    std::string encrypt(std::string text, std::string key);
    // The plain text, or an empty text when `text` is not a protected text of this key.
    std::string decrypt(std::string_view text, std::string_view key);

    // Hashids code of a hexadecimal text (salt chosen by the caller), and back.
    std::string toHash(std::string text, std::string salt);
    std::string fromHash(std::string text, std::string salt);

    // A letter followed by scrambled digits for a string of 3 to 11 decimal digits whose
    // first two digits are at most 26; empty for input it cannot code.
    std::string toHashDigit(std::string digits, int shiftA, int shiftB);
    // Undoes toHashDigit; empty for a code shorter than 3 characters.
    std::string fromHashDigit(std::string code, int shiftA, int shiftB);

    // The building blocks, exposed for the tests and the benchmarks.
    static std::string base64Encode(const std::string& bytes);
    // Decodes up to the first NUL; skips characters outside the alphabet, stops at "=".
    static std::string base64Decode(const std::string& text);
    // In-place XXTEA over a block of at least two words; 6 + 52/n full cycles.
    static void xxteaEncrypt(std::vector<uint32_t>& block, const uint32_t key[4]);
    static void xxteaDecrypt(std::vector<uint32_t>& block, const uint32_t key[4]);
};

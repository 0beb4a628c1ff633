#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The published Hashids coder: short, reversible codes of lists of non-negative numbers under
// a salt, with a minimum length and a chosen alphabet (its separators and guards are taken out
// of it by the usual rules). Used by DataEncryptor; built per call, immutable, any thread.
class Hashids {
public:
    Hashids(std::string salt, size_t minLength, std::string alphabet);

    // False when the alphabet has fewer than 16 distinct characters or holds a space or a
    // NUL; such a coder encodes to and decodes from nothing.
    bool isValid() const { return valid_; }

    std::string encode(const std::vector<uint64_t>& numbers) const;
    // The numbers of a code, or none when the code is not one this coder makes.
    std::vector<uint64_t> decode(const std::string& code) const;

    // Hexadecimal text (only 0-9, a-f, A-F count) cut into groups of 12 digits, each read as
    // the number "1" followed by the group; decodeHex writes them back without the "1".
    std::string encodeHex(const std::string& hex) const;
    std::string decodeHex(const std::string& code) const;

private:
    std::string encodeWith(const std::vector<uint64_t>& numbers) const;

    std::string salt_;
    size_t minLength_;
    std::string alphabet_;
    std::string separators_;
    std::string guards_;
    bool valid_ = false;
};

/*
 * Seals texts as Base64 over XXTEA ciphertext, opens them again, and turns hexadecimal or decimal
 * digit strings into short codes. On the way in, a text is packed into little-endian words, its
 * byte length is added as the last word, the block is enciphered in place and the result is
 * written as Base64. The way back runs the same steps in reverse and uses the recovered length
 * both to cut off the padding and to reject texts that do not fit. The helpers in the unnamed
 * namespace carry the packing, key and cipher steps, and no state is kept between calls.
 */
#include "game/foundation/DataEncryptor.h"

#include <climits>
#include <cstring>

#include "game/foundation/Hashids.h"

namespace {

// Step of the XXTEA running sum. The sum is meant to wrap at 32 bits, so it must stay unsigned.
constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The Hashids coder of toHash / fromHash: digits then upper-case letters, codes of 8 or more.
constexpr char kHashAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t kHashMinLength = 8;

// The digit codes cover 3 to 11 digits; longer strings would leave the 32-bit letter sum.
constexpr size_t kHashDigitMinLength = 3;
// Two digits go into the letter, which leaves at most nine: 999999999 still fits a signed 32-bit
// number.
constexpr size_t kHashDigitMaxLength = 11;
constexpr int kHashDigitMaxLead = 26;

// The XXTEA mixing function: y is the word after position p, z the word before it, and e, taken
// from the sum, varies which key word is used. Both cipher directions must share it exactly, or
// decryption no longer undoes encryption.
uint32_t mix(uint32_t y, uint32_t z, uint32_t sum, uint32_t p, uint32_t e, const uint32_t key[4]) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// Key block: the key's bytes, zero-padded (or cut) to 16, as four little-endian words.
void makeKey(std::string_view key, uint32_t out[4]) {
    uint8_t bytes[16] = {};
    std::memcpy(bytes, key.data(), key.size() < 16 ? key.size() : 16);
    for (int i = 0; i < 4; ++i) {
        // Building words with shifts rather than copying memory gives the same key words on any
        // byte order.
        out[i] = static_cast<uint32_t>(bytes[4 * i]) |
                 static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                 static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                 static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    }
}

// Bytes zero-padded to a multiple of four, as little-endian words.
std::vector<uint32_t> toWords(const std::string& bytes, size_t extraWords) {
    // Rounds up to whole words, then leaves extraWords zero words at the end; encrypt asks for one
    // to hold the length. Five bytes with one extra word give three words.
    std::vector<uint32_t> words((bytes.size() + 3) / 4 + extraWords, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        words[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * (i % 4));
    }
    return words;
}

// Inverse of toWords for the first length bytes; length must not exceed four times the number of
// words.
std::string toBytes(const std::vector<uint32_t>& words, size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xFF);
    }
    return bytes;
}

constexpr int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// base64Value of every byte, -1 outside the alphabet; -2 where decoding stops ("=", NUL).
struct Base64Table {
    int8_t values[256];
    constexpr Base64Table() : values() {
        for (int c = 0; c < 256; ++c) {
            values[c] = static_cast<int8_t>(base64Value(static_cast<char>(c)));
        }
        // The stop mark must differ from -1, because decrypt skips a -1 character but ends at a -2
        // one.
        values[static_cast<unsigned char>('=')] = -2;
        values[0] = -2;
    }
};
constexpr Base64Table kBase64Values;

// Declared ahead because the member xxteaDecrypt calls it before its definition. It takes a raw
// pointer so that decrypt can run it on a stack buffer.
void xxteaDecryptWords(uint32_t* v, uint32_t n, const uint32_t key[4]);

bool allDigits(const std::string& text) {
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A digit string read as a 32-bit signed number; values beyond the range read as the maximum.
int32_t readDigits(const std::string& digits) {
    // Expects digits only, as allDigits ensures, and reads an empty string as 0. Leaving at the
    // first excess keeps the 64-bit value itself from overflowing.
    int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

// The % operator keeps the sign of the dividend: -3 % 10 is -3, which becomes 7 here. Undoing the
// digit shifts relies on this.
int positiveMod(int value, int modulus) {
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

}  // namespace

DataEncryptor* DataEncryptor::getInstance() {
    static DataEncryptor instance;
    return &instance;
}

void DataEncryptor::xxteaEncrypt(std::vector<uint32_t>& v, const uint32_t key[4]) {
    const uint32_t n = static_cast<uint32_t>(v.size());
    if (n < 2)
        return;
    // Short blocks get more cycles: 2 words take 32, 52 words take 7, and from 53 words on it is
    // 6.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y;
    do {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        // Each word is changed using its already changed left neighbour and its still unchanged
        // right one, so the order of the walk is part of the cipher.
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mix(y, z, sum, p, e, key);
        }
        // The last word wraps round to the first as its right neighbour; p has reached n - 1 here
        // and picks the key word.
        y = v[0];
        z = v[n - 1] += mix(y, z, sum, p, e, key);
    } while (--rounds);
}

void DataEncryptor::xxteaDecrypt(std::vector<uint32_t>& v, const uint32_t key[4]) {
    xxteaDecryptWords(v.data(), static_cast<uint32_t>(v.size()), key);
}

namespace {

void xxteaDecryptWords(uint32_t* v, uint32_t n, const uint32_t key[4]) {
    if (n < 2)
        return;
    uint32_t rounds = 6 + 52 / n;
    // The value the sum had in the last encryption cycle, wrapped in the same way; each cycle then
    // steps it back by kDelta.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    uint32_t z;
    do {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        // Walks from the last word to the first, so each word sees the same neighbours as when it
        // was enciphered. The loop leaves p at 0 for the wrap-round step after it.
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mix(y, z, sum, p, e, key);
        }
        z = v[n - 1];
        y = v[0] -= mix(y, z, sum, p, e, key);
        sum -= kDelta;
    } while (--rounds);
}

}  // namespace

std::string DataEncryptor::base64Encode(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t chunk = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                               static_cast<uint8_t>(bytes[i + 2]);
        out += kBase64Alphabet[(chunk >> 18) & 63];
        out += kBase64Alphabet[(chunk >> 12) & 63];
        out += kBase64Alphabet[(chunk >> 6) & 63];
        out += kBase64Alphabet[chunk & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte left over gives two characters and two "=", two bytes give three and one. The
    // single byte "M" (77) becomes "TQ==".
    if (rest > 0) {
        uint32_t chunk = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (rest == 2)
            chunk |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        out += kBase64Alphabet[(chunk >> 18) & 63];
        out += kBase64Alphabet[(chunk >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(chunk >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string DataEncryptor::base64Decode(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int bitCount = 0;
    for (char c : text) {
        if (c == '\0' || c == '=')
            break;
        const int value = base64Value(c);
        if (value < 0)
            continue;
        // Older bits may fall off the top, since only the lowest bitCount bits are still needed.
        // For "TQ==", 19 and 16 make 12 bits, the upper 8 give 77, and the 4 left over are
        // dropped.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return out;
}

std::string DataEncryptor::encrypt(std::string text, std::string key) {
    uint32_t k[4];
    makeKey(key, k);
    // An empty text gives a block of one word, which the cipher leaves unchanged; decrypt answers
    // such a block with an empty text. A 5-byte text gives 3 words, so 12 bytes and 16 Base64
    // characters.
    std::vector<uint32_t> block = toWords(text, 1);
    block.back() = static_cast<uint32_t>(text.size());
    xxteaEncrypt(block, k);
    return base64Encode(toBytes(block, block.size() * 4));
}

std::string DataEncryptor::decrypt(std::string_view text, std::string_view key) {
    // Base64 straight into zero-padded little-endian words: the same bytes base64Decode and
    // the word packing of encrypt give, without the copies (stored values are read by the
    // hundred thousand when the records load).
    constexpr size_t kSmallWords = 64;
    // Upper bound on the words the text can decode to, so the writes below need no check: 16
    // characters hold 12 bytes, which gives 3 words plus one spare. Texts of up to 337 characters
    // stay in the stack buffer.
    const size_t maxWords = (text.size() * 3 / 4 + 3) / 4 + 1;
    uint32_t small[kSmallWords];
    std::vector<uint32_t> large;
    uint32_t* words = small;
    if (maxWords > kSmallWords) {
        large.resize(maxWords);
        words = large.data();
    }
    // The bytes are ORed in below, so the words must start at zero; the stack buffer is not
    // initialised.
    std::memset(words, 0, maxWords * sizeof(uint32_t));
    size_t byteCount = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    for (char c : text) {
        const int value = kBase64Values.values[static_cast<unsigned char>(c)];
        if (value == -2)
            break;
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            words[byteCount / 4] |= ((bits >> bitCount) & 0xFF) << (8 * (byteCount % 4));
            ++byteCount;
        }
    }
    const size_t m = (byteCount + 3) / 4;
    if (m < 2)
        return {};
    uint32_t k[4];
    makeKey(key, k);
    xxteaDecryptWords(words, static_cast<uint32_t>(m), k);
    // The last word holds the plain length, which must fall within the last padded word.
    const uint64_t length = words[m - 1];
    // With m = 3 only lengths 5 to 8 pass, the ones encrypt packs into two words plus the length.
    // The 64-bit length keeps the + 7 from wrapping when a wrong key yields a huge number.
    if (length + 7 < 4 * m || length > 4 * m - 4)
        return {};
    std::string plain(static_cast<size_t>(length), '\0');
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xFF);
    }
    return plain;
}

std::string DataEncryptor::toHash(std::string text, std::string salt) {
    // A Hashids code depends on the salt, minimum length and alphabet together, so fromHash has to
    // build its coder with the same three.
    const Hashids coder(std::move(salt), kHashMinLength, kHashAlphabet);
    return coder.encodeHex(text);
}

std::string DataEncryptor::fromHash(std::string text, std::string salt) {
    const Hashids coder(std::move(salt), kHashMinLength, kHashAlphabet);
    return coder.decodeHex(text);
}

// Example with "12345", shiftA 1 and shiftB 2: lead is 12, and 3, 4, 5 become 5, 7, 9. Swapping
// pairs gives 7, 5, 9, adding the last digit gives 6, 4, 9, and (12 + 1 + 649) % 26 = 12 is "M",
// so the code is "M649".
std::string DataEncryptor::toHashDigit(std::string digits, int shiftA, int shiftB) {
    // An out-of-range shift counts as 0 in both directions, so the two calls still agree.
    if (shiftA < 0 || shiftA > 25)
        shiftA = 0;
    if (shiftB < 0 || shiftB > 9)
        shiftB = 0;
    if (digits.size() < kHashDigitMinLength || digits.size() > kHashDigitMaxLength ||
        !allDigits(digits)) {
        return {};
    }
    const int lead = (digits[0] - '0') * 10 + (digits[1] - '0');
    if (lead > kHashDigitMaxLead)
        return {};

    std::vector<int> e(digits.size() - 2);
    for (size_t k = 0; k < e.size(); ++k) {
        e[k] = (digits[k + 2] - '0' + shiftB + static_cast<int>(k)) % 10;
    }
    for (size_t i = 0; i + 1 < e.size(); i += 2)
        std::swap(e[i], e[i + 1]);
    if (e.size() > 1) {
        // The last digit is left as it is, because the decoder needs it to subtract it from the
        // others.
        for (size_t i = 0; i + 1 < e.size(); ++i)
            e[i] = (e[i] + e.back()) % 10;
    }
    std::string s;
    for (int d : e)
        s += static_cast<char>('0' + d);
    // The letter depends on the scrambled digits, which the code carries openly, so the decoder
    // can recover lead before it unscrambles anything.
    const int64_t h = readDigits(s);
    return static_cast<char>('A' + (lead + shiftA + h) % 26) + s;
}

std::string DataEncryptor::fromHashDigit(std::string code, int shiftA, int shiftB) {
    if (shiftA < 0 || shiftA > 25)
        shiftA = 0;
    if (shiftB < 0 || shiftB > 9)
        shiftB = 0;
    if (code.size() < kHashDigitMinLength)
        return {};
    const int u = code[0] - 'A';
    std::string s = code.substr(1);
    if (u < 0 || u > 25 || s.size() > kHashDigitMaxLength - 2 || !allDigits(s))
        return {};
    const int64_t h = readDigits(s);
    const int lead = positiveMod(u - static_cast<int>((h + shiftA) % 26), 26);

    std::vector<int> g(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        g[i] = s[i] - '0';
    // The steps of toHashDigit are undone in reverse order: last digit, pair swap, then shift and
    // position. For "M649" the digits go 7, 5, 9, then 5, 7, 9, then 3, 4, 5.
    for (size_t i = 0; i + 1 < g.size(); ++i)
        g[i] = positiveMod(g[i] - g.back(), 10);
    for (size_t i = 0; i + 1 < g.size(); i += 2)
        std::swap(g[i], g[i + 1]);
    for (size_t k = 0; k < g.size(); ++k)
        g[k] = positiveMod(g[k] - shiftB - static_cast<int>(k), 10);

    std::string result;
    result += static_cast<char>('0' + lead / 10);
    result += static_cast<char>('0' + lead % 10);
    for (int d : g)
        result += static_cast<char>('0' + d);
    return result;
}

/*
 * Turns lists of numbers into short salted codes and back. The constructor splits the given
 * alphabet into letters, separators and guards, and the later steps rely on these three sets
 * sharing no character. Encoding spells each number in a freshly shuffled alphabet, puts
 * separators between numbers and, when the code is too short, adds guards and padding. Decoding
 * cuts at the guards, then at the separators, replays the same shuffles and accepts the numbers
 * only if encoding them gives the same code again.
 */
#include "game/foundation/Hashids.h"

#include <cmath>

namespace {

// Both the contents and the order of this string feed the split in the constructor, so changing it
// changes the codes produced.
constexpr char kDefaultSeparators[] = "cfhistuCFHISTU";
constexpr size_t kMinAlphabetLength = 16;
constexpr double kSeparatorDiv = 3.5;
constexpr size_t kGuardDiv = 12;
// Twelve hex digits and the leading "1" make at most 52 bits, which fits a uint64_t.
constexpr size_t kHexGroupLength = 12;

// The salt-driven permutation that every step of Hashids uses.
std::string consistentShuffle(std::string alphabet, const std::string& salt) {
    // An empty salt leaves the order as it was, and also keeps the modulo below from dividing by
    // zero.
    if (salt.empty() || alphabet.size() < 2)
        return alphabet;
    size_t p = 0;
    // Walks from the last letter down, swapping each with one at a lower index, since j is taken
    // modulo i. The running sum p makes each swap depend on all salt bytes used so far.
    for (size_t i = alphabet.size() - 1, v = 0; i > 0; --i, ++v) {
        v %= salt.size();
        const size_t integer = static_cast<unsigned char>(salt[v]);
        p += integer;
        const size_t j = (integer + v + p) % i;
        std::swap(alphabet[i], alphabet[j]);
    }
    return alphabet;
}

// Positional notation with the alphabet as digits, most significant first. With ten letters, 27
// becomes alphabet[2] then alphabet[7]. Zero still gives one letter, because the loop body runs
// before the test.
std::string toAlphabet(uint64_t number, const std::string& alphabet) {
    std::string out;
    const uint64_t base = alphabet.size();
    do {
        out.insert(out.begin(), alphabet[number % base]);
        number /= base;
    } while (number > 0);
    return out;
}

// Reverses toAlphabet. Empty text reads as 0 and an overlong text wraps modulo 2^64; decode
// rejects both through its re-encoding check.
bool fromAlphabet(const std::string& text, const std::string& alphabet, uint64_t& number) {
    number = 0;
    for (char c : text) {
        const size_t pos = alphabet.find(c);
        if (pos == std::string::npos)
            return false;
        number = number * alphabet.size() + pos;
    }
    return true;
}

// Splits at every character of `marks`, keeping empty pieces (as a text split would).
std::vector<std::string> splitAt(const std::string& text, const std::string& marks) {
    // Starts with one piece, so n marks always give n + 1 pieces; decode relies on that count to
    // find the guards.
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (marks.find(c) != std::string::npos) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Duplicates are dropped before the length check. An early return leaves valid_ false and the
// three sets empty, so encode and decode must test valid_ before they use them.
Hashids::Hashids(std::string salt, size_t minLength, std::string alphabet)
    : salt_(std::move(salt)), minLength_(minLength) {
    std::string unique;
    for (char c : alphabet) {
        if (unique.find(c) == std::string::npos)
            unique += c;
    }
    // A NUL letter is refused like a space: the separator step divides by a letter's code.
    if (unique.size() < kMinAlphabetLength || unique.find(' ') != std::string::npos ||
        unique.find('\0') != std::string::npos)
        return;

    // Separators are the default ones the alphabet holds; they leave the alphabet.
    std::string letters;
    for (char c : unique) {
        if (std::string(kDefaultSeparators).find(c) == std::string::npos)
            letters += c;
    }
    std::string separators;
    for (char c : std::string(kDefaultSeparators)) {
        if (unique.find(c) != std::string::npos)
            separators += c;
    }
    separators = consistentShuffle(separators, salt_);

    // Keeps at most 3.5 letters per separator by moving letters over. For "0123456789abcdef" the
    // separators are c and f, leaving 14 letters: 14 / 2 is 7, so 4 are wanted and "01" moves
    // across, leaving 12 letters.
    if (separators.empty() ||
        static_cast<double>(letters.size()) / static_cast<double>(separators.size()) >
            kSeparatorDiv) {
        size_t wanted =
            static_cast<size_t>(std::ceil(static_cast<double>(letters.size()) / kSeparatorDiv));
        if (wanted == 1)
            wanted = 2;
        if (wanted > separators.size()) {
            const size_t diff = wanted - separators.size();
            separators += letters.substr(0, diff);
            letters = letters.substr(diff);
        } else {
            separators = separators.substr(0, wanted);
        }
    }

    letters = consistentShuffle(letters, salt_);
    // One guard per 12 letters, rounded up: 48 letters give 4 guards and keep 44. With fewer than
    // 3 letters the guards come from the separators instead, so that the alphabet is not used up.
    const size_t guardCount = (letters.size() + kGuardDiv - 1) / kGuardDiv;
    if (letters.size() < 3) {
        guards_ = separators.substr(0, guardCount);
        separators = separators.substr(guardCount);
    } else {
        guards_ = letters.substr(0, guardCount);
        letters = letters.substr(guardCount);
    }
    alphabet_ = letters;
    separators_ = separators;
    valid_ = !alphabet_.empty() && !separators_.empty() && !guards_.empty();
}

std::string Hashids::encode(const std::vector<uint64_t>& numbers) const {
    if (!valid_ || numbers.empty())
        return {};
    return encodeWith(numbers);
}

// Needs a valid coder and at least one number; encode checks both, and decode always has at least
// one piece to pass on.
std::string Hashids::encodeWith(const std::vector<uint64_t>& numbers) const {
    std::string alphabet = alphabet_;
    uint64_t numbersId = 0;
    for (size_t i = 0; i < numbers.size(); ++i)
        numbersId += numbers[i] % (i + 100);

    // The first character depends on all the numbers. It is written into the code because decode
    // needs it to rebuild the shuffles. For {1, 2}, numbersId is 1 + 2 = 3.
    const char lottery = alphabet[numbersId % alphabet.size()];
    std::string code(1, lottery);
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The shuffle salt is cut to the alphabet's length, so a long salt_ can push the old
        // alphabet out of it. Each round starts from the previous round's alphabet, so the order
        // of the numbers matters.
        const std::string buffer = std::string(1, lottery) + salt_ + alphabet;
        alphabet = consistentShuffle(alphabet, buffer.substr(0, alphabet.size()));
        const std::string last = toAlphabet(numbers[i], alphabet);
        code += last;
        if (i + 1 < numbers.size()) {
            const uint64_t folded = numbers[i] % (static_cast<unsigned char>(last[0]) + i);
            code += separators_[folded % separators_.size()];
        }
    }

    if (code.size() < minLength_) {
        // The first guard goes in front, the second, if still needed, at the end. By then the code
        // has a guard, the lottery character and at least one digit, so index 2 exists.
        const size_t first = (numbersId + static_cast<unsigned char>(code[0])) % guards_.size();
        code.insert(code.begin(), guards_[first]);
        if (code.size() < minLength_) {
            const size_t second =
                (numbersId + static_cast<unsigned char>(code[2])) % guards_.size();
            code += guards_[second];
        }
    }
    const size_t half = alphabet.size() / 2;
    // Wraps the code in the two alphabet halves and trims evenly around the middle. With 44
    // letters, a 10-character code and a minimum of 30, the code grows to 54 and loses 12 at each
    // end. Padding holds no guard characters, so decode can still find the core.
    while (code.size() < minLength_) {
        alphabet = consistentShuffle(alphabet, alphabet);
        code = alphabet.substr(half) + code + alphabet.substr(0, half);
        if (code.size() > minLength_) {
            const size_t excess = code.size() - minLength_;
            code = code.substr(excess / 2, minLength_);
        }
    }
    return code;
}

std::vector<uint64_t> Hashids::decode(const std::string& code) const {
    if (!valid_ || code.empty())
        return {};
    const std::vector<std::string> byGuards = splitAt(code, guards_);
    // Two pieces mean a front guard only, three mean one on each side; in both cases the core is
    // piece 1. Without guards it is piece 0.
    const std::string& core = byGuards[(byGuards.size() == 2 || byGuards.size() == 3) ? 1 : 0];
    if (core.empty())
        return {};

    const char lottery = core[0];
    std::string alphabet = alphabet_;
    std::vector<uint64_t> numbers;
    for (const std::string& piece : splitAt(core.substr(1), separators_)) {
        const std::string buffer = std::string(1, lottery) + salt_ + alphabet;
        alphabet = consistentShuffle(alphabet, buffer.substr(0, alphabet.size()));
        uint64_t number = 0;
        if (!fromAlphabet(piece, alphabet, number))
            return {};
        numbers.push_back(number);
    }
    // Only a code that this coder would have written decodes.
    if (encodeWith(numbers) != code)
        return {};
    return numbers;
}

std::string Hashids::encodeHex(const std::string& hex) const {
    std::string digits;
    for (char c : hex) {
        if (isHexDigit(c))
            digits += c;
    }
    std::vector<uint64_t> numbers;
    for (size_t i = 0; i < digits.size(); i += kHexGroupLength) {
        // The leading "1" preserves zeros at the start of a group: "00ab" is stored as 0x100ab,
        // where 0xab alone would lose them.
        numbers.push_back(std::stoull("1" + digits.substr(i, kHexGroupLength), nullptr, 16));
    }
    return encode(numbers);
}

std::string Hashids::decodeHex(const std::string& code) const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint64_t number : decode(code)) {
        std::string text;
        do {
            text.insert(text.begin(), kHex[number & 15]);
            number >>= 4;
        } while (number > 0);
        // Drops the leading "1" of the group. Digits come back in lower case, whatever case
        // encodeHex was given.
        out += text.substr(1);
    }
    return out;
}

/*
 * Checks the text protection and the two kinds of short code that DataEncryptor offers, mostly
 * against fixed expected results. Encryption turns text into whole 32-bit words plus a length word
 * and then into Base64; the tests cover exact outputs, lengths and the refusal of damaged input.
 * The hash codes build on Hashids with a salt and the digit codes on simple modular arithmetic,
 * and both are checked in each direction. Failures are reported as empty results, so a caller
 * cannot tell a refused text from an encrypted empty one.
 */
#include "game/foundation/DataEncryptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/foundation/Hashids.h"

namespace {

DataEncryptor& encryptor() {
    return *DataEncryptor::getInstance();
}

// Reference ciphertexts computed once with an independent XXTEA implementation (the
// length-word variant: data words plus one word holding the byte count, key zero-padded).
struct CipherCase {
    std::string plain;
    std::string key;
    std::string protectedText;
};

TEST(DataEncryptorTest, EncryptMatchesReferenceCiphertexts) {
    const std::vector<CipherCase> cases = {
        {"a", "q7Rb!2mZx#Lw", "lKudQnekv1o="},
        {"7", "q7Rb!2mZx#Lw", "kgtigwmQ2d0="},
        {"20", "q7Rb!2mZx#Lw", "o0wgzaLRI/g="},
        {"abcd", "q7Rb!2mZx#Lw", "ZxTt35d1Q+U="},
        {"hello world", "q7Rb!2mZx#Lw", "HSHhaKhwCLwJGrnd3MvE7w=="},
        {"\xE3\x81\x82\xE3\x81\xA8\xE4\xB8\x80\xE5\x8F\xA3", "q7Rb!2mZx#Lw",
         "YoClbvEJNOjei7BXUNpQCg=="},
        // A key longer than 16 bytes is cut to its first 16.
        {"One More Bite", "0123456789abcdefXYZ", "t8qxMe7iwQZSli6bDQ35ZkWdzwU="},
    };
    for (const CipherCase& c : cases) {
        EXPECT_EQ(encryptor().encrypt(c.plain, c.key), c.protectedText) << c.plain;
        EXPECT_EQ(encryptor().decrypt(c.protectedText, c.key), c.plain) << c.plain;
    }
}

TEST(DataEncryptorTest, EmptyTextIsTheUnencipheredLengthWord) {
    // XXTEA needs at least two words, and empty text has only its length word, which is therefore
    // encoded as it is: four zero bytes become "AAAAAA==".
    EXPECT_EQ(encryptor().encrypt("", "q7Rb!2mZx#Lw"), "AAAAAA==");
    EXPECT_EQ(encryptor().decrypt("AAAAAA==", "q7Rb!2mZx#Lw"), "");
}

TEST(DataEncryptorTest, RoundTripsAndProtectedLengths) {
    const std::string key = "q7Rb!2mZx#Lw";
    std::vector<std::string> texts = {"", std::string(100, 'x')};
    // Lengths 1 to 9 cross the word boundaries at 4 and 8, where the padding and the number of
    // words change.
    for (int n = 1; n <= 9; ++n)
        texts.push_back(std::string("123456789").substr(0, n));
    // The explicit length keeps the NUL inside the string; the length word has to bring it back.
    texts.push_back(std::string("a\0b", 3));
    for (const std::string& t : texts) {
        const std::string p = encryptor().encrypt(t, key);
        // Data rounded up to whole words, plus the length word. For 9 bytes that is (9 + 3) / 4 =
        // 3 words and one more, so 16 bytes, which Base64 turns into 4 * ((16 + 2) / 3) = 24
        // characters.
        const size_t cipherBytes = 4 * ((t.size() + 3) / 4 + 1);
        EXPECT_EQ(p.size(), 4 * ((cipherBytes + 2) / 3)) << t;
        EXPECT_EQ(encryptor().decrypt(p, key), t) << t;
    }
    EXPECT_EQ(encryptor().encrypt("x", key).size(), 12u);
}

TEST(DataEncryptorTest, TamperedOrForeignTextsDecryptToNothing) {
    const std::string key = "q7Rb!2mZx#Lw";
    const std::string p = encryptor().encrypt("1234567", key);
    // The format carries no checksum beside the length word, so a wrong key shows when the
    // decrypted length does not fit the data.
    EXPECT_EQ(encryptor().decrypt(p, "another key!"), "");

    // Every one-character change either fails or (rarely) yields other bytes; never the
    // original text.
    for (size_t i = 0; i < p.size() && p[i] != '='; ++i) {
        std::string changed = p;
        changed[i] = changed[i] == 'A' ? 'B' : 'A';
        EXPECT_NE(encryptor().decrypt(changed, key), "1234567") << i;
    }

    const std::vector<std::string> junk = {
        "", "abc", "QQ==", "AAAAAAA", "7", "!!!!", p.substr(0, p.size() - 5)};
    for (const std::string& j : junk)
        EXPECT_EQ(encryptor().decrypt(j, key), "") << j;
}

TEST(DataEncryptorTest, Base64IsTheStandardAlphabet) {
    // RFC 4648 test vectors.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
    };
    // The last vector brings in "+" and "/", the two symbols that letters and digits do not reach.
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(DataEncryptor::base64Encode(plain), coded);
        EXPECT_EQ(DataEncryptor::base64Decode(coded), plain);
    }
    // Characters outside the alphabet are skipped; "=" and NUL end the text.
    EXPECT_EQ(DataEncryptor::base64Decode("Zm9v\nYmFy"), "foobar");
    EXPECT_EQ(DataEncryptor::base64Decode("Zg==Zm9v"), "f");
    EXPECT_EQ(DataEncryptor::base64Decode(std::string("Zm9v\0YmFy", 9)), "foo");
}

// Published vectors of the Hashids library (default alphabet), and vectors of our alphabet
// computed once with the reference implementation.
TEST(HashidsTest, MatchesPublishedVectors) {
    const std::string defaultAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
    const Hashids plain("this is my salt", 0, defaultAlphabet);
    EXPECT_EQ(plain.encode({12345}), "NkK9");
    EXPECT_EQ(plain.encode({683, 94108, 123, 5}), "aBMswoO2UB3Sj");
    EXPECT_EQ(plain.decode("aBMswoO2UB3Sj"), (std::vector<uint64_t>{683, 94108, 123, 5}));
    EXPECT_EQ(plain.encodeHex("507f1f77bcf86cd799439011"), "x56QL5Dr4Efom6oN6vWO");
    const Hashids padded("this is my salt", 8, defaultAlphabet);
    EXPECT_EQ(padded.encode({1}), "gB0NV05e");
    // The minimum length of 8 adds filler characters, which decoding has to take off again to
    // return just 1.
    EXPECT_EQ(padded.decode("gB0NV05e"), (std::vector<uint64_t>{1}));
}

TEST(HashidsTest, RejectsCodesItWouldNotWrite) {
    const Hashids coder("salt", 8, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_TRUE(coder.isValid());
    EXPECT_TRUE(coder.decode("").empty());
    EXPECT_TRUE(coder.decode("LY9WJ32F").empty());
    EXPECT_TRUE(coder.decode("ly9wj32e").empty());
    // Ten letters are fewer than the 16 distinct ones that Hashids requires.
    EXPECT_FALSE(Hashids("salt", 8, "0123456789").isValid());
    // A NUL letter would make the separator step divide by zero (found by the fuzz target).
    const Hashids withNul("salt", 8, std::string("0123456789ABCDEF\0", 17));
    EXPECT_FALSE(withNul.isValid());
    EXPECT_TRUE(withNul.encode({1, 2}).empty());
    EXPECT_TRUE(withNul.decode("0A").empty());
}

struct HashCase {
    std::string salt;
    std::string hex;
    std::string code;
};

TEST(DataEncryptorTest, ToHashAndFromHashUseOurAlphabet) {
    const std::vector<HashCase> cases = {
        {"", "0", "RM2PQ3EJ"},
        {"", "507f1f77bcf86cd799439011", "6QN5W6W8EEMZ1R5J5NK7YKOB"},
        {"salt", "ff", "O69GVB9D"},
        {"salt", "DEADBEEF", "R4DRMDX8X"},
        {"salt", "abcdef0123456789", "KE2JDGDLLPDKSQ46D"},
        {"One More Bite", "0", "GW9MRYNP"},
        {"One More Bite", "507f1f77bcf86cd799439011", "ALO4QAQBDDRZS67J7RGQOGL4"},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(encryptor().toHash(c.hex, c.salt), c.code) << c.salt << " " << c.hex;
        // Decoding gives lower-case digits whatever the case of the input, so "DEADBEEF" comes
        // back as "deadbeef".
        std::string lower = c.hex;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(encryptor().fromHash(c.code, c.salt), lower);
    }
    // Only hexadecimal digits count.
    EXPECT_EQ(encryptor().toHash("de-ad be:ef", "salt"), "R4DRMDX8X");
    EXPECT_EQ(encryptor().toHash("", "salt"), "");
    // A code read with another salt is refused and does not yield different digits.
    EXPECT_EQ(encryptor().fromHash("R4DRMDX8X", "other salt"), "");
}

struct DigitCase {
    std::string digits;
    int shiftA;
    int shiftB;
    std::string code;
};

// The first two digits are the lead. Each remaining digit gets its index and shiftB added modulo
// 10, neighbours swap places, and then the last element is added to the others modulo 10. The
// letter is (lead + shiftA + h) mod 26, where h is the resulting number. For "1234" with no
// shifts: 3, 4 become 3, 5, then 5, 3, then 8, 3.
TEST(DataEncryptorTest, ToHashDigitCodes) {
    const std::vector<DigitCase> cases = {
        // lead 12; E = [3, 5] -> swapped [5, 3] -> [8, 3]; (12 + 83) mod 26 = 17 -> R.
        {"1234", 0, 0, "R83"},
        // Shifts outside their ranges count as 0.
        {"1234", 26, -1, "R83"},
        {"1234", -3, 10, "R83"},
        // shiftB 1: E = [4, 6] -> [6, 4] -> [0, 4]; h = 4; (12 + 2 + 4) mod 26 = 18 -> S.
        {"1234", 2, 1, "S04"},
        // One element: E = [5], S = 5; (26 + 5) mod 26 = 5 -> F.
        {"265", 0, 0, "F5"},
        // E = [0,2,4,6] -> [2,0,6,4] -> [6,4,0,4]; h = 6404; (0 + 6404) mod 26 = 8 -> I.
        {"000123", 0, 0, "I6404"},
    };
    for (const DigitCase& c : cases) {
        EXPECT_EQ(encryptor().toHashDigit(c.digits, c.shiftA, c.shiftB), c.code) << c.digits;
    }
    // In turn: a lead above 26, nothing after the lead, empty text, a letter, and twelve digits
    // where eleven is the longest accepted.
    for (const std::string bad : {"2712", "12", "", "12a4", "123456789012"}) {
        EXPECT_EQ(encryptor().toHashDigit(bad, 0, 0), "") << bad;
    }
}

TEST(DataEncryptorTest, FromHashDigitUndoesToHashDigit) {
    // Backwards: 8 - 3 = 5 gives 5, 3; swapped 3, 5; less the index 3, 4. The lead is (17 - 83)
    // mod 26 = 12.
    EXPECT_EQ(encryptor().fromHashDigit("R83", 0, 0), "1234");
    const std::vector<std::string> digits = {"1234",       "0000",     "2599",
                                             "00987",      "1357913",  "25999999999",
                                             "0123456789", "19283746", "10000000000"};
    for (const std::string& d : digits) {
        for (int a : {0, 7, 25}) {
            for (int b : {0, 4, 9}) {
                const std::string code = encryptor().toHashDigit(d, a, b);
                ASSERT_FALSE(code.empty()) << d;
                EXPECT_EQ(encryptor().fromHashDigit(code, a, b), d) << d << " " << a << " " << b;
            }
        }
    }
    // A three-digit string codes to two characters, too short to decode.
    EXPECT_EQ(encryptor().fromHashDigit(encryptor().toHashDigit("123", 0, 0), 0, 0), "");
    // Lead 26 codes, but decodes as 00.
    EXPECT_EQ(encryptor().fromHashDigit(encryptor().toHashDigit("2645", 3, 2), 3, 2), "0045");
    // A code needs a capital letter followed by at least two digits.
    for (const std::string bad : {"", "R8", "r83", "R8x", "?83"}) {
        EXPECT_EQ(encryptor().fromHashDigit(bad, 0, 0), "") << bad;
    }
}

}  // namespace

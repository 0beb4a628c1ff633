/*
 * Pins down the arithmetic and the text forms of SmartNumber, which holds a value as mantissa
 * times 1000 to the power of exponent: 1500000 is 1.5 with exponent 2. Conversions and operators
 * bring results to a normal form in which the mantissa stays below 1000, and is at least 1 when
 * the exponent is above 0. Values never go negative; zero has exponent 0. Most tests build
 * operands with make() and check results with expectNumber().
 */
#include "game/foundation/SmartNumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Sets the fields directly, without normalising, so callers have to pass values that are already
// in normal form.
SmartNumber make(double mantissa, long long exponent) {
    SmartNumber n;
    n.mantissa = mantissa;
    n.exponent = exponent;
    return n;
}

// The exponent must match exactly, as one step is a factor of 1000. The mantissa tolerance grows
// with its size: about 1e-6 at 999, but 1e-9 at 0.
void expectNumber(const SmartNumber& n, double mantissa, long long exponent) {
    EXPECT_EQ(n.exponent, exponent);
    EXPECT_NEAR(n.mantissa, mantissa, 1e-9 * (mantissa + 1));
}

TEST(SmartNumberTest, TextsOfDigitsOnly) {
    struct Case {
        std::string text;
        double mantissa;
        long long exponent;
    };
    // One character that is not a digit, even a sign or a space, makes the whole text zero.
    // Leading zeros do not count. The last case has 21 digits, or seven groups of three: 123 leads
    // and six groups follow, hence exponent 6.
    const Case cases[] = {
        {"", 0, 0},
        {"12a", 0, 0},
        {"-5", 0, 0},
        {" 12", 0, 0},
        {"0", 0, 0},
        {"999", 999, 0},
        {"1000", 1, 1},
        {"1234", 1.234, 1},
        {"999999", 999.999, 1},
        {"1000000", 1, 2},
        {"0001", 1, 0},
        {"0000", 0, 0},
        // Beyond 17 digits only the first 17 count.
        {"123456789012345678901", 123.456789012345678, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SmartNumber n(c.text);
        expectNumber(n, c.mantissa, c.exponent);
    }
}

TEST(SmartNumberTest, DoublesAreNormalisedAndNeverNegative) {
    expectNumber(SmartNumber(-3.0), 0, 0);
    expectNumber(SmartNumber(0.0), 0, 0);
    expectNumber(SmartNumber(999.5), 999.5, 0);
    expectNumber(SmartNumber(1500000.0), 1.5, 2);
    expectNumber(SmartNumber(1.5e12), 1.5, 4);
    // Infinity and NaN have no normal form and become zero, like negative values.
    expectNumber(SmartNumber(std::numeric_limits<double>::infinity()), 0, 0);
    expectNumber(SmartNumber(std::numeric_limits<double>::quiet_NaN()), 0, 0);
    SmartNumber n;
    n = 2.5e9;
    expectNumber(n, 2.5, 3);
}

TEST(SmartNumberTest, AdditionDropsTermsFourGroupsSmaller) {
    expectNumber(make(1, 5) + 1.0, 1, 5);
    expectNumber(make(1, 3) + 1.0, 1.000000001, 3);
    expectNumber(SmartNumber() + make(2, 7), 2, 7);
    expectNumber(make(2, 7) + SmartNumber(), 2, 7);
    // Carries into the next group.
    expectNumber(make(999, 1) + make(1, 1), 1, 2);
    // 500 + 600 = 1100, which is carried to 1.1 with exponent 1.
    SmartNumber total(500.0);
    total += 600.0;
    expectNumber(total, 1.1, 1);
}

TEST(SmartNumberTest, SubtractionNeverGoesBelowZero) {
    expectNumber(SmartNumber(5.0) - SmartNumber(7.0), 0, 0);
    expectNumber(make(1, 1) - make(1, 0), 999, 0);
    expectNumber(make(3, 2) - make(3, 2), 0, 0);
    expectNumber(make(1, 6) - make(1, 1), 1, 6);
    // One group down: 2 million minus 500 thousand.
    expectNumber(make(2, 2) - make(500, 1), 1.5, 2);
    // A difference below a whole group keeps the normal form (and so compares correctly).
    SmartNumber small = make(1, 2) - make(999.9, 1);
    expectNumber(small, 100, 0);
    // Comparison looks at the exponent first, so 100 left as 0.0001 with exponent 2 would wrongly
    // rank above 500.
    EXPECT_LT(small, SmartNumber(500.0));
}

TEST(SmartNumberTest, Multiplication) {
    // The mantissas give 500 * 4 = 2000 and the exponents 1 + 2 = 3; normalising turns that into 2
    // with exponent 4.
    expectNumber(make(500, 1) * make(4, 2), 2, 4);
    expectNumber(make(2, 3) * 1000.0, 2, 4);
    expectNumber(make(2, 3) * 0.0001, 200, 1);
    expectNumber(make(2, 3) * 0.0, 0, 0);
    expectNumber(make(2, 3) * -1.0, 0, 0);
    expectNumber(make(2, 3) * SmartNumber(), 0, 0);
    SmartNumber n(3.0);
    n *= make(1, 1);
    expectNumber(n, 3, 1);
}

TEST(SmartNumberTest, DivisionGivesThePlainRatio) {
    EXPECT_DOUBLE_EQ(make(3, 2) / make(1.5, 2), 2.0);
    EXPECT_DOUBLE_EQ(make(3, 2) / make(1.5, 1), 2000.0);
    // 1500 / 3000000 = 0.0005; the difference in exponents scales the ratio of the mantissas.
    EXPECT_DOUBLE_EQ(make(1.5, 1) / make(3, 2), 0.0005);
    EXPECT_DOUBLE_EQ(make(1, 0) / make(1, 5), 0.0);
    EXPECT_DOUBLE_EQ(SmartNumber() / make(1, 1), 0.0);
    // Dividing by zero gives 0, not infinity.
    EXPECT_DOUBLE_EQ(make(1, 1) / SmartNumber(), 0.0);
    EXPECT_DOUBLE_EQ(make(1, 1) / 4.0, 250.0);
}

TEST(SmartNumberTest, ComparisonsLookAtTheExponentFirst) {
    EXPECT_GT(make(1, 2), make(999, 1));
    EXPECT_LT(make(999, 1), make(1, 2));
    EXPECT_GE(make(5, 1), make(5, 1));
    EXPECT_LE(make(5, 1), make(5, 1));
    EXPECT_TRUE(make(5, 1) == make(5, 1));
    EXPECT_TRUE(make(5, 1) != make(5, 2));
    // As doubles, 0.1 + 0.2 and 0.3 differ in their last bits, so equality has to allow for
    // rounding.
    EXPECT_TRUE(SmartNumber(0.1 + 0.2) == SmartNumber(0.3));
    // A long long operand is normalised like an assignment; -5 counts as 0.
    EXPECT_TRUE(SmartNumber() == -5LL);
    EXPECT_TRUE(SmartNumber(1.0) > -5LL);
    EXPECT_FALSE(SmartNumber() < -5LL);
    EXPECT_TRUE(make(1.5, 1) == 1500LL);
    EXPECT_TRUE(make(1.5, 1) > 1499LL);
    EXPECT_TRUE(make(1.5, 1) <= 1500LL);
}

TEST(SmartNumberTest, FullDigits) {
    EXPECT_EQ(SmartNumber().toString(), "0");
    EXPECT_EQ(make(999, 0).toString(), "999");
    EXPECT_EQ(make(1.234, 1).toString(), "1234");
    // 1.5 with exponent 6 is 1.5e18, a number of 19 digits: 15 and 17 zeros.
    EXPECT_EQ(make(1.5, 6).toString(), "15" + std::string(17, '0'));
    EXPECT_EQ(SmartNumber(std::string("123456789")).toString(), "123456789");
}

TEST(SmartNumberTest, UnitLettersLeastSignificantFirst) {
    EXPECT_EQ(SmartNumber::unitLetters(0), "a");
    EXPECT_EQ(SmartNumber::unitLetters(25), "z");
    EXPECT_EQ(SmartNumber::unitLetters(26), "aa");
    // After z come two letters, the first one counting fastest: 27 - 26 = 1 gives b, followed by
    // a.
    EXPECT_EQ(SmartNumber::unitLetters(27), "ba");
    EXPECT_EQ(SmartNumber::unitLetters(51), "za");
    EXPECT_EQ(SmartNumber::unitLetters(52), "ab");
    EXPECT_EQ(kSmartUnits.front(), "a");
    EXPECT_EQ(kSmartUnits.back(), "z");
}

TEST(SmartNumberTest, ShortForms) {
    struct Case {
        double mantissa;
        long long exponent;
        int mode;
        std::string text;
    };
    // Exponent n takes unitLetters(n - 1), so 27 is written aa, and exponent 0 has no unit. Mode 0
    // shows whole units, mode 1 one decimal unless it is zero, and mode 2 appends the next lower
    // group: 1.5 with exponent 2 becomes 1b500a. That group is left out when it is zero (2b) or
    // has no letter (1a).
    const Case cases[] = {
        {999, 0, 1, "999"},    {1.25, 1, 1, "1.2a"}, {1, 1, 1, "1a"},       {12, 27, 1, "12aa"},
        {12, 28, 1, "12ba"},   {1.5, 2, 0, "1b"},    {1.5, 2, 2, "1b500a"}, {1.5, 1, 2, "1a"},
        {2, 2, 2, "2b"},       {7, 26, 0, "7z"},     {7, 27, 0, "7aa"},     {999, 0, 0, "999"},
        {1.5, 3, 3, "1c500b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(make(c.mantissa, c.exponent).toStringWithUnit(c.mode), c.text);
    }
}

}  // namespace

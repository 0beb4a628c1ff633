/*
 * Does arithmetic, comparison and formatting on numbers held as a mantissa and a count of
 * thousand-groups. Operators bring their operands to a common group, work on the mantissas as
 * doubles and then repair the result: normaliseUp() moves excess thousands into the exponent,
 * normaliseDown() takes groups back when the mantissa has dropped below 1. The comparisons look at
 * the exponent before the mantissa, so they depend on that repair. The text functions only read
 * the two fields and build digits or unit letters from them.
 */
#include "game/foundation/SmartNumber.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kGroup = 1000.0;
// Terms this many groups apart no longer touch each other in a sum.
constexpr long long kVanishingGroups = 4;

std::array<std::string, 26> makeUnits() {
    std::array<std::string, 26> units;
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = std::string(1, static_cast<char>('a' + i));
    return units;
}

double powerOfTen(long long digits) {
    return std::pow(10.0, static_cast<double>(digits));
}

std::string fixed(double value) {
    // Large enough for the biggest finite double, which has 309 digits in this format.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

}  // namespace

// Filled by code at program start, so static initialisers in other source files cannot rely on it
// being ready.
const std::array<std::string, 26> kSmartUnits = makeUnits();

void SmartNumber::normaliseUp() {
    // Zero, negative and not-a-number count as 0; so does infinity, which no count of
    // thousand-groups could bring below 1000.
    if (!(mantissa > 0) || std::isinf(mantissa)) {
        mantissa = 0;
        exponent = 0;
        return;
    }
    // 1 234 567 with exponent 0 becomes 1234.567 and then 1.234567 with exponent 2. The loop ends
    // because infinity was turned away above.
    while (mantissa >= kGroup) {
        mantissa /= kGroup;
        ++exponent;
    }
}

// The counterpart for results that shrank: 0.5 with exponent 1 becomes 500 with exponent 0. It
// stops at exponent 0, so a plain fraction such as 0.5 stays as it is.
void SmartNumber::normaliseDown() {
    if (!(mantissa > 0)) {
        mantissa = 0;
        exponent = 0;
        return;
    }
    while (mantissa < 1 && exponent > 0) {
        --exponent;
        mantissa *= kGroup;
    }
}

SmartNumber& SmartNumber::operator=(double value) {
    mantissa = value;
    exponent = 0;
    normaliseUp();
    return *this;
}

SmartNumber& SmartNumber::operator=(const std::string& digits) {
    mantissa = 0;
    exponent = 0;
    if (digits.empty())
        return *this;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return *this;
    }
    const long long length = static_cast<long long>(digits.size());
    if (length < 4) {
        mantissa = std::strtod(digits.c_str(), nullptr);
        return *this;
    }
    // The exponent counts the full groups behind the leading one to three digits: seven digits
    // give 2 with one leading digit, six digits give 1 with three.
    exponent = length / 3 - (length % 3 == 0 ? 1 : 0);
    const long long lead = length - 3 * exponent;
    // A double holds no more than about 17 significant digits, so later ones are cut off. They
    // still count in the exponent, which comes from the full length. "1234567" is read whole and
    // divided by 10^6, giving 1.234567 with exponent 2.
    const long long read = std::min<long long>(length, 17);
    mantissa = std::strtod(digits.substr(0, static_cast<size_t>(read)).c_str(), nullptr) /
               powerOfTen(read - lead);
    // Leading zeros ("0001") leave a mantissa below 1: bring it back to the normal form.
    normaliseDown();
    return *this;
}

SmartNumber SmartNumber::operator+(const SmartNumber& other) const {
    if (isZero())
        return other;
    const SmartNumber& larger = exponent >= other.exponent ? *this : other;
    const SmartNumber& smaller = exponent >= other.exponent ? other : *this;
    const long long d = larger.exponent - smaller.exponent;
    if (d >= kVanishingGroups)
        return larger;
    SmartNumber result;
    result.exponent = larger.exponent;
    // The smaller term is rewritten in the larger one's groups: 1.5 with exponent 2 plus 500 with
    // exponent 1 is 1.5 + 0.5 = 2. The sum may reach 1000, hence the normalisation after it.
    result.mantissa = larger.mantissa + smaller.mantissa / powerOfTen(3 * d);
    result.normaliseUp();
    return result;
}

SmartNumber SmartNumber::operator-(const SmartNumber& other) const {
    if (exponent < other.exponent || (exponent == other.exponent && mantissa < other.mantissa))
        return SmartNumber();
    const long long d = exponent - other.exponent;
    if (d >= kVanishingGroups)
        return *this;
    SmartNumber result;
    if (d == 0) {
        result.exponent = exponent;
        result.mantissa = mantissa - other.mantissa;
    } else {
        result.exponent = other.exponent;
        // Here the larger term is expanded into the smaller one's groups instead: 2 000 000 - 500
        // 000 is 2000 - 500 = 1500 thousands, which normaliseUp() turns into 1.5 with exponent 2.
        result.mantissa = mantissa * powerOfTen(3 * d) - other.mantissa;
        result.normaliseUp();
    }
    // A difference can fall below a whole group (1 000 000 - 999 900 is 100, not 0.1
    // thousand); comparisons look at the exponent first, so the normal form must hold.
    result.normaliseDown();
    return result;
}

// Mantissas multiply and exponents add: 200 and 50, both with exponent 1, give 10 000 with
// exponent 2, normalised to 10 with exponent 3. A zero operand also resets the exponent.
SmartNumber SmartNumber::operator*(const SmartNumber& other) const {
    SmartNumber result;
    result.mantissa = mantissa * other.mantissa;
    result.exponent = exponent + other.exponent;
    result.normaliseUp();
    return result;
}

SmartNumber SmartNumber::operator*(double factor) const {
    SmartNumber result = *this;
    result.mantissa *= factor;
    // A factor below 1 can only shrink the mantissa, so groups may have to be taken back: 2 with
    // exponent 1 times 0.25 is 0.5, then 500 with exponent 0. A negative factor ends as 0 on this
    // path.
    if (factor < 1)
        result.normaliseDown();
    else
        result.normaliseUp();
    return result;
}

double SmartNumber::operator/(const SmartNumber& divisor) const {
    if (isZero() || divisor.isZero())
        return 0;
    // The gap between the exponents scales the ratio of the mantissas: 1.5 with exponent 2 over 3
    // with exponent 1 is 1.5 * 1000 / 3 = 500. A dividend more than four groups smaller counts as
    // 0.
    const long long d = exponent - divisor.exponent;
    if (d < -kVanishingGroups)
        return 0;
    if (d < 0)
        return mantissa / (powerOfTen(-3 * d) * divisor.mantissa);
    if (d == 0)
        return mantissa / divisor.mantissa;
    return mantissa * powerOfTen(3 * d) / divisor.mantissa;
}

bool SmartNumber::operator>(const SmartNumber& other) const {
    if (exponent != other.exponent)
        return exponent > other.exponent;
    return mantissa > other.mantissa;
}

bool SmartNumber::operator==(const SmartNumber& other) const {
    if (exponent != other.exponent)
        return false;
    // The tolerance grows with the mantissas, so values that reached the same amount by different
    // roundings still match; the exponents have to be identical.
    const double difference = std::fabs(mantissa - other.mantissa);
    return difference <= std::fabs(mantissa + other.mantissa) * 8 * DBL_EPSILON ||
           difference < DBL_MIN;
}

std::string SmartNumber::toString() const {
    // At most four groups are multiplied out, which keeps the number at 10^15 or below, where a
    // double still holds whole numbers exactly. Further groups are appended as zeros.
    const long long k = std::min<long long>(exponent, 4);
    std::string text = fixed(std::round(mantissa * std::pow(kGroup, static_cast<double>(k))));
    for (long long i = k; i < exponent; ++i)
        text += "000";
    return text;
}

std::string SmartNumber::unitLetters(long long groups) {
    std::string letters;
    long long rest = groups < 0 ? 0 : groups;
    for (int power = 0;; ++power) {
        // The first letter counts from 0, later ones from 1, so that a rest of 0 ends the text.
        // For 27 the first index is 1 (b), the rest is 1, the next index is 0 (a): "ba".
        const long long index = rest % 26 - (power > 0 ? 1 : 0);
        if (index < 0)
            break;
        letters += kSmartUnits[static_cast<size_t>(index)];
        rest /= 26;
    }
    return letters;
}

std::string SmartNumber::toStringWithUnit(int mode) const {
    double whole = 0;
    const double fraction = std::modf(mantissa, &whole);
    std::string text = fixed(whole);
    if (mode == 1) {
        if (exponent >= 1) {
            if (fraction != 0)
                text += "." + std::to_string(static_cast<int>(fraction * 10));
            text += unitLetters(exponent - 1);
        }
        return text;
    }
    if (exponent >= 1) {
        // Beyond "z" the short form goes on with the letter pairs of mode 1 ("aa", "ba", ...).
        text += unitLetters(exponent - 1);
        // The lower group needs a letter of its own, so this starts at exponent 2: 1.5 with
        // exponent 2 gives "1b" and then "500a".
        if (mode >= 2 && fraction != 0 && exponent >= 2) {
            text += std::to_string(static_cast<int>(fraction * 1000));
            text += unitLetters(exponent - 2);
        }
    }
    return text;
}

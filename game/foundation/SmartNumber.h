#pragma once

#include <array>
#include <string>

// The unit letters of the short form: "a" (thousands), "b" (millions), ... "z".
extern const std::array<std::string, 26> kSmartUnits;

// A non-negative quantity far beyond the range of 64-bit integers, kept as a mantissa and a
// count of thousand-groups: value = mantissa x 1000^exponent, with 1 <= mantissa < 1000 once
// the exponent is above 0. Exactness is traded for range (about 16 significant digits; a term
// more than four groups smaller than the other vanishes in sums). Negative or zero input
// counts as 0. A plain value type; any thread.
class SmartNumber {
public:
    SmartNumber() = default;
    explicit SmartNumber(double value) { *this = value; }
    // Decimal digits only; anything else (or an empty text) gives 0.
    explicit SmartNumber(const std::string& digits) { *this = digits; }

    SmartNumber(const SmartNumber& other) = default;
    SmartNumber& operator=(const SmartNumber& other) = default;
    SmartNumber& operator=(double value);
    SmartNumber& operator=(const std::string& digits);

    SmartNumber operator+(const SmartNumber& other) const;
    SmartNumber operator+(double other) const { return *this + SmartNumber(other); }
    SmartNumber& operator+=(const SmartNumber& other) { return *this = *this + other; }
    SmartNumber& operator+=(double other) { return *this = *this + SmartNumber(other); }

    // A larger subtrahend gives 0.
    SmartNumber operator-(const SmartNumber& other) const;
    SmartNumber operator-(double other) const { return *this - SmartNumber(other); }
    SmartNumber& operator-=(const SmartNumber& other) { return *this = *this - other; }
    SmartNumber& operator-=(double other) { return *this = *this - SmartNumber(other); }

    SmartNumber operator*(const SmartNumber& other) const;
    SmartNumber operator*(double factor) const;
    SmartNumber& operator*=(const SmartNumber& other) { return *this = *this * other; }
    SmartNumber& operator*=(double factor) { return *this = *this * factor; }

    // The ratio as a plain double; 0 when either side is 0.
    double operator/(const SmartNumber& divisor) const;
    double operator/(double divisor) const { return *this / SmartNumber(divisor); }

    bool operator>(const SmartNumber& other) const;
    bool operator>=(const SmartNumber& other) const { return !(other > *this); }
    bool operator<(const SmartNumber& other) const { return other > *this; }
    bool operator<=(const SmartNumber& other) const { return !(*this > other); }
    bool operator==(const SmartNumber& other) const;
    bool operator!=(const SmartNumber& other) const { return !(*this == other); }
    bool operator>(long long other) const { return *this > fromInteger(other); }
    bool operator>=(long long other) const { return *this >= fromInteger(other); }
    bool operator<(long long other) const { return *this < fromInteger(other); }
    bool operator<=(long long other) const { return *this <= fromInteger(other); }
    bool operator==(long long other) const { return *this == fromInteger(other); }
    bool operator!=(long long other) const { return *this != fromInteger(other); }

    // Every digit: 1.5 with exponent 6 prints 15 followed by seventeen zeros.
    std::string toString() const;
    // The short form. Mode 1: one decimal and the letters of every group ("1.2a"); mode 0:
    // whole units only ("1b"); mode 2 and above: also the next group down ("1b500a").
    std::string toStringWithUnit(int mode) const;

    double getMantissa() const { return mantissa; }
    long long getExponent() const { return exponent; }
    bool isZero() const { return exponent == 0 && mantissa == 0; }

    // The unit letters of a group count, least significant first: 0 a, 25 z, 26 aa, 27 ba.
    static std::string unitLetters(long long groups);

    double mantissa = 0;
    long long exponent = 0;

private:
    static SmartNumber fromInteger(long long value) {
        return SmartNumber(static_cast<double>(value));
    }
    void normaliseUp();
    void normaliseDown();
};

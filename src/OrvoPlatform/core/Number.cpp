/*
 * Turns wide text into numbers and doubles into integers without using the locale. TextToDouble
 * first copies the part shaped like a number into a narrow string, then leaves the conversion to
 * std::from_chars and settles overflow and underflow itself. The saturating functions test the
 * range before they cast.
 */
#include "OrvoPlatform/core/Number.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

bool IsBlank(wchar_t c) {
    // The range from tab to CR also takes in line feed, vertical tab and form feed.
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}
bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

}  // namespace

int TextToInt(const wchar_t* text) {
    if (!text)
        return 0;
    while (IsBlank(*text))
        ++text;
    bool negative = *text == L'-';
    if (*text == L'-' || *text == L'+')
        ++text;
    long long value = 0;
    for (; IsDigit(*text); ++text) {
        value = value * 10 + (*text - L'0');
        // Held at 2147483648, one above INT_MAX, so that INT_MIN can still be reached after
        // negation. The next step gives at most 21474836489, which long long holds however many
        // digits follow.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double TextToDouble(const wchar_t* text) {
    return TextToDouble(text, nullptr);
}

double TextToDouble(const wchar_t* text, const wchar_t** stop) {
    // Set before blanks are skipped, so text without a number reports its very start.
    if (stop)
        *stop = text;
    if (!text)
        return 0.0;
    while (IsBlank(*text))
        ++text;
    // Copy the longest prefix shaped like a decimal number, then let from_chars read it.
    std::string number;
    const wchar_t* p = text;
    if (*p == L'-' || *p == L'+')
        number.push_back(static_cast<char>(*p++));
    size_t digits = 0;
    // The power of ten of the leading nonzero digit, less the exponent: the integer digits from the
    // first nonzero one, or minus the zeros after the point.
    long long magnitude = 0;
    bool nonzero = false;
    // Leading zeros do not count: "0012.5" gives magnitude 2, and "0.005" gives -2.
    for (; IsDigit(*p); ++p, ++digits) {
        number.push_back(static_cast<char>(*p));
        nonzero = nonzero || *p != L'0';
        magnitude += nonzero ? 1 : 0;
    }
    if (*p == L'.') {
        number.push_back('.');
        for (++p; IsDigit(*p); ++p, ++digits) {
            number.push_back(static_cast<char>(*p));
            if (!nonzero && *p == L'0')
                --magnitude;
            nonzero = nonzero || *p != L'0';
        }
    }
    // Digits on either side of the point are enough, so "5." and ".5" are numbers but "." is not.
    if (digits == 0)
        return 0.0;
    long long exponent = 0;
    // The "e" belongs to the number only when a digit follows, with or without a sign: "2em" gives
    // 2 and stops at the "e".
    if ((*p == L'e' || *p == L'E') && (IsDigit(p[1]) || ((p[1] == L'+' || p[1] == L'-') && IsDigit(p[2])))) {
        number.push_back('e');
        ++p;
        bool negative = *p == L'-';
        if (*p == L'+' || *p == L'-')
            number.push_back(static_cast<char>(*p++));
        for (; IsDigit(*p); ++p) {
            number.push_back(static_cast<char>(*p));
            // Stops growing at ten digits to avoid overflow; by then only the sign matters for the
            // range decision.
            if (exponent < 1000000000LL)
                exponent = exponent * 10 + (*p - L'0');
        }
        if (negative)
            exponent = -exponent;
    }
    if (stop)
        *stop = p;
    const char* first = number.c_str();
    // std::from_chars takes a leading minus but no plus.
    if (*first == '+')
        ++first;
    double value = 0.0;
    auto [end, error] = std::from_chars(first, number.c_str() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: as the C run time, infinity or zero. Only a value of
        // at least 1 can be too large.
        bool negative = number[0] == '-';
        // from_chars reports both directions with the same error. "1e-400" gives 1 - 400, so zero;
        // "0.001e400" gives -2 + 400, so infinity.
        bool tiny = magnitude + exponent <= 0;
        value = tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    return value;
}

int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

int SaturatedInt(double value) {
    // NaN fails every comparison below and would reach the cast, which is undefined for values
    // outside int.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

std::int64_t SaturatedInt64(double value) {
    if (std::isnan(value))
        return 0;
    // As a double this constant rounds up to 2^63, the first value that does not fit, so >= must
    // catch it before the cast.
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// Text to numbers and numbers held to a range, locale-free.
#pragma once

#include <cstdint>

// Text to number as the C run time's _wtoi and _wtof read it: leading white space, an
// optional sign, digits (and for doubles a point and an exponent) up to the first other
// character; 0 when no number comes first. Integers saturate at the int range; a double too
// large gives infinity and one too small 0.
int TextToInt(const wchar_t* text);
double TextToDouble(const wchar_t* text);
// The same, with where the number ends (the text itself when none comes first): a point in any
// number locale, where wcstod takes the locale's.
double TextToDouble(const wchar_t* text, const wchar_t** stop);

// The value of a hexadecimal digit (either case), or -1.
int HexDigitValue(wchar_t c);

// A double truncated toward zero and held to the range of the result; NaN gives 0.
int SaturatedInt(double value);
std::int64_t SaturatedInt64(double value);

// Decimal text to numbers, locale-free.
#pragma once

// Text to number as the C run time's _wtoi and _wtof read it: leading white space, an
// optional sign, digits (and for doubles a point and an exponent) up to the first other
// character; 0 when no number comes first. Integers saturate at the int range; a double too
// large gives infinity and one too small 0.
int TextToInt(const wchar_t* text);
double TextToDouble(const wchar_t* text);

// One RFC 2047 "Q" encoded word: "=?charset?Q?...?=". Bytes 33..126 except "=", "?" and "_"
// stay; every other byte, the space included, becomes "=" and two upper-case hex digits.
// Not thread-safe: one result per object.
#pragma once

#include "OrvoNetLib/SmtpEncodeResult.h"

class CSmtpQEncode : public CSmtpEncodeResult {
public:
    void Encode(const unsigned char* bytes, int length, const char* charset);
    void Encode(const char* text, const char* charset);
};

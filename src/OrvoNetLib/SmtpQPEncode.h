// Quoted-printable (RFC 2045) with the limits of the mail client: CR and LF are encoded, so
// the output holds only soft line breaks ("=\r\n" once a line holds 65 characters or more);
// a blank is encoded once a line holds 64 characters. Flag bit 1 doubles a period that starts
// an output line, flag bit 2 appends a soft line break. Not thread-safe: one result per object.
#pragma once

#include "OrvoNetLib/SmtpEncodeResult.h"

class CSmtpQPEncode : public CSmtpEncodeResult {
public:
    enum { kDotStuff = 1, kTrailingSoftBreak = 2 };

    void Encode(const unsigned char* bytes, int length, int flags);
    void Encode(const char* text, int flags);
};

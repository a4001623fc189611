// Base64 of mail bodies and log-on texts (RFC 2045 alphabet). Lines of 76 characters separated
// by CR LF; an input whose length is a positive multiple of 57 bytes ends with CR LF.
// Flag bit 1 leaves out the "=" signs, flag bit 2 every line end. Not thread-safe: one result
// per object.
#pragma once

#include "OrvoNetLib/SmtpEncodeResult.h"

class CSmtpBase64Encode : public CSmtpEncodeResult {
public:
    enum { kNoPadding = 1, kNoLineBreaks = 2 };

    void Encode(const unsigned char* bytes, int length, int flags);
    void Encode(const char* text, int flags);
    // Skips every character outside the alphabet ("=", CR, LF, spaces); a last run of three
    // characters gives two bytes, of two one byte, of one none.
    void Decode(const char* text, int length);
    void Decode(const char* text);

    // The encoding appended to out, for the chunked attachment writer.
    static void AppendEncoded(std::string& out, const unsigned char* bytes, int length, int flags);
};

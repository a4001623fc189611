// MD5 (RFC 1321) and HMAC-MD5 (RFC 2104) for the CRAM-MD5 and NTLM log-ons of the mail
// client, over nettle. Thread-safe: the object keeps no state.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CVetMD5 {
public:
    CVetMD5() = default;
    virtual ~CVetMD5() = default;

    // The 16-byte MD5 of the data; 1 on success, 0 for a null digest or null data with a length.
    BOOL Hash(const BYTE* data, DWORD length, BYTE digest[16]);
    // HMAC-MD5 with block size 64; a key longer than 64 bytes is first replaced by its MD5.
    BOOL HMAC(const BYTE* data, DWORD length, const BYTE* key, DWORD keyLength, BYTE digest[16]);
    // 32 hexadecimal digits, 'a'..'f' when upperCase is 0, 'A'..'F' otherwise.
    static CString FormatDigest(const BYTE digest[16], int upperCase);
};

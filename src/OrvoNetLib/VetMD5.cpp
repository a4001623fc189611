// MD5 and HMAC-MD5 over nettle.
#include "OrvoNetLib/VetMD5.h"

#include <nettle/md5.h>

#include <cstring>

BOOL CVetMD5::Hash(const BYTE* data, DWORD length, BYTE digest[16]) {
    // Null data is accepted with length 0 and gives the MD5 of the empty message.
    if (!digest || (!data && length > 0))
        return 0;
    md5_ctx ctx;
    md5_init(&ctx);
    if (length > 0)
        md5_update(&ctx, length, data);
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    return 1;
}

BOOL CVetMD5::HMAC(const BYTE* data, DWORD length, const BYTE* key, DWORD keyLength, BYTE digest[16]) {
    if (!digest || (!data && length > 0) || (!key && keyLength > 0))
        return 0;
    // Zero-filled because HMAC pads a short key with zeros: a 16-byte key leaves 48 zero bytes. A
    // key of exactly 64 bytes is used as it stands.
    BYTE keyBlock[64] = {};
    if (keyLength > 64) {
        if (!Hash(key, keyLength, keyBlock))
            return 0;
    } else if (keyLength > 0) {
        std::memcpy(keyBlock, key, keyLength);
    }
    BYTE inner[64];
    BYTE outer[64];
    for (int i = 0; i < 64; ++i) {
        inner[i] = keyBlock[i] ^ 0x36;
        outer[i] = keyBlock[i] ^ 0x5C;
    }
    // The inner hash covers the 64-byte pad and the message, the outer one always 64 + 16 = 80
    // bytes.
    BYTE innerDigest[16];
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, sizeof inner, inner);
    if (length > 0)
        md5_update(&ctx, length, data);
    md5_digest(&ctx, MD5_DIGEST_SIZE, innerDigest);
    md5_init(&ctx);
    md5_update(&ctx, sizeof outer, outer);
    md5_update(&ctx, sizeof innerDigest, innerDigest);
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    // A plain memset on buffers about to go out of scope may be optimised away; explicit_bzero is
    // not.
    explicit_bzero(keyBlock, sizeof keyBlock);
    explicit_bzero(inner, sizeof inner);
    explicit_bzero(outer, sizeof outer);
    return 1;
}

CString CVetMD5::FormatDigest(const BYTE digest[16], int upperCase) {
    const wchar_t* digits = upperCase ? L"0123456789ABCDEF" : L"0123456789abcdef";
    CString text;
    // A null digest gives an empty text. The high half of each byte comes first, so 0x3A becomes
    // "3a".
    for (int i = 0; digest && i < 16; ++i) {
        text.AppendChar(digits[digest[i] >> 4]);
        text.AppendChar(digits[digest[i] & 15]);
    }
    return text;
}

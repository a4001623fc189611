// DES-CBC, MD5, SHA-1 and Base64 helpers. Every text operation works on the text's bytes in
// the ANSI code page (WideToAnsi / AnsiToWide), not on its characters. DES is the standard
// block cipher in CBC mode with the first 8 key bytes as both key and initial vector (parity
// bits ignored, weak keys used as they are), zero padding up to a multiple of 8 and no extra
// block; its text form is upper-case hexadecimal. Digests are upper-case hexadecimal; Base64 is
// the standard alphabet with "=" padding and no line breaks.
//
// Thread-safe: no operation keeps state between calls.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace DataEncrypt {

class COXDataEncrypt {
public:
    COXDataEncrypt() = default;
    ~COXDataEncrypt() = default;
    COXDataEncrypt(const COXDataEncrypt&) = default;
    COXDataEncrypt& operator=(const COXDataEncrypt&) = default;

    // Encrypts length bytes of data, zero-padded to n = length rounded up to a multiple of 8.
    // The key is its first 8 bytes; a key of fewer than 8 bytes (keyLength, a null key counts
    // as none) is padded with zero bytes and nothing past keyLength is read. Returns n and sets
    // *out to a new[] array of n + 1 bytes (the last one zero) that the caller delete[]s.
    // Returns 0 and leaves *out untouched when length is not positive or data or out is null.
    static int EncryptDataByDes(const unsigned char* data, int length, const unsigned char* key,
                                int keyLength, unsigned char** out);
    // Decrypts length bytes with the key as above and returns length. *out gets a new[] array
    // of length + 1 bytes; when length is not a multiple of 8 nothing is decrypted and the array
    // stays all zeros. Returns 0 and leaves *out untouched when length is not positive or data
    // or out is null.
    static int DecryptDataByDes(const unsigned char* data, int length, const unsigned char* key,
                                int keyLength, unsigned char** out);
    // Writes the Base64 form of length bytes (0: data is zero-terminated and counted) and a
    // terminating zero to out, which holds at least 4 * ceil(length / 3) + 1 bytes. Returns the
    // number of characters, without the zero; 0 when data or out is null or length < 0.
    static int EncryptDataByBase64(const unsigned char* data, int length, char* out);

    // Upper-case hexadecimal of the DES ciphertext of the text's ANSI bytes (16 digits per
    // started 8 bytes); empty when the text or the key is empty or anything fails.
    static CString EncryptStringByDes(const CString& text, const CString& key);
    // The inverse: the hex text (either case; an even number of digits) decrypted, up to the
    // first zero byte, from ANSI. Empty for an empty text or key, an odd length, or a decoded
    // length that is not a multiple of 8. A character that is no letter or digit counts as 0.
    static CString DecryptStringByDes(const CString& hexText, const CString& key);
    // 32 upper-case hex digits of the MD5 of the ANSI bytes up to the first zero; empty for "".
    static CString EncryptStringByMd5(const CString& text);
    // 40 upper-case hex digits of the SHA-1 of the ANSI bytes up to the first zero; "" for "".
    static CString MakeStringHash(const CString& text);
    // The same as its 20 bytes; false, digest untouched, for "".
    static bool MakeStringHashBytes(std::wstring_view text, unsigned char (&digest)[20]);
    // Base64 of the ANSI bytes up to the first zero; empty for empty text.
    static CString EncryptStringByBase64(const CString& text);
    // The decoded bytes up to the first zero byte, from ANSI; empty for empty text. Malformed
    // input is decoded leniently (see the source) and never read or written out of bounds.
    static CString DecryptStringByBase64(const CString& text);
    // 1 when the two texts are equal, compared in time that does not depend on where they
    // differ (for stored secrets such as password digests); texts of different lengths differ.
    static int IsSameSecret(const CString& left, const CString& right);
    // A stored secret for a password: PBKDF2-SHA256 over its UTF-8 bytes with a random 16-byte
    // salt, 100000 iterations, a 32-byte key, as "pbkdf2-sha256$100000$<salt hex>$<key hex>";
    // empty when no random salt can be had.
    static CString MakePasswordHash(const CString& password);
    // 1 when the password gives the stored key (compared in constant time); 0 for another
    // password and for a stored text of any other form.
    static int CheckPasswordHash(const CString& password, const CString& stored);
};

// One MD5 digest as text. The text lives in the object, so each object (one per digest, on the
// stack) has its own; not to be shared between threads.
class CMd5Encrypt {
public:
    CMd5Encrypt();
    virtual ~CMd5Encrypt();
    CMd5Encrypt(const CMd5Encrypt&) = delete;
    CMd5Encrypt& operator=(const CMd5Encrypt&) = delete;

    // The MD5 of the zero-terminated bytes (null counts as empty) as 32 upper-case hex digits
    // and a zero. The pointer stays valid until the next call on this object or its end.
    const char* Digest(const char* text);

private:
    char m_szDigest[33];
};

}  // namespace DataEncrypt

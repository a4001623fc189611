/*
 * Turns texts and raw bytes into DES ciphertext, Base64, MD5 and SHA-1 digests and password
 * records, and back where the form allows it. A text operation converts its CString to ANSI bytes,
 * runs a byte-level routine and widens the result again, as hex or Base64 through AsciiText and as
 * decoded text through TextUpToZero. The byte-level DES routines hand out new[] arrays, which the
 * text versions put in a unique_ptr at once. Password records take another path: UTF-8 bytes, a
 * random salt and PBKDF2, checked later by deriving the key again. Between calls only a per-thread
 * conversion buffer survives, and its old content is not used.
 */
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"

#include <nettle/base64.h>
#include <nettle/des.h>
#include <nettle/md5.h>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <nettle/sha1.h>
#include <sys/random.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoPlatform/core/CodePage.h"

namespace DataEncrypt {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Appends two digits per byte, high half first, so the byte 0xAF adds "AF".
void AppendHex(std::string& out, const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out.push_back(kHexDigits[bytes[i] >> 4]);
        out.push_back(kHexDigits[bytes[i] & 0x0F]);
    }
}

// Widens each char by its value with no code page, which is right only for ASCII such as hex
// digits and Base64 characters. Text from decoded data goes through TextUpToZero instead.
CString AsciiText(std::string_view ascii) {
    return CString(std::wstring(ascii.begin(), ascii.end()));
}

CString HexText(const unsigned char* bytes, size_t count) {
    std::string hex;
    hex.reserve(count * 2);
    AppendHex(hex, bytes, count);
    return AsciiText(hex);
}

// The key schedule of the first 8 key bytes, zero-padded when the key is shorter. The same 8
// bytes are the initial chaining value. des_set_key answers 0 for a weak key but fills the
// schedule all the same; such keys are used as they are.
struct DesKey {
    des_ctx context;
    uint8_t iv[DES_BLOCK_SIZE] = {};

    DesKey(const unsigned char* key, int keyLength) {
        if (key && keyLength > 0)
            std::memcpy(iv, key, std::min(keyLength, DES_KEY_SIZE));
        // Must follow the copy, because iv is read here as the key. A null key or a length of 0 or
        // less leaves iv all zero, and the key "ABC" gives 41 42 43 followed by five zero bytes.
        des_set_key(&context, iv);
    }
};

// CBC over whole blocks; length is a multiple of 8.
void CbcEncrypt(const DesKey& key, const uint8_t* src, size_t length, uint8_t* dst) {
    // Holds the previous ciphertext block, or the initial vector before the first one.
    uint8_t chain[DES_BLOCK_SIZE];
    std::memcpy(chain, key.iv, sizeof chain);
    for (size_t at = 0; at < length; at += DES_BLOCK_SIZE) {
        for (int i = 0; i < DES_BLOCK_SIZE; ++i)
            chain[i] ^= src[at + i];
        // Encrypts in place, so chain then holds the ciphertext that the next block is mixed with.
        des_encrypt(&key.context, DES_BLOCK_SIZE, chain, chain);
        std::memcpy(dst + at, chain, DES_BLOCK_SIZE);
    }
}

// Inverse of CbcEncrypt with the same rule on length. src and dst must be different buffers: the
// ciphertext block is read again after dst has been written, and in-place use would chain on
// plaintext.
void CbcDecrypt(const DesKey& key, const uint8_t* src, size_t length, uint8_t* dst) {
    uint8_t chain[DES_BLOCK_SIZE];
    uint8_t plain[DES_BLOCK_SIZE];
    std::memcpy(chain, key.iv, sizeof chain);
    for (size_t at = 0; at < length; at += DES_BLOCK_SIZE) {
        des_decrypt(&key.context, DES_BLOCK_SIZE, plain, src + at);
        for (int i = 0; i < DES_BLOCK_SIZE; ++i)
            dst[at + i] = plain[i] ^ chain[i];
        std::memcpy(chain, src + at, DES_BLOCK_SIZE);
    }
}

// A hex digit's value: digits 0-9, letters their position plus 10 (so 'g' is 16), others 0.
unsigned HexValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned>(c - 'A' + 10);
    return 0;
}

// Characters outside the alphabet, "=" among them, give 0 just as 'A' does, so the caller has to
// test for padding itself.
unsigned Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0;
}

// Decodes Base64 into out, which has room for text.size() bytes; returns the bytes written.
// Lenient on malformed text: a character outside the alphabet counts as 0 and white space is
// not skipped; a "=" in the third or fourth place of a group ends the output after that group's
// first or second byte; a final group of 2 or 3 characters gives 1 or 2 bytes, of 1 nothing.
// At most 3 bytes come from every 4 characters, so the output never outgrows the input.
size_t DecodeBase64(std::string_view text, unsigned char* out) {
    size_t written = 0;
    // Needs two characters to make a byte, so a lone last one is skipped: with 5 characters the
    // second round would start at 4, and 4 + 1 < 5 is false.
    for (size_t at = 0; at + 1 < text.size(); at += 4) {
        size_t count = std::min<size_t>(4, text.size() - at);
        unsigned v[4] = {};
        for (size_t i = 0; i < count; ++i)
            v[i] = Base64Value(text[at + i]);
        // The group "TWFu" has the values 19, 22, 5, 46. They give 76 + 1 = 77 'M', then 96 + 1 =
        // 97 'a', then 64 + 46 = 110 'n'.
        out[written++] = static_cast<unsigned char>((v[0] << 2) | (v[1] >> 4));
        // The count is tested first, so a short final group is not read past its end.
        if (count < 3 || text[at + 2] == '=')
            break;
        out[written++] = static_cast<unsigned char>(((v[1] & 0x0F) << 4) | (v[2] >> 2));
        if (count < 4 || text[at + 3] == '=')
            break;
        out[written++] = static_cast<unsigned char>(((v[2] & 0x03) << 6) | v[3]);
    }
    return written;
}

// The ANSI bytes of the text up to their first zero byte.
std::string AnsiBytesUpToZero(const CString& text) {
    std::string bytes = WideToAnsi(text.view());
    bytes.resize(std::strlen(bytes.c_str()));
    return bytes;
}

// The bytes up to the first zero byte or count, from ANSI.
CString TextUpToZero(const unsigned char* bytes, size_t count) {
    // strnlen stops at count, so the bytes need no terminating zero.
    const char* text = reinterpret_cast<const char*>(bytes);
    return CString::FromAnsi(std::string_view(text, strnlen(text, count)));
}

}  // namespace

int COXDataEncrypt::EncryptDataByDes(const unsigned char* data, int length, const unsigned char* key,
                                     int keyLength, unsigned char** out) {
    // The upper limit keeps the padded length within the int that is returned.
    if (length <= 0 || length > INT_MAX - DES_BLOCK_SIZE || !data || !out)
        return 0;
    // Rounds up to whole blocks: 13 becomes 20 / 8 * 8 = 16, while 16 stays 16. With no extra
    // block the padding leaves no mark, so zero bytes at the end of the data cannot be told from
    // it after decryption.
    size_t padded = (static_cast<size_t>(length) + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    std::vector<unsigned char> work(padded, 0);
    std::memcpy(work.data(), data, static_cast<size_t>(length));
    // Allocated after the vector, since nothing that follows can throw and leak the array.
    unsigned char* result = new unsigned char[padded + 1]();
    CbcEncrypt(DesKey(key, keyLength), work.data(), padded, result);
    *out = result;
    return static_cast<int>(padded);
}

int COXDataEncrypt::DecryptDataByDes(const unsigned char* data, int length, const unsigned char* key,
                                     int keyLength, unsigned char** out) {
    // Tested before data, so a zero length yields a one-byte array even for null data, and the
    // caller has to delete[] it although the answer is 0.
    if (out && length == 0) {
        *out = new unsigned char[1]();  // the length given, with its terminating zero byte
        return 0;
    }
    if (length <= 0 || !data || !out)
        return 0;
    size_t size = static_cast<size_t>(length);
    // The zero fill supplies the terminating byte and also the all-zero result for a length that
    // is not whole blocks.
    unsigned char* result = new unsigned char[size + 1]();
    if (size % DES_BLOCK_SIZE == 0)
        CbcDecrypt(DesKey(key, keyLength), data, size, result);
    *out = result;
    return length;
}

int COXDataEncrypt::EncryptDataByBase64(const unsigned char* data, int length, char* out) {
    if (!data || !out)
        return 0;
    if (length < 0) {
        out[0] = '\0';
        return 0;
    }
    // A length of 0 means a zero-terminated string here, not empty data, so a caller with an empty
    // buffer must still have a zero byte in it.
    size_t count =
        length == 0 ? std::strlen(reinterpret_cast<const char*>(data)) : static_cast<size_t>(length);
    // Four characters per started 3 bytes: 13 bytes give 5 groups and 20 characters. The limit is
    // checked before anything is encoded because the count must fit the int result.
    size_t written = BASE64_ENCODE_RAW_LENGTH(count);
    if (written > INT_MAX) {
        out[0] = '\0';
        return 0;
    }
    base64_encode_raw(out, count, data);
    // base64_encode_raw writes the padding but no terminating zero.
    out[written] = '\0';
    return static_cast<int>(written);
}

CString COXDataEncrypt::EncryptStringByDes(const CString& text, const CString& key) {
    if (text.IsEmpty() || key.IsEmpty())
        return CString();
    try {
        std::string plain = WideToAnsi(text.view());
        std::string keyBytes = WideToAnsi(key.view());
        if (plain.size() > static_cast<size_t>(INT_MAX) || keyBytes.size() > static_cast<size_t>(INT_MAX))
            return CString();
        unsigned char* cipher = nullptr;
        int count = EncryptDataByDes(reinterpret_cast<const unsigned char*>(plain.data()),
                                     static_cast<int>(plain.size()),
                                     reinterpret_cast<const unsigned char*>(keyBytes.data()),
                                     static_cast<int>(keyBytes.size()), &cipher);
        // Stays null with a count of 0 when nothing was encrypted, and HexText then gives an empty
        // text.
        std::unique_ptr<unsigned char[]> owned(cipher);
        return HexText(owned.get(), static_cast<size_t>(count));
    } catch (const std::exception&) {
        return CString();
    }
}

CString COXDataEncrypt::DecryptStringByDes(const CString& hexText, const CString& key) {
    if (hexText.IsEmpty() || key.IsEmpty())
        return CString();
    try {
        std::string hex = WideToAnsi(hexText.view());
        std::string keyBytes = WideToAnsi(key.view());
        // Two digits make one byte, so an odd count cannot be split into pairs.
        if (hex.size() % 2 != 0 || hex.size() / 2 > static_cast<size_t>(INT_MAX) ||
            keyBytes.size() > static_cast<size_t>(INT_MAX))
            return CString();
        std::vector<unsigned char> cipher(hex.size() / 2);
        for (size_t i = 0; i < cipher.size(); ++i)
            cipher[i] = static_cast<unsigned char>(HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]));
        unsigned char* plain = nullptr;
        int count = DecryptDataByDes(cipher.data(), static_cast<int>(cipher.size()),
                                     reinterpret_cast<const unsigned char*>(keyBytes.data()),
                                     static_cast<int>(keyBytes.size()), &plain);
        std::unique_ptr<unsigned char[]> owned(plain);
        // Cutting at the first zero byte removes the zero padding that encryption added. It also
        // turns the all-zero array of a length that is not whole blocks into an empty text.
        return owned ? TextUpToZero(owned.get(), static_cast<size_t>(count)) : CString();
    } catch (const std::exception&) {
        return CString();
    }
}

CString COXDataEncrypt::EncryptStringByMd5(const CString& text) {
    if (text.IsEmpty())
        return CString();
    std::string bytes = AnsiBytesUpToZero(text);
    // Digest returns a pointer into this object, so the object must live until AsciiText has
    // copied the digits.
    CMd5Encrypt md5;
    return AsciiText(md5.Digest(bytes.c_str()));
}

CString COXDataEncrypt::MakeStringHash(const CString& text) {
    unsigned char digest[SHA1_DIGEST_SIZE];
    if (!MakeStringHashBytes(text.view(), digest))
        return CString();
    return HexText(digest, sizeof digest);
}

bool COXDataEncrypt::MakeStringHashBytes(std::wstring_view text, unsigned char (&digest)[20]) {
    // Ties the literal 20 in the header, which does not include nettle, to the library's digest
    // size.
    static_assert(sizeof digest == SHA1_DIGEST_SIZE);
    if (text.empty())
        return false;
    // Kept by the thread: the crawler hashes every link of every page.
    thread_local std::string bytes;
    WideToAnsi(text, bytes);
    sha1_ctx context;
    sha1_init(&context);
    // Hashes up to the first zero byte, the same cut that EncryptStringByMd5 makes through
    // AnsiBytesUpToZero.
    sha1_update(&context, std::strlen(bytes.c_str()), reinterpret_cast<const uint8_t*>(bytes.data()));
    sha1_digest(&context, sizeof digest, digest);
    if (bytes.capacity() > 64 * 1024)
        std::string().swap(bytes);  // a long text's room is not kept
    return true;
}

CString COXDataEncrypt::EncryptStringByBase64(const CString& text) {
    if (text.IsEmpty())
        return CString();
    std::string bytes = AnsiBytesUpToZero(text);
    // Base64 grows the text by a third, so a limit of half INT_MAX keeps the encoded length in
    // range. The empty case stops here because EncryptDataByBase64 reads a length of 0 as "count
    // it yourself".
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX / 2))
        return CString();
    // One character more than the encoded length, for the terminating zero that
    // EncryptDataByBase64 writes; the resize below drops it.
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()) + 1, '\0');
    int count = EncryptDataByBase64(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int>(bytes.size()), out.data());
    out.resize(static_cast<size_t>(count));
    return AsciiText(out);
}

CString COXDataEncrypt::DecryptStringByBase64(const CString& text) {
    if (text.IsEmpty())
        return CString();
    std::string encoded = WideToAnsi(text.view());
    // DecodeBase64 needs no more than encoded.size() bytes; the extra one keeps the buffer from
    // being empty.
    std::vector<unsigned char> decoded(encoded.size() + 1, 0);
    size_t count = DecodeBase64(encoded, decoded.data());
    return TextUpToZero(decoded.data(), count);
}

// Zeroed so that the member is a valid empty string before the first Digest.
CMd5Encrypt::CMd5Encrypt() : m_szDigest{} {}

CMd5Encrypt::~CMd5Encrypt() = default;

const char* CMd5Encrypt::Digest(const char* text) {
    md5_ctx context;
    md5_init(&context);
    // Without an update the digest is that of empty input, so null and "" give the same digits.
    if (text)
        md5_update(&context, std::strlen(text), reinterpret_cast<const uint8_t*>(text));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, sizeof digest, digest);
    std::string hex;
    AppendHex(hex, digest, sizeof digest);
    // Copies 33 bytes, the 32 digits and the zero behind c_str(), which is exactly the member's
    // size.
    std::memcpy(m_szDigest, hex.c_str(), sizeof m_szDigest);
    return m_szDigest;
}

int COXDataEncrypt::IsSameSecret(const CString& left, const CString& right) {
    // memeql_sec compares one common byte count, so lengths have to agree first. The running time
    // therefore depends on the length but not on where the texts differ.
    if (left.GetLength() != right.GetLength())
        return 0;
    if (left.IsEmpty())
        return 1;
    return memeql_sec(left.GetString(), right.GetString(),
                      static_cast<size_t>(left.GetLength()) * sizeof(wchar_t))
               ? 1
               : 0;
}

namespace {

// CheckPasswordHash compares this count as the literal text "100000", so both places must change
// together, and records stored with the old count are then refused.
constexpr unsigned kHashIterations = 100000;
constexpr size_t kHashSaltBytes = 16;
constexpr size_t kHashKeyBytes = 32;
constexpr wchar_t kHashScheme[] = L"pbkdf2-sha256";

// Lower case, unlike the digests above. CheckPasswordHash relies on it when it lowers the stored
// key before comparing.
CString LowerHex(const uint8_t* bytes, size_t length) {
    static const wchar_t digits[] = L"0123456789abcdef";
    CString text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The bytes of lower- or upper-case hex text; false for any other text.
bool ParseHex(const CString& text, std::vector<uint8_t>& bytes) {
    if (text.IsEmpty() || text.GetLength() % 2)
        return false;
    // Gives -1 for anything but a hex digit, so bad text is refused, where HexValue would count it
    // as 0.
    auto digit = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9')
            return c - L'0';
        if (c >= L'a' && c <= L'f')
            return c - L'a' + 10;
        if (c >= L'A' && c <= L'F')
            return c - L'A' + 10;
        return -1;
    };
    bytes.clear();
    for (int i = 0; i < text.GetLength(); i += 2) {
        int high = digit(text[i]);
        int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

// The one place where the key is derived, so making and checking a record cannot drift apart. The
// password goes in as UTF-8, which keeps the result independent of the ANSI code page.
CString DeriveKeyHex(const CString& password, const std::vector<uint8_t>& salt) {
    const CStringA secret = password.ToUtf8();
    uint8_t key[kHashKeyBytes];
    pbkdf2_hmac_sha256(static_cast<size_t>(secret.GetLength()),
                       reinterpret_cast<const uint8_t*>(secret.GetString()), kHashIterations, salt.size(),
                       salt.data(), sizeof key, key);
    return LowerHex(key, sizeof key);
}

}  // namespace

CString COXDataEncrypt::MakePasswordHash(const CString& password) {
    std::vector<uint8_t> salt(kHashSaltBytes);
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so it is called until the salt is full. An
    // error gives an empty text, which callers must not store as a record.
    while (filled < salt.size()) {
        ssize_t got = getrandom(salt.data() + filled, salt.size() - filled, 0);
        if (got <= 0)
            return CString();
        filled += static_cast<size_t>(got);
    }
    CString text;
    // The salt takes 32 digits and the key 64, so a record has 13 + 1 + 6 + 1 + 32 + 1 + 64 = 118
    // characters.
    text.Format(L"%s$%u$%s$%s", kHashScheme, kHashIterations, LowerHex(salt.data(), salt.size()).GetString(),
                DeriveKeyHex(password, salt).GetString());
    return text;
}

int COXDataEncrypt::CheckPasswordHash(const CString& password, const CString& stored) {
    CString parts[4];
    int start = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three parts end at a "$" and the fourth takes the rest. A missing "$" makes
        // end negative and the record is refused.
        int end = i < 3 ? stored.Find(L'$', start) : stored.GetLength();
        if (end < 0)
            return 0;
        parts[i] = stored.Mid(start, end - start);
        start = end + 1;
    }
    std::vector<uint8_t> salt, key;
    // The whole form is checked before DeriveKeyHex, so a malformed record does not cost the
    // 100000 iterations.
    if (parts[0] != kHashScheme || parts[1] != L"100000" || parts[3].Find(L'$') >= 0 ||
        !ParseHex(parts[2], salt) || salt.size() != kHashSaltBytes || !ParseHex(parts[3], key) ||
        key.size() != kHashKeyBytes)
        return 0;
    // ParseHex accepts either case, and lowering the stored key makes it comparable with the
    // output of LowerHex.
    return IsSameSecret(DeriveKeyHex(password, salt), parts[3].MakeLower()) ? 1 : 0;
}

}  // namespace DataEncrypt

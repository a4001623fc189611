// Known answers below come from independent tools (openssl enc -des-cbc with the legacy
// provider on zero-padded input, md5sum, sha1sum, base64, iconv -t gb18030), not from this code.
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using DataEncrypt::CMd5Encrypt;
using DataEncrypt::COXDataEncrypt;

namespace {

// Only the pointer type changes, so the bytes stay those of the literal. The length travels as a
// separate argument, which lets a caller name fewer bytes than the literal holds.
const unsigned char* Bytes(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

// Writes the high four bits before the low four, so 0xAE gives digits[10] and digits[14], "AE".
// The digits are capitals because the expected strings are compared letter for letter.
std::string Hex(const unsigned char* bytes, int count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace

// Runs every row in both directions. Encrypting fills the last block with zero bytes, so "abc"
// becomes one block of 8 bytes, or 16 hex digits. Decrypting has to give back "abc" without those
// five zeros. Nine characters need a second block and therefore 32 digits.
TEST(OXDataEncrypt, DesStringMatchesOpenSsl) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* key;
        const wchar_t* hex;
    } rows[] = {
        {"abc", L"abc", L"12345678", L"AE22ADCCD853785B"},
        {"one character", L"a", L"12345678", L"9E022C48EDB9348B"},
        {"eight characters, no extra block", L"abcdefgh", L"12345678", L"5143502A93BF5793"},
        {"nine characters", L"abcdefghi", L"12345678", L"5143502A93BF5793D4D9A3EE6C4A9DCA"},
        {"GB18030 bytes D6 D0 CE C4", L"中文", L"12345678", L"46ADE2371BB33D67"},
        {"only the first 8 key bytes count", L"abc", L"12345678-and-more", L"AE22ADCCD853785B"},
        {"short key padded with zero bytes", L"abc", L"1234", L"D3E0CCDF2E91E9E7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXDataEncrypt::EncryptStringByDes(row.text, row.key), row.hex);
        EXPECT_EQ(COXDataEncrypt::DecryptStringByDes(row.hex, row.key), row.text);
        // Works on a copy because MakeLower changes the string it is called on, and row.hex is a
        // constant. The same text must come back whether the hex digits are capitals or small
        // letters.
        CString lower = row.hex;
        EXPECT_EQ(COXDataEncrypt::DecryptStringByDes(lower.MakeLower(), row.key), row.text);
    }
}

// A refusal is an empty string and no separate error code, so a caller cannot tell it from a
// decrypted empty text. The ten-digit row is valid hex but only 5 bytes, less than one 8-byte
// block.
TEST(OXDataEncrypt, DesStringRefusesWhatItCannotDecrypt) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* key;
    } rows[] = {
        {"odd number of digits", L"AE22ADCCD853785", L"12345678"},
        {"ten digits: five bytes, no whole block", L"AE22ADCCD8", L"12345678"},
        {"empty key", L"AE22ADCCD853785B", L""},
        {"empty text", L"", L"12345678"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXDataEncrypt::DecryptStringByDes(row.text, row.key), L"");
    }
    // Encryption follows the same rule: with no text or no key it returns an empty string, not a
    // block of encrypted padding.
    EXPECT_EQ(COXDataEncrypt::EncryptStringByDes(L"", L"12345678"), L"");
    EXPECT_EQ(COXDataEncrypt::EncryptStringByDes(L"abc", L""), L"");
}

// The length is rounded up to a multiple of 8: 16 stays 16, and 17 becomes 24. As no block is
// added to a full one, nothing in the cipher text records the real length, so the caller has to
// keep it.
TEST(OXDataEncrypt, DesBytesPadToWholeBlocksOnly) {
    // The data begins with a zero byte, so a routine that stopped at the first zero instead of
    // using the length would fail here.
    unsigned char data[17];
    for (int i = 0; i < 17; ++i)
        data[i] = static_cast<unsigned char>(i);
    struct Row {
        const char* name;
        int length;
        int expected;
        const char* cipher;
    } rows[] = {
        {"16 bytes: no padding block", 16, 16, "A42BF3080B14B7B6E11DC2E147D21486"},
        {"17 bytes: one block more", 17, 24, "A42BF3080B14B7B6E11DC2E147D21486F308D54733E2B7CA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unsigned char* out = nullptr;
        int count = COXDataEncrypt::EncryptDataByDes(data, row.length, Bytes("12345678"), 8, &out);
        // The output comes from new[] and belongs to the caller. It is handed to the owner before
        // the ASSERT below, which leaves the function on failure and would otherwise lose the
        // buffer.
        std::unique_ptr<unsigned char[]> owned(out);
        ASSERT_EQ(count, row.expected);
        EXPECT_EQ(Hex(out, count), row.cipher);
        // One zero byte follows the counted bytes, so the buffer holds at least count + 1 bytes.
        // The returned count does not include it.
        EXPECT_EQ(out[count], 0);

        unsigned char* plain = nullptr;
        // Decryption returns the padded count, not the original length: 17 bytes encrypted come
        // back as 24.
        ASSERT_EQ(COXDataEncrypt::DecryptDataByDes(out, count, Bytes("12345678"), 8, &plain), count);
        std::unique_ptr<unsigned char[]> ownedPlain(plain);
        // Only the original length is compared, since for 17 bytes the last 7 of the 24 are
        // padding.
        EXPECT_EQ(std::memcmp(plain, data, row.length), 0);
        EXPECT_EQ(plain[count], 0);
    }
}

// DES has a few keys with which encrypting twice gives the input back, and some libraries refuse
// them. Here they must work like other keys, because replacing or rejecting one would change the
// cipher text.
TEST(OXDataEncrypt, DesWeakKeysAreUsedAsGiven) {
    unsigned char block[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    struct Row {
        const char* name;
        unsigned char key[8];
        const char* cipher;
    } rows[] = {
        {"weak key 01..01", {1, 1, 1, 1, 1, 1, 1, 1}, "B22AB79A5753E8CB"},
        {"weak key FE..FE", {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}, "4DD54865A8AC1734"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unsigned char* out = nullptr;
        ASSERT_EQ(COXDataEncrypt::EncryptDataByDes(block, 8, row.key, 8, &out), 8);
        std::unique_ptr<unsigned char[]> owned(out);
        EXPECT_EQ(Hex(out, 8), row.cipher);
    }
}

TEST(OXDataEncrypt, DesShortKeyReadsNothingPastItsLength) {
    // The bytes after the fourth must not count: the answer is that of "1234" and four zeros.
    unsigned char* out = nullptr;
    // Three bytes of text fill one block, hence the count of 8. The expected digits are the same
    // as for the key "1234" in DesStringMatchesOpenSsl, which ties the byte and string forms
    // together.
    ASSERT_EQ(COXDataEncrypt::EncryptDataByDes(Bytes("abc"), 3, Bytes("1234XXXX"), 4, &out), 8);
    std::unique_ptr<unsigned char[]> owned(out);
    EXPECT_EQ(Hex(out, 8), "D3E0CCDF2E91E9E7");
}

TEST(OXDataEncrypt, DesBytesEdgeLengths) {
    // The variable's own address serves as a marker: it is not null, and no new buffer can have
    // it. A call that sets the pointer to null is therefore noticed as well as one that allocates.
    unsigned char* untouched = reinterpret_cast<unsigned char*>(&untouched);
    unsigned char* out = untouched;
    EXPECT_EQ(COXDataEncrypt::EncryptDataByDes(Bytes("abc"), 0, Bytes("12345678"), 8, &out), 0);
    EXPECT_EQ(COXDataEncrypt::EncryptDataByDes(Bytes("abc"), -1, Bytes("12345678"), 8, &out), 0);
    // After a length of zero or less, encryption leaves the caller's pointer alone. A caller that
    // releases the result must therefore set the pointer to null beforehand.
    EXPECT_EQ(out, untouched);
    // Decrypting nothing hands out one zero byte, for callers that always release the result.
    EXPECT_EQ(COXDataEncrypt::DecryptDataByDes(Bytes("abc"), 0, Bytes("12345678"), 8, &out), 0);
    ASSERT_NE(out, untouched);
    EXPECT_EQ(out[0], 0);
    // Released at once, because the next call stores another buffer in the same variable.
    delete[] out;

    // A length that is no multiple of 8 decrypts nothing: the output stays zeros.
    ASSERT_EQ(COXDataEncrypt::DecryptDataByDes(Bytes("abcdefghij"), 10, Bytes("12345678"), 8, &out), 10);
    std::unique_ptr<unsigned char[]> owned(out);
    // The loop runs to 10 inclusive to cover the extra zero byte after the ten counted ones.
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(out[i], 0) << i;
}

// Both digests are taken over the GB18030 bytes of the text, not over its wide characters, and are
// written as capital hex: 32 digits for MD5 and 40 for SHA-1. Empty text gives an empty string.
TEST(OXDataEncrypt, DigestsMatchMd5sumAndSha1sum) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* md5;
        const wchar_t* sha1;
    } rows[] = {
        {"abc", L"abc", L"900150983CD24FB0D6963F7D28E17F72", L"A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"GB18030 bytes of 中文", L"中文", L"BCCE109775E8E1972E9F5FCDA3E12895",
         L"8F0302346E46AC79B63BCC762A6872FCD242DB4E"},
        {"empty text is no digest of zero bytes", L"", L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXDataEncrypt::EncryptStringByMd5(row.text), row.md5);
        EXPECT_EQ(COXDataEncrypt::MakeStringHash(row.text), row.sha1);
    }
}

// Digest returns a pointer to text that must survive a call on another object; a shared buffer
// would make both pointers show the second digest. Unlike EncryptStringByMd5, Digest does hash
// empty text, giving the well-known MD5 of zero bytes.
TEST(OXDataEncrypt, Md5TextBelongsToEachObject) {
    CMd5Encrypt first;
    CMd5Encrypt second;
    const char* a = first.Digest("abc");
    const char* b = second.Digest("");
    EXPECT_STREQ(a, "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_STREQ(b, "D41D8CD98F00B204E9800998ECF8427E");
}

// Three bytes become four characters of 6 bits each, and "=" fills the last group. For "a", 0x61,
// the bits 011000 and 01 followed by four zeros are 24 and 16, "Y" and "Q", then "==".
TEST(OXDataEncrypt, Base64MatchesCoreutils) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* base64;
    } rows[] = {
        {"one byte", L"a", L"YQ=="},
        {"two bytes", L"ab", L"YWI="},
        {"three bytes", L"abc", L"YWJj"},
        {"GB18030 bytes", L"中文", L"1tDOxA=="},
        {"empty", L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXDataEncrypt::EncryptStringByBase64(row.text), row.base64);
        EXPECT_EQ(COXDataEncrypt::DecryptStringByBase64(row.base64), row.text);
    }

    // "abcd" needs 8 characters and a closing zero. The function is not told the size of this
    // buffer, so the caller has to provide enough room.
    char out[16];
    EXPECT_EQ(COXDataEncrypt::EncryptDataByBase64(Bytes("abcd"), 0, out), 8);  // counted to the zero
    EXPECT_STREQ(out, "YWJjZA==");
    EXPECT_EQ(COXDataEncrypt::EncryptDataByBase64(nullptr, 3, out), 0);
    EXPECT_EQ(COXDataEncrypt::EncryptDataByBase64(Bytes("abc"), 3, nullptr), 0);
}

// The decoder does not reject malformed text but returns what it can. In "YW*j" the star counts as
// 0, so 24, 22, 0, 35 give the bytes 0x61, 0x60, 0x23, "a`#". "YQBi" decodes to "a", a zero byte
// and "b", and the string ends at the zero.
TEST(OXDataEncrypt, Base64DecodingOfOddText) {
    struct Row {
        const char* name;
        const wchar_t* base64;
        const wchar_t* text;
    } rows[] = {
        {"a decoded zero byte ends the text", L"YQBi", L"a"},
        {"two characters of a group", L"YQ", L"a"},
        {"three characters of a group", L"YWJ", L"ab"},
        {"one character gives nothing", L"Y", L""},
        {"padding ends the output", L"YQ==YWJj", L"a"},
        {"characters outside the alphabet count as zero bits", L"YW*j", L"a`#"},
        {"wide characters outside the alphabet", L"中文中文中文", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXDataEncrypt::DecryptStringByBase64(row.base64), row.text);
    }
}

// The unequal digests differ in the last digit or in length, so a comparison that stopped early or
// covered only the shorter string would fail. Two empty strings count as the same.
TEST(OXDataEncrypt, SameSecret) {
    const CString digest = COXDataEncrypt::EncryptStringByMd5(L"a");
    EXPECT_EQ(COXDataEncrypt::IsSameSecret(digest, CString(L"0C9A8074F8640985DA6ABE73BA57ACCD")), 1);
    EXPECT_EQ(COXDataEncrypt::IsSameSecret(digest, CString(L"0CFFB7C582655BFE9FCF2AD10DA10FF6")), 0);
    EXPECT_EQ(COXDataEncrypt::IsSameSecret(digest, CString(L"0C9D2A4AB607D2B39A29AB5FBDFDF44")), 0);
    EXPECT_EQ(COXDataEncrypt::IsSameSecret(digest, CString()), 0);
    EXPECT_EQ(COXDataEncrypt::IsSameSecret(CString(), CString()), 1);
}

TEST(OXDataEncrypt, PasswordHashIsSaltedAndChecksOnlyItsOwnForm) {
    using DataEncrypt::COXDataEncrypt;
    const CString first = COXDataEncrypt::MakePasswordHash(L"vexlor7#");
    const CString second = COXDataEncrypt::MakePasswordHash(L"vexlor7#");
    // The prefix is 13 characters of method name, "$", 6 digits of rounds and "$", together 21. It
    // is asserted because the refused rows cut the string at 13 and 21. After it come 32
    // characters of salt, "$" and 64 of derived key.
    ASSERT_EQ(first.Left(21), L"pbkdf2-sha256$100000$");
    EXPECT_EQ(first.GetLength(), 21 + 32 + 1 + 64);
    EXPECT_NE(first, second) << "each hash draws its own salt";
    EXPECT_EQ(COXDataEncrypt::CheckPasswordHash(L"vexlor7#", first), 1);
    EXPECT_EQ(COXDataEncrypt::CheckPasswordHash(L"vexlor7#", second), 1);
    EXPECT_EQ(COXDataEncrypt::CheckPasswordHash(L"密码", COXDataEncrypt::MakePasswordHash(L"密码")), 1);

    // Changes the last character to one it certainly is not, so the damage is real whatever digit
    // the random salt led to.
    CString damagedKey = first;
    damagedKey.SetAt(damagedKey.GetLength() - 1,
                     damagedKey[damagedKey.GetLength() - 1] == L'0' ? L'1' : L'0');
    // Each row departs from a valid pair in one respect: the password, the method, the round
    // count, the key or the number of fields. The stored side is a CString because several values
    // are temporary concatenations, to which a plain pointer would be left dangling.
    const struct {
        const wchar_t* password;
        CString stored;
    } refused[] = {
        {L"vexlor7", first},
        {L"Vexlor7#", first},
        {L"", first},
        {L"vexlor7#", COXDataEncrypt::MakeStringHash(L"vexlor7#")},
        {L"vexlor7#", damagedKey},
        {L"vexlor7#", first.Left(first.GetLength() - 2)},
        {L"vexlor7#", L"pbkdf2-sha256$1000$" + first.Mid(21)},
        {L"vexlor7#", first + L"$00"},
        {L"vexlor7#", L"pbkdf2-sha1" + first.Mid(13)},
        {L"vexlor7#", L""},
    };
    for (const auto& test : refused)
        EXPECT_EQ(COXDataEncrypt::CheckPasswordHash(test.password, test.stored), 0)
            << test.password << " / " << test.stored.ToUtf8().GetString();
}

// The mail encoders (Base64, quoted-printable, Q) and the MD5 digests of the log-ons.
#include <gtest/gtest.h>

#include <string>

#include "OrvoNetLib/SmtpBase64Encode.h"
#include "OrvoNetLib/SmtpQEncode.h"
#include "OrvoNetLib/SmtpQPEncode.h"
#include "OrvoNetLib/VetMD5.h"

namespace {

// Feeds small inputs to the encoders and the MD5 class and compares the results with fixed text,
// or with a second way to reach the same digest. The helpers turn binary data and results into
// std::string, so that a length and not a zero byte ends the comparison where zeros can occur.
// Several tests run one object through many calls, so a result must not depend on the call before
// it.
std::string Bytes(int count, char c) {
    return std::string(static_cast<size_t>(count), c);
}

// The result is cut by ResultSize, so the comparison covers the whole output and any extra byte
// would show.
std::string Base64(const std::string& bytes, int flags) {
    CSmtpBase64Encode encoder;
    encoder.Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                   flags);
    return std::string(encoder.Result(), static_cast<size_t>(encoder.ResultSize()));
}

TEST(SmtpBase64, EncodeLinesAndFlags) {
    // 57 input bytes are 19 groups of 3, each giving 4 characters, so a full line holds 19 * 4 =
    // 76.
    std::string line76;
    for (int i = 0; i < 19; ++i)
        line76 += "YWFh";
    // The flags are bits that combine: 3 is 1 and 2 together. With 58 bytes the last group holds
    // one byte, giving "YQ" plus "==" unless bit 1 is set.
    struct Row {
        const char* name;
        std::string input;
        int flags;
        std::string expected;
    } rows[] = {
        {"57 bytes end with a line end", Bytes(57, 'a'), 0, line76 + "\r\n"},
        {"58 bytes: a line, then a padded group", Bytes(58, 'a'), 0, line76 + "\r\nYQ=="},
        {"nothing", "", 0, ""},
        {"flag 1: no padding", "ab", 1, "YWI"},
        {"flag 2: no line ends", Bytes(58, 'a'), 2, line76 + "YQ=="},
        {"flags 1 and 2", Bytes(58, 'a'), 3, line76 + "YQ"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Base64(row.input, row.flags), row.expected);
    }
}

TEST(SmtpBase64, DecodeSkipsPaddingAndLineEnds) {
    // A last run of n characters gives n - 1 bytes, as one character carries 6 bits and cannot
    // fill a byte. The binary row needs its explicit length, because a plain literal would end at
    // the first zero.
    struct Row {
        const char* name;
        const char* text;
        std::string expected;
    } rows[] = {
        {"padding", "YWI=", "ab"},
        {"CR LF inside", "YW\r\nJj\nYQ==", "abca"},
        {"run of two", "YQ", "a"},
        {"run of one gives nothing", "YWJjZ", "abc"},
        {"binary", "AP8A", std::string("\0\xff\0", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSmtpBase64Encode decoder;
        decoder.Decode(row.text);
        EXPECT_EQ(std::string(decoder.Result(), static_cast<size_t>(decoder.ResultSize())), row.expected);
        // The terminator lies behind the counted bytes, so text can be read as a C string while
        // binary data needs ResultSize.
        EXPECT_EQ(decoder.Result()[decoder.ResultSize()], '\0');
    }
}

TEST(SmtpQuotedPrintable, EncodedBytesAndSoftBreaks) {
    CSmtpQPEncode encoder;
    // 22 bytes that all need encoding: 66 characters, then a soft break.
    encoder.Encode(Bytes(22, '\xE4').c_str(), 0);
    std::string expected;
    for (int i = 0; i < 22; ++i)
        expected += "=E4";
    EXPECT_EQ(std::string(encoder.Result()), expected + "=\r\n");

    // A blank stays while the line holds fewer than 64 characters, and is encoded after that.
    const std::string blanks = Bytes(63, 'x') + " " + " ";
    // The first blank comes at 63 characters and stays. The second comes at 64, becomes "=20" and
    // brings the line to 67, where the soft break follows.
    encoder.Encode(blanks.c_str(), 0);
    EXPECT_EQ(std::string(encoder.Result()), Bytes(63, 'x') + " =20=\r\n");

    // CR and LF are encoded like other special bytes, and without kDotStuff the dot after them
    // stays single.
    encoder.Encode("a=b\r\n.c", CSmtpQPEncode::kTrailingSoftBreak);
    EXPECT_EQ(std::string(encoder.Result()), "a=3Db=0D=0A.c=\r\n");
    encoder.Encode(".a", CSmtpQPEncode::kDotStuff);
    EXPECT_EQ(std::string(encoder.Result()), "..a");
}

TEST(SmtpQEncode, EncodedWords) {
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {
        {"Hello world", "=?gb2312?Q?Hello=20world?="},
        {"a=b?c_d", "=?gb2312?Q?a=3Db=3Fc=5Fd?="},
        {"",
         "=?gb2312?Q?"
         "?="},
        {"\xD6\xD0", "=?gb2312?Q?=D6=D0?="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        CSmtpQEncode encoder;
        encoder.Encode(row.text, "gb2312");
        EXPECT_STREQ(encoder.Result(), row.expected);
    }
}

std::string Hex(const std::string& bytes) {
    std::string out;
    // Unsigned bytes keep the table index within 0 to 15: 0xE4 gives 14 and 4, so "e4".
    for (unsigned char c : bytes) {
        const char* digits = "0123456789abcdef";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(VetMD5, HmacOfTheRfcCases) {
    struct Row {
        const char* name;
        std::string key;
        std::string data;
        const char* expected;
    } rows[] = {
        {"case 1", Bytes(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"case 2", "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {"case 3", Bytes(16, '\xaa'), Bytes(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {"case 6, key of 80 bytes", Bytes(80, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First", "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
    };
    CVetMD5 md5;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BYTE digest[16];
        // The data comes before the key in the arguments.
        ASSERT_TRUE(md5.HMAC(
            reinterpret_cast<const BYTE*>(row.data.data()), static_cast<DWORD>(row.data.size()),
            reinterpret_cast<const BYTE*>(row.key.data()), static_cast<DWORD>(row.key.size()), digest));
        EXPECT_EQ(CVetMD5::FormatDigest(digest, 0), CString::FromUtf8(row.expected));
    }

    // A key over the block size counts as its MD5.
    const std::string key = Bytes(80, '\x5a');
    BYTE keyDigest[16];
    BYTE longKey[16];
    BYTE shortKey[16];
    ASSERT_TRUE(md5.Hash(reinterpret_cast<const BYTE*>(key.data()), 80, keyDigest));
    ASSERT_TRUE(md5.HMAC(reinterpret_cast<const BYTE*>("data"), 4, reinterpret_cast<const BYTE*>(key.data()),
                         80, longKey));
    ASSERT_TRUE(md5.HMAC(reinterpret_cast<const BYTE*>("data"), 4, keyDigest, 16, shortKey));
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(longKey), 16)),
              Hex(std::string(reinterpret_cast<char*>(shortKey), 16)));
}

TEST(VetMD5, HashAndDigestCase) {
    CVetMD5 md5;
    BYTE digest[16];
    ASSERT_TRUE(md5.Hash(reinterpret_cast<const BYTE*>("abc"), 3, digest));
    EXPECT_EQ(CVetMD5::FormatDigest(digest, 0), CString(L"900150983cd24fb0d6963f7d28e17f72"));
    // The second argument changes just the case of the letters a to f.
    EXPECT_EQ(CVetMD5::FormatDigest(digest, 1), CString(L"900150983CD24FB0D6963F7D28E17F72"));
    // Null is accepted with length 0 and gives the digest of the empty message.
    ASSERT_TRUE(md5.Hash(nullptr, 0, digest));
    EXPECT_EQ(CVetMD5::FormatDigest(digest, 0), CString(L"d41d8cd98f00b204e9800998ecf8427e"));
}

}  // namespace

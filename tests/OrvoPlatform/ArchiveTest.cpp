/*
 * Checks the byte layout that CArchive writes to a byte vector and its reading of the same layout.
 * Strings carry a length prefix that grows through escape values, wide strings add a marker in
 * front, and numbers are stored low byte first. Loading is tested from stored bytes and from
 * hand-made damaged ones. A failed string load must throw and leave both the target and the read
 * position as they were.
 */
#include "OrvoPlatform/core/Archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<BYTE> Stored(const CStringA& text) {
    std::vector<BYTE> bytes;
    CArchive ar(bytes, CArchive::store);
    ar << text;
    return bytes;
}

// Lengths up to 254 take one byte. From 255 on, 0xFF announces a 16-bit length, so 255 is FF FF
// 00. The 16-bit value 0xFFFE is not available as a length, because FF FE FF marks wide text;
// 0xFFFE therefore goes to the 32-bit form after FF FF FF.
TEST(Archive, StringLengthPrefixes) {
    struct Row {
        const char* name;
        int length;
        std::vector<BYTE> prefix;
    } rows[] = {
        {"empty", 0, {0}},
        {"one byte", 254, {254}},
        {"16-bit from 255", 255, {0xFF, 0xFF, 0x00}},
        {"16-bit up to 0xFFFD", 0xFFFD, {0xFF, 0xFD, 0xFF}},
        {"32-bit from 0xFFFE", 0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringA text(std::string(row.length, 'x'));
        std::vector<BYTE> bytes = Stored(text);
        ASSERT_EQ(bytes.size(), row.prefix.size() + row.length);
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + row.prefix.size()), row.prefix);

        CArchive in(bytes, CArchive::load);
        CStringA loaded;
        in >> loaded;
        EXPECT_EQ(loaded, text);
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
}

TEST(Archive, WideStringsAreMarkedUtf16) {
    std::vector<BYTE> bytes;
    CArchive out(bytes, CArchive::store);
    // After the marker FF FE FF comes the length in UTF-16 units, not characters: the three
    // characters make 4 units, since U+1F600 needs the pair D83D DE00.
    out << CString(L"a\u4E2D\U0001F600");
    EXPECT_EQ(bytes, (std::vector<BYTE>{0xFF, 0xFE, 0xFF, 4, 'a', 0, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE}));

    CArchive in(bytes, CArchive::load);
    CString wide;
    in >> wide;
    EXPECT_EQ(wide, L"a\u4E2D\U0001F600");

    // Read as 8-bit text: converted to the ANSI code page; and 8-bit text read as wide.
    CArchive again(bytes, CArchive::load);
    CStringA ansi;
    again >> ansi;
    EXPECT_EQ(ansi, CString(L"a\u4E2D\U0001F600").ToAnsi());
    std::vector<BYTE> narrow = Stored(CStringA("\xD6\xD0"));
    CArchive narrowIn(narrow, CArchive::load);
    narrowIn >> wide;
    EXPECT_EQ(wide, L"\u4E2D");
}

TEST(Archive, NumbersAreLittleEndian) {
    std::vector<BYTE> bytes;
    CArchive out(bytes, CArchive::store);
    out << BYTE(1) << WORD(0x0203) << DWORD(0x04050607) << ULONGLONG(0x08090A0B0C0D0E0FULL);
    // The sizes add up to 1 + 2 + 4 + 8 = 15 bytes, with no padding or type marks between the
    // values.
    EXPECT_EQ(bytes, (std::vector<BYTE>{1, 3, 2, 7, 6, 5, 4, 0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 9, 8}));
    CArchive in(bytes, CArchive::load);
    BYTE b;
    WORD w;
    DWORD d;
    ULONGLONG q;
    in >> b >> w >> d >> q;
    EXPECT_EQ(b, 1);
    EXPECT_EQ(w, 0x0203);
    EXPECT_EQ(d, 0x04050607u);
    EXPECT_EQ(q, 0x08090A0B0C0D0E0FULL);
}

TEST(Archive, ShortOrMisusedBuffersThrowAndConsumeNothing) {
    // The huge lengths must be compared with the bytes left before anything is allocated. The
    // 64-bit row passes through both smaller escapes, FF FF FF and FF FF FF FF, before its 8-byte
    // length. The last row promises 2 units, or 4 bytes, and has 3.
    struct Row {
        const char* name;
        std::vector<BYTE> bytes;
    } rows[] = {
        {"empty buffer", {}},
        {"cut prefix", {0xFF, 0x10}},
        {"cut text", {3, 'a', 'b'}},
        {"huge 32-bit length", {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'a'}},
        {"huge 64-bit length",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"odd UTF-16 length", {0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b'}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<BYTE> bytes = row.bytes;
        CArchive in(bytes, CArchive::load);
        CStringA text("kept");
        try {
            in >> text;
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        EXPECT_EQ(text, "kept");
        // Even the prefix counts as unread after a failure, so the caller finds the archive where
        // it was before the call.
        EXPECT_EQ(in.GetRemaining(), bytes.size());
    }

    std::vector<BYTE> bytes{1};
    CArchive in(bytes, CArchive::load);
    // An archive works in the one direction it was opened for; the wrong operator throws.
    EXPECT_THROW(in << BYTE(2), CArchiveException);
    CArchive out(bytes, CArchive::store);
    BYTE b;
    EXPECT_THROW(out >> b, CArchiveException);
}

}  // namespace

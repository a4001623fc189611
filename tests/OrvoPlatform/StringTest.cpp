/*
 * Pins down the string classes and the ASCII case helpers through their edge cases: indexes out of
 * range, empty or null arguments, embedded zero bytes and letters outside ASCII. Many editing
 * calls change the string in place, so the expectations within a test build on each other and
 * their order matters. The last test compares the case functions with ICU over the whole ASCII
 * range.
 */
#include "OrvoPlatform/core/String.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "OrvoPlatform/core/AsciiCase.h"

namespace {

TEST(CString, SearchingAnswersMinusOne) {
    CString s(L"a/b/c");
    EXPECT_EQ(s.Find(L'/'), 1);
    EXPECT_EQ(s.Find(L'/', 2), 3);
    EXPECT_EQ(s.Find(L"x"), -1);
    EXPECT_EQ(s.Find(L"b", 99), -1);
    EXPECT_EQ(s.Find(L'/', -1), -1);
    EXPECT_EQ(s.ReverseFind(L'/'), 3);
    EXPECT_EQ(s.ReverseFind(L'x'), -1);
    // The earliest position in the string wins, not the order of the set: b is at 2, c at 4.
    EXPECT_EQ(s.FindOneOf(L"cb"), 2);
}

TEST(CString, ExtractionClamps) {
    CString s(L"abcdef");
    EXPECT_EQ(s.Mid(2), L"cdef");
    EXPECT_EQ(s.Mid(2, 2), L"cd");
    // A negative start moves to 0 and the count stays whole, giving two characters.
    EXPECT_EQ(s.Mid(-3, 2), L"ab");
    EXPECT_EQ(s.Mid(4, 100), L"ef");
    EXPECT_EQ(s.Mid(10), L"");
    EXPECT_EQ(s.Left(-1), L"");
    EXPECT_EQ(s.Left(10), L"abcdef");
    EXPECT_EQ(s.Right(2), L"ef");
    EXPECT_EQ(s.Right(10), L"abcdef");
    EXPECT_EQ(s.SpanIncluding(L"abc"), L"abc");
    EXPECT_EQ(s.SpanExcluding(L"d"), L"abc");
}

TEST(CString, TokenizeSkipsEmptyTokensAndEndsAtMinusOne) {
    CString s(L";;a;;b;");
    int pos = 0;
    std::vector<CString> tokens;
    // The position is tested after each call, because the call that finds no further token is the
    // one that sets it to -1; the last real token still leaves it valid.
    for (CString t = s.Tokenize(L";", pos); pos != -1; t = s.Tokenize(L";", pos))
        tokens.push_back(t);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], L"a");
    EXPECT_EQ(tokens[1], L"b");
    pos = 0;
    EXPECT_EQ(s.Tokenize(nullptr, pos), L";;a;;b;");
    EXPECT_EQ(pos, -1);
}

TEST(CString, EditingMembers) {
    CString s(L"  a-b-c  ");
    EXPECT_EQ(s.Trim(), L"a-b-c");
    // Inserted text is not searched again, so replacing a dash by two ends after 2 replacements.
    EXPECT_EQ(s.Replace(L"-", L"--"), 2);
    EXPECT_EQ(s, L"a--b--c");
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    EXPECT_EQ(s.Remove(L'-'), 4);
    // Insert and Delete return the new length: 3 + 2 = 5 here, then 5 - 2 = 3.
    EXPECT_EQ(s.Insert(1, L"XY"), 5);
    EXPECT_EQ(s, L"aXYbc");
    EXPECT_EQ(s.Delete(1, 2), 3);
    // An index past the end appends.
    EXPECT_EQ(s.Insert(99, L'!'), 4);
    EXPECT_EQ(s, L"abc!");
    CString path(L"//x//");
    EXPECT_EQ(path.TrimRight(L'/'), L"//x");
    EXPECT_EQ(path.TrimLeft(L"/"), L"x");
}

TEST(CString, CaseAndComparison) {
    CString s(L"Straße Ä");
    EXPECT_EQ(CString(s).MakeUpper(), L"STRAßE Ä");  // simple mapping keeps ß
    EXPECT_EQ(CString(s).MakeLower(), L"straße ä");
    EXPECT_EQ(CString(L"Content-Type").CompareNoCase(L"content-TYPE"), 0);
    EXPECT_LT(CString(L"abc").CompareNoCase(L"ABD"), 0);
    EXPECT_GT(CString(L"abc").Compare(L"ab"), 0);
    EXPECT_TRUE(CString(L"a") < CString(L"b"));
    EXPECT_TRUE(L"x" == CString(L"x"));
}

TEST(CString, BufferAccess) {
    CString s;
    wchar_t* buffer = s.GetBuffer(10);
    wcscpy(buffer, L"hello");
    // Without a length the string is measured up to its NUL, so the 10 characters asked for shrink
    // to 5.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 5);
    s.GetBuffer(5)[2] = 0;
    // A given length is taken as it is, even with the zero just written at index 2.
    s.ReleaseBuffer(4);
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s.GetAt(1), L'e');
    EXPECT_EQ(s.GetAt(99), 0);
}

TEST(CStringA, HoldsZeroBytes) {
    // The explicit length keeps the zero byte, where a NUL-terminated reading would stop after
    // "a".
    CStringA bytes("a\0b", 3);
    bytes += CStringA("\0c", 2);
    EXPECT_EQ(bytes.GetLength(), 5);
    EXPECT_EQ(bytes.Find('c'), 4);
    EXPECT_EQ(CStringA("ABC").MakeLower(), "abc");
}

// Protocol words and tag names change case by ASCII rules only: other letters, and bytes of
// multi-byte text, stay as they are whatever the locale.
TEST(AsciiCase, OnlyAsciiLettersChange) {
    EXPECT_EQ(AsciiLower(L'Q'), L'q');
    EXPECT_EQ(AsciiUpper('q'), 'Q');
    // The signs @ [ ` { sit directly beside the letter ranges and catch a bound that is off by
    // one.
    for (wchar_t c : std::wstring_view(L"ÄÉİΣЖ@[`{0"))
        EXPECT_EQ(AsciiLower(c), c) << static_cast<int>(c);
    EXPECT_EQ(AsciiUpper(L'ä'), L'ä');
    EXPECT_EQ(AsciiLower('\xC4'), '\xC4');

    using namespace std::string_view_literals;
    EXPECT_TRUE(EqualsAsciiLower(L"Content-TYPE"sv, L"content-type"sv));
    EXPECT_FALSE(EqualsAsciiLower(L"Content-Type"sv, L"Content-Type"sv));  // right side is lower case
    EXPECT_FALSE(EqualsAsciiLower(L"ÄBC"sv, L"äbc"sv));
    EXPECT_TRUE(EqualsAsciiNoCase("GZip"sv, "gzIP"sv));
    EXPECT_FALSE(EqualsAsciiNoCase("gzip"sv, "gzi"sv));
    EXPECT_EQ(FindAsciiLower("<HTML><HEAD><head>"sv, "<head"sv), 6u);
    // The search starts past the match at 6, so the next one, at 12, is found.
    EXPECT_EQ(FindAsciiLower("<HTML><HEAD><head>"sv, "<head"sv, 7), 12u);
    EXPECT_EQ(FindAsciiLower("<hea"sv, "<head"sv), std::string_view::npos);
    // An empty needle is not found, unlike std::string_view::find, which would answer 0.
    EXPECT_EQ(FindAsciiLower("abc"sv, ""sv), std::string_view::npos);
}

}  // namespace

// The ASCII answers taken without ICU must be ICU's.
TEST(CString, AsciiCaseMatchesIcu) {
    for (wchar_t c = 0; c < 0x80; ++c) {
        EXPECT_EQ(orvo_detail::ToLower(c), static_cast<wchar_t>(u_tolower(c))) << int(c);
        EXPECT_EQ(orvo_detail::ToUpper(c), static_cast<wchar_t>(u_toupper(c))) << int(c);
        EXPECT_EQ(orvo_detail::FoldCase(c), static_cast<wchar_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)))
            << int(c);
    }
}

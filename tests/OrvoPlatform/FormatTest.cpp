/*
 * Checks printf-style formatting for wide and narrow text, both through FormatText and through the
 * string classes built on it. Most cases sit in tables that pair a finished result with the
 * expected text, and a loop then compares them under the case's name. The rules covered are the
 * Windows ones, where %s means the format's own character width and %S the other. Numbers must
 * also keep their decimal point whatever locale is set.
 */
#include "OrvoPlatform/core/Format.h"

#include <gtest/gtest.h>

#include <clocale>

#include "OrvoPlatform/core/String.h"
#include "common/ScopedNumberLocale.h"

namespace {

// The actual text is formatted while the table is being built, so any locale a case needs must be
// in force before that.
struct WideCase {
    const char* name;
    std::wstring actual;
    std::wstring expected;
};

TEST(Format, WideConventions) {
    // 4294967297 is 2^32 + 1, so %d prints 1. "%+.2d%.2d" with 8 and 0 gives "+08" and "00". A
    // missing argument prints as 0 or as empty text, and an unknown %k is copied without using up
    // an argument, so the 1 goes to the %d after it.
    const WideCase cases[] = {
        {"wide %s", FormatText(L"[%s]", L"中文"), L"[中文]"},
        {"narrow %S", FormatText(L"[%S]", "abc"), L"[abc]"},
        {"narrow %S decodes the ANSI code page", FormatText(L"%S", "\xD6\xD0"), L"中"},
        {"CString for %s", FormatText(L"%s!", CString(L"x")), L"x!"},
        {"CStringA for %s prints its text", FormatText(L"%s", CStringA("bytes")), L"bytes"},
        {"%d", FormatText(L"%d", -42), L"-42"},
        {"%5d", FormatText(L"%5d|", 42), L"   42|"},
        {"%-5s|", FormatText(L"%-5s|", L"ab"), L"ab   |"},
        {"%5s counts characters", FormatText(L"%3s|", L"中"), L"  中|"},
        {"%.2f", FormatText(L"%.2f", 3.14159), L"3.14"},
        {"%f six decimals", FormatText(L"%f", 2.5), L"2.500000"},
        {"%02X", FormatText(L"%02X%02X", 10, 255), L"0AFF"},
        {"%I64d above 2^32", FormatText(L"%I64d", 5000000000LL), L"5000000000"},
        {"%I64u", FormatText(L"%I64u", 18446744073709551615ULL), L"18446744073709551615"},
        {"%d takes the low 32 bits", FormatText(L"%d", 4294967297LL), L"1"},
        {"%u of -1", FormatText(L"%u", -1), L"4294967295"},
        {"%c wide", FormatText(L"%c%c", L'中', L'A'), L"中A"},
        {"%C narrow", FormatText(L"%C", 'z'), L"z"},
        {"%%", FormatText(L"100%%"), L"100%"},
        {"%.3s precision", FormatText(L"%.3s", L"abcdef"), L"abc"},
        {"%*d width from argument", FormatText(L"%*d", 4, 7), L"   7"},
        {"%+.2d", FormatText(L"%+.2d%.2d", 8, 0), L"+0800"},
        {"%p", FormatText(L"%p", reinterpret_cast<const void*>(0x1234)), L"0000000000001234"},
        {"null %s", FormatText(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
        {"missing argument", FormatText(L"%d-%s."), L"0-."},
        {"unknown conversion copied", FormatText(L"%k %d", 1), L"%k 1"},
        {"trailing %", FormatText(L"50%"), L"50%"},
        {"%n ignored", FormatText(L"a%nb", 0), L"ab"},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

// In a narrow format %s takes bytes and %S wide text, which is encoded in the ANSI code page.
TEST(Format, NarrowConventionsAreReversed) {
    EXPECT_EQ(FormatText("%s|%S", "bytes", L"中"), std::string("bytes|\xD6\xD0"));
    EXPECT_EQ(FormatText("%I64d", -5000000000LL), "-5000000000");
}

TEST(Format, CStringMembers) {
    CString s;
    s.Format(L"%s=%d", L"key", 7);
    // Appending keeps the text already there; 0.75 with one decimal rounds to 0.8.
    s.AppendFormat(L"; %.1f", 0.75);
    EXPECT_EQ(s, L"key=7; 0.8");
    CStringA a;
    a.Format("%s:%d", "port", 80);
    EXPECT_EQ(a, "port:80");
}

TEST(Format, NumbersKeepThePointUnderACommaLocale) {
    // Under a German number locale the C library wrote "2,500000": stored numbers, SQL literals
    // and posted values then differed from user to user.
    ScopedNumberLocale german;
    // Stops the test if the locale could not be set, because the cases would pass under a point
    // locale without showing anything.
    ASSERT_TRUE(german.Installed()) << german.Missing();
    const WideCase cases[] = {
        {"%f", FormatText(L"%f", 2.5), L"2.500000"},
        {"%.2f", FormatText(L"%.2f", 1234.5), L"1234.50"},
        {"%10.3f", FormatText(L"%10.3f|", -0.25), L"    -0.250|"},
        {"%g", FormatText(L"%g", 0.125), L"0.125"},
        {"%e", FormatText(L"%.2e", 15000.0), L"1.50e+04"},
        {"%G", FormatText(L"%G", 1.5e-7), L"1.5E-07"},
        {"%d beside %f", FormatText(L"%d;%.1f;%d", 1000, 0.5, -7), L"1000;0.5;-7"},
        {"narrow %f", CString::FromAnsi(FormatText("%.16f", 0.5)).str(), L"0.5000000000000000"},
        {"CString::Format",
         [] {
             CString s;
             s.Format(L"%.1f", 7.75);
             return s.str();
         }(),
         L"7.8"},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
    // The locale itself is left as it was: only the formatting thread saw the point.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

TEST(Format, LongOutputIsNotCut) {
    std::wstring big(5000, L'x');
    // %0600d pads the 1 to 600 digits, so 5000 + 600 characters must come out, more than a modest
    // fixed buffer would hold.
    EXPECT_EQ(FormatText(L"%s%0600d", big, 1).size(), 5600u);
}

}  // namespace

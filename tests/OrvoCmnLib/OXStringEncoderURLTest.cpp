#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"

namespace {

using E = COXStringEncoder;

TEST(COXStringEncoderURL, EncodersAndDecoders) {
    using Op = std::function<CString(const CString&)>;
    const Op urlEncode = [](const CString& t) { return E::URLEncode(t); };
    const Op utf8Encode = E::UTF8URLEncode;
    const Op numEncode = E::UTF8NumEncode;
    const Op unicodeEncode = E::UnicodeURLEncode;
    const Op urlDecode = E::URLDecode;
    const Op utf8Decode = E::UTF8URLDecode;
    const Op unicodeDecode = E::UnicodeURLDecode;
    const Op htmlEncode = E::HTMLEncode;
    const Op htmlDecode = E::HTMLDecode;
    struct Row {
        const char* name;
        const Op& op;
        std::wstring in;
        std::wstring out;
    } rows[] = {
        {"URLEncode: blank, slash and equals escaped", urlEncode, L"a b/c=d", L"a%20b%2Fc%3Dd"},
        {"URLEncode: keeps . @ ? #", urlEncode, L"a.b@c?q=1#top", L"a.b@c?q%3D1#top"},
        {"URLEncode: ANSI bytes", urlEncode, L"\u4E2D", L"%D6%D0"},
        {"URLEncode: tilde, plus, percent, ampersand", urlEncode, L"~+%&", L"%7E%2B%25%26"},
        {"URLEncode: empty", urlEncode, L"", L""},
        {"UTF8URLEncode: blank is plus", utf8Encode, L"a b", L"a+b"},
        {"UTF8URLEncode: UTF-8 bytes", utf8Encode, L"\u4E2D", L"%E4%B8%AD"},
        {"UTF8URLEncode: tilde", utf8Encode, L"~", L"%7E"},
        {"UTF8URLEncode: above U+FFFF", utf8Encode, L"\U0001F600", L"%F0%9F%98%80"},
        {"UTF8NumEncode: doubled escape", numEncode, L"\u4E2D", L"%25E4%25B8%25AD"},
        {"UTF8NumEncode: blank", numEncode, L"a b", L"a%257Eb"},
        {"UnicodeURLEncode: hyphen", unicodeEncode, L"a-b", L"a%2db"},
        {"UnicodeURLEncode: below 255", unicodeEncode, L"\u00E9", L"%e9"},
        {"UnicodeURLEncode: 255 takes the u form", unicodeEncode, L"\u00FF", L"%uff"},
        {"UnicodeURLEncode: no leading zeros", unicodeEncode, L"\u0100", L"%u100"},
        {"UnicodeURLEncode: Chinese", unicodeEncode, L"\u4E2D", L"%u4e2d"},
        {"UnicodeURLEncode: surrogate pair", unicodeEncode, L"\U0001F600", L"%ud83d%ude00"},
        {"UnicodeURLDecode: u form then two digits", unicodeDecode, L"%u4e2d%41", L"\u4E2DA"},
        {"UnicodeURLDecode: backslash u", unicodeDecode, L"\\u4E2D", L"\u4E2D"},
        {"UnicodeURLDecode: one digit", unicodeDecode, L"%4", L"%4"},
        {"UnicodeURLDecode: percent at the end", unicodeDecode, L"100%", L"100%"},
        {"UnicodeURLDecode: a path", unicodeDecode, L"C:\\temp", L"C:\\temp"},
        {"UnicodeURLDecode: three digits", unicodeDecode, L"%u123", L"%u123"},
        {"UnicodeURLDecode: stopping unit consumed", unicodeDecode, L"%u12G!", L"\u0012!"},
        {"UnicodeURLDecode: surrogates join", unicodeDecode, L"x%ud83d%ude00y", L"x\U0001F600y"},
        {"UnicodeURLDecode: text above U+FFFF kept", unicodeDecode, L"\U0001F600%41", L"\U0001F600A"},
        {"URLDecode: ANSI bytes", urlDecode, L"%D6%D0", L"\u4E2D"},
        {"URLDecode: plus stays", urlDecode, L"a+b", L"a+b"},
        {"URLDecode: upper and lower hex", urlDecode, L"%41%42%4a", L"ABJ"},
        {"URLDecode: percent at the end", urlDecode, L"100%", L"100%"},
        {"URLDecode: one character after percent", urlDecode, L"1%4", L"1%4"},
        {"URLDecode: %00 ends the text", urlDecode, L"a%00b", L"a"},
        {"UTF8URLDecode: UTF-8 bytes", utf8Decode, L"%E4%B8%AD", L"\u4E2D"},
        {"UTF8URLDecode: above U+FFFF", utf8Decode, L"%F0%9F%98%80", L"\U0001F600"},
        {"UTF8URLDecode: percent at the end", utf8Decode, L"5%", L"5%"},
        // Characters written as they are beside the escapes went through the ANSI bytes and came
        // out garbled ("文件" of an attachment's address).
        {"UTF8URLDecode: characters beside escapes", utf8Decode,
         L"/\u6587\u4EF6/r%C3%A9sum%C3%A9 \U0001F600.pdf", L"/\u6587\u4EF6/r\u00E9sum\u00E9 \U0001F600.pdf"},
        {"HTMLEncode: only above 255", htmlEncode, L"x&y<\u00E9\u4E2D", L"x&y<\u00E9&#20013;"},
        {"HTMLEncode: above U+FFFF as one reference", htmlEncode, L"\U0001F600", L"&#128512;"},
        {"HTMLDecode: references", htmlDecode, L"&#20013;&#65;", L"\u4E2DA"},
        {"HTMLDecode: no digits", htmlDecode, L"&#;", L"&#;"},
        {"HTMLDecode: no semicolon", htmlDecode, L"&#65x", L"&#65x"},
        {"HTMLDecode: digits at the end", htmlDecode, L"&#65", L"&#65"},
        {"HTMLDecode: named reference kept", htmlDecode, L"&amp;", L"&amp;"},
        {"HTMLDecode: hex reference kept", htmlDecode, L"&#x41;", L"&#x41;"},
        {"HTMLDecode: second ampersand starts nothing", htmlDecode, L"&&#65;", L"&&#65;"},
        {"HTMLDecode: ampersand at the end", htmlDecode, L"a&", L"a&"},
        {"HTMLDecode: above U+FFFF", htmlDecode, L"&#128512;", L"\U0001F600"},
        {"HTMLDecode: surrogate references join", htmlDecode, L"&#55357;&#56832;", L"\U0001F600"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.op(row.in).str(), row.out);
    }
}

TEST(COXStringEncoderURL, KeepCharactersAndHexPairs) {
    EXPECT_EQ(E::m_encodekeepchars.GetLength(), 74);
    EXPECT_EQ(E::x2c("4a"), 'J');
    EXPECT_EQ(E::x2c("D6"), static_cast<char>(0xD6));
    EXPECT_EQ(E::URLEncode(L"a b", 1).str(), E::URLEncode(L"a b", 0).str());
    // A form's field in its page's character set; no charset is the ANSI code page.
    EXPECT_EQ(E::URLEncode(L"\u4E2D a=&", 0, L"utf-8").str(), L"%E4%B8%AD%20a%3D%26");
    EXPECT_EQ(E::URLEncode(L"\u4E2D", 0, L"gbk").str(), L"%D6%D0");
    EXPECT_EQ(E::URLEncode(L"\u4E2D", 0, L"").str(), E::URLEncode(L"\u4E2D").str());
    // Every ASCII character survives each byte form and its decoder.
    std::wstring ascii;
    for (wchar_t c = 1; c < 0x80; ++c)
        ascii.push_back(c);
    ascii += L"\u4E2D\u00E9";
    EXPECT_EQ(E::URLDecode(E::URLEncode(ascii)).str(), ascii);
    std::wstring noBlank = ascii;  // a blank comes back as '+'
    std::erase(noBlank, L' ');
    EXPECT_EQ(E::UTF8URLDecode(E::UTF8URLEncode(noBlank)).str(), noBlank);
    EXPECT_EQ(E::UnicodeURLDecode(E::UnicodeURLEncode(ascii + L"\U0001F600")).str(), ascii + L"\U0001F600");
}

}  // namespace

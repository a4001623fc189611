// Charset names and code pages, conversions by code page, UTF-8.
#include "OrvoCmnDll/foundation/OXStringEncoder.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

constexpr UINT kUtf8CodePage = 65001;
// Windows' own number for "the ANSI code page, whichever it is".
constexpr UINT kAnsiCodePage = 0;

struct CharsetName {
    const wchar_t* name;
    const wchar_t* codePage;
};

// Charset names as pages and mail name them, with the code page each stands for.
constexpr CharsetName kCharsetNames[] = {
    {L"IBM037", L"037"},
    {L"IBM437", L"437"},
    {L"IBM500", L"500"},
    {L"asmo-708", L"708"},
    {L"dos-720", L"720"},
    {L"ibm737", L"737"},
    {L"ibm775", L"775"},
    {L"ibm850", L"850"},
    {L"ibm852", L"852"},
    {L"IBM855", L"855"},
    {L"ibm857", L"857"},
    {L"IBM00858", L"858"},
    {L"IBM860", L"860"},
    {L"ibm861", L"861"},
    {L"DOS-862", L"862"},
    {L"IBM863", L"863"},
    {L"IBM864", L"864"},
    {L"IBM865", L"865"},
    {L"cp866", L"866"},
    {L"ibm869", L"869"},
    {L"IBM870", L"870"},
    {L"windows-874", L"874"},
    {L"cp875", L"875"},
    {L"shift_jis", L"932"},
    {L"gb2312", L"936"},
    {L"ks_c_5601-1987", L"949"},
    {L"big5", L"950"},
    {L"IBM1026", L"1026"},
    {L"IBM01047", L"1047"},
    {L"IBM01140", L"1140"},
    {L"IBM01141", L"1141"},
    {L"IBM01142", L"1142"},
    {L"IBM01143", L"1143"},
    {L"IBM01144", L"1144"},
    {L"IBM01145", L"1145"},
    {L"IBM01146", L"1146"},
    {L"IBM01147", L"1147"},
    {L"IBM01148", L"1148"},
    {L"IBM01149", L"1149"},
    {L"utf-16", L"1200"},
    {L"UnicodeFFFE", L"1201"},
    {L"windows-1250", L"1250"},
    {L"windows-1251", L"1251"},
    {L"windows-1252", L"1252"},
    {L"windows-1253", L"1253"},
    {L"windows-1255", L"1255"},
    {L"windows-1256", L"1256"},
    {L"windows-1257", L"1257"},
    {L"windows-1258", L"1258"},
    {L"Johab", L"1361"},
    {L"macintosh", L"10000"},
    {L"x-mac-japanese", L"10001"},
    {L"x-mac-chinesetrad", L"10002"},
    {L"x-mac-korean", L"10003"},
    {L"x-mac-arabic", L"10004"},
    {L"x-mac-hebrew", L"10005"},
    {L"x-mac-greek", L"10006"},
    {L"x-mac-cyrillic", L"10007"},
    {L"x-mac-chinesesimp", L"10008"},
    {L"x-mac-romanian", L"10010"},
    {L"x-mac-ukrainian", L"10017"},
    {L"x-mac-thai", L"10021"},
    {L"x-mac-ce", L"10029"},
    {L"x-mac-icelandic", L"10079"},
    {L"x-mac-turkish", L"10081"},
    {L"x-mac-croatian", L"10082"},
    {L"utf-32", L"12000"},
    {L"utf-32BE", L"12001"},
    {L"x-Chinese_CNS", L"20000"},
    {L"x-cp20001", L"20001"},
    {L"x_Chinese-Eten", L"20002"},
    {L"x-cp20003", L"20003"},
    {L"x-cp20004", L"20004"},
    {L"x-cp20005", L"20005"},
    {L"x-IA5", L"20105"},
    {L"x-IA5-German", L"20106"},
    {L"x-IA5-Swedish", L"20107"},
    {L"x-IA5-Norwegian", L"20108"},
    {L"us-ascii", L"20127"},
    {L"x-cp20261", L"20261"},
    {L"x-cp20269", L"20269"},
    {L"IBM273", L"20273"},
    {L"IBM277", L"20277"},
    {L"IBM278", L"20278"},
    {L"IBM280", L"20280"},
    {L"IBM284", L"20284"},
    {L"IBM285", L"20285"},
    {L"IBM290", L"20290"},
    {L"IBM297", L"20297"},
    {L"IBM420", L"20420"},
    {L"IBM423", L"20423"},
    {L"IBM424", L"20424"},
    {L"x-EBCDIC-KoreanExtended", L"20833"},
    {L"IBM-Thai", L"20838"},
    {L"koi8-r", L"20866"},
    {L"IBM871", L"20871"},
    {L"IBM880", L"20880"},
    {L"IBM905", L"20905"},
    {L"IBM00924", L"20924"},
    {L"jis", L"20932"},
    {L"x-cp20936", L"20936"},
    {L"x-cp20949", L"20949"},
    {L"cp1025", L"21025"},
    {L"koi8-ru", L"21866"},
    {L"iso-8859-1", L"28591"},
    {L"iso-8859-2", L"28592"},
    {L"iso-8859-3", L"28593"},
    {L"iso-8859-4", L"28594"},
    {L"iso-8859-5", L"28595"},
    {L"iso-8859-6", L"28596"},
    {L"iso-8859-7", L"28597"},
    {L"iso-8859-8", L"28598"},
    {L"iso-8859-9", L"28599"},
    {L"iso-8859-13", L"28603"},
    {L"iso-8859-15", L"28605"},
    {L"x-Europa", L"29001"},
    {L"iso-8859-8-i", L"38598"},
    {L"csISO2022JP", L"50221"},
    {L"iso-2022-jp", L"50222"},
    {L"iso-2022-kr", L"50225"},
    {L"x-cp50227", L"50227"},
    {L"_autodetect", L"50932"},
    {L"euc-jp", L"51932"},
    {L"EUC-CN", L"51936"},
    {L"euc-kr", L"51949"},
    {L"hz-gb-2312", L"52936"},
    {L"GB18030", L"54936"},
    {L"x-iscii-de", L"57002"},
    {L"x-iscii-be", L"57003"},
    {L"x-iscii-ta", L"57004"},
    {L"x-iscii-te", L"57005"},
    {L"x-iscii-as", L"57006"},
    {L"x-iscii-or", L"57007"},
    {L"x-iscii-ka", L"57008"},
    {L"x-iscii-ma", L"57009"},
    {L"x-iscii-gu", L"57010"},
    {L"x-iscii-pa", L"57011"},
    {L"utf-7", L"65000"},
    {L"utf-8", L"65001"},
};

struct CodePageConverter {
    UINT codePage;
    const char* converter;
};

// The ICU converter of each code page ICU has, sorted by number. Missing here, so converting to
// empty output: 1361 (Johab), the Mac pages 10001-10005, 10008, 10010, 10017, 10021, 10079 and
// 10082, 20000-20005, 20105-20108 (IA5), 20261, 20269, 20423, 20833, 20880, 20905, 20924,
// 29001 and 50932 (_autodetect).
constexpr CodePageConverter kConverters[] = {
    {37, "ibm-37"},
    {437, "ibm-437"},
    {500, "ibm-500"},
    {708, "ASMO-708"},
    {720, "ibm-720"},
    {737, "ibm-737"},
    {775, "ibm-775"},
    {850, "ibm-850"},
    {852, "ibm-852"},
    {855, "ibm-855"},
    {857, "ibm-857"},
    {858, "ibm-858"},
    {860, "ibm-860"},
    {861, "ibm-861"},
    {862, "ibm-862"},
    {863, "ibm-863"},
    {864, "ibm-864"},
    {865, "ibm-865"},
    {866, "ibm-866"},
    {869, "ibm-869"},
    {870, "ibm-870"},
    {874, "windows-874"},
    {875, "ibm-875"},
    {932, "windows-932"},
    {936, "windows-936"},
    {949, "windows-949"},
    {950, "windows-950"},
    {1026, "ibm-1026"},
    {1047, "ibm-1047"},
    {1140, "ibm-1140"},
    {1141, "ibm-1141"},
    {1142, "ibm-1142"},
    {1143, "ibm-1143"},
    {1144, "ibm-1144"},
    {1145, "ibm-1145"},
    {1146, "ibm-1146"},
    {1147, "ibm-1147"},
    {1148, "ibm-1148"},
    {1149, "ibm-1149"},
    {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "windows-1252"},
    {1253, "windows-1253"},
    {1254, "windows-1254"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {10000, "macintosh"},
    {10006, "x-mac-greek"},
    {10007, "x-mac-cyrillic"},
    {10029, "x-mac-ce"},
    {10081, "x-mac-turkish"},
    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},
    {20127, "US-ASCII"},
    {20273, "ibm-273"},
    {20277, "ibm-277"},
    {20278, "ibm-278"},
    {20280, "ibm-280"},
    {20284, "ibm-284"},
    {20285, "ibm-285"},
    {20290, "ibm-290"},
    {20297, "ibm-297"},
    {20420, "ibm-420"},
    {20424, "ibm-424"},
    {20838, "ibm-838"},
    {20866, "KOI8-R"},
    {20871, "ibm-871"},
    {20932, "EUC-JP"},
    {20936, "GB2312"},
    {20949, "EUC-KR"},
    {21025, "ibm-1025"},
    {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},
    {50220, "ISO_2022,locale=ja,version=0"},
    // JIS7: reads half-width katakana in both the ESC ( I and the SO/SI form.
    {50221, "ISO_2022,locale=ja,version=3"},
    {50222, "ISO_2022,locale=ja,version=3"},
    {50225, "ISO_2022,locale=ko,version=0"},
    {50227, "ISO_2022,locale=zh,version=0"},
    {51932, "EUC-JP"},
    // GBK holds all of EUC-CN, and Windows reads 51936 as GBK.
    {51936, "windows-936"},
    {51949, "EUC-KR"},
    {52936, "HZ"},
    {54936, "GB18030"},
    {57002, "x-iscii-de"},
    {57003, "x-iscii-be"},
    {57004, "x-iscii-ta"},
    {57005, "x-iscii-te"},
    {57006, "x-iscii-as"},
    {57007, "x-iscii-or"},
    {57008, "x-iscii-ka"},
    {57009, "x-iscii-ma"},
    {57010, "x-iscii-gu"},
    {57011, "x-iscii-pa"},
    {65000, "UTF-7"},
    {65001, "UTF-8"},
};

// ICU's own name of the converter a name opens, or the name itself when ICU has no alias for it.
std::string CanonicalConverterName(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    const char* canonical = ucnv_getAlias(name, 0, &status);
    return U_SUCCESS(status) && canonical ? canonical : name;
}

// The number of the ANSI code page: the table's code page with the same converter, or 0.
UINT AnsiCodePageNumber() {
    thread_local std::string cachedName;
    thread_local UINT cachedNumber = kAnsiCodePage;
    std::string name = GetAnsiCodePage();
    if (name != cachedName) {
        std::string canonical = CanonicalConverterName(name.c_str());
        cachedNumber = kAnsiCodePage;
        for (const CodePageConverter& entry : kConverters) {
            if (CanonicalConverterName(entry.converter) == canonical) {
                cachedNumber = entry.codePage;
                break;
            }
        }
        cachedName = std::move(name);
    }
    return cachedNumber;
}

std::wstring_view UpToNul(std::wstring_view text) {
    return text.substr(0, std::min(text.find(L'\0'), text.size()));
}
std::string_view UpToZero(std::string_view bytes) {
    return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

std::wstring DecodeCodePage(std::string_view bytes, UINT codePage) {
    if (codePage == kAnsiCodePage)
        return AnsiToWide(bytes);
    if (codePage == kUtf8CodePage)
        return Utf8ToWide(bytes);
    const char* converter = COXStringEncoder::CodePageToConverterName(codePage);
    return converter ? CharsetToWide(bytes, converter) : std::wstring();
}

std::string EncodeCodePage(std::wstring_view text, UINT codePage) {
    if (codePage == kAnsiCodePage)
        return WideToAnsi(text);
    if (codePage == kUtf8CodePage)
        return WideToUtf8(text);
    const char* converter = COXStringEncoder::CodePageToConverterName(codePage);
    return converter ? WideToCharset(text, converter) : std::string();
}

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
char32_t JoinSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// UTF-8 bytes of one value: NUL gives none, a surrogate its three-byte form, a value beyond
// Unicode those of U+FFFD.
void AppendUtf8(std::string& out, char32_t c) {
    if (c == 0)
        return;
    if (c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF, nothing cut off.
bool IsStrictUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        size_t extra;
        char32_t c;
        char32_t min;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(bytes[i + k]);
            if (!IsContinuation(t))
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

const COXObject& COXStringEncoder::CharsetTable() {
    static const COXObject m_mapCharsetToCodePage = [] {
        COXObject table;
        for (const CharsetName& entry : kCharsetNames)
            table.SetAt(entry.name, entry.codePage);
        return table;
    }();
    return m_mapCharsetToCodePage;
}

UINT COXStringEncoder::CharsetToCodePage(const CString& charset) {
    if (charset.IsEmpty())
        return AnsiCodePageNumber();
    if (charset == L"EUC-JP")
        return 20932;
    CString value;
    if (CharsetTable().Lookup(charset, value) && !value.IsEmpty())
        return static_cast<UINT>(COXStringHelper::ParseINT(value));
    return AnsiCodePageNumber();
}

const char* COXStringEncoder::CodePageToConverterName(UINT codePage) {
    auto at =
        std::lower_bound(std::begin(kConverters), std::end(kConverters), codePage,
                         [](const CodePageConverter& entry, UINT number) { return entry.codePage < number; });
    return at != std::end(kConverters) && at->codePage == codePage ? at->converter : nullptr;
}

CString COXStringEncoder::mbcsToUnicode(const CStringA& bytes, const CString& charset) {
    if (bytes.IsEmpty())
        return CString();
    UINT codePage = charset.IsEmpty() ? kAnsiCodePage : CharsetToCodePage(charset);
    // The text ends at the first decoded NUL: at the first zero byte, except in the UTF-16 and
    // UTF-32 code pages, where zero bytes belong to the characters.
    std::wstring text = DecodeCodePage(bytes.view(), codePage);
    text.resize(UpToNul(text).size());
    return CString(std::move(text));
}

CStringA COXStringEncoder::unicodeToMbcs(const CString& text, const CString& charset) {
    std::wstring_view input = UpToNul(text.view());
    if (input.empty())
        return CStringA();
    UINT codePage = charset.IsEmpty() ? kAnsiCodePage : CharsetToCodePage(charset);
    return CStringA(EncodeCodePage(input, codePage));
}

CString COXStringEncoder::mbcsToCString(const CStringA& bytes, const CString& charset) {
    return mbcsToUnicode(bytes, charset);
}

CStringA COXStringEncoder::CStringToMbcs(const CString& text, const CString& charset) {
    return unicodeToMbcs(text, charset);
}

CStringA COXStringEncoder::wcharToUtf8(wchar_t ch) {
    std::string out;
    AppendUtf8(out, static_cast<char32_t>(ch));
    return CStringA(std::move(out));
}

CStringA COXStringEncoder::unicodeToUtf8(const CString& text) {
    std::wstring_view input = text.view();
    std::string out;
    out.reserve(input.size() * 3);
    for (size_t i = 0; i < input.size(); ++i) {
        char32_t c = static_cast<char32_t>(input[i]);
        if (IsHighSurrogate(c) && i + 1 < input.size() && IsLowSurrogate(static_cast<char32_t>(input[i + 1])))
            c = JoinSurrogates(c, static_cast<char32_t>(input[++i]));
        AppendUtf8(out, c);
    }
    return CStringA(std::move(out));
}

CStringA COXStringEncoder::CStringToUTF8(const CString& text) {
    return unicodeToUtf8(text);
}

CString COXStringEncoder::utf8ToUnicode(const CStringA& bytes) {
    std::string_view input = UpToZero(bytes.view());
    const size_t n = input.size();
    auto at = [&](size_t i) { return static_cast<unsigned char>(input[i]); };
    std::wstring out;
    out.reserve(n);
    auto emit = [&out](char32_t c) {
        // A surrogate pair written as two three-byte forms becomes one character.
        if (IsLowSurrogate(c) && !out.empty() && IsHighSurrogate(static_cast<char32_t>(out.back())))
            out.back() = static_cast<wchar_t>(JoinSurrogates(static_cast<char32_t>(out.back()), c));
        else
            out.push_back(static_cast<wchar_t>(c));
    };
    size_t i = 0;
    while (i < n) {
        unsigned char c = at(i);
        if (c < 0x80) {
            emit(c);
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            if (i + 1 >= n) {
                emit(0xFFFD);
                i += 1;
            } else {
                emit(((c & 0x3Fu) << 6) | (at(i + 1) & 0x3Fu));
                i += 2;
            }
        } else if ((c & 0xF0) == 0xE0) {
            // A sequence cut by the end gives what was read.
            char32_t unit = (c & 0x0Fu) << 12;
            size_t used = 1;
            if (i + 1 < n)
                unit |= (at(i + 1) & 0x3Fu) << 6, used = 2;
            if (i + 2 < n)
                unit |= at(i + 2) & 0x3Fu, used = 3;
            emit(unit);
            i += used;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < n && IsContinuation(at(i + 1)) &&
                   IsContinuation(at(i + 2)) && IsContinuation(at(i + 3))) {
            char32_t value = ((c & 0x07u) << 18) | ((at(i + 1) & 0x3Fu) << 12) | ((at(i + 2) & 0x3Fu) << 6) |
                             (at(i + 3) & 0x3Fu);
            if (value >= 0x10000 && value <= 0x10FFFF) {
                emit(value);
                i += 4;
            } else {
                emit(0xFFFD);
                i += 1;
            }
        } else {
            emit(0xFFFD);
            i += 1;
        }
    }
    out.resize(UpToNul(out).size());
    return CString(std::move(out));
}

CString COXStringEncoder::UTF8ToCString(const CStringA& bytes, int check) {
    if (check && !IsUTF8Encode(bytes))
        return mbcsToCString(bytes, CString());
    return utf8ToUnicode(bytes);
}

CStringA COXStringEncoder::mbcsToUtf8(const CStringA& bytes) {
    return unicodeToUtf8(mbcsToUnicode(bytes, CString()));
}

CStringA COXStringEncoder::utf8ToMbcs(const CStringA& bytes) {
    return unicodeToMbcs(utf8ToUnicode(bytes), CString());
}

CString COXStringEncoder::CStringToUnicode(const CString& text) {
    return text;
}

CString COXStringEncoder::UnicodeToCString(const CString& text) {
    return text;
}

int COXStringEncoder::IsUTF8Encode(const CStringA& bytes) {
    return !bytes.IsEmpty() && IsStrictUtf8(UpToZero(bytes.view())) ? 1 : 0;
}

int COXStringEncoder::IsUTF8Stream(const CStringA& bytes) {
    int expected = 0;
    bool allAscii = true;
    for (char ch : UpToZero(bytes.view())) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80)
            allAscii = false;
        if (expected > 0) {
            if (!IsContinuation(b))
                return 0;
            --expected;
        } else if (b < 0x80) {
            continue;
        } else if (b >= 0xC0 && b <= 0xDF) {
            expected = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            expected = 2;
        } else if (b >= 0xF0 && b <= 0xF7) {
            expected = 3;
        } else if (b == 0xFC || b == 0xFD) {
            expected = 5;
        } else if (b >= 0xF8) {
            expected = 4;
        } else {
            return 0;
        }
    }
    return expected == 0 && !allAscii ? 1 : 0;
}

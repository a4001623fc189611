// Charset names and the code pages behind them.
#include <unicode/ucnv.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

// Windows' own number for "the ANSI code page, whichever it is".
constexpr UINT kAnsiCodePage = 0;

// Both members are wide text because CharsetTable hands the pairs straight to a COXObject. The
// number stays text there and becomes a UINT only when CharsetToCodePage parses a found value.
struct CharsetName {
    const wchar_t* name;
    const wchar_t* codePage;
};

// Charset names as pages and mail name them, with the code page each stands for.
// clang-format off
constexpr CharsetName kCharsetNames[] = {
    {L"IBM037", L"037"}, {L"IBM437", L"437"}, {L"IBM500", L"500"}, {L"asmo-708", L"708"},
    {L"dos-720", L"720"}, {L"ibm737", L"737"}, {L"ibm775", L"775"}, {L"ibm850", L"850"}, {L"ibm852", L"852"},
    {L"IBM855", L"855"}, {L"ibm857", L"857"}, {L"IBM00858", L"858"}, {L"IBM860", L"860"}, {L"ibm861", L"861"},
    {L"DOS-862", L"862"}, {L"IBM863", L"863"}, {L"IBM864", L"864"}, {L"IBM865", L"865"}, {L"cp866", L"866"},
    {L"ibm869", L"869"}, {L"IBM870", L"870"}, {L"windows-874", L"874"}, {L"cp875", L"875"},
    {L"shift_jis", L"932"}, {L"gb2312", L"936"}, {L"ks_c_5601-1987", L"949"}, {L"big5", L"950"},
    {L"IBM1026", L"1026"}, {L"IBM01047", L"1047"}, {L"IBM01140", L"1140"}, {L"IBM01141", L"1141"},
    {L"IBM01142", L"1142"}, {L"IBM01143", L"1143"}, {L"IBM01144", L"1144"}, {L"IBM01145", L"1145"},
    {L"IBM01146", L"1146"}, {L"IBM01147", L"1147"}, {L"IBM01148", L"1148"}, {L"IBM01149", L"1149"},
    {L"utf-16", L"1200"}, {L"UnicodeFFFE", L"1201"}, {L"windows-1250", L"1250"}, {L"windows-1251", L"1251"},
    {L"windows-1252", L"1252"}, {L"windows-1253", L"1253"}, {L"windows-1255", L"1255"},
    {L"windows-1256", L"1256"}, {L"windows-1257", L"1257"}, {L"windows-1258", L"1258"}, {L"Johab", L"1361"},
    {L"macintosh", L"10000"}, {L"x-mac-japanese", L"10001"}, {L"x-mac-chinesetrad", L"10002"},
    {L"x-mac-korean", L"10003"}, {L"x-mac-arabic", L"10004"}, {L"x-mac-hebrew", L"10005"},
    {L"x-mac-greek", L"10006"}, {L"x-mac-cyrillic", L"10007"}, {L"x-mac-chinesesimp", L"10008"},
    {L"x-mac-romanian", L"10010"}, {L"x-mac-ukrainian", L"10017"}, {L"x-mac-thai", L"10021"},
    {L"x-mac-ce", L"10029"}, {L"x-mac-icelandic", L"10079"}, {L"x-mac-turkish", L"10081"},
    {L"x-mac-croatian", L"10082"}, {L"utf-32", L"12000"}, {L"utf-32BE", L"12001"},
    {L"x-Chinese_CNS", L"20000"}, {L"x-cp20001", L"20001"}, {L"x_Chinese-Eten", L"20002"},
    {L"x-cp20003", L"20003"}, {L"x-cp20004", L"20004"}, {L"x-cp20005", L"20005"}, {L"x-IA5", L"20105"},
    {L"x-IA5-German", L"20106"}, {L"x-IA5-Swedish", L"20107"}, {L"x-IA5-Norwegian", L"20108"},
    {L"us-ascii", L"20127"}, {L"x-cp20261", L"20261"}, {L"x-cp20269", L"20269"}, {L"IBM273", L"20273"},
    {L"IBM277", L"20277"}, {L"IBM278", L"20278"}, {L"IBM280", L"20280"}, {L"IBM284", L"20284"},
    {L"IBM285", L"20285"}, {L"IBM290", L"20290"}, {L"IBM297", L"20297"}, {L"IBM420", L"20420"},
    {L"IBM423", L"20423"}, {L"IBM424", L"20424"}, {L"x-EBCDIC-KoreanExtended", L"20833"},
    {L"IBM-Thai", L"20838"}, {L"koi8-r", L"20866"}, {L"IBM871", L"20871"}, {L"IBM880", L"20880"},
    {L"IBM905", L"20905"}, {L"IBM00924", L"20924"}, {L"jis", L"20932"}, {L"x-cp20936", L"20936"},
    {L"x-cp20949", L"20949"}, {L"cp1025", L"21025"}, {L"koi8-ru", L"21866"}, {L"iso-8859-1", L"28591"},
    {L"iso-8859-2", L"28592"}, {L"iso-8859-3", L"28593"}, {L"iso-8859-4", L"28594"},
    {L"iso-8859-5", L"28595"}, {L"iso-8859-6", L"28596"}, {L"iso-8859-7", L"28597"},
    {L"iso-8859-8", L"28598"}, {L"iso-8859-9", L"28599"}, {L"iso-8859-13", L"28603"},
    {L"iso-8859-15", L"28605"}, {L"x-Europa", L"29001"}, {L"iso-8859-8-i", L"38598"},
    {L"csISO2022JP", L"50221"}, {L"iso-2022-jp", L"50222"}, {L"iso-2022-kr", L"50225"},
    {L"x-cp50227", L"50227"}, {L"_autodetect", L"50932"}, {L"euc-jp", L"51932"}, {L"EUC-CN", L"51936"},
    {L"euc-kr", L"51949"}, {L"hz-gb-2312", L"52936"}, {L"GB18030", L"54936"}, {L"x-iscii-de", L"57002"},
    {L"x-iscii-be", L"57003"}, {L"x-iscii-ta", L"57004"}, {L"x-iscii-te", L"57005"},
    {L"x-iscii-as", L"57006"}, {L"x-iscii-or", L"57007"}, {L"x-iscii-ka", L"57008"},
    {L"x-iscii-ma", L"57009"}, {L"x-iscii-gu", L"57010"}, {L"x-iscii-pa", L"57011"}, {L"utf-7", L"65000"},
    {L"utf-8", L"65001"},
    // Other names pages give the same character sets (the labels browsers read); gbk and its
    // other names stay with the ANSI code page.
    {L"utf8", L"65001"}, {L"unicode-1-1-utf-8", L"65001"}, {L"x-unicode20utf8", L"65001"},
    {L"utf-16le", L"1200"}, {L"utf-16be", L"1201"},
    {L"cp1252", L"1252"}, {L"x-cp1252", L"1252"}, {L"latin1", L"1252"}, {L"l1", L"1252"},
    {L"iso8859-1", L"1252"}, {L"iso88591", L"1252"}, {L"iso_8859-1", L"1252"}, {L"iso_8859-1:1987", L"1252"},
    {L"iso-ir-100", L"1252"}, {L"csisolatin1", L"1252"}, {L"ibm819", L"1252"}, {L"cp819", L"1252"},
    {L"ascii", L"1252"}, {L"ansi_x3.4-1968", L"1252"}, {L"windows-1254", L"1254"},
    {L"latin2", L"28592"}, {L"iso8859-2", L"28592"}, {L"latin5", L"28599"}, {L"iso8859-9", L"28599"},
    {L"iso8859-15", L"28605"}, {L"latin9", L"28605"}, {L"iso8859-5", L"28595"}, {L"iso8859-7", L"28597"},
    {L"koi8", L"20866"}, {L"koi8_r", L"20866"}, {L"koi8-u", L"21866"}, {L"ibm866", L"866"},
    {L"sjis", L"932"}, {L"x-sjis", L"932"}, {L"ms_kanji", L"932"}, {L"ms932", L"932"},
    {L"windows-31j", L"932"}, {L"csshiftjis", L"932"}, {L"x-euc-jp", L"51932"},
    {L"big5-hkscs", L"950"}, {L"cn-big5", L"950"}, {L"x-x-big5", L"950"}, {L"csbig5", L"950"},
    {L"windows-949", L"949"}, {L"ks_c_5601-1989", L"949"}, {L"ksc5601", L"949"}, {L"korean", L"949"},
    {L"cseuckr", L"51949"}, {L"tis-620", L"874"}, {L"iso-8859-11", L"874"},
};
// clang-format on

struct CodePageConverter {
    // The number is the sort key that CodePageToConverterName searches by, so a new entry goes in
    // at its numeric place and not at the end. The names are narrow because ICU's converter
    // functions take char strings.
    UINT codePage;
    const char* converter;
};

// The ICU converter of each code page ICU has, sorted by number. Missing here, so converting to
// empty output: 1361 (Johab), the Mac pages 10001-10005, 10008, 10010, 10017, 10021, 10079 and
// 10082, 20000-20005, 20105-20108 (IA5), 20261, 20269, 20423, 20833, 20880, 20905, 20924,
// 29001 and 50932 (_autodetect).
// clang-format off
constexpr CodePageConverter kConverters[] = {
    {37, "ibm-37"}, {437, "ibm-437"}, {500, "ibm-500"}, {708, "ASMO-708"}, {720, "ibm-720"}, {737, "ibm-737"},
    {775, "ibm-775"}, {850, "ibm-850"}, {852, "ibm-852"}, {855, "ibm-855"}, {857, "ibm-857"},
    {858, "ibm-858"}, {860, "ibm-860"}, {861, "ibm-861"}, {862, "ibm-862"}, {863, "ibm-863"},
    {864, "ibm-864"}, {865, "ibm-865"}, {866, "ibm-866"}, {869, "ibm-869"}, {870, "ibm-870"},
    {874, "windows-874"}, {875, "ibm-875"}, {932, "windows-932"}, {936, "windows-936"}, {949, "windows-949"},
    {950, "windows-950"}, {1026, "ibm-1026"}, {1047, "ibm-1047"}, {1140, "ibm-1140"}, {1141, "ibm-1141"},
    {1142, "ibm-1142"}, {1143, "ibm-1143"}, {1144, "ibm-1144"}, {1145, "ibm-1145"}, {1146, "ibm-1146"},
    {1147, "ibm-1147"}, {1148, "ibm-1148"}, {1149, "ibm-1149"}, {1200, "UTF-16LE"}, {1201, "UTF-16BE"},
    {1250, "windows-1250"}, {1251, "windows-1251"}, {1252, "windows-1252"}, {1253, "windows-1253"},
    {1254, "windows-1254"}, {1255, "windows-1255"}, {1256, "windows-1256"}, {1257, "windows-1257"},
    {1258, "windows-1258"}, {10000, "macintosh"}, {10006, "x-mac-greek"}, {10007, "x-mac-cyrillic"},
    {10029, "x-mac-ce"}, {10081, "x-mac-turkish"}, {12000, "UTF-32LE"}, {12001, "UTF-32BE"},
    {20127, "US-ASCII"}, {20273, "ibm-273"}, {20277, "ibm-277"}, {20278, "ibm-278"}, {20280, "ibm-280"},
    {20284, "ibm-284"}, {20285, "ibm-285"}, {20290, "ibm-290"}, {20297, "ibm-297"}, {20420, "ibm-420"},
    {20424, "ibm-424"}, {20838, "ibm-838"}, {20866, "KOI8-R"}, {20871, "ibm-871"}, {20932, "EUC-JP"},
    {20936, "GB2312"}, {20949, "EUC-KR"}, {21025, "ibm-1025"}, {21866, "KOI8-U"}, {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {38598, "ISO-8859-8"},
    {50220, "ISO_2022,locale=ja,version=0"},
    // JIS7: reads half-width katakana in both the ESC ( I and the SO/SI form.
    {50221, "ISO_2022,locale=ja,version=3"}, {50222, "ISO_2022,locale=ja,version=3"},
    {50225, "ISO_2022,locale=ko,version=0"}, {50227, "ISO_2022,locale=zh,version=0"}, {51932, "EUC-JP"},
    // GBK holds all of EUC-CN, and Windows reads 51936 as GBK.
    {51936, "windows-936"}, {51949, "EUC-KR"}, {52936, "HZ"}, {54936, "GB18030"}, {57002, "x-iscii-de"},
    {57003, "x-iscii-be"}, {57004, "x-iscii-ta"}, {57005, "x-iscii-te"}, {57006, "x-iscii-as"},
    {57007, "x-iscii-or"}, {57008, "x-iscii-ka"}, {57009, "x-iscii-ma"}, {57010, "x-iscii-gu"},
    {57011, "x-iscii-pa"}, {65000, "UTF-7"}, {65001, "UTF-8"},
};
// clang-format on
static_assert(std::is_sorted(std::begin(kConverters), std::end(kConverters),
                             [](const CodePageConverter& a, const CodePageConverter& b) {
                                 // A strict comparison, so the assertion proves order but not
                                 // uniqueness: two entries with one number would compile, and the
                                 // binary search would then return the first of them.
                                 return a.codePage < b.codePage;
                             }));

// ICU's own name of the converter a name opens, or the name itself when ICU has no alias for it.
std::string CanonicalConverterName(const char* name) {
    // ICU functions return at once when the status they are given already holds a failure, so it
    // has to start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    // Alias 0 is the converter's canonical name. ICU owns the returned text; it is copied into the
    // std::string below and must not be freed.
    const char* canonical = ucnv_getAlias(name, 0, &status);
    // A name ICU doesn't know gives a null pointer, which std::string can't be built from, hence
    // the test of the pointer beside the status. Falling back to the name itself still lets two
    // equal unknown names compare equal in AnsiCodePageNumber.
    return U_SUCCESS(status) && canonical ? canonical : name;
}

// The number of the ANSI code page: the table's code page with the same converter, or 0.
UINT AnsiCodePageNumber() {
    // The scan below asks ICU for an alias per table entry, so its result is kept. Each thread has
    // its own copy, which makes a lock unnecessary.
    thread_local std::string cachedName;
    thread_local UINT cachedNumber = kAnsiCodePage;
    // The name is read on every call and compared with the cached one, so a change of the ANSI
    // code page is noticed at the next call.
    std::string name = GetAnsiCodePage();
    if (name != cachedName) {
        std::string canonical = CanonicalConverterName(name.c_str());
        // Back to 0 before the scan; otherwise a name without a matching entry would inherit the
        // number of the name cached before it.
        cachedNumber = kAnsiCodePage;
        for (const CodePageConverter& entry : kConverters) {
            // Comparing canonical names on both sides lets different aliases of one converter
            // match. Some converters serve several entries, and the first, which has the lowest
            // number, wins: windows-936 gives 936 and not 51936, and EUC-JP gives 20932 and not
            // 51932.
            if (CanonicalConverterName(entry.converter) == canonical) {
                cachedNumber = entry.codePage;
                break;
            }
        }
        // Stored for a failed search too, so an ANSI code page that the table lacks isn't searched
        // for again on each call.
        cachedName = std::move(name);
    }
    return cachedNumber;
}

}  // namespace

// The object is built on the first call and then shared by reference for the rest of the run. C++
// guarantees that the static is initialised once even when several threads arrive together, and
// callers only get const access, so nothing changes it afterwards.
const COXObject& COXStringEncoder::CharsetTable() {
    static const COXObject m_mapCharsetToCodePage = [] {
        COXObject table;
        for (const CharsetName& entry : kCharsetNames)
            table.SetAt(entry.name, entry.codePage);
        return table;
    }();
    return m_mapCharsetToCodePage;
}

// Names without a usable entry get the ANSI code page, the same answer as an empty name, so the
// result alone doesn't tell whether the charset was recognised. IsKnownCharset answers that. The
// result can be 0 when the ANSI code page itself has no number in kConverters.
UINT COXStringEncoder::CharsetToCodePage(const CString& charset) {
    if (charset.IsEmpty())
        return AnsiCodePageNumber();
    // Has to come before the lookup, because the table's euc-jp entry stands for 51932. Both
    // numbers lead to the EUC-JP converter in kConverters, but callers that compare code pages see
    // the difference.
    if (charset == L"EUC-JP")
        return 20932;
    CString value;
    // An entry with an empty value counts as absent and falls through to the ANSI code page, as in
    // IsKnownCharset.
    if (CharsetTable().Lookup(charset, value) && !value.IsEmpty())
        return static_cast<UINT>(COXStringHelper::ParseINT(value));
    return AnsiCodePageNumber();
}

// Turns the label a page gives into the charset name to read it with. The name may be that of a
// larger character set which contains the labelled one, so that characters outside the strict set
// still decode. An unrecognised label gives an empty string, which leaves the choice to the
// caller.
CString COXStringEncoder::PageCharset(const CString& charset) {
    CString name(charset);
    // Trimmed before the comparisons, so that a label such as " gbk " is recognised; the names
    // that are passed through also come back trimmed.
    name.Trim();
    // These names are not in kCharsetNames, so the IsKnownCharset test below would reject them.
    // They have to be handled before it.
    for (const wchar_t* gbk : {L"gbk", L"x-gbk", L"cp936", L"ms936", L"windows-936"})
        if (name.CompareNoCase(gbk) == 0)
            return L"GB18030";
    // Without this test CharsetToCodePage would answer an unknown label with the ANSI code page,
    // and the label could pass as a real charset.
    if (!IsKnownCharset(name))
        return CString();
    const UINT codePage = CharsetToCodePage(name);
    // gb2312 arrives here as 936 and EUC-CN as 51936. Testing the number and not the name covers
    // each label that the table maps to either.
    if (codePage == 936 || codePage == 51936)
        return L"GB18030";  // gb2312 pages hold GBK's characters and GB18030's four-byte ones too
    // Reached through euc-kr and cseuckr. Labels mapped to 949, such as ks_c_5601-1987, need no
    // replacement and are returned under their own name.
    if (codePage == 51949)
        return L"windows-949";  // Korean pages labelled EUC-KR use its extended syllables too
    // Browsers read these two labels as windows-1252 as well. It differs from ISO-8859-1 only in
    // the bytes 0x80 to 0x9F: 0x93 is an opening curly quote in windows-1252 but a control
    // character in ISO-8859-1.
    return codePage == 28591 || codePage == 20127 ? CString(L"windows-1252") : name;
}

// Accepts just the names that CharsetToCodePage resolves without its ANSI fallback, so the two
// conditions have to change together. A result of 1 doesn't promise a converter: x-IA5 is known
// here as 20105, yet CodePageToConverterName(20105) gives null.
int COXStringEncoder::IsKnownCharset(const CString& charset) {
    CString value;
    return !charset.IsEmpty() &&
                   (charset == L"EUC-JP" || (CharsetTable().Lookup(charset, value) && !value.IsEmpty()))
               ? 1
               : 0;
}

// The result points to a literal in the table, so it stays valid for the whole run and the caller
// must not free it. Null means that there is no converter for the number; 0, the ANSI code page,
// is one such number and has to be resolved beforehand.
const char* COXStringEncoder::CodePageToConverterName(UINT codePage) {
    // lower_bound gives the first entry that is not below the number, which needn't be the number
    // itself: 1361 lands on the entry of 10000. That is why the result is compared once more.
    auto at =
        std::lower_bound(std::begin(kConverters), std::end(kConverters), codePage,
                         [](const CodePageConverter& entry, UINT number) { return entry.codePage < number; });
    // The end test comes first because a number above 65001 leaves nothing to dereference.
    return at != std::end(kConverters) && at->codePage == codePage ? at->converter : nullptr;
}

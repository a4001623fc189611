// The basic rule helpers, as tables of cases.
#include <gtest/gtest.h>

#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoNetLib/URLItem.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "SpiderModTestSupport.h"

namespace {

// One row for the helpers that take a text and return a text. The expected value is compared by
// content with the CString the helper returns.
struct TextCase {
    const char* name;
    const wchar_t* input;
    const wchar_t* expected;
};

// Cases that create site or filter objects with Make, or set application parameters, run on this
// fixture. The others use plain TEST under the suite name SpiderHelper, because GoogleTest does
// not let TEST and TEST_F share one suite name.
class SpiderHelperTest : public SpiderModTest {};

// No parameter is set here, so the values below are the fallbacks InitSpiderSiteDefault uses by
// itself. A changed fallback has to be changed here too.
TEST_F(SpiderHelperTest, SiteDefaultsWithoutParameters) {
    EXPECT_EQ(COvSpiderHelper::InitSpiderSiteDefault(nullptr), 0);
    auto site = Make<IOXSpiderSite>(6001);
    // The return value tells the two cases apart: 0 for no site, 1 for a site that was filled.
    // ASSERT ends the test here, as the checks below would only read an unfilled site.
    ASSERT_EQ(COvSpiderHelper::InitSpiderSiteDefault(site.get()), 1);
    EXPECT_EQ(site->GetEnableFlag(), 1);
    EXPECT_EQ(site->GetUseProxy(), 0);
    EXPECT_EQ(site->GetSpiderPeriod(), 1);
    EXPECT_EQ(site->GetManualLogon(), 1);
    EXPECT_EQ(site->GetAttFileSaveMode(), 2);
    EXPECT_EQ(site->GetAttFileSaveFolder(), L"spider");
    EXPECT_EQ(site->GetCompactAttFile(), 1);
    EXPECT_EQ(site->GetExtractAttFileMethod(), 0);
    EXPECT_EQ(site->GetSpiderCycVal(), 20);
    EXPECT_EQ(site->GetSpiderCycUnit(), 1);
    // The default list: the integer reading of the same parameter no longer stores empty text.
    EXPECT_EQ(site->GetExtractAttFileParam(), L"jpg;gif;bmp;jpeg;png;");
    EXPECT_EQ(site->GetSpiderOtherSite(), 0);
    EXPECT_EQ(site->GetSpiderFileExt(), L"htm;html;shtml;asp;jsp;php;txt;aspx;");
    EXPECT_EQ(site->GetSpiderOnlyFileExt(), 1);
    EXPECT_EQ(site->GetMaxSpiderDepth(), 1);
    EXPECT_EQ(site->GetTextAuthorTag(), L"作者;记者;编辑;录入;通讯员;");
    EXPECT_EQ(site->GetTextSourceTag(), L"来源;摘自;源于;出处;稿源;");
    EXPECT_EQ(site->GetTextPubDateTag(), L"发布日期;发布时间;发表时间;发表日期;发表于;");
}

TEST_F(SpiderHelperTest, SiteDefaultsFromParameters) {
    // Each row gives two parameter texts and the four site values that follow from them. The
    // attachment text also decides the method: "1" reads as a number and gives method 1, while
    // "rar;zip;" and the empty text give 0.
    struct Row {
        const char* name;
        const wchar_t* attExtensions;  // SPIDERATTFILEEXT
        const wchar_t* urlExtensions;  // SPIDERURLFILEEXT
        int method;
        const wchar_t* attParam;
        int onlyFileExt;
    } rows[] = {
        {"extension list", L"rar;zip;", L"htm;", 0, L"rar;zip;", 1},
        {"a number", L"1", L"htm;", 1, L"1", 1},
        {"empty texts", L"", L"", 0, L"", 0},
    };
    // All three parameters are set again in each pass, so no row sees what the row before it left.
    // They have to be set before InitSpiderSiteDefault, which reads them.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetAppUserParam(L"SPIDERATTFILEEXT", row.attExtensions);
        SetAppUserParam(L"SPIDERURLFILEEXT", row.urlExtensions);
        SetAppUserParam(L"SPIDERDEPTH", L"3");
        auto site = Make<IOXSpiderSite>(6001);
        COvSpiderHelper::InitSpiderSiteDefault(site.get());
        EXPECT_EQ(site->GetExtractAttFileMethod(), row.method);
        // The text is stored as it was given, also where it was read as a number: "1" gives method
        // 1 and the parameter text "1". An empty parameter stays empty and does not bring back the
        // default list.
        EXPECT_EQ(site->GetExtractAttFileParam(), row.attParam);
        EXPECT_EQ(site->GetSpiderFileExt(), row.urlExtensions);
        // The restriction to listed extensions follows the list: "htm;" switches it on, an empty
        // list switches it off.
        EXPECT_EQ(site->GetSpiderOnlyFileExt(), row.onlyFileExt);
        EXPECT_EQ(site->GetMaxSpiderDepth(), 3);
    }
}

// Blanks around the name are dropped (" utf-8 " gives 1), but the name must otherwise match whole:
// "UTF8" without the hyphen gives 0. That is also the answer for gb2312, for an empty name and for
// an unknown one, so 0 does not tell these apart.
TEST(SpiderHelper, WebSiteEncode) {
    const std::pair<const wchar_t*, int> rows[] = {
        {L"", 0},     {L"gb2312", 0},     {L" utf-8 ", 1},   {L"GBK", 2},
        {L"Big5", 3}, {L"iso-8859-1", 4}, {L"shift_jis", 0}, {L"UTF8", 0},
    };
    for (const auto& [name, code] : rows)
        EXPECT_EQ(COvSpiderHelper::GetWebSiteEncode(name), code) << CString(name).ToUtf8().GetString();
}

TEST(SpiderHelper, EncodeStringUsesTheNamedEncoder) {
    // The text holds a blank, a reserved character, a Chinese character and one above U+FFFF, so
    // that the encoders have something different to do with each.
    const CString text = L"a b&中😀";
    // The expected texts come from the encoders themselves, so this table proves which encoder a
    // mode picks and not what the encoder writes. Modes 0, 2, 7 and -1 hand the text back
    // unchanged.
    const std::pair<int, CString> rows[] = {
        {0, text},
        {1, COXStringEncoder::UnicodeURLEncode(text)},
        {2, text},
        {3, COXStringEncoder::UTF8URLEncode(text)},
        {4, COXStringEncoder::URLEncode(text, 0)},
        {5, COXStringEncoder::HTMLEncode(text)},
        {6, COXStringEncoder::UTF8NumEncode(text)},
        {7, text},
        {-1, text},
    };
    for (const auto& [mode, expected] : rows)
        EXPECT_EQ(COvSpiderHelper::EncodeString(text, mode), expected) << mode;
    // A literal result for mode 4: the blank becomes %20, the ampersand %26, and 中 its two GBK
    // bytes D6 D0, while plain letters stay.
    EXPECT_EQ(COvSpiderHelper::EncodeString(L"a b&中", 4), L"a%20b%26%D6%D0");
}

// The helper converts the text in place and answers 1 even when it leaves the text alone. Code 2
// converts from GBK and code 3 from Big5, but only if the third text is empty or null; with "x"
// there, code 2 changes nothing.
TEST(SpiderHelper, HtmlToCString) {
    const CString traditional = L"這個們";
    struct Row {
        const char* name;
        int code;
        const wchar_t* third;
        CString expected;
    } rows[] = {
        {"GBK to simplified", 2, L"", COXStringEncoder::GBKToGB(traditional)},
        {"Big5", 3, nullptr, COXStringEncoder::Big5ToGB(traditional)},
        {"other code", 1, L"", traditional},
        {"third text given", 2, L"x", traditional},
    };
    // This pins the converter with a literal. Without it, a GBKToGB that returned its input would
    // still satisfy the first row, whose expected text is made by the same function.
    EXPECT_EQ(COXStringEncoder::GBKToGB(traditional), L"这个们");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row, since the call overwrites its argument.
        CString text = traditional;
        EXPECT_EQ(COvSpiderHelper::HtmlToCString(row.code, text, row.third), 1);
        EXPECT_EQ(text, row.expected);
    }
}

// The extension is what follows the last dot of the last path piece. "file.tar.gz" gives "gz", the
// dot in "dir.old/page" does not count, and neither does the one in a bare host name. The query is
// not cut off, so "list.asp?id=3" gives "asp?id=3".
TEST(SpiderHelper, FileExtFromURL) {
    const TextCase rows[] = {
        {"picture keeps its case", L"http://a.com/img/p.JPG", L"JPG"},
        {"dot in a directory", L"http://a.com/dir.old/page", L""},
        {"query included", L"http://a.com/list.asp?id=3", L"asp?id=3"},
        {"no scheme", L"a.com/x/file.tar.gz", L"gz"},
        {"root", L"http://a.com", L""},
        {"trailing slash", L"http://a.com/x.y/", L""},
        {"empty", L"", L""},
    };
    for (const TextCase& row : rows)
        EXPECT_EQ(COvSpiderHelper::GetFileExtFromURL(row.input), row.expected) << row.name;
}

TEST(SpiderHelper, AbsoluteURL) {
    // The file name b.htm is dropped first, then ".." goes up from /x/y/ to /x/. A link with its
    // own scheme and host, as in the next check, ignores the base.
    EXPECT_EQ(COvSpiderHelper::GetAbsoluteURL(L"../c.htm", L"http://a.com/x/y/b.htm"),
              L"http://a.com/x/c.htm");
    EXPECT_EQ(COvSpiderHelper::GetAbsoluteURL(L"https://b.com/", L"http://a.com/"), L"https://b.com/");
}

// Builds an item with just an address and post data, the two parts these cases vary, and hashes
// it.
CString Hash(const wchar_t* url, const wchar_t* postData = L"") {
    CURLItem item;
    item.m_strURL = url;
    item.m_strPostData = postData;
    return COvSpiderHelper::MakeURLHash(item);
}

TEST(SpiderHelper, URLHash) {
    // Both hashes are made while the table is built. A row says whether two spellings count as the
    // same page, which is what the hash has to decide.
    struct Row {
        const char* name;
        CString a, b;
        bool equal;
    } rows[] = {
        {"case, scheme and trailing slashes", Hash(L"http://WWW.A.com/x//"), Hash(L"www.a.com/x"), true},
        {"https", Hash(L"https://a.com/x/"), Hash(L"a.com/x"), true},
        {"post data case", Hash(L"a.com/s", L"Q=1"), Hash(L"a.com/s", L"q=1"), true},
        {"post data differs", Hash(L"a.com/s", L"q=1"), Hash(L"a.com/s", L"q=2"), false},
        {"scheme inside a query", Hash(L"a.com/r?u=http://b.com"), Hash(L"a.com/r?u=b.com"), true},
        {"blank after a trailing slash", Hash(L"a.com/x/ "), Hash(L"a.com/x"), false},
        {"blank after a trailing slash keeps the slash", Hash(L"a.com/x/ "), Hash(L"a.com/x/ /"), true},
        // Outside GBK the characters no longer all read as "?".
        {"characters outside GBK", Hash(L"a.com/😀"), Hash(L"a.com/😁"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A SHA-1 value has 20 bytes, written as 40 hex digits.
        EXPECT_EQ(row.a.GetLength(), 40);
        EXPECT_EQ(row.a == row.b, row.equal);
    }
    // Each scheme is taken out in one pass from the left: what a removal joins stays.
    EXPECT_EQ(Hash(L"hthttp://tp://A.com"), DataEncrypt::COXDataEncrypt::MakeStringHash(L"http://a.com"));
    // Both schemes go, as each is found whole in the same pass.
    EXPECT_EQ(Hash(L"https://http://a.com"), DataEncrypt::COXDataEncrypt::MakeStringHash(L"a.com"));
    EXPECT_EQ(Hash(L"xhttps://a.com"), DataEncrypt::COXDataEncrypt::MakeStringHash(L"xa.com"));
    // Only http and https are removed; ftp stays and is merely put in lower case.
    EXPECT_EQ(Hash(L"FTP://a.com"), DataEncrypt::COXDataEncrypt::MakeStringHash(L"ftp://a.com"));
    // Leading blanks and trailing slashes go from the address, then the post data is added without
    // a separator and in lower case: " \ta.com/x//" with "P" is hashed as "a.com/xp".
    EXPECT_EQ(Hash(L" \ta.com/x//", L"P"), DataEncrypt::COXDataEncrypt::MakeStringHash(L"a.com/xp"));
    // Nothing left to hash gives the empty text.
    EXPECT_EQ(Hash(L"HTTP:///"), L"");
    EXPECT_EQ(Hash(L"", L""), L"");
    // SHA-1 of the GBK (GB18030) bytes, as code-page-936 installations stored it.
    EXPECT_EQ(Hash(L"http://A.com/中文?q=体育"), L"9C1DF23EAF312D4378DB9B50D6A3610E4F8E16D0");
    // GB18030 has a code for every Unicode character, so an emoji gets bytes of its own here and
    // does not turn into a question mark.
    EXPECT_EQ(Hash(L"a.com/😀"), L"9D98167EFCCDA77304D194332EA5E09FEB3D4E61");
}

// Each piece keeps the separator that ends it. A run of separators counts as one and leaves its
// first character, so "dir//f/" gives "dir/" and "f/"; separators at the very start give no piece.
TEST(SpiderHelper, SplitURLToPath) {
    struct Row {
        const char* name;
        const wchar_t* url;
        std::vector<CString> pieces;
    } rows[] = {
        {"address", L"http://a.com/b/c.htm", {L"http:/", L"a.com/", L"b/", L"c.htm"}},
        {"backslashes and runs", L"\\\\host\\dir//f/", {L"host\\", L"dir/", L"f/"}},
        {"separators only", L"//\\", {}},
        {"empty", L"", {}},
        {"line ends read as one", L"a\r\nb/", {L"a\nb/"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringArray pieces;
        // An entry put in beforehand shows that the helper appends and does not empty the caller's
        // array.
        pieces.Add(L"kept");
        COvSpiderHelper::SplitURLToPath(row.url, pieces);
        std::vector<CString> expected{L"kept"};
        expected.insert(expected.end(), row.pieces.begin(), row.pieces.end());
        EXPECT_EQ(std::vector<CString>(pieces.begin(), pieces.end()), expected);
    }
}

// Text encoded twice is decoded fully: "&amp;lt;" first gives "&lt;" and then "<". Names that are
// not known stay as written, a missing semicolon is accepted, and CR LF or a lone CR becomes LF.
// 128512 is hex 1F600, so such a number has to yield a character above U+FFFF.
TEST(SpiderHelper, ReplaceHtmlEntity) {
    const TextCase rows[] = {
        {"named, decimal and hex", L"a&lt;b&#62;c&#x41;", L"a<b>cA"},
        {"doubly encoded", L"&amp;lt;", L"<"},
        {"doubly encoded ampersand", L"&amp;amp;", L"&"},
        {"ampersand before a blank", L"Tom &amp; Jerry", L"Tom & Jerry"},
        {"unknown name", L"&nosuch; x", L"&nosuch; x"},
        {"encoded unknown name", L"&amp;nosuch;", L"&nosuch;"},
        {"bare ampersand", L"a & b &", L"a & b &"},
        {"without semicolon", L"&lt&gt", L"<>"},
        {"above U+FFFF", L"&#128512;&#x1F601;", L"😀😁"},
        {"line ends", L"a\r\nb\rc", L"a\nb\nc"},
        {"CJK untouched", L"中文&nbsp;", L"中文 "},
    };
    for (const TextCase& row : rows)
        EXPECT_EQ(COvSpiderHelper::ReplaceHtmlEntity(row.input), row.expected) << row.name;
}

// 1 means noise. Letters parted by digits or blanks are not added up: "ab1cd" has four letters and
// is noise, and so is "12 中 3 文", although "中文" in one run is not. One Chinese character alone is
// noise, but with a letter beside it ("a中") it is not. Emoji do not count as letters.
TEST(SpiderHelper, IsNoiseString) {
    const std::pair<const wchar_t*, int> rows[] = {
        {L"", 1},         {L"123,.!? ", 1}, {L"a中", 0},   {L"中", 1},    {L"中文", 0},
        {L"hello", 0},    {L"ab12", 1},     {L"ab1cd", 1}, {L"Ωmega", 0}, {L"12 中 3 文", 1},
        {L"ひらがな", 0}, {L"한국", 0},     {L"😀😀😀", 1},
    };
    for (const auto& [text, noise] : rows)
        EXPECT_EQ(COvSpiderHelper::IsNoiseString(text), noise) << CString(text).ToUtf8().GetString();
}

TEST_F(SpiderHelperTest, FilterKeywords) {
    auto filter = Make<ISpiderURLFilter>(6006);
    // The blank parts alternatives and the comma joins words that must all occur, in any order and
    // any case. So "News sport,live" finds /NEWS/1 by its first alternative and /live/sport by its
    // second, while /sport alone lacks "live" and fails.
    COXObject row = Row({{L"FilterKeywords", L"News sport,live"}});
    filter->InitProps(&row);
    const std::pair<const wchar_t*, int> rows[] = {
        {L"http://a.com/NEWS/1", 1},
        {L"http://a.com/live/sport", 1},
        {L"http://a.com/sport", 0},
        {L"", 0},
    };
    for (const auto& [text, found] : rows)
        EXPECT_EQ(COvSpiderHelper::CheckIsHasFilterKeyword(text, filter.get()), found)
            << CString(text).ToUtf8().GetString();
    EXPECT_EQ(COvSpiderHelper::CheckIsHasFilterKeyword(L"news", nullptr), 0);
}

TEST_F(SpiderHelperTest, RecordAttachmentNeedGather) {
    // Method 1 looks for each list entry anywhere in the address, in any case. Method 0 compares
    // file types, taken before the query or from its end: "get?id=3&f=c.png" counts as png,
    // "image.php?id=3" as php. Method 2 gathers nothing, even for an address that fits the list.
    struct Row {
        const char* name;
        const wchar_t* method;
        const wchar_t* extensions;
        const wchar_t* url;
        int gather;
    } rows[] = {
        {"list entry anywhere", L"1", L"jpg,rar", L"http://a/F.JPG?x=1", 1},
        {"list entry absent", L"1", L"jpg,rar", L"http://a/x.doc", 0},
        // Markers typed as the extension box shows its list matched nothing: ";" was no separator.
        {"markers with semicolons", L"1", L"/files/;/dl?id=;/img/", L"http://a/dl?id=7", 1},
        {"markers with semicolons, absent", L"1", L"/files/;/dl?id=;", L"http://a/a/7", 0},
        {"extension in the text", L"0", L"jpg;gif;", L"http://a/P.GIF", 1},
        {"extension not in the text", L"0", L"jpg;gif;", L"http://a/x.doc", 0},
        {"no extension", L"0", L"jpg;gif;", L"http://a/dir/", 0},
        {"other method", L"2", L"jpg", L"http://a/p.jpg", 0},
        {"query after the extension", L"0", L"jpg;gif;", L"http://a/p.jpg?w=800&h=600", 1},
        {"extension in the query", L"0", L"jpg;png;", L"http://a/get?id=3&f=c.png", 1},
        {"a script's page", L"0", L"jpg;gif;", L"http://a/image.php?id=3", 0},
    };
    EXPECT_EQ(COvSpiderHelper::IsRecordAttNeedGather(nullptr, L"http://a/p.jpg"), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto site = Make<IOXSpiderSite>(6001);
        // The leading colons are needed: inside this test the local struct Row hides the support
        // function of the same name.
        COXObject settings =
            ::Row({{L"ExtractAttFileMethod", row.method}, {L"ExtractAttFileParam", row.extensions}});
        site->InitProps(&settings);
        EXPECT_EQ(COvSpiderHelper::IsRecordAttNeedGather(site.get(), row.url), row.gather);
    }
}

// A picture (an img's address) is gathered as the site gathers pictures, also where its address
// names a script or no file type.
TEST_F(SpiderHelperTest, RecordPictureNeedGather) {
    // With method 0 an address that shows no picture type still counts, provided the list names a
    // picture type: image.php passes with "jpg;gif;" and fails with "zip;". A type that is shown
    // but not listed, such as webp, fails. With method 1 the markers must name a picture type
    // themselves, as ".jpg" does and "/files/" does not.
    struct Row {
        const char* name;
        const wchar_t* method;
        const wchar_t* extensions;
        const wchar_t* url;
        int gather;
    } rows[] = {
        {"query after the extension", L"0", L"jpg;gif;", L"http://a/p.JPG?w=800&h=600", 1},
        {"a script's picture", L"0", L"jpg;gif;", L"http://a/image.php?id=3", 1},
        {"no file name", L"0", L"png;", L"http://a/img/123", 1},
        {"another file type", L"0", L"jpg;gif;", L"http://a/p.webp?x=1", 0},
        {"the site gathers no pictures", L"0", L"zip;", L"http://a/image.php?id=3", 0},
        {"markers naming a picture type", L"1", L".jpg;/files/", L"http://a/image.aspx?id=3", 1},
        {"markers naming none", L"1", L"/files/", L"http://a/image.aspx?id=3", 0},
        {"other method", L"2", L"jpg", L"http://a/image.php?id=3", 0},
    };
    EXPECT_EQ(COvSpiderHelper::IsRecordPictureNeedGather(nullptr, L"http://a/image.php?id=3"), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto site = Make<IOXSpiderSite>(6001);
        COXObject settings =
            ::Row({{L"ExtractAttFileMethod", row.method}, {L"ExtractAttFileParam", row.extensions}});
        site->InitProps(&settings);
        // For image.php?id=3 and the list "jpg;gif;" this answers 1 where IsRecordAttNeedGather
        // above answers 0. The caller has to know whether the address came from a picture or from
        // a link.
        EXPECT_EQ(COvSpiderHelper::IsRecordPictureNeedGather(site.get(), row.url), row.gather);
    }
}

TEST(SpiderHelper, IsPictureFile) {
    // "jpeg" counts in any case, as the file-type action takes it.
    const std::pair<const wchar_t*, int> rows[] = {{L"jpg", 1}, {L"JPEG", 1}, {L"Gif", 1}, {L"png", 1},
                                                   {L"bmp", 1}, {L"tif", 0},  {L"jp", 0},  {L"", 0}};
    for (const auto& [extension, picture] : rows)
        EXPECT_EQ(COvSpiderHelper::IsPictureFile(extension), picture)
            << CString(extension).ToUtf8().GetString();
}

TEST(SpiderHelper, ParameterLists) {
    COXObject bag;
    // Names and values are trimmed, and a pair is parted at its first "=", so b gets "2=3". The
    // piece "=x" has no name and "novalue" has no "=", so neither is stored and the count stays 2.
    EXPECT_EQ(COvSpiderHelper::InitParamsToProps(L"a = 1 ;=x;b=2=3;novalue", &bag), 1);
    EXPECT_EQ(bag.GetCount(), 2);
    EXPECT_EQ(bag.GetValue(L"A"), L"1");
    EXPECT_EQ(bag.GetValue(L"b"), L"2=3");
    EXPECT_EQ(COvSpiderHelper::InitParamsToProps(L"", &bag), 0);
    EXPECT_EQ(COvSpiderHelper::InitParamsToProps(L";;", &bag), 0);
    // The answer 1 says that the list held some entry, not that a pair was stored. "x" has no "="
    // and still gives 1, while ";;" holds nothing and gives 0.
    EXPECT_EQ(COvSpiderHelper::InitParamsToProps(L"x", &bag), 1);

    COXObject params;
    // This parser differs from the one above. It keeps the blanks in names and values, and stores
    // a name without "=" with an empty value. The words &comma$ and &equa$ stand for ";" and "="
    // inside a value and are put back only after the split, so a becomes "a;b=c".
    EXPECT_EQ(COvSpiderHelper::ParseURLParamToProp(L"a=a&comma$b&equa$c;; b = x ;c;d=1=2", &params), 1);
    EXPECT_EQ(params.GetValue(L"A"), L"a;b=c");
    EXPECT_EQ(params.GetValue(L" B "), L" x ");
    EXPECT_EQ(params.GetValue(L"C"), L"");
    EXPECT_EQ(params.GetValue(L"D"), L"1=2");
    // The four are a, " b ", c and d. The count also proves that c was stored, since its empty
    // value alone would not show it; the empty piece between the two semicolons adds nothing.
    EXPECT_EQ(params.GetCount(), 4);
    EXPECT_EQ(COvSpiderHelper::ParseURLParamToProp(L"", &params), 0);
}

TEST(SpiderHelper, TableFieldByNameAndId) {
    CSysResObject resource;
    COXRecordSet rows;
    for (auto [id, name] : {std::pair{11, L"TITLE"}, std::pair{12, L"Content"}}) {
        // AddRecord answers the index of the new row, which GetAt turns into the row to fill.
        COXObject* row = rows.GetAt(rows.AddRecord(L""));
        row->SetAt(L"FieldID", CString(std::to_wstring(id)));
        row->SetAt(L"FieldName", name);
        row->SetAt(L"FieldType", L"0");
    }
    ASSERT_EQ(resource.LoadTableFields(&rows), 1);
    ISysTableField* title = COvSpiderHelper::GetTableField(&resource, L"title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetFieldID(), 11);
    // The two overloads must lead to the same field object, so the pointers are compared. Names
    // match in any case: "CONTENT" finds the field loaded as "Content".
    EXPECT_EQ(COvSpiderHelper::GetTableField(&resource, 12),
              COvSpiderHelper::GetTableField(&resource, L"CONTENT"));
    EXPECT_EQ(COvSpiderHelper::GetTableField(&resource, L"missing"), nullptr);
    EXPECT_EQ(COvSpiderHelper::GetTableField(&resource, 99), nullptr);
    EXPECT_EQ(COvSpiderHelper::GetTableField(nullptr, 11), nullptr);
}

TEST(SpiderHelper, RecognitionOptions) {
    COvSpiderHelper::EnableAutoRegFaileUseHtml(1, 3);
    EXPECT_EQ(COvSpiderHelper::m_bRegFailUseHtml.load(), 1);
    EXPECT_EQ(COvSpiderHelper::m_nRegFailUseWhat.load(), 3);
    // The options are static and outlive this test, so they are set back to 0 for whatever runs
    // later in the same process.
    COvSpiderHelper::EnableAutoRegFaileUseHtml(0, 0);
}

}  // namespace

// A site's header lines added to a request's: a name the request sends already is not sent twice.
TEST(SpiderHelper, SiteHeaderLinesJoinARequestsOwn) {
    // Names are compared without case, and a name that is already there wins, whether it came from
    // the request or from an earlier site line. Lines are trimmed and each added one ends in CR
    // LF. A last request line without an end gets one first, or "X-One: 1" would run into the
    // Referer. Lines with no colon or no name are dropped.
    struct Row {
        const char* name;
        const wchar_t* headers;
        const wchar_t* lines;
        const wchar_t* expected;
    } rows[] = {
        {"none", L"Referer:http://a/\r\n", L"", L"Referer:http://a/\r\n"},
        {"onto nothing", L"", L"X-Member: gold", L"X-Member: gold\r\n"},
        {"after the referrer", L"Referer:http://a/\r\n", L"X-Member: gold\r\nAccept-Language: de\r\n",
         L"Referer:http://a/\r\nX-Member: gold\r\nAccept-Language: de\r\n"},
        {"the request's own wins", L"Referer:http://a/\r\nx-member: silver\r\n",
         L"X-Member: gold\r\nreferer: http://b/\r\n", L"Referer:http://a/\r\nx-member: silver\r\n"},
        {"lone line ends and blanks", L"Referer:http://a/", L"\n  X-One: 1  \r\r\nX-Two: 2\n",
         L"Referer:http://a/\r\nX-One: 1\r\nX-Two: 2\r\n"},
        {"a line without a name", L"", L"no colon here\r\n: empty name\r\nX-One: 1", L"X-One: 1\r\n"},
        {"repeated in the site's own", L"", L"X-One: 1\r\nx-one: 2", L"X-One: 1\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The helper extends this text in place, so each row starts from its own copy.
        CString headers = row.headers;
        COvSpiderHelper::AddSiteHeaderLines(headers, row.lines);
        EXPECT_EQ(headers, CString(row.expected));
    }
}

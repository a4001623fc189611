// Page bodies to text: unpacking, the charset rules and the stand-in page charset detection;
// and the zlib layer on its own.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "common/ScratchFolder.h"

#include "NetTestSupport.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoNetLib/HttpBodyDecoder.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

const char* kHtml = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";

std::string Utf16(const CString& text, bool bigEndian) {
    std::u16string units = WideToUtf16(text.view());
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : units) {
        char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

TEST(HttpBodyDecoder, DecodingTable) {
    const CString chinese = Wide("中文网页");
    const std::string html = "<html><head><title>t</title></head><body>text body</body></html>";
    const std::string gbkPage =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
        "</head><body>" +
        Encoded(chinese, "GBK") + "</body></html>";
    struct Row {
        const char* name;
        std::string headers;
        std::string body;
        CString text;
    } rows[] = {
        {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: GZIP\r\n\r\n", GzipBytes(html), Wide(html)},
        {"zlib stream", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n", ZlibBytes(html), Wide(html)},
        {"raw deflate", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n", RawDeflateBytes(html),
         Wide(html)},
        {"gzip that is not gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n", html, Wide(html)},
        {"charset from the header", "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gb2312\r\n\r\n",
         Encoded(chinese, "GBK"), chinese},
        {"charset from META http-equiv", kHtml, gbkPage,
         Wide("<html><head><meta http-equiv=\"Content-Type\" "
              "content=\"text/html; charset=gb2312\"></head><body>") +
             chinese + L"</body></html>"},
        {"ANSI code page when nothing declares", kHtml, Encoded(chinese, "GB18030"), chinese},
        {"UTF-8 without declaration", kHtml, WideToUtf8(chinese.view()), chinese},
        {"wrong charset: the header says gb2312, the bytes are UTF-8",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gb2312\r\n\r\n", WideToUtf8(chinese.view()),
         chinese},
        {"UTF-16LE with a mark and a surrogate pair", kHtml, Utf16(Wide("页\xF0\x9F\x98\x80z"), false),
         Wide("\xEF\xBB\xBF页\xF0\x9F\x98\x80z")},
        {"UTF-16BE with a mark", kHtml, Utf16(Wide("ab"), true),
         Wide("\xEF\xBB\xBF"
              "ab")},
        {"UTF-16 up to a zero unit", kHtml, Utf16(Wide("ab"), false) + std::string("\0\0cd", 4),
         Wide("\xEF\xBB\xBF"
              "ab")},
        // A gb2312 page's four-byte GB18030 character was lost to U+FFFD, and so was a GBK page's
        // euro sign, the byte 0x80, which browsers read as GBK's.
        {"gb2312 in META: a four-byte character and the euro byte", kHtml,
         "<head><meta charset=\"gb2312\"></head>\x95\x32\x82\x36\xD6\xD0\x80\x81\x80",
         Wide("<head><meta charset=\"gb2312\"></head>\xF0\xA0\x80\x80\xE4\xB8\xAD\xE2\x82\xAC\xE4\xBA\x90")},
        {"gbk in the header: the euro byte",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\n\r\n", "5\x80 \xB1\xB1",
         Wide("5\xE2\x82\xAC \xE5\x8C\x97")},
        {"the euro byte in the ANSI code page", kHtml, "\xD6\xD0\xCE\xC4 \x80 5",
         Wide("\xE4\xB8\xAD\xE6\x96\x87 \xE2\x82\xAC 5")},
        // UTF-16 named by the header without a mark had its zero bytes dropped and the rest read
        // two bytes a character.
        {"UTF-16LE in the header, no mark",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-16le\r\n\r\n",
         std::string("<\0b\0>\0\xE9\0-N", 10), Wide("<b>\xC3\xA9\xE4\xB8\xAD")},
        {"UTF-16BE in the header, no mark",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-16BE\r\n\r\n",
         std::string("\0<\0b\0>\xD8\x3D\xDE\x00", 10), Wide("<b>\xF0\x9F\x98\x80")},
        {"UTF-16 in the header over bytes without a zero byte",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-16\r\n\r\n", "<b>caf\xC3\xA9</b>",
         Wide("<b>caf\xC3\xA9</b>")},
        {"zero bytes dropped", kHtml, std::string("a\0b\0\0c", 6), L"abc"},
        {"two bytes give nothing", kHtml, "ab", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString text;
        EXPECT_EQ(CHttpBodyDecoder::DecodeResponse(Wide(row.headers), row.body, 0, text), 1);
        EXPECT_EQ(text.str(), row.text.str());
    }
}

// A page declared UTF-8 with one stray byte was decoded whole in the ANSI code page ("Café"
// came out as "Caf茅"), at first always and then whenever it held fewer than eight well-formed
// multi-byte characters per bad byte. A declared page is read as UTF-8, each ill-formed piece one
// U+FFFD, whatever its length; only a GBK page labelled UTF-8 in its markup still falls back.
TEST(HttpBodyDecoder, DeclaredUtf8WithStrayBytes) {
    const std::string metaUtf8 =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
    const std::string headerUtf8 = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n";
    const std::string article = "Café … 東京 — 新闻中心：北京时间今天上午举行发布会";
    const CString gbkText = Wide("新闻中心：北京时间今天上午，国务院新闻办公室举行发布会");
    const std::string gbkBytes = Encoded(gbkText, "GBK");
    const CString fffd(L'\xFFFD');
    struct Row {
        const char* name;
        std::string headers;
        std::string body;
        CString text;
    } rows[] = {
        {"the page declares UTF-8, one stray byte in the title", kHtml,
         metaUtf8 + "<title>Caf\xE9 " + article + "</title></head><body>" + article + "</body></html>",
         Wide(metaUtf8 + "<title>Caf") + fffd +
             Wide(" " + article + "</title></head><body>" + article + "</body></html>")},
        {"the header declares UTF-8, a sequence cut short and a stray continuation byte", headerUtf8,
         article + " \xE4\xB8 x \x80 " + article,
         Wide(article + " ") + fffd + L" x " + fffd + Wide(" " + article)},
        {"a GBK page that declares UTF-8 falls back to the ANSI code page", kHtml,
         metaUtf8 + "</head><body>" + gbkBytes + "</body></html>",
         Wide(metaUtf8 + "</head><body>") + gbkText + L"</body></html>"},
        {"a stray byte beside two multi-byte characters", kHtml,
         metaUtf8 + "</head><body>\xC3\xA9\xC3\xA9\xB8</body></html>",
         Wide(metaUtf8 + "</head><body>\xC3\xA9\xC3\xA9") + fffd + L"</body></html>"},
        {"a short page with one bad byte, title included", kHtml,
         metaUtf8 + "<title>Un caf\xC3\xA9 \xE9 fin.</title></head><body>Un caf\xC3\xA9, une cr\xC3\xA8me "
                    "br\xC3\xBBl\xC3\xA9\x65 et un th\xC3\xA9 \xC3\xA0 la fin. \xE9 fin.</body></html>",
         Wide(metaUtf8 + "<title>Un café ") + fffd +
             Wide(" fin.</title></head><body>Un café, une crème brûlée et un thé à la fin. ") + fffd +
             L" fin.</body></html>"},
        {"a short page under a UTF-8 header", headerUtf8, "caf\xC3\xA9 \xE9 fin.",
         Wide("café ") + fffd + L" fin."},
        {"a GBK body under a UTF-8 header is read as UTF-8", headerUtf8, gbkBytes,
         CString(Utf8ToWide(gbkBytes))},
        // The page's own declaration of the charset its bytes are in wins over a wrong header.
        {"a GBK feed under a UTF-8 header declares GBK",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n\r\n",
         "<?xml version=\"1.0\" encoding=\"GBK\"?><rss><title>" + gbkBytes + "</title></rss>",
         Wide("<?xml version=\"1.0\" encoding=\"GBK\"?><rss><title>") + gbkText + L"</title></rss>"},
        {"a gb2312 page under a UTF-8 header", headerUtf8,
         "<html><head><meta charset=\"gb2312\"></head><body>" + gbkBytes + "</body></html>",
         Wide("<html><head><meta charset=\"gb2312\"></head><body>") + gbkText + L"</body></html>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString text;
        EXPECT_EQ(CHttpBodyDecoder::DecodeResponse(Wide(row.headers), row.body, 0, text), 1);
        EXPECT_EQ(text.str(), row.text.str());
    }
}

// Pages read as their browsers read them, where the charset rules gave the ANSI code page
// (GB18030) and so garbled text: a name other than the one of the code-page table (latin1, cp1252,
// utf8, sjis, x-x-big5); an ISO-8859-1 or US-ASCII page, whose bytes 0x80-0x9F browsers read in
// windows-1252 ("“quoted”" came out as two control characters); and a page beginning with the
// UTF-8 mark whose head declares another charset and whose bytes hold a stray byte.
TEST(HttpBodyDecoder, CharsetNamesAsBrowsersReadThem) {
    auto header = [](const std::string& charset) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=" + charset + "\r\n\r\n";
    };
    const CString latin = Wide("Café “quoted” – 5 €");
    const CString japanese = Wide("日本語のページ"), traditional = Wide("中文網頁"), korean = Wide("한국어");
    const std::string metaGbk = "<html><head><meta charset=\"gbk\"></head><body>";
    const char* kXmlLatin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const CString fffd(L'\xFFFD');
    struct Row {
        const char* name;
        std::string headers;
        std::string body;
        CString text;
    } rows[] = {
        {"latin1 in the header", header("latin1"), Encoded(latin, "windows-1252"), latin},
        {"cp1252 in the header", header("cp1252"), Encoded(latin, "windows-1252"), latin},
        {"iso-8859-1 in the header", header("ISO-8859-1"), Encoded(latin, "windows-1252"), latin},
        {"us-ascii in the header", header("us-ascii"), Encoded(latin, "windows-1252"), latin},
        {"iso-8859-1 in META http-equiv", kHtml,
         "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>" +
             Encoded(latin, "windows-1252"),
         Wide("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>") +
             latin},
        {"latin1 in META charset", kHtml,
         "<head><meta charset=latin1></head>" + Encoded(latin, "windows-1252"),
         Wide("<head><meta charset=latin1></head>") + latin},
        {"utf8 in the header, a stray byte", header("utf8"), "caf\xC3\xA9 \xE9 fin.",
         Wide("café ") + fffd + L" fin."},
        {"sjis in the header", header("sjis"), Encoded(japanese, "Shift_JIS"), japanese},
        {"x-x-big5 in the header", header("x-x-big5"), Encoded(traditional, "Big5"), traditional},
        {"euc-kr in META http-equiv", kHtml,
         "<head><meta http-equiv=\"content-type\" content=\"text/html;charset=euc-kr\"></head>" +
             Encoded(korean, "EUC-KR"),
         Wide("<head><meta http-equiv=\"content-type\" content=\"text/html;charset=euc-kr\"></head>") +
             korean},
        // Syllables beyond EUC-KR's 2,350, which Korean pages labelled EUC-KR write in their
        // extended form as browsers read it: "똠" came out as a replacement and a stray letter.
        {"euc-kr in the header, extended syllables", header("euc-kr"),
         Encoded(Wide("똠방각하 뷁"), "windows-949"), Wide("똠방각하 뷁")},
        {"cseuckr in META charset", kHtml,
         "<head><meta charset=cseuckr></head>" + Encoded(Wide("똠"), "windows-949"),
         Wide("<head><meta charset=cseuckr></head>똠")},
        // The header decides over the page's own declaration: a page served as windows-1252 that
        // said UTF-8 in its META was read as GBK ("Café" came out as "Caf閇"), one that said gbk
        // as GBK.
        {"windows-1252 in the header over a META utf-8", header("windows-1252"),
         "<head><meta charset=\"utf-8\"></head>" + Encoded(latin, "windows-1252"),
         Wide("<head><meta charset=\"utf-8\"></head>") + latin},
        {"iso-8859-1 in the header over a META gbk", header("\"iso-8859-1\""),
         metaGbk + Encoded(latin, "windows-1252"), Wide(metaGbk) + latin},
        {"a header charset unknown leaves the META's", header("x-none"),
         metaGbk + Encoded(traditional, "GBK"), Wide(metaGbk) + traditional},
        // An XML declaration was read only inside the head, where it never stands: an XHTML page
        // in windows-1252 came out as GBK ("d\xE9cl" as "d閏l"), a feed in gb2312 as the ANSI
        // code page only by chance.
        {"an XHTML page's XML declaration", "HTTP/1.1 200 OK\r\nContent-Type: application/xhtml+xml\r\n\r\n",
         std::string(kXmlLatin) + "<html><head><title>t</title></head><body>" +
             Encoded(latin, "windows-1252"),
         Wide(std::string(kXmlLatin) + "<html><head><title>t</title></head><body>") + latin},
        {"an HTML page opening with an XML declaration", kHtml,
         std::string(kXmlLatin) + "\n<html><head><title>t</title></head><body>" +
             Encoded(latin, "windows-1252"),
         Wide(std::string(kXmlLatin) + "\n<html><head><title>t</title></head><body>") + latin},
        {"a feed's XML declaration", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n",
         "<?xml version='1.0' encoding='big5'?><rss>" + Encoded(traditional, "Big5") + "</rss>",
         Wide("<?xml version='1.0' encoding='big5'?><rss>") + traditional + L"</rss>"},
        {"the UTF-8 mark over a META gbk, with a stray byte", kHtml,
         "\xEF\xBB\xBF" + metaGbk + "caf\xC3\xA9 \xFF</body></html>",
         Wide("\xEF\xBB\xBF" + metaGbk + "caf\xC3\xA9 ") + fffd + L"</body></html>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString text;
        EXPECT_EQ(CHttpBodyDecoder::DecodeResponse(Wide(row.headers), row.body, 0, text), 1);
        EXPECT_EQ(text.str(), row.text.str());
    }
}

// The charset a page was read in reaches the caller, who converts a page read in the ANSI code
// page by the site's encoding: no name came back, so a Big5 page read as Big5 was read again as
// Big5 bytes and came out garbled. A header naming gbk lost to a META utf-8 since the table does
// not list gbk; GBK pages are read in GB18030, as browsers read them.
TEST(HttpBodyDecoder, TheCharsetReadInIsNamed) {
    auto header = [](const std::string& charset) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=" + charset + "\r\n\r\n";
    };
    const CString traditional = Wide("臺灣「資訊」許功蓋"), chinese = Wide("“经济”—镕");
    const std::string metaUtf8 = "<head><meta charset=\"utf-8\"></head>";
    struct Row {
        const char* name;
        std::string headers;
        std::string body;
        const wchar_t* charset;
        CString text;
    } rows[] = {
        {"Big5 in META http-equiv", kHtml,
         "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\"></head>" +
             Encoded(traditional, "Big5"),
         L"big5",
         Wide("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\"></head>") +
             traditional},
        {"gbk in the header over a META utf-8", header("gbk"), metaUtf8 + Encoded(chinese, "GB18030"), L"gbk",
         Wide(metaUtf8) + chinese},
        {"Shift_JIS in META charset", kHtml,
         "<head><meta charset=\"Shift_JIS\"></head>" + Encoded(Wide("表示"), "Shift_JIS"), L"Shift_JIS",
         Wide("<head><meta charset=\"Shift_JIS\"></head>表示")},
        {"UTF-8 mark over a header iso-8859-1", header("iso-8859-1"),
         "\xEF\xBB\xBF" + WideToUtf8(chinese.view()), L"UTF-8", Wide("\xEF\xBB\xBF") + chinese},
        {"UTF-16 mark", kHtml, Utf16(chinese, false), L"UTF-16LE", Wide("\xEF\xBB\xBF") + chinese},
        {"UTF-8 undeclared", kHtml, WideToUtf8(chinese.view()), L"UTF-8", chinese},
        {"plain ASCII names the declared charset", header("euc-kr"), "<p>ascii</p>", L"euc-kr",
         L"<p>ascii</p>"},
        {"undeclared bytes read in the ANSI code page", kHtml, Encoded(chinese, "GB18030"), L"", chinese},
        {"an unknown name reads in the ANSI code page", header("x-none"), Encoded(chinese, "GB18030"), L"",
         chinese},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString charset = L"before";
        const CString text =
            CHttpBodyDecoder::DecodePage(HttpBodyFormat::FromHeaders(Wide(row.headers)), row.body, &charset);
        EXPECT_EQ(text.str(), row.text.str());
        EXPECT_EQ(charset.str(), row.charset);
    }
}

// A page that named no charset and was not UTF-8 was read in the ANSI code page (GB18030), so an
// undeclared Japanese, Korean, Russian, Czech or French article was stored garbled. Its bytes now
// decide, as in browsers; a Chinese article, a weak guess (a line or two) and a site's own
// encoding still read as before. The articles are real pages' text, encoded here.
TEST(HttpBodyDecoder, UndeclaredCharsetGuessedFromTheBytes) {
    auto article = [](const char* name) {
        return CString::FromUtf8(
            TakeBytes(CString::FromUtf8(std::string(ORVO_FIXTURE_DIR "/charset/") + name)));
    };
    const CString cafe = Wide("<html><body><p>Un café crème à la fin.</p></body></html>");
    const CString privet = Wide("<html><body><p>Новости дня.</p></body></html>");
    const CString word = Wide("<html><body><p>Café</p></body></html>");
    const CString zhShort = Wide("<html><head><title>首页</title></head><body>欢迎访问</body></html>");
    // A page's head of scripts, styles and comments, as news sites carry, before its text.
    auto scripted = [](const CString& page) {
        std::string head = "<html><head>";
        for (int i = 0; i < 200; ++i)
            head +=
                "<script type=\"text/javascript\">var a = document.getElementById('x'); if (a) { "
                "a.style.display = 'none'; }</script>\n<STYLE>.nav a { color: #333; margin: 0 4px; "
                "}</STYLE><!-- <p>counter</p> -->\n";
        return Wide(head + "</head>") + page;
    };
    const CString greek = Wide(
        "<html><body><p>Η Αθήνα είναι η πρωτεύουσα της Ελλάδας και μία από τις αρχαιότερες πόλεις του "
        "κόσμου, με ιστορία που ξεπερνά τις τρεις χιλιάδες χρόνια. Οι επισκέπτες περπατούν στην Πλάκα, "
        "πίνουν καφέ και κοιτάζουν τη θάλασσα από τον Λυκαβηττό.</p></body></html>");
    struct Row {
        const char* name;
        CString page;
        const char* encoding;
        CString undeclared;  // the site's own charset
        const wchar_t* readIn;
        CString text;  // empty: the page itself
    } rows[] = {
        {"Japanese in EUC-JP", article("ja.html"), "EUC-JP", L"", L"EUC-JP", L""},
        {"Japanese in Shift_JIS", article("ja.html"), "Shift_JIS", L"", L"Shift_JIS", L""},
        {"traditional Chinese in Big5", article("zh-tw.html"), "Big5", L"", L"Big5", L""},
        {"Korean in EUC-KR", article("ko.html"), "EUC-KR", L"", L"EUC-KR", L""},
        {"Russian in windows-1251", article("ru.html"), "windows-1251", L"", L"windows-1251", L""},
        {"French in windows-1252", article("fr.html"), "windows-1252", L"", L"windows-1252", L""},
        {"German in windows-1252", article("de.html"), "windows-1252", L"", L"windows-1252", L""},
        {"Czech in ISO-8859-2", article("cs.html"), "ISO-8859-2", L"", L"ISO-8859-2", L""},
        {"simplified Chinese stays in the ANSI code page", article("zh-cn.html"), "GB18030", L"", L"", L""},
        {"traditional Chinese in GB18030 too", article("zh-tw.html"), "GB18030", L"", L"", L""},
        {"a short Chinese page", zhShort, "GB18030", L"", L"", L""},
        {"a line of Russian", privet, "windows-1251", L"", L"windows-1251", L""},
        // Scripts, styles and comments drowned the letters: a Russian or Greek article under a page
        // of them was guessed ISO-8859-1.
        {"Russian in windows-1251 under scripts", scripted(article("ru.html")), "windows-1251", L"",
         L"windows-1251", L""},
        {"Greek in ISO-8859-7 under scripts", scripted(greek), "ISO-8859-7", L"", L"ISO-8859-7", L""},
        {"a script left open hides nothing before it", article("ru.html") + L"<SCRIPT>var a = 1;",
         "windows-1251", L"", L"windows-1251", L""},
        {"a word is too short to tell", word, "windows-1252", L"", L"",
         COXStringEncoder::mbcsToCString(CStringA(Encoded(word, "windows-1252")), CString())},
        {"a line of French reads as Western rather than Central European", cafe, "windows-1252", L"",
         L"windows-1252", L""},
        {"the site's Latin-1 over a guess", article("cs.html"), "ISO-8859-2", L"ISO-8859-1", L"",
         COXStringEncoder::mbcsToCString(CStringA(Encoded(article("cs.html"), "ISO-8859-2")),
                                         L"windows-1252")},
        {"the site's GB2312 over a Big5 guess", article("zh-tw.html"), "Big5", L"GB18030", L"",
         COXStringEncoder::mbcsToCString(CStringA(Encoded(article("zh-tw.html"), "Big5")), CString())},
        // A UTF-8 site's page whose bytes are no UTF-8 was read as UTF-8 all the same, each
        // character a U+FFFD: its bytes decide, as on a site without an encoding of its own.
        {"the bytes over the site's UTF-8", cafe, "windows-1252", L"UTF-8", L"windows-1252", L""},
        {"a Chinese article of a UTF-8 site", article("zh-cn.html"), "GB18030", L"UTF-8", L"", L""},
        {"a Japanese article of a UTF-8 site", article("ja.html"), "Shift_JIS", L"UTF-8", L"Shift_JIS", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GT(row.page.GetLength(), 20);
        CString charset = L"before";
        const CString text =
            CHttpBodyDecoder::DecodePage(HttpBodyFormat::FromHeaders(Wide(kHtml)),
                                         Encoded(row.page, row.encoding), &charset, row.undeclared);
        EXPECT_EQ(text.str(), (row.text.IsEmpty() ? row.page : row.text).str());
        EXPECT_EQ(charset.str(), row.readIn);
    }
    // A UTF-8 site's page with a stray byte stays UTF-8.
    const std::string stray = Encoded(article("ja.html"), "UTF-8") + "\xFF";
    EXPECT_EQ(CHttpBodyDecoder::DecodePage(HttpBodyFormat::FromHeaders(Wide(kHtml)), stray, nullptr, L"UTF-8")
                  .str(),
              (article("ja.html") + L"\uFFFD").str());
}

// An undeclared Korean page of much hanja was read as GBK (ICU guessed it GB18030 or weakly), and
// the Hong Kong characters of a Big5 page came out as private-use marks or were lost, declared or
// guessed. A Chinese page whose bytes EUC-KR reads too stays in the ANSI code page.
TEST(HttpBodyDecoder, KoreanHanjaAndHongKongBig5ReadRight) {
    auto header = [](const std::string& charset) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=" + charset + "\r\n\r\n";
    };
    const CString classics = Wide(
        "<html><head><title>漢文 原典 講讀</title></head><body><h1>論語 學而篇</h1><p>子曰 學而時習之 "
        "不亦說乎 有朋自遠方來 不亦樂乎 人不知而不怒 不亦君子乎</p><p>有子曰 其爲人也孝弟 而好犯上者 鮮矣 "
        "不好犯上 而好作亂者 未之有也 君子務本 本立而道生 孝弟也者 其爲仁之本與</p><p>論語의 첫 章</p>"
        "</body></html>");
    const CString hanjaOnly = Wide(
        "<html><body><h1>三國史記 卷第一</h1><p>始祖 姓朴氏 諱赫居世 前漢孝宣帝五鳳元年甲子 四月丙辰 卽位 "
        "號居西干 時年十三 國號徐那伐 先是 朝鮮遺民 分居山谷之間 爲六村</p></body></html>");
    const CString hongKong = Wide(
        "<html><head><title>香港新聞</title></head><body><p>香港特別行政區政府今日公布新措施，市民可以在"
        "𡃁仔、嘅、咗、啲、冇、嚟等粵語字詞中看到香港增補字符集的用處。</p><p>這是一段繁體中文文字，用來"
        "測試大五碼網頁的讀取。我哋今日去咗旺角食嘢，啲嘢好好食。記者在現場看到很多市民排隊。</p></body></"
        "html>");
    const CString chinese = Wide(
        "<html><head><title>新闻中心</title></head><body><p>今日要闻 国内 国际 财经 体育 "
        "娱乐</p></body></html>");
    struct Row {
        const char* name;
        std::string headers;
        CString page;
        const char* encoding;
        const wchar_t* readIn;
        CString text;  // empty: the page itself
    } rows[] = {
        {"Korean classics guessed GB18030", kHtml, classics, "EUC-KR", L"EUC-KR", L""},
        {"Korean hanja without a syllable", kHtml, hanjaOnly, "EUC-KR", L"EUC-KR", L""},
        {"Big5 with Hong Kong characters in the header", header("big5"), hongKong, "Big5-HKSCS", L"big5",
         L""},
        {"undeclared Big5 with Hong Kong characters", kHtml, hongKong, "Big5-HKSCS", L"Big5", L""},
        {"a Chinese page EUC-KR reads too", kHtml, chinese, "GBK", L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = Encoded(row.page, row.encoding);
        ASSERT_FALSE(bytes.empty());
        CString charset = L"before";
        const CString text = CHttpBodyDecoder::DecodePage(HttpBodyFormat::FromHeaders(Wide(row.headers)),
                                                          bytes, &charset, CString());
        EXPECT_EQ(text.str(), (row.text.IsEmpty() ? row.page : row.text).str());
        EXPECT_EQ(charset.str(), row.readIn);
    }
    // A Big5 site converts its pages to simplified Chinese with the Hong Kong characters kept.
    EXPECT_EQ(
        COXStringEncoder::Big5ToGB(
            COXStringEncoder::mbcsToCString(CStringA(Encoded(Wide("我哋去咗旺角"), "Big5-HKSCS")), CString()))
            .str(),
        Wide("我哋去咗旺角").str());
}

TEST(HttpBodyDecoder, UnpackBound) {
    HttpBodyFormat gzip = HttpBodyFormat::FromHeaders(L"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n");
    std::string body = GzipBytes(std::string(100000, 'a'));
    const std::string packed = body;
    EXPECT_EQ(CHttpBodyDecoder::UnpackPage(gzip, body, 99999), UnpackResult::TooLarge);
    EXPECT_EQ(body, packed);
    EXPECT_EQ(CHttpBodyDecoder::UnpackPage(gzip, body, 100000), UnpackResult::Ok);
    EXPECT_EQ(body.size(), 100000u);

    CString text = L"unchanged";
    EXPECT_EQ(CHttpBodyDecoder::DecodeResponse(L"Content-Encoding: deflate\r\n",
                                               ZlibBytes(std::string(5000, 'z')), 4999, text),
              0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(HttpUnpack, MembersTruncationAndFiles) {
    std::string out;
    EXPECT_EQ(HttpUnpack::GUnzipData(GzipBytes("one ") + GzipBytes("two"), out, 0), UnpackResult::Ok);
    EXPECT_EQ(out, "one two");
    std::string packed = GzipBytes(std::string(20000, 'q'));
    EXPECT_EQ(HttpUnpack::GUnzipData(packed.substr(0, packed.size() - 12), out, 0), UnpackResult::NotPacked);
    EXPECT_EQ(HttpUnpack::Uncompress(RawDeflateBytes("raw"), out, 0), UnpackResult::NotPacked);
    EXPECT_EQ(HttpUnpack::InflateRaw(RawDeflateBytes("raw"), out, 0), UnpackResult::Ok);
    EXPECT_EQ(out, "raw");

    ScratchFolder folder;
    const CString source = folder / L"in.gz", target = folder / L"out.txt";
    CString error;
    PutBytes(source, GzipBytes(std::string(300000, 'f')) + GzipBytes("tail"));
    EXPECT_EQ(HttpUnpack::GUnzipFile(source, target, 0, error), UnpackResult::Ok);
    EXPECT_EQ(TakeBytes(target), std::string(300000, 'f') + "tail");

    EXPECT_EQ(HttpUnpack::GUnzipFile(source, target, 1000, error), UnpackResult::TooLarge);
    EXPECT_FALSE(PathExists(target));
    PutBytes(source, "plain text, not gzip");
    EXPECT_EQ(HttpUnpack::GUnzipFile(source, target, 0, error), UnpackResult::NotPacked);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_FALSE(PathExists(target));
}

// Files this process writes may hold at most bytes bytes while it lives; a write past that fails
// (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = SIG_DFL;
};

// GUnzipFile answered Ok without looking at the final write when data followed the last gzip
// member, so a target cut short by a full disk passed as unpacked. The unpacked bytes here fit
// the stream's buffer and reach the file only when it closes, where the write fails: a failed
// unpack on that path as on the plain one.
TEST(HttpUnpack, FileWhoseLastWriteFailsIsNotUnpacked) {
    ScratchFolder folder;
    const CString source = folder / L"in.gz", target = folder / L"out.txt";
    const std::string member = GzipBytes(std::string(3000, 'w'));
    struct Row {
        const char* name;
        std::string packed;
    } rows[] = {{"one member", member}, {"bytes after the last member", member + "trailing bytes"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutBytes(source, row.packed);
        CString error;
        UnpackResult result;
        {
            FileSizeLimit limit(1000);
            result = HttpUnpack::GUnzipFile(source, target, 0, error);
        }
        EXPECT_EQ(result, UnpackResult::NotPacked);
        EXPECT_EQ(error.str(), L"cannot write");
        EXPECT_FALSE(PathExists(target));
    }
}

}  // namespace

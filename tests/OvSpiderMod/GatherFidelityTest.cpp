// A gathering run stores the text its pages show, character for character, in SQLite and in
// MariaDB: pages in the character sets and with the faults the shared corpora and the web have
// (a charset under another name, windows-1252 bytes labelled ISO-8859-1, a UTF-8 mark over a
// wrong declaration, characters beyond U+FFFF, references, blocks) are fetched from the loopback site, their
// fields taken by prefix and suffix, and the stored values compared with what the page shows.
//
// On MariaDB the sheet is made in a database whose default character set is utf8mb3, as older
// servers have it: every record holding an emoji was refused there ("Incorrect string value").
#include <string>
#include <vector>

#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/SpiderRecordWorld.h"

namespace {

struct Page {
    const char* name;
    const char* contentType;
    std::string bytes;
    const wchar_t* title;                 // the stored title
    const wchar_t* body = nullptr;        // what the stored body holds
    const wchar_t* bodyAbsent = nullptr;  // what it must not hold
};

std::string Html(const std::string& head, const std::string& title, const std::string& body) {
    return "<html><head>" + head + "<title>t</title></head><body><h1 class=\"title\">" + title +
           "</h1><div class=\"body\">" + body + "</div></body></html>";
}

std::vector<Page> Pages() {
    return {
        {"characters beyond U+FFFF", "text/html; charset=utf-8",
         Html("", "Smile \xF0\x9F\x98\x80 \xF0\xA0\x80\x80 end",
              "<p>Body \xF0\x9F\x98\x80 and \xF0\xA0\x80\x80 CJK.</p>"),
         L"Smile \U0001F600 \U00020000 end", L"Body \U0001F600 and \U00020000 CJK."},
        {"right-to-left text and combining marks", "text/html; charset=utf-8",
         Html("", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A e\xCC\x81",
              "<p>\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 n\xCC\x83</p>"),
         L"\u05E9\u05DC\u05D5\u05DD \u0639\u0631\u0628\u064A e\u0301",
         L"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 n\u0303"},
        {"windows-1252 in the header", "text/html; charset=windows-1252",
         Html("", "Caf\xE9 \x93quoted\x94 \x96 5 \x80", "<p>Na\xEFve</p>"),
         L"Caf\u00E9 \u201Cquoted\u201D \u2013 5 \u20AC", L"Na\u00EFve"},
        {"ISO-8859-1 in META http-equiv read as windows-1252", "text/html",
         Html("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
              "Latin \x93q\x94", "<p>\x85 more</p>"),
         L"Latin \u201Cq\u201D", L"\u2026 more"},
        {"latin1 in the header", "text/html; charset=latin1", Html("", "Cr\xE8me", "<p>x</p>"),
         L"Cr\u00E8me"},
        {"utf8 in the header, a stray byte", "text/html; charset=utf8",
         Html("", "Caf\xC3\xA9 \xFF utf8", "<p>x</p>"), L"Caf\u00E9 \uFFFD utf8"},
        {"a UTF-8 mark over META gbk, a stray byte", "text/html",
         "\xEF\xBB\xBF" + Html("<meta charset=\"gbk\">", "Mark caf\xC3\xA9 \xFF", "<p>x</p>"),
         L"Mark caf\u00E9 \uFFFD"},
        {"sjis in META charset", "text/html",
         Html("<meta charset=\"sjis\">", "\x93\xfa\x96\x7b\x8c\xea", "<p>x</p>"), L"\u65E5\u672C\u8A9E"},
        {"references", "text/html; charset=utf-8",
         Html("", "A &amp B &copy 2024 &#x1F600; &#128;", "<p>AT&amp;T wrote &amp;amp; and &lt;b&gt;</p>"),
         L"A & B \u00A9 2024 \U0001F600 \u20AC", L"AT&T wrote &amp; and <b>"},
        // The header's charset was passed over for the META's: "Caf\xE9" came out as GBK.
        {"windows-1252 in the header over a META utf-8", "text/html; charset=windows-1252",
         Html("<meta charset=\"utf-8\">", "Caf\xE9 \x93q\x94", "<p>Na\xEFve</p>"), L"Caf\u00E9 \u201Cq\u201D",
         L"Na\u00EFve"},
        // The source's line breaks and indents stood in the values, the text after a "<br>" and
        // the link after it were on two lines, and a "<" that starts no tag lost the next ">".
        {"white space and lines as a browser shows them", "text/html; charset=utf-8",
         Html("", "Two\n    lines", "<p>\n  a\n    b<br>c<a href=\"/x\">d</a> if 1 < 2 > 0</p>"),
         L"Two lines", L"a b\r\ncd if 1 < 2 > 0"},
        // A listing lost its first line's indent, and the lines of a coloured one ran into one.
        {"a listing in pre", "text/html; charset=utf-8",
         Html("", "Listing",
              "<p>Run:</p><pre>\n  make all\n<span>if</span> (x)\n    <span>y</span>();</pre>"),
         L"Listing", L"Run:\r\n  make all\nif (x)\n    y();"},
        {"blocks part words", "text/html; charset=utf-8",
         Html("", "Blocks", "<ul><li>one</li><li>two</li></ul>after<h2>Head</h2>text"), L"Blocks",
         L"one\r\ntwo\r\nafter\r\nHead\r\ntext", L"onetwo"},
        // A META outside a head element was passed over, and the ANSI code page read the page.
        {"windows-1251 in a page without a head element", "text/html",
         "<!DOCTYPE html><html lang=ru><meta charset=\"windows-1251\"><title>t</title><h1 class=\"title\">"
         "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0</h1><div class=\"body\"><p>\xC4\xE0</p></div>",
         L"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", L"\u0414\u0430"},
        {"Shift_JIS in quotes in a head left open", "text/html",
         "<html><head><meta http-equiv=\"Content-Type\" content='text/html; charset=\"shift_jis\"'>"
         "<title>t</title><body><h1 class=\"title\">\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x96\x7b</h1>"
         "<div class=\"body\"><p>\x82\xa0</p></div></body>",
         L"\u65E5\u672C\u8A9E\u306E\u672C", L"\u3042"},
    };
}

}  // namespace

class GatherFidelityTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure() || !IsMySql())
            return;
        // The sheet made again in a database of an older default character set.
        Exec(L"ALTER DATABASE " + Scalar(L"SELECT DATABASE()") + L" CHARACTER SET utf8mb3");
        Exec(L"DROP TABLE NEWS");
        Exec(CString(
                 L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100), BODY TEXT, USERID "
                 L"VARCHAR(20), URLHASH VARCHAR(50), RECCODE VARCHAR(40), PICURL VARCHAR(250), ATTCOUNT INT, "
                 L"URLADDR VARCHAR(250), CHECK (TITLE IS NULL OR TITLE <> '") +
             kRefusedTitle + L"'))");
    }

    // Gathers the pages from the loopback site and compares what each stored with what it shows.
    void ExpectPagesStoredAsShown() {
        const std::vector<Page> pagesServed = Pages();
        std::string list = "<html><body>";
        for (size_t i = 0; i < pagesServed.size(); ++i)
            list += "<a href=\"/article/" + std::to_string(i) + "\">" + std::to_string(i) + "</a> ";
        list += "</body></html>";
        pages.Handle("list", [list](const httplib::Request&, httplib::Response& response) {
            response.set_content(list, "text/html; charset=utf-8");
        });
        pages.Handle("article", [pagesServed](const httplib::Request& request, httplib::Response& response) {
            const size_t n = std::strtoul(CrawlTestServer::PathOf(request).c_str() + 9, nullptr, 10);
            if (n < pagesServed.size())
                response.set_content(pagesServed[n].bytes, pagesServed[n].contentType);
            else
                response.status = 404;
        });
        const int site = SaveArticleSite(L"s1");
        ASSERT_GT(site, 0);
        ASSERT_TRUE(RunSites({UINT(site)}, 1));
        EXPECT_EQ(NewsCount(), static_cast<int>(pagesServed.size()));

        for (size_t i = 0; i < pagesServed.size(); ++i) {
            const Page& page = pagesServed[i];
            SCOPED_TRACE(page.name);
            COXObject row;
            CString error;
            ASSERT_EQ(service.ReadQueryRecord(L"SELECT TITLE, BODY FROM NEWS WHERE URLADDR='" +
                                                  pages.WUrl("/article/" + std::to_string(i)) + L"'",
                                              &row, -1, &error),
                      1)
                << Utf8(error);
            EXPECT_EQ(Utf8(row.GetValue(L"TITLE")), Utf8(page.title));
            const CString body = row.GetValue(L"BODY");
            if (page.body) {
                EXPECT_NE(body.Find(page.body), -1) << Utf8(body);
            }
            if (page.bodyAbsent) {
                EXPECT_EQ(body.Find(page.bodyAbsent), -1) << Utf8(body);
            }
        }
    }
};

TEST_P(GatherFidelityTest, StoredTextIsThePagesText) {
    ExpectPagesStoredAsShown();
}

// A site whose pages are Big5 or GBK carries that encoding (the wizard's access test sets it from
// the page), and the run passed every page text through the encoding's conversion although the
// page was already read in its own charset: a Big5 page's text was read again as Big5 bytes
// ("臺灣" stored as mojibake), a GBK page's traditional characters became simplified ones. A page
// read in the charset it names is stored as it is written.
TEST_P(GatherFidelityTest, PagesOfABig5OrGbkSiteAreStoredAsWritten) {
    struct Row {
        const char* name;
        const wchar_t* code;
        const wchar_t* siteEncode;
        const char* contentType;
        std::string head;
        const char* charset;
        const wchar_t* title;
    };
    const Row rows[] = {
        {"Big5 in META http-equiv", L"b5", L"3", "text/html",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">", "Big5",
         L"\u81FA\u7063\u300C\u8CC7\u8A0A\u300D\u8A31\u529F\u84CB"},
        {"GBK in the header, traditional characters", L"gk", L"2", "text/html; charset=gbk", "", "GB18030",
         L"\u81FA\u7063\u8CC7\u8A0A \u201C\u4E2D\u6587\u201D\u2014\u9555"},
        // The wizard gives a site the encoding of its start page: a UTF-8 list page's undeclared
        // GBK, Big5 and Shift_JIS articles were read as UTF-8, every character a U+FFFD.
        {"undeclared GBK on a UTF-8 site", L"u1", L"1", "text/html", "", "GB18030",
         L"\u56FD\u5185\u7ECF\u6D4E\u65B0\u95FB\u65E0\u58F0\u660E\uFF0C\u4E13\u5BB6\u8868\u793A"
         L"\u4EA4\u6D41\u9891\u7E41\u3002"},
        {"undeclared Big5 on a UTF-8 site", L"u2", L"1", "text/html", "", "Big5",
         L"\u81FA\u7063\u8CC7\u8A0A\u7522\u696D\u767C\u5C55\u8FC5\u901F\uFF0C\u8A31\u529F\u84CB"
         L"\u662F\u5E38\u898B\u7684\u6E2C\u8A66\u5B57\u3002"},
        {"undeclared Shift_JIS on a UTF-8 site", L"u3", L"1", "text/html", "", "Shift_JIS",
         L"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3067\u3059\u3002\u300C\u8868\u300D"
         L"\u3068\u300C\u30BD\u300D\u3068\u300C\u80FD\u300D\u3092\u542B\u307F\u307E\u3059\u3002"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string page = Html(row.head, WideToCharset(row.title, row.charset), "<p>x</p>");
        const std::string type = row.contentType;
        const std::string n = std::to_string(&row - rows + 1);
        pages.Handle("list", [n](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><a href=\"/article/" + n + "\">1</a></body></html>",
                                 "text/html");
        });
        pages.Handle("article", [page, type](const httplib::Request&, httplib::Response& response) {
            response.set_content(page, type.c_str());
        });
        SiteRulePtr rule = MakeSite(row.code, pages.WUrl("/list/" + n), 50,
                                    {{L"UnmatchURLFilterAction", L"1"}, {L"SiteEncode", row.siteEncode}});
        ASSERT_NE(rule, nullptr);
        AddURLFilter(rule.get(), L"0", L"article", L"2");
        AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
        AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>");
        const int site = Save(std::move(rule));
        ASSERT_GT(site, 0);
        const int before = NewsCount();
        ASSERT_TRUE(RunSites({UINT(site)}, &row - rows + 1));
        ASSERT_EQ(NewsCount(), before + 1);
        EXPECT_EQ(Utf8(Scalar(L"SELECT TITLE FROM NEWS ORDER BY NEWSID DESC LIMIT 1")), Utf8(row.title));
    }
}

// A link whose query holds Chinese characters written as they are in a GBK page was requested
// with the characters' UTF-8 bytes, which the GBK site does not know: the article was never
// gathered. A browser writes a query in the page's own charset, and so does the crawler now.
TEST_P(GatherFidelityTest, AQueryWrittenInAGbkPageIsRequestedInGbk) {
    const std::string keyword = WideToCharset(L"\u7ECF\u6D4E", "GBK");
    pages.Handle("list", [keyword](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<html><body><a href=\"/article/show?id=3&kw=" + keyword + "\">3</a></body></html>",
            "text/html; charset=gbk");
    });
    pages.Handle("article", [keyword](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("kw") == keyword)
            response.set_content(Html("", keyword + " 3", "<p>x</p>"), "text/html; charset=gbk");
        else
            response.status = 404;
    });
    const int site = SaveArticleSite(L"q1");
    ASSERT_GT(site, 0);
    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    EXPECT_EQ(Utf8(Scalar(L"SELECT TITLE FROM NEWS")), "\xE7\xBB\x8F\xE6\xB5\x8E 3");
    EXPECT_EQ(Utf8(Scalar(L"SELECT URLADDR FROM NEWS")), pages.Url("/article/show?id=3&kw=%BE%AD%BC%C3"));
}

// A list page that declares GBK only in a META outside any head, and writes its links' "&" as
// "&#38;": the query went out in UTF-8 and was cut at the "#", so the article was never found.
TEST_P(GatherFidelityTest, ALinkOfAHeadlessGbkPageIsRequestedAsABrowserRequestsIt) {
    const std::string keyword = WideToCharset(L"\u7ECF\u6D4E", "GBK");
    pages.Handle("list", [keyword](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html><html><meta charset=\"gbk\"><title>t</title><body>"
            "<a href=\"/article/show?id=4&#38;kw=" +
                keyword + "\">4</a></body></html>",
            "text/html");
    });
    pages.Handle("article", [keyword](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("kw") == keyword && request.get_param_value("id") == "4")
            response.set_content(Html("", keyword + " 4", "<p>x</p>"), "text/html; charset=gbk");
        else
            response.status = 404;
    });
    const int site = SaveArticleSite(L"q2");
    ASSERT_GT(site, 0);
    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    EXPECT_EQ(Utf8(Scalar(L"SELECT TITLE FROM NEWS")), "\xE7\xBB\x8F\xE6\xB5\x8E 4");
    EXPECT_EQ(Utf8(Scalar(L"SELECT URLADDR FROM NEWS")), pages.Url("/article/show?id=4&kw=%BE%AD%BC%C3"));
}

INSTANTIATE_TEST_SUITE_P(Engines, GatherFidelityTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

// MariaDB only: the sheet as an older release made it, in utf8mb3.
class OldSheetFidelityTest : public GatherFidelityTest {};

// A sheet made in utf8mb3 refused every record holding an emoji or a CJK character beyond U+FFFF
// ("Incorrect string value"): such pages were fetched again and again and never stored. The open
// of the application database converts it, and the run stores every page as it shows.
TEST_P(OldSheetFidelityTest, ASheetMadeInUtf8mb3IsConvertedAndStoresEveryPage) {
    Exec(L"DROP TABLE NEWS");
    Exec(CString(L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100), BODY TEXT, USERID "
                 L"VARCHAR(20), URLHASH VARCHAR(50), RECCODE VARCHAR(40), PICURL VARCHAR(250), ATTCOUNT INT, "
                 L"URLADDR VARCHAR(250), KEY NEWS_TITLEIDX (TITLE), CHECK (TITLE IS NULL OR TITLE <> '") +
         kRefusedTitle + L"')) CHARACTER SET utf8mb3");
    service.ConvertTextTables(info);
    EXPECT_EQ(
        Scalar(L"SELECT TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND "
               L"TABLE_NAME='NEWS'"),
        L"utf8mb4_unicode_520_ci");
    ExpectPagesStoredAsShown();
}

INSTANTIATE_TEST_SUITE_P(Engines, OldSheetFidelityTest, ::testing::Values(Engine::MariaDB), EngineName);

// Field rules that keep the page's markup (by markers, by a regular expression, by recognition)
// store the text as the page shows it: gathered from the loopback site into the sheet and read
// back from the database. The article is cut from pages of the shared corpora (a byline's link
// before a comma, a picture inside a sentence, an indent of no-break spaces, a list and a quote).
#include <string>
#include <vector>

#include "OvSpiderMod/SpiderRecordWorld.h"

namespace {

const char kArticle[] =
    "<html><head><meta charset=\"utf-8\"><title>Kept markup</title></head><body>"
    "<div class=\"nav\"><a href=\"/\">Home</a> <a href=\"/news\">News</a></div>"
    "<h1 class=\"title\">The workspace provider faces an inquiry %N%</h1>"
    "<div class=\"body\">"
    "<p>Copyright 2019 <a href=\"/dj\">Dow Jones &amp; Company</a>, Inc. reported that the company, which "
    "is expected to lay off thousands of employees beginning this week, had been contacted.</p>"
    "<p>The office building <img src=\"/p.jpg\" width=\"300\" height=\"200\"> beside the river was bought "
    "by the founder, who then leased it back to the company he ran for several years.</p>"
    "<p>&nbsp;&nbsp;&nbsp;&nbsp;Among the issues the office is examining is whether the founder indulged "
    "in self-dealing to enrich himself while the company grew.</p>"
    "<ul><li>first point</li><li>second point</li></ul><blockquote>a quoted line</blockquote>"
    "<p>A spokeswoman for the founder declined to comment on the inquiry or on the job cuts.</p>"
    "<pre>\nif (a &lt; b) {\n\treturn  a;\n}</pre>"
    "</div><div class=\"foot\">Footer</div></body></html>";

struct MarkupRule {
    const char* name;
    const wchar_t* code;
    void (*setup)(ISpiderSiteField*);
    bool indent;  // the no-break spaces and the listing stay (the recogniser writes a paragraph
                  // without its indent, and leaves the listing out)
};

const MarkupRule kRules[] = {
    {"markers", L"km",
     [](ISpiderSiteField* f) {
         f->SetExtractFieldMethod(2);
         f->SetExtractParam1(L"<div class=\"body\">");
         f->SetExtractParam2(L"</div><div class=\"foot\">");
     },
     true},
    {"regular expression", L"kr",
     [](ISpiderSiteField* f) {
         f->SetExtractFieldMethod(3);
         f->SetExtractParam1(L"<div class=\"body\">([\\s\\S]*?)</div><div class=\"foot\">");
         f->SetExtractOneOnly(1);
     },
     true},
    {"recognition", L"ka",
     [](ISpiderSiteField* f) {
         f->SetExtractFieldMethod(1);
         f->SetExtractParam1(L"TEXTCONTENT");
     },
     false},
};

}  // namespace

class KeptMarkupGatherTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetAppRunTimeParam(L"PAM_SPIDER_HASAUTOREG", L"1");
        pages.Handle("list", [](const httplib::Request& request, httplib::Response& response) {
            const std::string n = CrawlTestServer::PathOf(request).substr(6);
            response.set_content("<html><body><a href=\"/article/" + n +
                                     "\">The workspace provider faces an inquiry " + n + "</a></body></html>",
                                 "text/html; charset=utf-8");
        });
        // Each site's article has a title of its own: the sheet refuses a title twice.
        pages.Handle("article", [](const httplib::Request& request, httplib::Response& response) {
            std::string page = kArticle;
            const std::string n = CrawlTestServer::PathOf(request).substr(9);
            page.replace(page.find("%N%"), 3, n);
            response.set_content(page, "text/html; charset=utf-8");
        });
    }
};

TEST_P(KeptMarkupGatherTest, KeptMarkupShowsThePagesText) {
    for (const MarkupRule& rule : kRules) {
        SCOPED_TRACE(rule.name);
        const int n = static_cast<int>(&rule - kRules) + 1;
        SiteRulePtr site = MakeSite(rule.code, pages.WUrl("/list/" + std::to_string(n)), 50,
                                    {{L"UnmatchURLFilterAction", L"1"}});
        ASSERT_NE(site, nullptr);
        AddURLFilter(site.get(), L"0", L"article", L"2");
        ISpiderSiteField* title = AddField(site.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
        title->SetExtractParam1(L"<h1 class=\"title\">");
        ISpiderSiteField* body = site->AddSiteField(L"BODY", 0, 50);
        rule.setup(body);
        body->SetKeepHtmlTag(1);
        const int id = Save(std::move(site));
        ASSERT_GT(id, 0);
        ASSERT_TRUE(RunSites({UINT(id)}, n));
        const CString stored = Scalar(L"SELECT BODY FROM NEWS WHERE URLADDR='" +
                                      pages.WUrl("/article/" + std::to_string(n)) + L"'");
        ASSERT_FALSE(stored.IsEmpty());
        const std::string text = Utf8(stored);
        // A line break after the link's end tag showed as a blank before the comma.
        EXPECT_NE(text.find("Dow Jones &amp; Company</a>, Inc. reported"), std::string::npos) << text;
        // The blank after the picture was lost: "<img ...>beside".
        EXPECT_EQ(text.find(">beside"), std::string::npos) << text;
        EXPECT_NE(text.find("beside the river"), std::string::npos) << text;
        // The list items and the quote, their tags not kept, ran into one line ("second pointa quoted",
        // or apart in the source only, which shows as one line): a BR parts them, and the paragraph
        // after them starts its own. (The recognised body is the recogniser's markup, its own line
        // breaks kept.)
        std::string lines = text;
        std::erase(lines, '\r');
        std::erase(lines, '\n');
        EXPECT_NE(lines.find("first point<br>second point<br>a quoted line<p>"), std::string::npos) << text;
        if (rule.indent) {
            // A listing's PRE, its tag not kept, lost its lines and indents: they folded into
            // blanks.
            EXPECT_NE(
                lines.find("job cuts.</p>if (a &lt; b) {<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
                           "return &nbsp;a;<br>}"),
                std::string::npos)
                << text;
            // The indent became four blanks, which show as none; the markup was laid out again.
            EXPECT_NE(text.find("<p>&nbsp;&nbsp;&nbsp;&nbsp;Among the issues"), std::string::npos) << text;
            EXPECT_NE(text.find("<img src=\"/p.jpg\" width=\"300\" height=\"200\"> beside"),
                      std::string::npos)
                << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, KeptMarkupGatherTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

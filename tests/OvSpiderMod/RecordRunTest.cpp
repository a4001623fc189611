// A whole gathering run into the sheet: list pages, twelve corpus articles (one with a picture), a
// 404 page, a page whose connection drops, a hostile page and an article the sheet refuses; then a
// second run of the same site.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OvSpiderMod/SpiderRecordWorld.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "common/AppLogCapture.h"
#include "common/CorpusArticles.h"

namespace {

// The corpus folder, empty when there is none (the test then makes its articles).
std::filesystem::path CorpusFolder() {
    return FindCorpusFolder({std::filesystem::current_path()});
}

struct Article {
    std::string title;  // UTF-8
    std::string body;
};

// Up to count corpus articles whose bodies need no markup escapes; the title is made from the
// address's last part.
std::vector<Article> ReadArticles(const std::filesystem::path& folder, size_t count) {
    std::vector<Article> out;
    for (const CorpusArticle& article : ReadCorpusArticles(folder, 200)) {
        if (out.size() == count)
            break;
        if (article.body.find_first_of("&<>") != std::string::npos)
            continue;
        if (article.slug.size() < 8 || article.slug.find_first_of("&<>%") != std::string::npos)
            continue;
        out.push_back(
            Article{article.slug.substr(0, 90) + " " + std::to_string(out.size() + 1), article.body});
    }
    return out;
}

// Articles made from a word list, for a checkout without the corpus beside it.
std::vector<Article> MadeArticles(size_t count) {
    static const char* const words[] = {"harbour", "council", "weather", "river",   "station", "market",
                                        "school",  "railway", "budget",  "village", "museum",  "bridge",
                                        "farmers", "report",  "season",  "library", "summer",  "engineers"};
    const size_t n = sizeof words / sizeof *words;
    std::vector<Article> out;
    for (size_t a = 0; a < count; ++a) {
        std::string body;
        for (size_t p = 0; p < 4; ++p) {
            for (size_t w = 0; w < 24; ++w)
                body += std::string(w ? " " : "") + words[(a * 7 + p * 5 + w * 3 + w / 4) % n];
            body += ".\n\n";
        }
        out.push_back(
            Article{std::string("local news of the ") + words[a % n] + " " + std::to_string(a + 1), body});
    }
    return out;
}

// Runs of white space become one blank; the ends are cut.
std::string Collapse(const std::string& text) {
    std::string out;
    bool blank = false;
    for (unsigned char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += static_cast<char>(c);
    }
    return out;
}

std::string ArticlePage(const std::string& title, const std::string& body, bool picture) {
    return "<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body><div class=\"nav\"><a href=\"/list/1\">Home</a></div><h1 class=\"title\">" +
           title + "</h1>" + (picture ? "<p><img class=\"lead\" src=\"/files/lead.png\"></p>" : "") +
           "<div class=\"body\">" + body + "</div></body></html>";
}

// A recogniser that notes the title hint and the learning flag of every page and finds an
// article titled after the page's address.
struct Recognised {
    std::mutex mutex;
    std::vector<std::pair<CString, int>> calls;  // (title hint, learning)
};
Recognised g_recognised;

class NotingTextParser : public SpiderKParser::COXTextParser {
public:
    int ParseArticle(const CString& page, const CString& titleHint, const CString& url,
                     const CString& headers) override {
        Parse(page, url, headers);
        {
            std::lock_guard<std::mutex> lock(g_recognised.mutex);
            g_recognised.calls.emplace_back(titleHint, m_bLearning);
        }
        m_TextBlock = SpiderKParser::_tagTextBlock();
        m_TextBlock.strTitle = L"Recognised " + url;
        m_TextBlock.strBodyHtml = L"<p>body</p>";
        return 1;
    }
};

const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, '\x7f');

class RecordRunTest : public SpiderRecordWorld {};

TEST_P(RecordRunTest, GatheringRunStoresEachGoodArticleOnceAndRetriesOnlyTheFailedPages) {
    const std::filesystem::path corpus = CorpusFolder();
    const std::vector<Article> articles = corpus.empty() ? MadeArticles(12) : ReadArticles(corpus, 12);
    ASSERT_EQ(articles.size(), 12u);

    pages.Pages("list", [](const std::string& path) {
        const int list = std::atoi(path.c_str() + 6);
        std::string html = "<html><body>";
        for (int a = 4 * (list - 1) + 1; a <= 4 * list; ++a)
            html +=
                "<a href='/article/" + std::to_string(a) + "'>Article number " + std::to_string(a) + "</a> ";
        if (list < 3)
            html += "<a href='/list/" + std::to_string(list + 1) + "'>Next page</a>";
        else
            html +=
                "<a href='/article/missing'>Missing page</a> <a href='/article/dropped'>Dropped page</a> "
                "<a href='/article/hostile'>Hostile page</a> <a href='/article/refused'>Refused page</a>";
        return html + "</body></html>";
    });
    pages.Handle("article", [&articles](const httplib::Request& request, httplib::Response& response) {
        const std::string path = CrawlTestServer::PathOf(request);
        const std::string name = path.substr(9);
        if (name == "missing") {
            response.status = 404;
            response.set_content("<html>gone</html>", "text/html");
        } else if (name == "dropped") {
            response.set_content_provider(20000, "text/html", [](size_t, size_t, httplib::DataSink& sink) {
                const std::string part = "<html><h1 class=\"title\">Dropped</h1><div class=\"body\">half";
                sink.write(part.data(), part.size());
                return false;
            });
        } else if (name == "hostile") {
            std::string html = "<html><body>";
            for (int i = 0; i < 50000; ++i)
                html += "<div>";
            html += "\xff\xfe\xc3\x28\xa0\xa1 no record here";
            response.set_content(html, "text/html; charset=utf-8");
        } else if (name == "refused") {
            response.set_content(ArticlePage(CString(kRefusedTitle).ToUtf8().GetString(), "A body.", false),
                                 "text/html; charset=utf-8");
        } else {
            const size_t n = static_cast<size_t>(std::atoi(name.c_str()));
            if (n < 1 || n > articles.size()) {
                response.status = 404;
                return;
            }
            response.set_content(ArticlePage(articles[n - 1].title, articles[n - 1].body, n == 1),
                                 "text/html; charset=utf-8");
        }
    });
    pages.Handle("files", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kPicture, "image/png");
    });

    const std::filesystem::path attFolder = m_folder.path() / "att";
    SiteRulePtr rule = MakeSite(L"run1", pages.WUrl("/list/1"), 50,
                                {{L"UnmatchURLFilterAction", L"1"},
                                 {L"AttFileSaveMode", L"0"},
                                 {L"AttFileSaveFolder", CString::FromUtf8(attFolder.string().c_str())}});
    ASSERT_NE(rule, nullptr);
    AddURLFilter(rule.get(), L"0", L"article", L"2");
    AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>");
    ISpiderSiteField* picture = AddField(rule.get(), L"PICURL", L"<img class=\"lead\" src=\"", L"\"");
    picture->SetExtractFieldAtt(1);
    picture->SetFieldValueIsAtt(1);
    const int site = Save(std::move(rule));
    ASSERT_GT(site, 0);

    AppLogCapture log;
    ASSERT_TRUE(RunSites({UINT(site)}, 1));

    // The article the sheet refused is said in the log with the page, not in a debug line only.
    const CString refusedPage = pages.WUrl("/article/refused");
    const std::vector<CString> lines = log.WideLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const CString& line) {
        return line.Left(4) == L"WARN" && line.Find(L"保存记录失败") >= 0 && line.Find(refusedPage) >= 0;
    }));

    // One row per good article, exact title, body as the truth, address, distinct hash.
    ASSERT_EQ(NewsCount(), 12);
    std::vector<CString> hashes;
    for (size_t n = 1; n <= articles.size(); ++n) {
        SCOPED_TRACE(n);
        const CString url = pages.WUrl("/article/" + std::to_string(n));
        const CString title = Scalar(L"SELECT TITLE FROM NEWS WHERE URLADDR='" + url + L"'");
        EXPECT_EQ(std::string(title.ToUtf8().GetString()), articles[n - 1].title);
        const CString body = Scalar(L"SELECT BODY FROM NEWS WHERE URLADDR='" + url + L"'");
        EXPECT_EQ(Collapse(body.ToUtf8().GetString()), Collapse(articles[n - 1].body));
        hashes.push_back(Scalar(L"SELECT URLHASH FROM NEWS WHERE URLADDR='" + url + L"'"));
        EXPECT_FALSE(hashes.back().IsEmpty());
        EXPECT_EQ(Scalar(L"SELECT ATTCOUNT FROM NEWS WHERE URLADDR='" + url + L"'"), n == 1 ? L"1" : L"0");
    }
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::unique(hashes.begin(), hashes.end()), hashes.end());

    // The picture: on disk with the served bytes, its row downloaded and linked to its record.
    const CString pictureRecord =
        Scalar(L"SELECT NEWSID FROM NEWS WHERE URLADDR='" + pages.WUrl("/article/1") + L"'");
    EXPECT_TRUE(WaitScalar(L"SELECT DLFLAG FROM NEWSATT", L"1"));
    EXPECT_EQ(Scalar(L"SELECT RECID FROM NEWSATT"), pictureRecord);
    {
        std::ifstream file(attFolder / "lead.png", std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        EXPECT_EQ(bytes.str(), kPicture);
    }

    // The stored URL log: failed pages 1, good articles 2.
    std::map<std::string, int> flags = StoredFlags(L"run1");
    for (const char* failed : {"/article/missing", "/article/dropped", "/article/refused"})
        EXPECT_EQ(flags[pages.Url(failed)], 1) << failed;
    for (size_t n = 1; n <= articles.size(); ++n)
        EXPECT_EQ(flags[pages.Url("/article/" + std::to_string(n))], 2) << n;

    EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), 3);
    auto events = HookRecorder::Get().Events();
    ASSERT_EQ(events.size(), 1u);
    {
        std::lock_guard<std::mutex> lock(HookRecorder::Get().mutex);
        EXPECT_EQ(HookRecorder::Get().runsDone, 1);
    }

    // The second run: nothing new, no good article again, the failed pages once more.
    std::map<std::string, int> before = pages.Counts();
    ASSERT_TRUE(RunSites({UINT(site)}, 2));
    std::map<std::string, int> after = pages.Counts();
    EXPECT_EQ(NewsCount(), 12);
    for (size_t n = 1; n <= articles.size(); ++n) {
        const std::string path = "/article/" + std::to_string(n);
        EXPECT_EQ(after[path], before[path]) << path;
    }
    for (const char* failed : {"/article/missing", "/article/dropped", "/article/refused"})
        EXPECT_GT(after[failed], before[failed]) << failed;
}

// Automatic recognition: a numeric link title gives way to the page's title without tags; the
// first eleven pages of a site learn, the twelfth does not; a site with EngineFlag never learns.
TEST_P(RecordRunTest, RecognitionLearnsFromTheFirstElevenPages) {
    struct FactoryScope {
        FactoryScope()
            : previous(SpiderKParser::SetTextParserFactory(
                  []() -> SpiderKParser::COXTextParser* { return new NotingTextParser; })) {}
        ~FactoryScope() { SpiderKParser::SetTextParserFactory(previous); }
        SpiderKParser::TextParserFactory previous;
    } factory;
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASAUTOREG", L"1");
    pages.Pages("auto", [](const std::string& path) {
        if (path.find("/start") != std::string::npos) {
            std::string html = "<html><body><a href='/auto/n/0'>12345</a>";
            for (int n = 1; n < 12; ++n)
                html += "<a href='/auto/n/" + std::to_string(n) + "'>Article " + std::to_string(n) + "</a>";
            return html + "</body></html>";
        }
        return "<html><head><title>Page <b>" + path + "</b></title></head><body><p>text</p></body></html>";
    });
    struct Row {
        const char* name;
        const wchar_t* engineFlag;
        int learning;
    };
    const Row rows[] = {{"learning site", L"0", 11}, {"engine site", L"1", 0}};
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard<std::mutex> lock(g_recognised.mutex);
            g_recognised.calls.clear();
        }
        const CString code = CString(L"auto") + row.engineFlag;
        SiteRulePtr rule =
            MakeSite(code, pages.WUrl("/auto/" + std::string(code.ToUtf8().GetString()) + "/start"), 50,
                     {{L"UnmatchURLFilterAction", L"2"}, {L"EngineFlag", row.engineFlag}});
        ISpiderSiteField* title = rule->AddSiteField(L"TITLE", 0, 50);
        title->SetExtractFieldMethod(1);
        title->SetExtractParam1(L"TEXTTITLE");
        const int site = Save(std::move(rule));
        ASSERT_TRUE(RunSites({UINT(site)}, ++run));
        std::lock_guard<std::mutex> lock(g_recognised.mutex);
        ASSERT_EQ(g_recognised.calls.size(), 12u);
        int learned = 0;
        bool pageTitle = false;
        for (const auto& [hint, learning] : g_recognised.calls) {
            learned += learning;
            EXPECT_NE(hint, L"12345");
            pageTitle = pageTitle || hint == L"Page /auto/n/0";
        }
        EXPECT_EQ(learned, row.learning);
        EXPECT_TRUE(pageTitle) << "the numeric link title gives way to the page's title";
    }
}

}  // namespace

// What the fields met on a page reaches the user: a field that found nothing is a WARN line naming
// the site, the field and the page (a title whose marks no longer matched was stored empty without
// a word); a field script that failed and a pattern that does not compile show in the run's log in
// the user's words.
TEST_P(RecordRunTest, FieldsThatFindNothingAndFailingRulesAreSaid) {
    pages.Pages("list", [](const std::string&) {
        return std::string("<html><body><a href='/article/1'>Article number 1</a></body></html>");
    });
    pages.Pages("article", [](const std::string&) {
        return std::string(
            "<html><body><h2>Renamed heading</h2><div class=\"body\">Body one.</div>"
            "<p class=\"pic\">p.jpg</p></body></html>");
    });
    SiteRulePtr rule = MakeSite(L"ff", pages.WUrl("/list/1"), 50, {{L"UnmatchURLFilterAction", L"1"}});
    ASSERT_NE(rule, nullptr);
    rule->SetNeedScript(1);
    AddURLFilter(rule.get(), L"0", L"article", L"2");
    AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>")
        ->SetExtractScript(L"function ParseFieldValue(u, v, h)\n  return foo(v)\nend");
    AddRegexField(rule.get(), L"PICURL", L"<p class=\"pic\">(.*?</p>", 0);
    const int id = Save(std::move(rule));
    ASSERT_GT(id, 0);
    AppLogCapture log;
    ASSERT_TRUE(RunSites({UINT(id)}, 1));
    const CString page = pages.WUrl("/article/1");
    std::vector<CString> warnings;
    for (const CString& line : log.WideLines())
        if (line.Left(4) == L"WARN" && line.Find(L"没有提取到值") >= 0)
            warnings.push_back(line);
    auto warned = [&](const CString& field) {
        return std::count_if(warnings.begin(), warnings.end(), [&](const CString& line) {
            return line.Find(L"[" + field + L"]") >= 0 && line.Find(page) >= 0;
        });
    };
    EXPECT_EQ(warned(L"TITLE"), 1);
    EXPECT_EQ(warned(L"PICURL"), 1);
    EXPECT_EQ(warned(L"BODY"), 0) << "the rules' value is kept";
    std::vector<CString> texts;
    for (const auto& [status, text] : LogRows(page))
        texts.push_back(text);
    auto shown = [&](const wchar_t* text) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const CString& row) { return row.Find(text) >= 0; });
    };
    EXPECT_TRUE(shown(L"字段[BODY]的脚本出错,保留规则提取的值:第2行:调用了不存在的函数foo"));
    EXPECT_TRUE(shown(L"字段[PICURL]的正则表达式有误,无法使用:缺少右括号)"));
}

// A stop ends the scripts the run is running: a field script that never returns (each of its
// steps copies a megabyte, so its step limit lies hours away) held its page thread, and the run
// never ended. The stopped page stores no record and is fetched again by the next run.
TEST_P(RecordRunTest, StopEndsAFieldScriptThatNeverReturns) {
    pages.Pages("list", [](const std::string&) {
        return std::string("<html><body><a href='/article/1'>Article number 1</a></body></html>");
    });
    pages.Pages("article", [](const std::string&) {
        return std::string(
            "<html><body><h1 class=\"title\">Looping</h1><div class=\"body\">Body.</div></body></html>");
    });
    SiteRulePtr rule = MakeSite(L"loop", pages.WUrl("/list/1"), 50, {{L"UnmatchURLFilterAction", L"1"}});
    ASSERT_NE(rule, nullptr);
    rule->SetNeedScript(1);
    AddURLFilter(rule.get(), L"0", L"article", L"2");
    AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>")
        ->SetExtractScript(
            L"function ParseFieldValue(u, v, h)\n  local s\n  while true do\n    pcall(function() s = "
            L"string.rep('x', 1048576) end)\n  end\nend");
    const int id = Save(std::move(rule));
    ASSERT_GT(id, 0);
    ASSERT_EQ(Start({UINT(id)}), 1);
    for (int i = 0; i < 600 && pages.Count("/article/1") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(pages.Count("/article/1"), 1);
    spider->StopWebSiteSpider(TRUE);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS"), L"0");
    EXPECT_EQ(StoredFlags(L"loop").count(pages.Url("/article/1")), 0u);
}

// An article is stored once: an edited story reached under a second address, whose page states
// as its own address (its canonical link) the address a page of the run was stored under or
// stated, was stored twice, its changed title passing the sheet's title check. A front page
// stated by every page of a template and an address of another host name no article.
TEST_P(RecordRunTest, AnArticleReachedUnderTwoAddressesIsStoredOnce) {
    struct ArticlePage {
        int n;
        const char* canonical;  // empty: none
        const char* title;
        bool same;  // one article with the others marked so
    };
    static const ArticlePage kPages[] = {
        {1, "/article/5", "Harbour bridge opens", true},
        {2, "/article/5", "Harbour bridge opens to traffic", true},
        {3, "/", "Council meets on Tuesday", false},
        {4, "http://localhost:9/article/5", "Rail line closes for repairs", false},
        {5, "/article/5", "Harbour bridge opens on Monday", true},
        {6, "", "Library extends its hours", false},
    };
    pages.Pages("list", [](const std::string&) {
        std::string html = "<html><body>";
        for (const ArticlePage& page : kPages)
            html += "<a href='/article/" + std::to_string(page.n) + "'>" + page.title + "</a> ";
        return html + "</body></html>";
    });
    pages.Pages("article", [](const std::string& path) {
        const int n = std::atoi(path.c_str() + 9);
        const ArticlePage& page = kPages[n - 1];
        std::string head = "<title>" + std::string(page.title) + "</title>";
        if (*page.canonical)
            head += std::string("<link href=\"") + page.canonical + "\" rel=\"canonical\">";
        return "<html><head>" + head + "</head><body><h1 class=\"title\">" + page.title +
               "</h1><div class=\"body\">The bridge across the harbour, edition " + std::to_string(n) +
               ".</div></body></html>";
    });
    const int id = SaveArticleSite(L"ca");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(RunSites({UINT(id)}, 1));
    std::vector<CString> storedSame;
    for (const ArticlePage& page : kPages) {
        SCOPED_TRACE(page.n);
        const CString url = pages.WUrl("/article/" + std::to_string(page.n));
        const bool stored = Scalar(L"SELECT COUNT(*) FROM NEWS WHERE URLADDR='" + url + L"'") == L"1";
        if (!page.same) {
            EXPECT_TRUE(stored);
            continue;
        }
        if (stored) {
            storedSame.push_back(url);
            continue;
        }
        bool said = false;
        for (const auto& [status, text] : LogRows(url))
            said = said || (status == 2 && text.Find(L"与已保存的页面") >= 0);
        EXPECT_TRUE(said);
    }
    EXPECT_EQ(storedSame.size(), 1u);
}

// A field that found nothing was a WARN line for every page: a site whose optional fields are
// often empty drowned its log. Each such field is said once for the site's run, with the count of
// its pages and the first of them.
TEST_P(RecordRunTest, AFieldThatFindsNothingIsSaidOncePerRun) {
    pages.Pages("list", [](const std::string&) {
        return std::string(
            "<html><body><a href='/article/1'>Article 1</a><a href='/article/2'>Article 2</a>"
            "<a href='/article/3'>Article 3</a></body></html>");
    });
    pages.Pages("article", [](const std::string& path) {
        const std::string picture = path == "/article/2" ? "<p class=\"pic\">p.jpg</p>" : "";
        return "<html><body><div class=\"body\">Body of " + path + ".</div>" + picture + "</body></html>";
    });
    SiteRulePtr rule = MakeSite(L"often", pages.WUrl("/list/1"), 50, {{L"UnmatchURLFilterAction", L"1"}});
    ASSERT_NE(rule, nullptr);
    AddURLFilter(rule.get(), L"0", L"article", L"2");
    AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>");
    AddField(rule.get(), L"PICURL", L"<p class=\"pic\">", L"</p>");
    const int id = Save(std::move(rule));
    ASSERT_GT(id, 0);
    AppLogCapture log;
    ASSERT_TRUE(RunSites({UINT(id)}, 1));
    struct Row {
        const wchar_t* field;
        size_t lines;
        const wchar_t* count;
    };
    const Row rows[] = {{L"TITLE", 1, L"在3个页面上"}, {L"PICURL", 1, L"在2个页面上"}, {L"BODY", 0, L""}};
    const std::vector<CString> lines = log.WideLines();
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.field).ToUtf8().GetString());
        std::vector<CString> said;
        for (const CString& line : lines)
            if (line.Left(4) == L"WARN" && line.Find(L"没有提取到值") >= 0 &&
                line.Find(L"[" + CString(row.field) + L"]") >= 0)
                said.push_back(line);
        ASSERT_EQ(said.size(), row.lines);
        if (said.empty())
            continue;
        EXPECT_GE(said[0].Find(row.count), 0) << said[0].ToUtf8().GetString();
        EXPECT_GE(said[0].Find(L"[often site]"), 0);
        EXPECT_GE(said[0].Find(pages.WUrl("/article/")), 0) << "the first page is named";
    }
}

// A field is said once for what it met: a value its number column cannot hold is said as left out
// and was said again as finding nothing; a field the user never gave a rule (the wizard's untouched
// fields: no marks, pattern, recognised value, value code or script) was said as finding nothing on
// every run. A rule that finds nothing still is.
TEST_P(RecordRunTest, LeftOutAndRulelessFieldsAreNotSaidAsFindingNothing) {
    Exec(
        L"CREATE TABLE PRICED (PRICEDID INT PRIMARY KEY, TITLE VARCHAR(100), PRICE INT, NOTE VARCHAR(50), "
        L"BYMARKS VARCHAR(50), BYPATTERN VARCHAR(50), BYCODE VARCHAR(50), BYRECOGNITION VARCHAR(50), "
        L"URLADDR VARCHAR(250), URLHASH VARCHAR(50), RECCODE VARCHAR(40), ATTCOUNT INT, USERID VARCHAR(20))");
    const wchar_t* spidered = L"1";
    for (int position : {0, 1})
        metadata.AddTemplate(
            TemplateRow(52, L"RES_PRICED", L"报价", L"PRICED"), DictRow(L"PRICED", L"PRICEDID"),
            {Field(1, L"PRICEDID", 2, 0, {{L"PrimaryFlag", L"1"}}),
             Field(2, L"TITLE", 0, 100, {{L"SPIDERFLAG", spidered}}),
             Field(3, L"PRICE", 2, 0, {{L"SPIDERFLAG", spidered}}),
             Field(4, L"NOTE", 0, 50, {{L"SPIDERFLAG", spidered}}),
             Field(5, L"BYMARKS", 0, 50, {{L"SPIDERFLAG", spidered}}),
             Field(6, L"BYPATTERN", 0, 50, {{L"SPIDERFLAG", spidered}}),
             Field(7, L"BYCODE", 0, 50, {{L"SPIDERFLAG", spidered}}),
             Field(8, L"BYRECOGNITION", 0, 50, {{L"SPIDERFLAG", spidered}}), Field(9, L"URLADDR", 0, 250),
             Field(10, L"URLHASH", 0, 50), Field(11, L"RECCODE", 0, 40), Field(12, L"ATTCOUNT", 2, 0),
             Field(13, L"USERID", 0, 20)},
            position);
    ResetServiceCaches();
    pages.Pages("list", [](const std::string&) {
        return std::string("<html><body><a href='/article/1'>Article 1</a></body></html>");
    });
    pages.Pages("article", [](const std::string&) {
        return std::string(
            "<html><body><h1 class=\"title\">Priced item</h1><p class=\"price\">Price on request</p>"
            "</body></html>");
    });
    SiteRulePtr rule = MakeSite(L"once", pages.WUrl("/list/1"), 52, {{L"UnmatchURLFilterAction", L"1"}});
    ASSERT_NE(rule, nullptr);
    AddURLFilter(rule.get(), L"0", L"article", L"2");
    AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    AddField(rule.get(), L"PRICE", L"<p class=\"price\">", L"</p>");  // an integer column
    AddField(rule.get(), L"NOTE", L"<p class=\"note\">", L"</p>");    // finds nothing
    // Untouched fields of each method the wizard stores.
    const std::pair<const wchar_t*, int> ruleless[] = {
        {L"BYMARKS", 2}, {L"BYPATTERN", 3}, {L"BYCODE", 5}, {L"BYRECOGNITION", 1}};
    for (const auto& [name, method] : ruleless)
        rule->AddSiteField(name, 0, rule->GetSYSRESID())->SetExtractFieldMethod(method);
    const int id = Save(std::move(rule));
    ASSERT_GT(id, 0);
    AppLogCapture log;
    ASSERT_TRUE(RunSites({UINT(id)}, 1));
    EXPECT_EQ(Scalar(L"SELECT TITLE FROM PRICED"), L"Priced item");
    struct Row {
        const wchar_t* field;
        size_t foundNothing;  // WARN lines saying the field found nothing
        size_t leftOut;       // WARN lines saying its value was left out
    };
    const Row rows[] = {{L"PRICE", 0, 1},     {L"NOTE", 1, 0},   {L"BYMARKS", 0, 0},
                        {L"BYPATTERN", 0, 0}, {L"BYCODE", 0, 0}, {L"BYRECOGNITION", 0, 0}};
    const std::vector<CString> lines = log.WideLines();
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.field).ToUtf8().GetString());
        const CString named = L"[" + CString(row.field) + L"]";
        auto said = [&](const wchar_t* words) {
            return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const CString& line) {
                return line.Left(4) == L"WARN" && line.Find(words) >= 0 && line.Find(named) >= 0;
            }));
        };
        EXPECT_EQ(said(L"没有提取到值"), row.foundNothing);
        EXPECT_EQ(said(L"该字段留空"), row.leftOut);
    }
}

ORVO_SPIDER_APP_SUITE(RecordRunTest);

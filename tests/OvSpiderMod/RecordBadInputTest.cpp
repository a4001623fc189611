// Bad input never ends a run or loses other records: hostile sites gathered in one run before a
// good one; separable fields stop at the record bound.
#include <mutex>
#include <string>

#include "OrvoCmnDll/markup/OXParser.h"
#include "OvSpiderMod/SpiderRecordWorld.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace {

std::atomic<int> g_checked{0};

int CountAndRefuse(IOXSpiderSite*, COXObject*, ISpiderAttachmentArray*, CString, CString&, IOXWinApp*) {
    ++g_checked;
    return 0;
}

std::string Article(const std::string& title, const std::string& body) {
    return "<html><h1 class=\"title\">" + title + "</h1><div class=\"body\">" + body + "</div></html>";
}

class RecordBadInputTest : public SpiderRecordWorld {
protected:
    void TearDown() override {
        if (spider)
            spider->SetMaxReadFileSize(m_maxRead);
        // A run sets the parsers' limit of the process from the user parameter.
        COXParser::SetDefaultMaxElements(COXParser::kDefaultMaxElements);
        SpiderRecordWorld::TearDown();
    }
    // A site of records: its start page links to the articles (all taken as record pages).
    int RecordSite(const wchar_t* code, const std::string& start,
                   std::vector<std::pair<const wchar_t*, CString>> settings = {},
                   const wchar_t* titlePattern = nullptr) {
        settings.push_back({L"UnmatchURLFilterAction", L"2"});
        SiteRulePtr rule = MakeSite(code, pages.WUrl(start), 50, settings);
        if (!rule)
            return 0;
        if (titlePattern)
            AddRegexField(rule.get(), L"TITLE", titlePattern, 0);
        else
            AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
        AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>");
        return Save(std::move(rule));
    }

    int m_maxRead = 0;
};

TEST_P(RecordBadInputTest, HostileSitesLeaveTheGoodSiteOfTheRunWhole) {
    // A start page of 10,000 links, 50,000 nested elements and bytes of no declared charset.
    pages.Handle("hostile", [](const httplib::Request& request, httplib::Response& response) {
        const std::string path = CrawlTestServer::PathOf(request);
        if (path != "/hostile") {
            response.set_content(Article("Linked from " + path, "A plain page."), "text/html");
            return;
        }
        std::string html = "<html><body>";
        for (int i = 0; i < 10000; ++i)
            html += "<a href='/hostile/" + std::to_string(i % 3) + "'>link " + std::to_string(i) + "</a>";
        for (int i = 0; i < 50000; ++i)
            html += "<div>";
        html += "\xff\xfe\xc3\x28\xa0\xa1\xe2\x28\xa1\xf0\x90\x28\xbc";
        response.set_content(html, "text/html");
    });
    // A page over the read bound.
    pages.Pages("big", [](const std::string& path) {
        if (path == "/big/start")
            return std::string("<html><a href='/big/page'>the big page</a></html>");
        // Letters that do not compress, so the bound holds on the wire too.
        std::string body(1000000, 'x');
        unsigned int seed = 7;
        for (char& c : body) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>('a' + (seed >> 16) % 26);
        }
        return Article("Big page", body);
    });
    // Pages for a field pattern that does not compile and for a record script with a syntax error.
    pages.Pages("bad", [](const std::string& path) {
        if (path == "/bad/start")
            return std::string("<html><a href='/bad/page'>a bad page</a></html>");
        return Article("Bad rule page", "Its body.");
    });
    pages.Pages("script", [](const std::string& path) {
        if (path == "/script/start")
            return std::string("<html><a href='/script/page'>a scripted page</a></html>");
        return Article("Scripted page", "Its body.");
    });
    pages.Pages("good", [](const std::string& path) {
        if (path == "/good/start")
            return std::string(
                "<html><a href='/good/1'>good one</a> <a href='/good/2'>good two</a> "
                "<a href='/good/3'>good three</a></html>");
        return Article("Good " + path, "Good body " + path);
    });
    m_maxRead = spider->GetSettings().maxReadFileSize;
    // Above the hostile start page (about 590 KB, which the server sends compressed and the
    // bound takes unpacked), below the big page.
    spider->SetMaxReadFileSize(800000);

    const int hostile = RecordSite(L"bad1", "/hostile");
    const int big = RecordSite(L"bad2", "/big/start");
    const int pattern = RecordSite(L"bad3", "/bad/start", {}, L"([");
    const int script =
        RecordSite(L"bad4", "/script/start",
                   {{L"NeedScript", L"1"}, {L"ParseHtmlRecordScript", L"function ParseHtmlRecord("}});
    const int start =
        RecordSite(L"bad5", "/never/start",
                   {{L"NeedScript", L"1"},
                    {L"StartSiteSpiderScript", L"function StartSite(a, b, c) error('start refused') end"}});
    const int good = RecordSite(L"good1", "/good/start");
    for (int id : {hostile, big, pattern, script, start, good})
        ASSERT_GT(id, 0);

    ASSERT_TRUE(
        RunSites({UINT(hostile), UINT(big), UINT(pattern), UINT(script), UINT(start), UINT(good)}, 1));

    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(
            Scalar(CString(FormatText(L"SELECT COUNT(*) FROM NEWS WHERE TITLE='Good /good/%d'", n).c_str())),
            L"1")
            << n;
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS WHERE TITLE='Big page'"), L"0");
    EXPECT_EQ(StoredFlags(L"bad2")[pages.Url("/big/page")], 1);
    // The record script's error document drops its record; the page is failed.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS WHERE TITLE='Scripted page'"), L"0");
    EXPECT_EQ(StoredFlags(L"bad4")[pages.Url("/script/page")], 1);
    for (int id : {hostile, big, pattern, script, good})
        EXPECT_EQ(SiteColumn(id, L"SPIDERSTATUS"), 3) << id;
    EXPECT_EQ(SiteColumn(start, L"SPIDERSTATUS"), 4);
    auto events = HookRecorder::Get().Events();
    EXPECT_EQ(events.size(), 6u);
    for (const auto& event : events)
        if (event.siteId == start) {
            EXPECT_EQ(event.result, 0);
            EXPECT_NE(event.message.Find(L"start refused"), -1) << event.message.ToUtf8().GetString();
        }
}

// A page with more elements than "MAXPAGEELEMENTS" fails as a bad page before anything reads it,
// also a rule that takes its fields by markers without parsing; the site's other page is stored.
TEST_P(RecordBadInputTest, PageOverTheElementLimitFailsAsABadPage) {
    pages.Pages("many", [](const std::string& path) {
        if (path == "/many/start")
            return std::string("<html><a href='/many/1'>small</a> <a href='/many/2'>large</a></html>");
        std::string body = "Body " + path;
        if (path == "/many/2")
            for (int i = 0; i < 1000; ++i)
                body += "<span>w</span>";
        return Article("Page " + path, body);
    });
    app.SetAppUserParam(L"MAXPAGEELEMENTS", L"1000");
    const int site = RecordSite(L"many1", "/many/start");
    ASSERT_GT(site, 0);
    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    EXPECT_EQ(COXParser::GetDefaultMaxElements(), 1000);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS WHERE TITLE='Page /many/1'"), L"1");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS WHERE TITLE='Page /many/2'"), L"0");
    std::map<std::string, int> flags = StoredFlags(L"many1");
    EXPECT_EQ(flags[pages.Url("/many/1")], 2);
    EXPECT_EQ(flags[pages.Url("/many/2")], 1);
}

// Separable fields of 200 and 100 parts stop at 10,000 records of the range.
TEST_P(RecordBadInputTest, SeparableFieldsStopAtTheRecordBound) {
    SiteRulePtr site = MakeSite(L"bound1", L"http://127.0.0.1:9/", 50);
    AddRegexField(site.get(), L"TITLE", L"a=\\[(.*?)\\]", 1);
    AddRegexField(site.get(), L"BODY", L"b=\\[(.*?)\\]", 1);
    std::string a, b;
    for (int i = 0; i < 200; ++i)
        a += (i ? "," : "") + std::string("A") + std::to_string(i);
    for (int i = 0; i < 100; ++i)
        b += (i ? "," : "") + std::string("B") + std::to_string(i);
    const CString page = CString::FromUtf8(("<p>a=[" + a + "] b=[" + b + "]</p>").c_str());
    CURLItem item;
    item.m_strURL = L"http://127.0.0.1:9/many";
    item.m_nMode = 2;
    g_checked = 0;
    spider->SetRecordCheckCallback(&CountAndRefuse);
    EXPECT_EQ(spider->DoStructWebPageHtml(site.get(), item, page, CString()), 1);
    EXPECT_EQ(g_checked.load(), COvWebSiteSpider::kMaxRangeRecords);
}

}  // namespace

ORVO_SPIDER_APP_SUITE(RecordBadInputTest);

// The site wizard's page models against site rules made through the loaded spider module and an
// SQLite application database, with loopback pages for the access test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CrawlTestServer.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "OvSpiderMod/ui/rulecfg/model/FieldTestModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteAttExtrPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFldExtrPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFltCtrlPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteHtmlSpanPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteInfoWizPageModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteXScriptPageModel.h"
#include "common/ScopedAppDir.h"
#include "common/ScopedTimeZone.h"
#include "common/SpiderAppWorld.h"

namespace {

using namespace SpiderRuleCfg;

constexpr const wchar_t* kSheetSql =
    L"SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME "
    L"UNION ALL SELECT 60, 'Replies'";
// A channel of sheet 50 only: the macro is bound, never pasted.
constexpr const wchar_t* kItemSql =
    L"SELECT 7 AS PAM_RECORDID, 'Home' AS PAM_SHOWNAME WHERE 50 = CAST(@PAM_SPIDERSHEETID@ AS INTEGER)";

class WizardPageModelsTest : public SpiderAppWorld {
protected:
    void SetFlag(const wchar_t* name, const wchar_t* value) { app.SetAppRunTimeParam(name, value); }
};

// Without a channel list the page has no channel to choose: 修改站点 then saved every site with
// no group (it left the group it was in), and a site made with a group chosen in the tree was
// saved outside it.
TEST_P(WizardPageModelsTest, BaseInfoWithoutChannelQueryKeepsTheSitesGroup) {
    const struct {
        const wchar_t* group;
        int presetGroup;
        int saved;
    } rows[] = {{L"9", 0, 9}, {L"9", 7, 9}, {L"0", 7, 7}, {L"0", 0, 0}};
    for (const auto& row : rows) {
        SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 60, {{L"USERITEMID", row.group}});
        CWebSiteInfoWizPageModel model;
        model.SetListQuery(kSheetSql, CString(), 1);
        model.SetPresetIDs(0, row.presetGroup);
        model.Load(site.get());
        ASSERT_EQ(model.sheets.GetSize(), 2);
        EXPECT_EQ(model.sheetIndex, 1);  // the site's sheet
        EXPECT_FALSE(model.HasChannelQuery());
        EXPECT_TRUE(model.IsComplete());
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(site->GetUSERITEMID(), row.saved) << row.group << " " << row.presetGroup;
        EXPECT_EQ(site->GetSYSRESID(), 60);
    }
}

TEST_P(WizardPageModelsTest, BaseInfoBindsTheSheetIntoTheChannelQuery) {
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 0);
    CWebSiteInfoWizPageModel model;
    model.SetListQuery(kSheetSql, kItemSql, 1);
    model.SetPresetIDs(50, 7);
    model.Load(site.get());
    EXPECT_EQ(model.sheetIndex, 0);
    ASSERT_EQ(model.items.GetSize(), 1);
    EXPECT_EQ(model.itemIndex, 0);
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetUSERITEMID(), 7);
    model.FillItemList(60);  // no channel of that sheet
    EXPECT_EQ(model.items.GetSize(), 0);
    EXPECT_FALSE(model.IsComplete());
}

TEST_P(WizardPageModelsTest, BaseInfoChecksInTheirOrder) {
    struct Row {
        const wchar_t* name;
        const wchar_t* url;
        int cycle;
        const wchar_t* sheetSql;
        const wchar_t* itemSql;
        const wchar_t* errorId;
        const wchar_t* text;
    };
    const Row rows[] = {
        {L"", L"", 0, L"", L"", L"ID_SITEBASEINFO_INSITENAME", L"请输入一个用于标识该站点的名称"},
        {L"n", L"  ", 0, L"", L"", L"ID_SITEBASEINFO_INSITEURL", L"请输入该站点的采集入口地址"},
        {L"n", L"http://a/", 0, L"", L"", L"ID_SITEBASEINFO_CHECKCYC", L"请输入该站点自动采集的周期"},
        {L"n", L"http://a/", 5, L"", L"", L"ID_SITEBASEINFO_SHEETNAME",
         L"请选择一个表单用于保存站点的采集信息"},
        {L"n", L"http://a/", 5, kSheetSql, L"SELECT 1 AS PAM_RECORDID WHERE 0 = @PAM_SPIDERSHEETID@",
         L"ID_SITEBASEINFO_ITEMNAME", L"请选择一个频道用于保存站点的采集信息"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.errorId));
        SiteRulePtr site = MakeSite(L"A", L"", 50, {{L"SiteName", L"kept"}});
        CWebSiteInfoWizPageModel model;
        model.SetListQuery(row.sheetSql, row.itemSql, 1);
        model.Load(site.get());
        model.siteName = row.name;
        model.siteURL = row.url;
        model.spiderPeriod = 1;
        model.cycValue = row.cycle;
        EXPECT_EQ(model.Save(), 0);
        EXPECT_EQ(model.errorId, row.errorId);
        EXPECT_EQ(model.errorText, row.text);
        EXPECT_EQ(site->GetSiteName(), L"kept");  // nothing stored
    }
}

TEST_P(WizardPageModelsTest, BaseInfoTypesAndScriptedSites) {
    SetFlag(L"PAM_SPIDER_ENABLESUBSHEET", L"1");
    {
        SiteRulePtr site =
            MakeSite(L"F", L"http://a/", 50, {{L"UseReqHeader", L"1"}, {L"SubSheetID", L"60"}});
        CWebSiteInfoWizPageModel model;
        model.SetListQuery(kSheetSql, CString(), 1);
        ASSERT_EQ(model.siteTypes.GetSize(), 3);  // micro-blog needs its own switch
        model.Load(site.get());
        model.typeIndex = CWebSiteInfoWizPageModel::IndexOf(model.siteTypes, 2);
        model.useReqHeader = 0;  // the forum type clears the box
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(site->GetUseReqHeader(), 0);
        EXPECT_EQ(site->GetSubSheetID(), 60);
        EXPECT_EQ(site->GetSiteType(), 2);
    }
    {
        SiteRulePtr site = MakeSite(L"S", L"http://a/", 50, {{L"SpiderMethod", L"2"}, {L"NeedLogin", L"1"}});
        CWebSiteInfoWizPageModel model;
        model.SetListQuery(kSheetSql, CString(), 1);
        model.Load(site.get());
        EXPECT_FALSE(model.IsComplete());  // no script path yet
        model.scriptPath = L"scripts/site.lua";
        model.needLogin = 0;
        EXPECT_TRUE(model.IsComplete());
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(site->GetScriptFilePath(), L"scripts/site.lua");
        EXPECT_EQ(site->GetNeedLogin(), 1);  // not the scripted page's key
    }
}

TEST_P(WizardPageModelsTest, BaseInfoAccessTestReadsTheRedirectedPage) {
    CrawlTestServer server;
    server.Handle(
        "old", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/new"); });
    server.Handle("new", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>\n  Loopback News \r\n</title></head><body>x</body></html>",
                             "text/html; charset=GBK");
    });
    server.Handle("feed", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<?xml version=\"1.0\"?><rss><channel><title>Feed Name</title></channel></rss>",
                             "text/xml; charset=utf-8");
    });
    server.Handle("untitled", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>none</body></html>", "text/html");
    });
    // The server names no charset; the page declares it (the site stayed GB2312).
    server.Handle("declared", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><meta charset=\"UTF-8\"><title>Declared</title></head></html>",
                             "text/html");
    });
    // A feed served without a charset names its encoding in its XML declaration.
    server.Handle("xmlfeed", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "\n<?xml version=\"1.0\" encoding=\"utf-8\"?><rss><channel><title>Plain "
            "Feed</title></channel></rss>",
            "application/rss+xml");
    });
    struct Row {
        const char* path;
        const char* finalPath;
        int encode;
        const wchar_t* name;
    };
    const Row rows[] = {
        {"/old", "/new", 2, L"Loopback News"},      {"/feed", "/feed", 1, L"Feed Name"},
        {"/untitled", "/untitled", 0, L""},         {"/declared", "/declared", 1, L"Declared"},
        {"/xmlfeed", "/xmlfeed", 1, L"Plain Feed"},  // by its XML declaration
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        CWebSiteInfoWizPageModel model;
        SiteFetchResult fetched = CWebSiteInfoWizPageModel::FetchSite(server.WUrl(row.path));
        EXPECT_EQ(model.ApplyFetch(fetched), 200);
        EXPECT_TRUE(model.errorText.IsEmpty());
        EXPECT_EQ(model.siteURL, server.WUrl(row.finalPath));
        EXPECT_EQ(model.encodeIndex, row.encode);
        EXPECT_EQ(model.siteName, row.name);
        // A name the user typed was replaced by the title: it stays, the proposal does not.
        model.siteName = L"typed";
        model.ApplyFetch(fetched);
        EXPECT_EQ(model.siteName, L"typed");
    }
}

// The access test sent a start address's query in UTF-8 whatever encoding the page showed
// (GB2312 when left as it was): a GBK server answered its search address for other words. The
// query goes out in the chosen encoding, as the site's requests will.
TEST_P(WizardPageModelsTest, BaseInfoAccessTestSendsTheQueryInTheChosenEncoding) {
    CrawlTestServer server;
    std::mutex mutex;
    std::string target;
    server.Handle("s", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(mutex);
        target = request.target;
        response.set_content("<html><body>ok</body></html>", "text/html");
    });
    const struct {
        int encode;
        const char* sent;
    } rows[] = {
        {0, "/s/?q=%D6%D0%CE%C4"},
        {1, "/s/?q=%E4%B8%AD%E6%96%87"},
        {3, "/s/?q=%A4%A4%A4%E5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.encode);
        const SiteFetchResult fetched = CWebSiteInfoWizPageModel::FetchSite(
            server.WUrl("/s/") + L"?q=\u4e2d\u6587", CString(), row.encode);
        EXPECT_EQ(fetched.ok, 1);
        EXPECT_EQ(fetched.status, 200);
        std::lock_guard<std::mutex> hold(mutex);
        EXPECT_EQ(target, row.sent);
    }
}

TEST_P(WizardPageModelsTest, BaseInfoAccessTestOfAnUnreachableAddressFails) {
    int port = 0;
    {
        CrawlTestServer closed;
        port = closed.Port();
    }
    CWebSiteInfoWizPageModel model;
    model.siteName = L"typed";
    CString url;
    url.Format(L"http://127.0.0.1:%d/", port);
    SiteFetchResult fetched = CWebSiteInfoWizPageModel::FetchSite(url);
    EXPECT_EQ(fetched.ok, 0);
    model.ApplyFetch(fetched);
    // No answer: one message that says what to check, not a reason left empty.
    EXPECT_EQ(model.errorId, L"ID_SITEBASEINFO_ACCESSURLFAIL");
    EXPECT_EQ(model.errorText, L"访问目标站点的指定采集地址测试失败\r\n请检查输入的链接地址是否正确");
    EXPECT_EQ(model.siteName, L"typed");
}

// A members' list sent on to "/login?next=..." became the site's start address (and the form's
// title its name), so the site gathered its own log-on form: the address asked for is kept, the
// log-on is ticked and the form's address, without the return address, is kept for the log-on page.
TEST_P(WizardPageModelsTest, BaseInfoAccessTestOfAMembersPageKeepsItsAddress) {
    CrawlTestServer server;
    server.Handle("members", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/login?next=%2Fmembers%3Fpage%3D1");
    });
    server.Handle("login", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<html><head><title>Sign in</title></head><body><form method='post'>"
            "<input name='user'><input type=\"password\" name='pass'></form></body></html>",
            "text/html; charset=utf-8");
    });
    CWebSiteInfoWizPageModel model;
    model.siteName = L"typed";
    const CString asked = server.WUrl("/members?page=1");
    EXPECT_EQ(model.ApplyFetch(CWebSiteInfoWizPageModel::FetchSite(asked)), 200);
    EXPECT_TRUE(model.errorText.IsEmpty());
    EXPECT_EQ(model.siteURL, asked);
    EXPECT_EQ(model.siteName, L"typed");
    EXPECT_EQ(model.needLogin, 1);
    EXPECT_EQ(model.logonURL, server.WUrl("/login"));
    EXPECT_GE(model.logonNotice.Find(server.WUrl("/login")), 0);

    struct Row {
        const char* name;
        const wchar_t* requested;
        const wchar_t* landed;
        const wchar_t* expected;
    } rows[] = {
        {"return address dropped, other pairs kept", L"http://h/list?page=1",
         L"http://h/login?next=%2Flist%3Fpage%3D1&lang=en", L"http://h/login?lang=en"},
        {"whole return address", L"http://h/a", L"http://h/index.php?mod=login&back=http%3A%2F%2Fh%2Fa",
         L"http://h/index.php?mod=login"},
        {"no query", L"http://h/a", L"http://h/login", L"http://h/login"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CWebSiteInfoWizPageModel::LogonFormAddress(row.requested, row.landed),
                  CString(row.expected));
    }
}

// After a log-on notice, a test of an ordinary page kept the notice's log-on address and its tick, so
// the site was saved asking for a log-on at a form it never uses. The page takes back what the
// notice set; a tick the user gave before the notice stays, and so does the notice's once the user
// has left the page (and set the log-on up) or toggled the box: it had been dropped, and the site
// saved without its log-on.
TEST_P(WizardPageModelsTest, BaseInfoAccessTestOfAPageAfterALogonNoticeTakesTheNoticeBack) {
    CrawlTestServer server;
    server.Handle("members", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/login");
    });
    server.Handle("login", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<html><body><form method='post'><input name='user'>"
            "<input type=\"password\" name='pass'></form></body></html>",
            "text/html; charset=utf-8");
    });
    server.Handle("news", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>City news</title></head><body><p>Today</p></body></html>",
                             "text/html; charset=utf-8");
    });
    enum Between { kNothing, kPageLeft, kBoxToggled };
    const struct {
        const char* name;
        int tickedBefore;
        Between between;
        int tickedAfter;
        bool addressKept;
    } rows[] = {
        {"the notice's tick", 0, kNothing, 0, false},
        {"the user's own tick", 1, kNothing, 1, false},
        {"the page left and shown again", 0, kPageLeft, 1, true},
        {"the box unticked and ticked again", 0, kBoxToggled, 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CWebSiteInfoWizPageModel model;
        model.needLogin = row.tickedBefore;
        EXPECT_EQ(model.ApplyFetch(CWebSiteInfoWizPageModel::FetchSite(server.WUrl("/members"))), 200);
        ASSERT_FALSE(model.logonNotice.IsEmpty());
        EXPECT_EQ(model.needLogin, 1);
        EXPECT_EQ(model.logonURL, server.WUrl("/login"));
        // The site as the page stored it when left, its log-on since set up on the log-on page.
        SiteRulePtr site = MakeSite(L"M", server.WUrl("/members"), 50);
        site->SetSiteName(L"");
        site->SetNeedLogin(1);
        site->SetSiteLoginURL(server.WUrl("/login"));
        if (row.between == kPageLeft)
            model.Load(site.get());
        if (row.between == kBoxToggled) {
            model.needLogin = 0;
            model.ForgetNotice();
            model.needLogin = 1;
            model.ForgetNotice();
        }

        const CString news = server.WUrl("/news");
        EXPECT_EQ(model.ApplyFetch(CWebSiteInfoWizPageModel::FetchSite(news)), 200);
        EXPECT_TRUE(model.logonNotice.IsEmpty());
        EXPECT_EQ(model.logonURL.IsEmpty(), !row.addressKept) << model.logonURL.ToUtf8().GetString();
        EXPECT_EQ(model.needLogin, row.tickedAfter);
        EXPECT_EQ(model.siteURL, news);
        EXPECT_EQ(model.siteName, L"City news");
    }
}

// A members' list answering in place (200, no redirect) with its log-on form was taken for a page to
// gather: the form's title became the site's name and no log-on was asked for. A list showing a
// log-on box beside its links is still a page to gather.
TEST_P(WizardPageModelsTest, BaseInfoAccessTestOfAnAddressAnsweringWithALogonFormAsksForALogon) {
    CrawlTestServer server;
    std::string links;
    for (int i = 1; i <= 20; ++i)
        links += "<li><a href='/a/" + std::to_string(i) + ".html'>Story " + std::to_string(i) + "</a></li>";
    const std::string box =
        "<form action='/do-login' method='post'><input name='user'>"
        "<input type=\"password\" name='pass'></form>";
    // Twelve stories, as links and as the strings a script writes into an empty list.
    std::string stories, written;
    for (int i = 1; i <= 12; ++i) {
        const std::string title = "Council " + std::to_string(i) + " meets on the new bridge plan";
        stories += "<li><a href='/a/" + std::to_string(i) + ".html'>" + title + "</a></li>";
        written += std::string(i > 1 ? "," : "") + "\"" + title + "\"";
    }
    const std::string unended =
        "<div class=top><form action='/do-login'><input name=u><input type=password name=p></div>";
    const struct {
        const char* name;
        std::string body;
        const wchar_t* logon;  // the form's posting address; empty: a page to gather
    } rows[] = {
        {"a form posting elsewhere", "<title>Sign in</title><a href='/'>Home</a>" + box, L"/do-login"},
        {"a form posting to itself",
         "<title>Sign in</title><form method=post><input name=u><INPUT TYPE=PASSWORD name=p></form>",
         L"/members"},
        {"a list with a log-on box", "<title>News list</title>" + box + "<ul>" + links + "</ul>", L""},
        {"a search form", "<title>Search</title><form action='/s'><input name='q'></form>", L""},
        // An unended form took the rest of the page, and its stories, as its own.
        {"a list below an unended log-on form", unended + "<ul>" + stories + "</ul>", L""},
        {"a log-on page with an unended form", "<title>Sign in</title>" + unended + "<p>Forgot it?</p>",
         L"/do-login"},
        {"a commented-out form",
         "<h1>Council meets</h1><!-- " + box + " --><p>The council met on Monday.</p>", L""},
        {"twelve stories with a log-on box", box + "<ul>" + stories + "</ul>", L""},
        {"a list a script fills with a log-on box",
         box + "<ul id=list></ul><script>var s=[" + written +
             "];for(var i=0;i<s.length;i++)document.getElementById('list').innerHTML+='<li>'+s[i]+'</li>';"
             "</script>",
         L""},
        {"an action with a reference",
         "<form action='/member.php?mod=logging&amp;action=login'><input type=password name=p></form>",
         L"/member.php?mod=logging&action=login"},
        {"a script's action", "<form action='javascript:void(0)'><input type=password name=p></form>",
         L"/members"},
        {"an action under the page's base",
         "<base href='" + server.Url("/forum/") +
             "'><form action='login.php'><input type=password name=p></form>",
         L"/forum/login.php"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.Handle("members", [&row](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body>" + row.body + "</body></html>", "text/html; charset=utf-8");
        });
        CWebSiteInfoWizPageModel model;
        model.siteName = L"typed";
        const CString asked = server.WUrl("/members");
        EXPECT_EQ(model.ApplyFetch(CWebSiteInfoWizPageModel::FetchSite(asked)), 200);
        EXPECT_TRUE(model.errorText.IsEmpty());
        EXPECT_EQ(model.siteURL, asked);
        EXPECT_EQ(model.encodeIndex, 1) << "the page's charset";
        if (*row.logon) {
            EXPECT_EQ(model.needLogin, 1);
            EXPECT_EQ(model.logonURL, server.WUrl(CString(row.logon).ToUtf8().GetString()));
            EXPECT_GE(model.logonNotice.Find(model.logonURL), 0);
            EXPECT_EQ(model.siteName, L"typed");
        } else {
            EXPECT_EQ(model.needLogin, 0);
            EXPECT_TRUE(model.logonURL.IsEmpty());
            EXPECT_TRUE(model.logonNotice.IsEmpty());
        }
    }
}

// A duplicate new site was refused only by the store, after the wizard had closed and its
// settings were lost: the wizard asks before it closes.
TEST_P(WizardPageModelsTest, ASiteLikeAStoredOneIsRefusedBeforeTheWizardCloses) {
    ASSERT_GT(SaveNewSite(L"S", L"http://same.example/news"), 0);
    struct Row {
        const char* name;
        const wchar_t* url;
        int sheet;
        bool refused;
    };
    const Row rows[] = {
        {"same address and sheet", L"http://same.example/news/", 50, true},
        {"another sheet", L"http://same.example/news", 60, false},
        {"another address", L"http://same.example/sport", 50, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SiteRulePtr site = MakeSite(L"N", row.url, row.sheet);
        const CString error = CWebSiteInfoWizPageModel::SameSiteError(site.get());
        EXPECT_EQ(!error.IsEmpty(), row.refused) << error.ToUtf8();
        if (row.refused) {
            EXPECT_NE(error.Find(L"请修改采集地址或保存到的数据表"), -1);
        }
    }
}

TEST_P(WizardPageModelsTest, RangeMarksAndJoiningBoxes) {
    struct Row {
        const char* name;
        const wchar_t* start;
        const wchar_t* end;
        bool complete;
    };
    const Row rows[] = {
        {"both marks empty", L"", L"", true},
        {"end mark alone", L"", L"</div>", true},
        {"start mark alone", L"<div>", L"", false},
        {"both marks", L"<div>", L"</div>", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CWebSiteHtmlSpanPageModel model;
        model.startMark = row.start;
        model.endMark = row.end;
        EXPECT_EQ(model.IsComplete() != FALSE, row.complete);
    }
    // Without the switch the joining keys survive unchanged; with it, clearing the first box
    // clears the custom rule too.
    for (const wchar_t* flag : {L"0", L"1"}) {
        SetFlag(L"PAM_SPIDER_CANGONEXTPAGE", flag);
        SiteRulePtr site =
            MakeSite(L"R", L"http://a/", 50, {{L"SpiderHtmlNextPage", L"1"}, {L"CustomNextPageRule", L"1"}});
        CWebSiteHtmlSpanPageModel model;
        model.Load(site.get());
        EXPECT_EQ(model.customRule, 1);
        model.SetNextPage(0);
        model.recordMark = L"<li>";
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(site->GetRecordSeprater(), L"<li>");
        const int kept = CString(flag) == L"1" ? 0 : 1;
        EXPECT_EQ(site->GetSpiderHtmlNextPage(), kept);
        EXPECT_EQ(site->GetCustomNextPageRule(), kept);
    }
    CWebSiteHtmlSpanPageModel empty;
    EXPECT_EQ(empty.Save(), 0);  // no site: nothing stored, no failure
}

TEST_P(WizardPageModelsTest, FieldRuleLoadsAndStoresByMethod) {
    SiteRulePtr site = MakeSite(L"F", L"http://a/", 50);
    ISysTableField* title = metadata.GetResObject(50, 0, nullptr)->GetTableFields()->GetFieldByName(L"TITLE");
    ASSERT_NE(title, nullptr);
    {
        // A smart-recognition rule without the switch shows and stores as marks.
        ISpiderSiteField* rule = site->AddSiteField(L"TITLE", 0, 50);
        rule->SetExtractFieldMethod(1);
        rule->SetExtractParam1(L"<h1>");
        rule->SetExtractParam2(L"</h1>");
        CWebSiteFldExtrPageModel model;
        model.SetCurrentField(title);
        model.Load(rule);
        EXPECT_EQ(model.method, FLDMETHOD_MARKS);
        EXPECT_EQ(model.startMark, L"<h1>");
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(rule->GetExtractFieldMethod(), 2);
        EXPECT_EQ(model.fieldNameInfo.Find(L"TITLE"), 6);
    }
    {
        // An empty expression loads its template's pattern.
        ISpiderSiteField* rule = site->AddSiteField(L"BODY", 4, 50);
        rule->SetExtractFieldMethod(3);
        rule->SetExtractParam2(L"6");
        CWebSiteFldExtrPageModel model;
        model.Load(rule);
        EXPECT_EQ(model.method, FLDMETHOD_REGEXPR);
        EXPECT_EQ(model.regExpr, L"(\\d+\\.\\d+\\.\\d+\\.\\d+)");
        EXPECT_EQ(CWebSiteFldExtrPageModel::TemplateNames().GetSize(), 11);
    }
    // Completeness of a not-null field by method; a field that may be empty is always complete.
    struct Row {
        const char* name;
        int method;
        const wchar_t* start;
        const wchar_t* end;
        const wchar_t* expr;
        bool complete;
    };
    const Row rows[] = {
        {"start mark only", FLDMETHOD_MARKS, L"<h1>", L"", L"", false},
        {"both marks", FLDMETHOD_MARKS, L"<h1>", L"</h1>", L"", true},
        {"empty expression", FLDMETHOD_REGEXPR, L"", L"", L"", false},
        {"expression", FLDMETHOD_REGEXPR, L"", L"", L"(a)", true},
    };
    title->SetIsNotNull(1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CWebSiteFldExtrPageModel model;
        model.SetCurrentField(title);
        model.method = row.method;
        model.startMark = row.start;
        model.endMark = row.end;
        model.regExpr = row.expr;
        EXPECT_EQ(model.IsComplete() != FALSE, row.complete);
    }
    title->SetIsNotNull(0);
    CWebSiteFldExtrPageModel nullable;
    nullable.SetCurrentField(title);
    nullable.startMark = L"<h1>";
    EXPECT_TRUE(nullable.IsComplete());
}

// The field page is one model loaded with field after field: a field of marks switched to a
// pattern showed, and stored, "只取一个" and "按该字段打散成多条记录" as the field before had them.
TEST_P(WizardPageModelsTest, AFieldSwitchedToAPatternStartsWithItsOwnChoices) {
    SiteRulePtr site = MakeSite(L"F", L"http://a/", 50);
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    title->SetExtractFieldMethod(3);
    title->SetExtractParam1(L"<title>(.*?)</title>");
    title->SetExtractParam2(L"6");
    title->SetExtractOneOnly(1);
    title->SetSeprateField(1);
    ISpiderSiteField* body = site->AddSiteField(L"BODY", 4, 50);
    body->SetExtractFieldMethod(2);
    body->SetExtractParam1(L"<p>");
    body->SetExtractParam2(L"</p>");
    CWebSiteFldExtrPageModel model;
    model.Load(title);
    EXPECT_EQ(model.oneOnly, 1);
    EXPECT_EQ(model.seprate, 1);
    model.Load(body);
    model.method = FLDMETHOD_REGEXPR;
    model.regExpr = L"<p>(.*?)</p>";
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(body->GetExtractOneOnly(), 0);
    EXPECT_EQ(body->GetSeprateField(), 0);
    EXPECT_EQ(body->GetExtractParam2(), L"0");
}

// Ticking smart recognition for a field stored its title, and the fallback value chosen for the
// field before it: the target now follows the field's own code or type, the fallback starts empty.
TEST_P(WizardPageModelsTest, SmartRecognitionOffersTheFieldsOwnKind) {
    SetFlag(L"PAM_SPIDER_HASAUTOREG", L"1");
    SiteRulePtr site = MakeSite(L"K", L"http://a/", 50);
    struct Row {
        const wchar_t* field;
        int type;
        const wchar_t* key;
        const wchar_t* fallback;  // stored fallback of a title or body; null for the others
    };
    const Row rows[] = {
        {L"NEWSTITLE", 0, L"TEXTTITLE", L"-1"},         {L"NEWSAUTHOR", 0, L"TEXTAUTHOR", nullptr},
        {L"NEWSSOURCE", 0, L"TEXTSOURCE", nullptr},     {L"PUBDATETIME", 0, L"TEXTPUBDATE", nullptr},
        {L"RELEASED", 1, L"TEXTPUBDATE", nullptr},      {L"NEWSCONTENT", 4, L"TEXTCONTENT", L"-1"},
        {L"NEWSKEYWORDS", 0, L"TEXTKEYWORDS", nullptr}, {L"NEWSABSTRACT", 0, L"TEXTABSTRACT", nullptr},
    };
    CWebSiteFldExtrPageModel model;
    // The field before: a title recognised with the page title as its fallback.
    ISpiderSiteField* before = site->AddSiteField(L"HEADLINE", 0, 50);
    before->SetExtractFieldMethod(1);
    before->SetExtractParam1(L"TEXTTITLE");
    before->SetExtractParam2(L"18");
    model.Load(before);
    EXPECT_EQ(CWebSiteFldExtrPageModel::AlternateValues()[static_cast<size_t>(model.alternate)].code, 18);
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.field).ToUtf8().GetString());
        ISpiderSiteField* rule = site->AddSiteField(row.field, row.type, 50);
        rule->SetExtractFieldMethod(2);
        model.SelectField(rule);
        EXPECT_EQ(CWebSiteFldExtrPageModel::TargetKey(model.autoTarget), row.key);
        model.method = FLDMETHOD_AUTOREG;  // the user ticks smart recognition
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(rule->GetExtractFieldMethod(), 1);
        EXPECT_EQ(rule->GetExtractParam1(), row.key);
        if (row.fallback) {
            EXPECT_EQ(rule->GetExtractParam2(), row.fallback);
        }
    }
    // A stored target stays, whatever the field is called.
    ISpiderSiteField* stored = site->AddSiteField(L"NEWSTITLE", 0, 50);
    stored->SetExtractFieldMethod(1);
    stored->SetExtractParam1(L"TEXTSOURCE");
    model.SelectField(stored);
    EXPECT_EQ(CWebSiteFldExtrPageModel::TargetKey(model.autoTarget), L"TEXTSOURCE");
}

ISpiderSiteField* AddMarks(IOXSpiderSite* site, const wchar_t* name, const wchar_t* start,
                           const wchar_t* end) {
    ISpiderSiteField* rule = site->AddSiteField(name, 0, 50);
    rule->SetExtractFieldMethod(2);
    rule->SetExtractParam1(start);
    rule->SetExtractParam2(end);
    return rule;
}

TEST_P(WizardPageModelsTest, FieldTestExtractsFromTheLoopbackPage) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) {
        return std::string("<html><body>") + "<div class=r><h1>One</h1></div>" +
               "<div class=r><h1>Two</h1></div>" +
               "<div class=r><h1>Three</h1></div><p>a,b,,c</p></body></html>";
    });
    SiteRulePtr site = MakeSite(L"T", server.WUrl("/list/"), 50, {{L"RecordSeprater", L"</div>"}});
    IResObject* sheet = metadata.GetResObject(50, 0, nullptr);
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    title->SetExtractFieldMethod(2);
    title->SetExtractParam1(L"<h1>");
    title->SetExtractParam2(L"</h1>");
    CFieldTestModel test;
    COXURL link(server.WUrl("/list/"), L"List");
    FieldTestPage page = CFieldTestModel::FetchTestPage(site.get(), link, server.WUrl("/list/"), L"List");
    ASSERT_EQ(page.ok, 1);
    EXPECT_EQ(page.records.GetSize(), 4);  // three blocks and the rest of the page
    test.SetPage(page);
    CStringArray values = test.TestExtractField(site.get(), title, sheet);
    ASSERT_EQ(values.GetSize(), 3);
    EXPECT_EQ(CFieldTestModel::FormatResults(values), L"0 One\r\n1 Two\r\n2 Three\r\n");
    EXPECT_EQ(CFieldTestModel::FormatCaption(FALSE, test.attachments, 3), L"测试结果=>字段值:3个");
    EXPECT_EQ(CFieldTestModel::FormatCaption(TRUE, 2, 3), L"测试结果=>附件:2,字段值:3个");

    // A split expression gives its pieces without the empty one.
    site->SetRecordSeprater(L"");
    test.SetPage(CFieldTestModel::FetchTestPage(site.get(), link, server.WUrl("/list/"), L"List"));
    ISpiderSiteField* tags = site->AddSiteField(L"RECCODE", 0, 50);
    tags->SetExtractFieldMethod(3);
    tags->SetExtractParam1(L"<p>(.*?)</p>");
    tags->SetSeprateField(1);
    values = test.TestExtractField(site.get(), tags, sheet);
    EXPECT_EQ(CFieldTestModel::FormatResults(values), L"0 a\r\n1 b\r\n2 c\r\n");
    CStringArray one;
    one.Add(L"alone");
    EXPECT_EQ(CFieldTestModel::FormatResults(one), L"alone");
    // A rule that finds nothing says why: which marker the blocks lack, where it is the markers.
    const struct {
        const char* name;
        const wchar_t* start;
        const wchar_t* end;
        const wchar_t* reason;
    } missing[] = {
        {"no start marker", L"<h2>", L"</h2>", L"该页面的记录块中没有前标识符"},
        // The end marker stands in the page, but only before the start.
        {"no end marker after the start", L"<P>", L"<body>", L"找到了前标识符,但其后没有找到后标识符"},
        {"no end marker", L"<h1>", L"</nothere>", L"找到了前标识符,但其后没有找到后标识符"},
        {"an empty end marker", L"<h1>", L"", L"前标识符和后标识符都要填写"},
        {"markers found, nothing between", L"<p>", L"a", L"提取规则在该页面的记录块中没有找到值"},
    };
    for (const auto& row : missing) {
        SCOPED_TRACE(row.name);
        ISpiderSiteField* rule = AddMarks(site.get(), L"BODY", row.start, row.end);
        EXPECT_EQ(test.TestExtractField(site.get(), rule, sheet).GetSize(), 0);
        EXPECT_EQ(test.GetReason(), CString(row.reason));
    }

    // A record read as a run reads it: the link's block before the first record, which the marker
    // message looks at too; a date in the whole page's language, which only record 0 states.
    FieldTestPage kept;
    kept.ok = 1;
    kept.block = L"<a>Tag: list</a>";
    kept.html = L"<html lang=\"en-GB\"><ul><li><i>05/03/2023</i></li><li><i>06/03/2023</i></li></ul>";
    kept.records.Add(L"<html lang=\"en-GB\"><ul><li><i>05/03/2023</i>");
    kept.records.Add(L"<li><i>06/03/2023</i>");
    test.SetPage(kept);
    site->SetKeepHrefBlockToExtract(1);
    ISpiderSiteField* tag = AddMarks(site.get(), L"BODY", L"Tag:", L"</nothere>");
    EXPECT_EQ(test.TestExtractField(site.get(), tag, sheet).GetSize(), 0);
    EXPECT_EQ(test.GetReason(), CString(L"找到了前标识符,但其后没有找到后标识符"));
    ISpiderSiteField* when = AddMarks(site.get(), L"RECCODE", L"<i>", L"</i>");
    when->SetFieldType(1);
    EXPECT_EQ(CFieldTestModel::FormatResults(test.TestExtractField(site.get(), when, sheet)),
              L"0 2023-03-05\r\n1 2023-03-06\r\n");
}

// A feed item's page in the 测试 box gives the item's own values as a run does, and the field page
// offers them: the item's author, date, description and full content could not be had at all.
TEST_P(WizardPageModelsTest, FieldTestOfAFeedItemsPageGivesTheItemsOwnValues) {
    ScopedTimeZone zone("Asia/Shanghai");
    CrawlTestServer server;
    server.Pages(
        "a", [](const std::string&) { return std::string("<html><body><h1>Article</h1></body></html>"); });
    const std::string feed =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" "
        "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel><item><title>One</title><link>" +
        server.Url("/a/1") +
        "</link><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate><author>Zo\xC3\xAB</author>"
        "<description><![CDATA[<p>Short <b>one</b></p>]]></description>"
        "<content:encoded><![CDATA[<p>Full "
        "\xE6\xAD\xA3\xE6\x96\x87</p>]]></content:encoded></item></channel></rss>";
    COXHtmlParser parser;
    ASSERT_EQ(parser.Parse(CString::FromUtf8(feed.c_str()), server.WUrl("/feed"), L""), 1);
    COXURLArray links;
    parser.GetHtmlUrlLink(links);
    ASSERT_EQ(links.GetSize(), 1);
    const COXURL link = *links.GetAt(0);
    SiteRulePtr site = MakeSite(L"T", server.WUrl("/feed"), 50, {{L"SiteType", L"1"}});
    IResObject* sheet = metadata.GetResObject(50, 0, nullptr);
    CFieldTestModel test;
    test.SetPage(CFieldTestModel::FetchTestPage(site.get(), link, link.m_strURL, link.m_strTitle));
    CWebSiteFldExtrPageModel model;
    const struct {
        const wchar_t* code;
        const wchar_t* column;
        const wchar_t* value;
    } rows[] = {
        {L"16", L"TITLE", L"Zo\u00EB"},
        {L"22", L"TITLE", L"2003-06-10 12:00:00"},
        {L"23", L"BODY", L"Short one"},
        {L"24", L"BODY", L"Full \u6B63\u6587"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CString(row.code).ToUtf8().GetString());
        const int code = static_cast<int>(std::wcstol(row.code, nullptr, 10));
        EXPECT_TRUE(std::any_of(model.ValueKinds().begin(), model.ValueKinds().end(),
                                [&](const FieldListEntry& kind) { return kind.code == code; }));
        ISpiderSiteField* field = site->AddSiteField(row.column, 0, 50);
        field->SetExtractFieldMethod(5);
        field->SetExtractParam1(row.code);
        const CStringArray values = test.TestExtractField(site.get(), field, sheet);
        ASSERT_EQ(values.GetSize(), 1);
        EXPECT_EQ(values[0], CString(row.value));
    }
}

// An address typed over the current link's kept that link's title and list block, so a page title
// or list field showed the other page's: a typed address has neither, unless a title is typed too.
TEST_P(WizardPageModelsTest, ATypedTestAddressTakesNoTitleOrBlockOfTheLink) {
    CrawlTestServer server;
    server.Pages("p", [](const std::string& path) { return "<html><body>page " + path + "</body></html>"; });
    SiteRulePtr site = MakeSite(L"T", server.WUrl("/p/1"), 50, {});
    COXURL link(server.WUrl("/p/1"), L"First");
    link.m_strHtml = L"<li><a href=\"/p/1\">First</a></li>";
    const struct {
        const char* name;
        CString url;
        const wchar_t* title;
        const wchar_t* keptTitle;
        const wchar_t* keptBlock;
    } rows[] = {
        {"the link itself", server.WUrl("/p/1"), L"First", L"First", L"<li><a href=\"/p/1\">First</a></li>"},
        {"another address", server.WUrl("/p/7"), L"First", L"", L""},
        {"another address with a title typed", server.WUrl("/p/7"), L"Mine", L"Mine", L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FieldTestPage page = CFieldTestModel::FetchTestPage(site.get(), link, row.url, row.title);
        ASSERT_EQ(page.ok, 1);
        EXPECT_EQ(page.title, row.keptTitle);
        EXPECT_EQ(page.block, row.keptBlock);
    }
}

// A site whose pages answer only requests with its header line: the field page's test page went
// without the line, failed with the server's 403, and no field could be tried on the site.
TEST_P(WizardPageModelsTest, FieldTestPageGoesWithTheSitesHeaderLines) {
    CrawlTestServer server;
    server.Handle("a", [](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("X-Member") != "gold") {
            response.status = 403;
            return;
        }
        response.set_content("<html><body><h1>Members</h1></body></html>", "text/html; charset=utf-8");
    });
    SiteRulePtr site = MakeSite(L"T", server.WUrl("/a/"), 50,
                                {{L"UseReqHeader", L"1"}, {L"RequestHeader", L"X-Member: gold"}});
    const COXURL link(server.WUrl("/a/1"), L"A");
    const FieldTestPage page = CFieldTestModel::FetchTestPage(site.get(), link, server.WUrl("/a/1"), L"A");
    EXPECT_EQ(page.ok, 1);
    EXPECT_NE(page.html.Find(L"<h1>Members</h1>"), -1);
}

// The field test of a pattern that does not compile said that the page held no value, so the user
// looked for the fault in the page: it names the pattern's fault instead.
TEST_P(WizardPageModelsTest, FieldTestOfABrokenPatternSaysThePatternIsWrong) {
    CrawlTestServer server;
    server.Pages("a", [](const std::string&) {
        return std::string("<html><body><span class=\"author\">Zo\xc3\xab</span></body></html>");
    });
    SiteRulePtr site = MakeSite(L"T", server.WUrl("/a/"), 50);
    IResObject* sheet = metadata.GetResObject(50, 0, nullptr);
    ISpiderSiteField* author = site->AddSiteField(L"TITLE", 0, 50);
    author->SetExtractFieldMethod(3);
    CFieldTestModel test;
    test.SetPage(CFieldTestModel::FetchTestPage(site.get(), COXURL(server.WUrl("/a/"), L"A"),
                                                server.WUrl("/a/"), L"A"));
    author->SetExtractParam1(L"<span class=\"author\">((.*?)</span>");
    EXPECT_EQ(test.TestExtractField(site.get(), author, sheet).GetSize(), 0);
    EXPECT_EQ(test.GetReason(), L"正则表达式有误,无法使用:缺少右括号)(在第34个字符处)");
    // Mended, the same rule finds the value.
    author->SetExtractParam1(L"<span class=\"author\">(.*?)</span>");
    const CStringArray values = test.TestExtractField(site.get(), author, sheet);
    ASSERT_EQ(values.GetSize(), 1);
    EXPECT_EQ(values[0], L"Zo\u00eb");
    EXPECT_TRUE(test.GetReason().IsEmpty());
}

// A page that names no charset is read in the site's own encoding where the user set one, and
// guessed from its bytes only under the default: a Latin-1 site's page came out as GB18030
// ("Caf\u00e9" as "Caf\u8305"), and a guess must not take a Big5 site's page from the
// conversion to simplified characters that its encoding asks for.
TEST_P(WizardPageModelsTest, FieldTestReadsAnUndeclaredPageInTheSitesEncoding) {
    const CString french = L"<h1>Caf\u00e9 cr\u00e8me \u00e0 la fin</h1>";
    const CString big5 = L"<h1>\u81fa\u7063\u8cc7\u8a0a\u8a31\u529f\u84cb</h1>";  // 臺灣資訊許功蓋
    const CString japanese =
        L"<h1>\u6771\u4eac\u3067\u65b0\u3057\u3044\u5c55\u89a7\u4f1a\u304c\u958b\u304b\u308c"
        L"\u307e\u3057\u305f\u3002\u591a\u304f\u306e\u4eba\u304c\u8a2a\u308c\u3066\u3044"
        L"\u307e\u3059\u3002</h1>";  // 東京で新しい展覧会が開かれました。多くの人が訪れています。
    struct Row {
        const char* name;
        int encode;  // the site's encoding code
        CString page;
        const wchar_t* charset;
        CString title;
    } rows[] = {
        {"ISO-8859-1 site", 4, french, L"windows-1252", L"Caf\u00e9 cr\u00e8me \u00e0 la fin"},
        {"UTF-8 site: the bytes are no UTF-8", 1, french, L"windows-1252",
         L"Caf\u00e9 cr\u00e8me \u00e0 la fin"},
        {"BIG5 site: traditional to simplified", 3, big5, L"Big5",
         L"\u53f0\u6e7e\u8d44\u8baf\u8bb8\u529f\u76d6"},
        {"the default guesses", 0, japanese, L"EUC-JP", japanese.Mid(4, japanese.GetLength() - 9)},
    };
    CrawlTestServer server;
    const Row* serving = nullptr;
    server.Handle("p", [&](const httplib::Request&, httplib::Response& response) {
        const CStringA bytes = COXStringEncoder::CStringToMbcs(
            L"<html><body>" + serving->page + L"</body></html>", serving->charset);
        response.set_content(std::string(bytes.view()), "text/html");
    });
    IResObject* sheet = metadata.GetResObject(50, 0, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        serving = &row;
        SiteRulePtr site = MakeSite(L"E", server.WUrl("/p/"), 50);
        site->SetSiteEncode(row.encode);
        ISpiderSiteField* title = AddMarks(site.get(), L"TITLE", L"<h1>", L"</h1>");
        CFieldTestModel test;
        test.SetPage(CFieldTestModel::FetchTestPage(site.get(), COXURL(server.WUrl("/p/"), L"P"),
                                                    server.WUrl("/p/"), L"P"));
        const CStringArray values = test.TestExtractField(site.get(), title, sheet);
        ASSERT_EQ(values.GetSize(), 1);
        EXPECT_EQ(values[0].str(), row.title.str());
    }
}

TEST_P(WizardPageModelsTest, FieldTestSendsPostDataOnlyWithTheLinksOwnAddress) {
    httplib::Server server;
    std::vector<std::string> methods;
    std::mutex lock;
    auto record = [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(lock);
        methods.push_back(request.method + " " + request.body);
        response.set_content("<html><body><h1>x</h1></body></html>", "text/html");
    };
    server.Get("/form", record);
    server.Post("/form", record);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();
    CString url;
    url.Format(L"http://127.0.0.1:%d/form", port);
    SiteRulePtr site = MakeSite(L"P", url, 50);
    COXURL link(url, L"Form");
    link.m_strPostData = L"q=1";
    EXPECT_EQ(CFieldTestModel::FetchTestPage(site.get(), link, url, L"Form").ok, 1);
    EXPECT_EQ(CFieldTestModel::FetchTestPage(site.get(), link, url + L"?typed=1", L"Form").ok, 1);
    server.stop();
    thread.join();
    EXPECT_EQ(methods, (std::vector<std::string>{"POST q=1", "GET "}));
}

TEST_P(WizardPageModelsTest, FieldTestNextLinkWrapsToTheFirst) {
    COXURLArray links;
    links.AddURL(L"http://127.0.0.1/a", L"A", L"");
    links.AddURL(L"http://127.0.0.1/b", L"B", L"");
    CFieldTestModel test;
    CString url, title;
    EXPECT_FALSE(test.NextLink(url, title));
    test.SetTestURLs(links);
    EXPECT_EQ(test.CurrentLink().m_strURL, L"http://127.0.0.1/a");
    ASSERT_TRUE(test.NextLink(url, title));
    EXPECT_EQ(title, L"B");
    ASSERT_TRUE(test.NextLink(url, title));
    EXPECT_EQ(title, L"A");

    // New links drop the page held (the field page then fetches again); no links keep it.
    FieldTestPage held;
    held.html = L"<p>x</p>";
    test.SetPage(held);
    test.SetTestURLs(COXURLArray());
    EXPECT_EQ(test.GetPage().html, L"<p>x</p>");
    test.SetTestURLs(links);
    EXPECT_TRUE(test.GetPage().html.IsEmpty());
}

TEST_P(WizardPageModelsTest, AttachmentKeepingAndRecognition) {
    SetFlag(L"PAM_SPIDER_HASRENAMEATT", L"1");
    SetFlag(L"PAM_SPIDER_HASCOMPACTATT", L"1");
    struct Row {
        const char* name;
        const wchar_t* stored;
        int keeping;
        int storedBack;
    };
    const Row rows[] = {
        {"database", L"1", ATTKEEP_DATABASE, 1},
        {"folder", L"0", ATTKEEP_FOLDER, 0},
        {"link", L"2", ATTKEEP_LINK, 2},
        {"unknown shows the link", L"5", ATTKEEP_LINK, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SiteRulePtr site = MakeSite(L"A", L"http://a/", 50,
                                    {{L"AttFileSaveMode", row.stored},
                                     {L"AttFileSaveFolder", L"att"},
                                     {L"ExtractAttFileMethod", L"0"},
                                     {L"ExtractAttFileParam", L"pdf"}});
        CWebSiteAttExtrPageModel model;
        model.Load(site.get());
        EXPECT_EQ(model.keeping, row.keeping);
        EXPECT_TRUE(model.IsComplete());
        ASSERT_EQ(model.Save(), 1);
        EXPECT_EQ(site->GetAttFileSaveMode(), row.storedBack);
    }
    // The link choice unticks the rename rule; marker texts refill the extension list.
    SiteRulePtr site =
        MakeSite(L"A", L"http://a/", 50, {{L"RenameAttFile", L"1"}, {L"AttFileSaveMode", L"1"}});
    CWebSiteAttExtrPageModel model;
    model.Load(site.get());
    EXPECT_EQ(model.rename, 1);
    model.SetKeeping(ATTKEEP_LINK);
    model.method = 1;
    model.markers = L"a,b,,c";
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetRenameAttFile(), 0);
    EXPECT_EQ(site->GetExtractAttFileParam(), L"a,b,,c");
    CStringArray& list = site->GetAttFileExtList();
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list[2], L"c");
    model.markers = L"/files/;/img/";
    ASSERT_EQ(model.Save(), 1);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[1], L"/img/");
    // Incomplete: no extension; a folder without a path.
    CWebSiteAttExtrPageModel fresh;
    EXPECT_FALSE(fresh.IsComplete());
    fresh.extensions = L"doc";
    fresh.SetKeeping(ATTKEEP_FOLDER);
    EXPECT_FALSE(fresh.IsComplete());
    EXPECT_EQ(fresh.renameRule, L"%Y%m%d%H%M%S%C");
    // The rule's field menu leaves out system fields.
    metadata.GetResObject(50, 0, nullptr)
        ->GetTableFields()
        ->GetFieldByName(L"USERID")
        ->SetProp(L"SYSFIELDFLAG", L"1");
    CArray<CString> names =
        CWebSiteAttExtrPageModel::RuleFields(metadata.GetResObject(50, 0, nullptr), nullptr);
    EXPECT_EQ(names.GetSize(), 5);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        EXPECT_NE(names[i], L"USERID");
}

// Browsing from a folder of the application folder ("spider") opened the dialog at the process's
// working folder, and a folder chosen inside the application folder was kept absolute.
TEST_P(WizardPageModelsTest, AttachmentFolderIsBrowsedAndKeptAsTheGatheringReadsIt) {
    const ScopedAppDir app("/srv/orvo");
    struct Row {
        const char* name;
        const wchar_t* folder;
        const wchar_t* expected;
    };
    const Row opened[] = {
        {"a folder of the application folder", L"spider", L"/srv/orvo/spider"},
        {"written with backslashes", L"spider\\files\\", L"/srv/orvo/spider/files/"},
        {"an absolute folder", L"/data/att", L"/data/att"},
        {"none", L"", L"/srv/orvo"},
    };
    CWebSiteAttExtrPageModel model;
    for (const Row& row : opened) {
        SCOPED_TRACE(row.name);
        model.folder = row.folder;
        EXPECT_EQ(model.BrowseFolder(), row.expected);
    }
    const Row chosen[] = {
        {"inside the application folder", L"/srv/orvo/spider/news", L"spider/news"},
        {"outside it", L"/data/att", L"/data/att"},
        {"a folder only named like it", L"/srv/orvo2/att", L"/srv/orvo2/att"},
    };
    for (const Row& row : chosen) {
        SCOPED_TRACE(row.name);
        model.ChooseFolder(row.folder);
        EXPECT_EQ(model.folder, row.expected);
    }
}

TEST_P(WizardPageModelsTest, UrlFiltersListStoreAndReadiness) {
    SiteRulePtr site = MakeSite(L"U", L"http://a/", 50, {{L"SpiderFileExt", L"HTML;ASPX"}});
    CWebSiteFltCtrlPageModel model;
    model.Load(site.get());
    EXPECT_EQ(model.AddFilter(0, 0, L"", 2), nullptr);
    EXPECT_EQ(model.errorText, L"请输入过滤关键字");
    EXPECT_EQ(site->GetURLFilters().GetSize(), 0);
    ISpiderURLFilter* kept = model.AddFilter(1, 1, L"news sport", 2);
    ISpiderURLFilter* odd = model.AddFilter(0, 0, L"x", 2);
    ASSERT_TRUE(kept && odd);
    odd->SetFilterPosition(5);
    odd->SetFilterAction(-1);
    CStringArray cells = CWebSiteFltCtrlPageModel::RowTexts(kept);
    ASSERT_EQ(cells.GetSize(), 4);
    EXPECT_EQ(cells[0], L"链接标题");
    EXPECT_EQ(cells[1], L"不包含");
    EXPECT_EQ(cells[2], L"news sport");
    EXPECT_EQ(cells[3], L"采集并提取");
    cells = CWebSiteFltCtrlPageModel::RowTexts(odd);
    EXPECT_EQ(cells[0], L"");
    EXPECT_EQ(cells[3], L"");
    EXPECT_TRUE(model.RemoveFilter(odd));
    EXPECT_FALSE(model.RemoveFilter(odd));
    ASSERT_EQ(site->GetURLFilters().GetSize(), 1);
    // The extensions are stored lower-case whatever was loaded.
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetSpiderFileExt(), L"html;aspx");
    // Readiness: the range needs both marks, the extension filter a list.
    model.byRange = 1;
    model.rangePrefix = L"<ul>";
    EXPECT_FALSE(model.IsComplete());
    model.rangeSuffix = L"</ul>";
    EXPECT_TRUE(model.IsComplete());
    model.onlyFileExt = 1;
    model.fileExt.Empty();
    EXPECT_FALSE(model.IsComplete());
    EXPECT_NE(CWebSiteFltCtrlPageModel::TitleText().Find(L"\"或\""), -1);
}

TEST_P(WizardPageModelsTest, ScriptKindsKeepTheirTexts) {
    SiteRulePtr site = MakeSite(L"X", L"http://a/", 50);
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    title->SetExtractScript(L"return 'x'");
    CWebSiteXScriptPageModel model;
    model.SetResObject(metadata.GetResObject(50, 0, nullptr));
    model.Load(site.get());
    ASSERT_EQ(model.fields.GetSize(), 4);  // the gathered fields
    // A new site shows the template of an empty key.
    EXPECT_EQ(model.text, L"function StartSite(stSiteURL,stSiteName,stSiteParam)\r\n\r\nend");
    model.text = L"-- start";
    model.SelectKindItem(3);
    EXPECT_EQ(model.GetKind(), 3);
    EXPECT_EQ(model.text, L"function EndSite(strURL,strHtml,strURLParam)\r\n\r\nend");
    model.SelectKindItem(0);
    EXPECT_EQ(model.text, L"-- start");
    EXPECT_EQ(site->GetStartSiteSpiderScript(), L"-- start");
    // Item 4 is the field script of kind 99; the kind 0 text stays under its own key.
    model.SelectKindItem(4);
    EXPECT_EQ(model.GetKind(), kFieldScriptKind);
    EXPECT_EQ(model.text, L"return 'x'");
    model.text = L"return 'y'";
    model.SelectKindItem(5);
    EXPECT_EQ(model.GetKind(), 4);
    EXPECT_EQ(title->GetExtractScript(), L"return 'y'");
    EXPECT_EQ(site->GetStartSiteSpiderScript(), L"-- start");
    // A field the site does not hold keeps the current one.
    model.SelectKindItem(4);
    model.SelectFieldItem(1);  // BODY has no rule
    EXPECT_EQ(model.GetField(), title);
    // An existing site with an empty key shows an empty box.
    site->SetSiteID(7);
    model.SelectKindItem(6);
    EXPECT_EQ(model.text, L"");
}

// A field's script box was empty, with no word of the function a run calls: it shows the
// function, and the function left as shown stores no script.
TEST_P(WizardPageModelsTest, AFieldScriptShowsItsFunction) {
    SiteRulePtr site = MakeSite(L"X", L"http://a/", 50);
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    CWebSiteXScriptPageModel model;
    model.SetResObject(metadata.GetResObject(50, 0, nullptr));
    model.Load(site.get());
    model.SelectKindItem(4);
    ASSERT_EQ(model.GetField(), title);
    const CString shown = L"function ParseFieldValue(strURL,strValue,strHtml)\r\n\treturn strValue\r\nend";
    EXPECT_EQ(model.text, shown);
    model.text = L"function ParseFieldValue(strURL,strValue,strHtml)\n\treturn strValue\nend\n";
    model.SelectKindItem(0);
    EXPECT_EQ(title->GetExtractScript(), L"");
    model.SelectKindItem(4);
    model.text = L"function ParseFieldValue(strURL,strValue,strHtml)\r\n\treturn 'x'\r\nend";
    model.SelectKindItem(0);
    EXPECT_EQ(title->GetExtractScript(),
              L"function ParseFieldValue(strURL,strValue,strHtml)\r\n\treturn 'x'\r\nend");
    model.SelectKindItem(4);
    EXPECT_EQ(model.text, title->GetExtractScript());
}

// A field taken by a pattern that does not compile was saved without a word and stayed empty in
// every record: the wizard names the field and the fault before it lets the site go.
TEST_P(WizardPageModelsTest, AFieldPatternThatDoesNotCompileIsNamed) {
    SiteRulePtr site = MakeSite(L"X", L"http://a/", 50);
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    title->SetExtractFieldMethod(3);
    title->SetExtractParam1(L"<h1>(.*?)</h1>");
    ISpiderSiteField* body = site->AddSiteField(L"BODY", 4, 50);
    body->SetExtractFieldMethod(2);
    body->SetExtractParam1(L"((");  // marks, not a pattern
    EXPECT_EQ(CWebSiteFldExtrPageModel::PatternSyntaxError(site.get()), L"");
    title->SetExtractParam1(L"<h1>((.*?)</h1>");
    EXPECT_EQ(CWebSiteFldExtrPageModel::PatternSyntaxError(site.get()),
              L"字段[TITLE]的正则表达式有误,请改正后再继续:\r\n缺少右括号)(在第15个字符处)");
}

// A site script with a syntax error was taken by the wizard without a word and failed every run:
// the wizard names the script and Lua's reason before it lets the site go.
TEST_P(WizardPageModelsTest, AScriptThatDoesNotCompileIsNamedWithItsLine) {
    SiteRulePtr site = MakeSite(L"X", L"http://a/", 50);
    EXPECT_EQ(CWebSiteXScriptPageModel::ScriptSyntaxError(site.get()), L"");  // no script at all
    site->SetStartSiteSpiderScript(L"function StartSite(a,b,c)\r\n  local x = = 1\r\nend");
    EXPECT_EQ(CWebSiteXScriptPageModel::ScriptSyntaxError(site.get()),
              L"脚本[开始采集站点时]有语法错误,请改正后再继续:\r\n第2行: unexpected symbol near '='");
    site->SetStartSiteSpiderScript(L"function StartSite(a,b,c)\r\n  local x = 1\r\nend");
    ISpiderSiteField* title = site->AddSiteField(L"TITLE", 0, 50);
    title->SetExtractScript(L"return 'x");
    EXPECT_EQ(CWebSiteXScriptPageModel::ScriptSyntaxError(site.get()),
              L"脚本[TITLE]有语法错误,请改正后再继续:\r\n第1行: unfinished string near '<eof>'");
    title->SetExtractScript(L"return 'x'");
    EXPECT_EQ(CWebSiteXScriptPageModel::ScriptSyntaxError(site.get()), L"");
}

ORVO_SPIDER_APP_SUITE(WizardPageModelsTest);

}  // namespace

// Sites as a user sets them up, gathered by the program on the shipped configuration from a
// loopback server: a form log-on with a cookie session, paging, links over two levels, redirects
// and failing pages, field rules, attachments and second runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GatheringRoadWorld.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Clock.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"

namespace {

// The shipped act instances (config/cfgdb/0020-gathering.sql): a site from a record bag, and the
// site grid's "采集选中站点".
constexpr int kSiteFromRecord = 1043;
constexpr int kGatherSelected = 1041;
// The due-site timer's act instance ("定时采集到期站点").
constexpr int kGatherDueSites = 1060;
// The site page's "采集全部启用站点".
constexpr int kGatherAllEnabled = 1106;

std::string Article(const std::string& n) {
    return "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Article " + n +
           "</h1><div class=\"body\"><p>Body of article " + n + ".</p></div></body></html>";
}

class UserSiteRunTest : public GatheringRoadWorld {
protected:
    void SetUp() override {
        GatheringRoadWorld::SetUp();
        if (HasFatalFailure())
            return;
        StartWithDatabase();
        if (HasFatalFailure())
            return;
        IComClientObject* metadata = GetClientObject();
        ASSERT_NE(metadata, nullptr);
        IResObject* news = metadata->GetResObjectByCode(L"RES_NEWS", 0, nullptr);
        ASSERT_NE(news, nullptr);
        m_sheetId = news->GetSYSRESID();
    }

    // A site as the wizard makes it: the start page, links with "article" gathered as records,
    // title and body by markers; more sets whatever else the case needs. Its id.
    int MakeSite(const CString& url, const std::function<void(IOXSpiderSite*)>& more = {}) {
        auto* site = dynamic_cast<IOXSpiderSite*>(m_app.CreateRuntimeObj(6001));
        EXPECT_NE(site, nullptr);
        if (!site)
            return 0;
        site->SetSiteName(L"user site");
        site->SetSiteURL(url);
        site->SetSYSRESID(m_sheetId);
        site->SetEnableFlag(1);
        site->SetHashCode(CString::FromUtf8(("user-site-" + std::to_string(++m_sites)).c_str()));
        site->SetProp(L"UnmatchURLFilterAction", L"1");
        AddFilter(site, L"article", 2);
        for (auto [name, prefix, suffix] : {std::tuple{L"NEWSTITLE", L"<h1 class=\"title\">", L"</h1>"},
                                            std::tuple{L"NEWSCONTENT", L"<div class=\"body\">", L"</div>"}}) {
            ISpiderSiteField* field = site->AddSiteField(name, 0, site->GetSYSRESID());
            field->SetExtractFieldMethod(2);
            field->SetExtractParam1(prefix);
            field->SetExtractParam2(suffix);
        }
        if (more)
            more(site);
        site->SetProp(L"SITERULE", site->SaveToXML());
        COXObject record;
        record.Append(site->GetProps());
        site->Release();
        const CString made =
            RunActInst(kSiteFromRecord, {{L"PAM_RESINSTPROPS", COXStringHelper::toString(&record)}});
        EXPECT_TRUE(COXXMLReturnError(made.GetString()).IsSuccessed()) << made.ToUtf8().GetString();
        COXObject answer;
        COXStringHelper::ParseProperty(made, &answer, 1);
        return COXStringHelper::ParseINT(answer.GetValue(L"PAM_RESINSTID"));
    }
    // A channel of the news sheet whose sites the due-site timer gathers (自动检测站点更新).
    void AddAutoUpdateChannel() {
        ASSERT_EQ(
            sqlite3_exec(m_appDb,
                         "INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID, LEGENDID, ITEMORDER, "
                         "AUTOUPDFLAG) VALUES(100000, 0, '自动', 3001, 62, 1, 1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    void AddFilter(IOXSpiderSite* site, const wchar_t* keyword, int action) {
        if (auto* filter = dynamic_cast<ISpiderURLFilter*>(m_app.CreateRuntimeObj(6006))) {
            COXObject row;
            row.SetAt(L"FilterPosition", L"0");
            row.SetAt(L"FilterOperater", L"0");
            row.SetAt(L"FilterKeywords", keyword);
            row.SetAt(L"FilterAction", CString::FromUtf8(std::to_string(action).c_str()));
            filter->InitProps(&row);
            site->GetURLFilters().Add(filter);
        }
    }
    // Gathers the site through the site grid's act and waits (bounded) for its end; its status.
    std::string RunSite(int siteId) {
        return RunActAndWait(siteId, kGatherSelected, CString::FromUtf8(std::to_string(siteId).c_str()));
    }
    // Runs the act instance (with SELECTEDINSTIDS when given) and waits as RunSite does.
    std::string RunActAndWait(int siteId, int actInst, const CString& selected = CString()) {
        const std::string id = std::to_string(siteId);
        // The status of the last pass is not the end of this one.
        EXPECT_EQ(
            sqlite3_exec(m_appDb, ("UPDATE SYSSPIDERSITE SET SPIDERSTATUS=0 WHERE SITEID=" + id).c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        const CString started = selected.IsEmpty() ? RunActInst(actInst, {})
                                                   : RunActInst(actInst, {{L"SELECTEDINSTIDS", selected}});
        EXPECT_TRUE(started.IsEmpty() || COXXMLReturnError(started.GetString()).IsSuccessed())
            << started.ToUtf8().GetString();
        const std::string status = "SELECT SPIDERSTATUS IN (3,4) FROM SYSSPIDERSITE WHERE SITEID=" + id;
        EXPECT_TRUE(WaitFor(status, "1")) << LogTail();
        // The crawler lets go of the site after its status is stored.
        for (int i = 0; i < 600 && Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Scalar("SELECT SPIDERSTATUS FROM SYSSPIDERSITE WHERE SITEID=" + id);
    }
    bool Running() {
        auto* spider = dynamic_cast<ISpiderClient*>(m_app.QueryInterface(L"GUID_OVSPIDERCLIENT"));
        return spider && spider->GetSpiderRunStatus() == 3;
    }
    // The next end line of a run in the program's log (the status texts "采集已完成...", "采集已结束..." and
    // "采集站点未到更新时间"), waited for (bounded) after the ones read before.
    std::string NextEndLine() {
        for (int i = 0; i < 200; ++i) {
            std::istringstream log(LogText());
            std::vector<std::string> ends;
            for (std::string line; std::getline(log, line);) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                for (const char* start :
                     {"INFO\t采集已完成", "INFO\t采集已结束", "INFO\t采集站点未到更新时间"})
                    if (const auto at = line.find(start); at != std::string::npos)
                        ends.push_back(line.substr(at + 5));
            }
            if (ends.size() > m_endLines)
                return ends[m_endLines++];
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "(no end line)";
    }
    std::string Titles() {
        return Scalar(
            "SELECT GROUP_CONCAT(NEWSTITLE, '|') FROM (SELECT NEWSTITLE FROM NEWS ORDER BY NEWSTITLE)");
    }

    int m_sheetId = 0;
    int m_sites = 0;
    std::size_t m_endLines = 0;
};

// A form log-on: the session cookie of the log-on answer opens the list and the articles.
class SessionPages {
public:
    explicit SessionPages(CrawlTestServer& server, int pagesPerSession = 1000, int articles = 3)
        : m_limit(pagesPerSession) {
        server.Handle("login", [this](const httplib::Request& request, httplib::Response& response) {
            if (request.method == "POST" && request.get_param_value("user") == "reader" &&
                request.get_param_value("pass") == Password()) {
                {
                    std::lock_guard<std::mutex> hold(m_mutex);
                    ++m_logons;
                }
                m_changed.notify_all();
                m_left = m_limit;
                TakeNextPassword();
                response.set_header("Set-Cookie", "sid=s" + std::to_string(m_logons.load()) + "; Path=/");
                response.set_content("<html><body>Welcome, reader</body></html>", "text/html");
            } else {
                response.set_content(kForm, "text/html");
            }
        });
        auto guarded = [this](std::function<std::string(const httplib::Request&)> page) {
            return [this, page](const httplib::Request& request, httplib::Response& response) {
                const bool current = request.get_header_value("Cookie").find(
                                         "sid=s" + std::to_string(m_logons.load())) != std::string::npos;
                if (TakeTogetherTurn(CrawlTestServer::PathOf(request), current) || !current ||
                    m_left-- <= 0 || TakeFormTurn(CrawlTestServer::PathOf(request))) {
                    // An ended session is sent to the log-on form.
                    const std::string form = m_returnAddress
                                                 ? "/login?next=" + CrawlTestServer::PathOf(request)
                                                 : std::string("/login");
                    if (m_formInPlace) {
                        response.set_content(kForm, "text/html");
                        return;
                    }
                    if (m_refreshToForm) {
                        response.set_content(
                            "<html><head><meta http-equiv='refresh' content='0; url=" + form +
                                "'></head><body>Your session has ended.</body></html>",
                            "text/html");
                        return;
                    }
                    response.status = 302;
                    response.set_header("Location", form);
                    return;
                }
                {
                    std::lock_guard<std::mutex> hold(m_mutex);
                    ++m_served[CrawlTestServer::PathOf(request)];
                }
                std::string text = page(request);
                if (m_formOnEveryPage)
                    if (const auto body = text.find("<body>"); body != std::string::npos)
                        text.insert(body + 6,
                                    "<div class='side'>Welcome, reader<form method='post' "
                                    "action='/login'><input name='user'><input name='pass' "
                                    "type='password'></form></div>");
                response.set_content(text, "text/html; charset=utf-8");
            };
        };
        server.Handle("list", guarded([this, articles](const httplib::Request&) {
                          std::string links;
                          for (int n = 1; n <= articles; ++n)
                              links += m_forms ? "<form method='post' action='/article/find'><b>Item " +
                                                     std::to_string(n) + "</b></form> "
                                               : "<a href='/article/" + std::to_string(n) + "'>" +
                                                     std::to_string(n) + "</a> ";
                          return "<html><body>" + links + "</body></html>";
                      }));
        // "/article/find" shows the article the posted form asks for.
        server.Handle("article", guarded([](const httplib::Request& request) {
                          const std::string path = CrawlTestServer::PathOf(request);
                          if (path == "/article/find")
                              return request.has_param("q")
                                         ? Article(request.get_param_value("q"))
                                         : std::string("<html><body>Nothing asked</body></html>");
                          return Article(path.substr(9));
                      }));
    }
    int Logons() const { return m_logons.load(); }
    // How often the page was answered with itself, not sent to the form.
    int Served(const std::string& path) {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_served[path];
    }
    // The log-on form is sent with the page's address to return to, as "/login?next=/list/1".
    void SendWithReturnAddress() { m_returnAddress = true; }
    // An ended session is answered with a page whose META refresh sends it to the log-on form.
    void SendToFormByRefresh() { m_refreshToForm = true; }
    // An ended session is answered with the log-on form itself, under the page's own address.
    void AnswerWithFormInPlace() { m_formInPlace = true; }
    // The list page holds forms posting "q=Item <n>" to "/article/find" instead of links.
    void ListForms() { m_forms = true; }
    // Every page of a live session shows the log-on form beside the greeting "Welcome, reader".
    void ShowFormOnEveryPage() { m_formOnEveryPage = true; }
    // The page's next `times` requests are sent to the log-on form, whatever the session.
    void SendToFormFirst(const std::string& path, int times) {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_formTurns[path] = times;
    }
    // Two pages meet the form together: `held` comes first and gets its form answer only once a
    // page has come with the session of a later log-on; `trigger` comes after `held` has, and is
    // sent to the form at once. Each once; every wait is bounded against hangs.
    void MeetFormTogether(const std::string& held, const std::string& trigger) {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_held = held;
        m_trigger = trigger;
    }
    // The account's password once the next log-on has passed.
    void ChangePasswordAfterLogon(const std::string& password) {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_nextPassword = password;
    }

private:
    std::string Password() {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_password;
    }
    bool TakeFormTurn(const std::string& path) {
        std::lock_guard<std::mutex> hold(m_mutex);
        auto found = m_formTurns.find(path);
        return found != m_formTurns.end() && found->second-- > 0;
    }
    bool TakeTogetherTurn(const std::string& path, bool currentSession) {
        std::unique_lock<std::mutex> hold(m_mutex);
        if (currentSession && m_heldAt >= 0 && m_logons.load() > m_heldAt) {
            m_laterSessionSeen = true;
            m_changed.notify_all();
        }
        if (path == m_held) {
            m_held.clear();
            m_heldAt = m_logons.load();
            m_changed.notify_all();
            m_changed.wait_for(hold, std::chrono::seconds(20), [this] { return m_laterSessionSeen; });
            return true;
        }
        if (path == m_trigger) {
            m_trigger.clear();
            m_changed.wait_for(hold, std::chrono::seconds(20), [this] { return m_heldAt >= 0; });
            return true;
        }
        return false;
    }
    void TakeNextPassword() {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (!m_nextPassword.empty())
            m_password = m_nextPassword;
    }
    static constexpr const char* kForm =
        "<html><body><form method='post' action='/login'><input name='user'><input name='pass' "
        "type='password'></form></body></html>";
    int m_limit;
    std::mutex m_mutex;
    std::string m_password = "secret pass";
    std::string m_nextPassword;
    std::map<std::string, int> m_formTurns;
    std::map<std::string, int> m_served;
    std::condition_variable m_changed;
    std::string m_held;
    std::string m_trigger;
    int m_heldAt = -1;
    bool m_laterSessionSeen = false;
    std::atomic<int> m_logons{0};
    std::atomic<int> m_left{0};
    std::atomic<bool> m_returnAddress{false};
    std::atomic<bool> m_refreshToForm{false};
    std::atomic<bool> m_formInPlace{false};
    std::atomic<bool> m_forms{false};
    std::atomic<bool> m_formOnEveryPage{false};
};

void LogonRule(IOXSpiderSite* site, const wchar_t* password) {
    site->SetProp(L"NeedLogin", L"1");
    site->SetProp(L"SiteLoginURL", L"/login");
    site->SetProp(L"SiteLoginData", L"user=@username@&pass=@password@");
    site->SetProp(L"LogonUser", L"reader");
    site->SetProp(L"LogonPswd", password);
    site->SetProp(L"LogonOKFlag", L"Welcome");
}

TEST_F(UserSiteRunTest, ASiteBehindAFormLogonIsGatheredWithItsSession) {
    CrawlTestServer server;
    SessionPages pages(server);
    const int siteId =
        MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"secret pass"); });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(pages.Logons(), 1);
    EXPECT_EQ(Titles(), "Article 1|Article 2|Article 3") << LogTail();
    // The account's password is kept, but not in the clear.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE WHERE SITERULE LIKE '%secret%'"), "0");
}

TEST_F(UserSiteRunTest, AWrongPasswordEndsTheSiteAsFailedWithNothingStored) {
    CrawlTestServer server;
    SessionPages pages(server);
    const int siteId =
        MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"wrong"); });
    EXPECT_EQ(RunSite(siteId), "4");
    EXPECT_EQ(pages.Logons(), 0);
    EXPECT_EQ(server.Count("/list/1"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "0");
    // The end line says the log-on failed, not that a page did.
    EXPECT_EQ(NextEndLine(), "采集已完成,共采集到0条记录,失败0个页面,登录到站点[user site]失败");
}

// The session ends after four pages: the server sends the pages to its log-on form. The
// crawler logs on again and goes on; the pages that met the form are fetched by a later run.
TEST_F(UserSiteRunTest, ASessionThatEndsMidRunIsOpenedAgain) {
    CrawlTestServer server;
    SessionPages pages(server, 4, 8);
    const int siteId =
        MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"secret pass"); });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_GE(pages.Logons(), 2) << LogTail();
    // The first session took the list and three articles; the run went on after it.
    const std::string stored = Scalar("SELECT COUNT(*) FROM NEWS");
    EXPECT_GT(std::stoi(stored), 3) << LogTail();
    for (int run = 0; run < 2 && Scalar("SELECT COUNT(*) FROM NEWS") != "8"; ++run)
        RunSite(siteId);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "8") << "after the first run: " << stored << "\n"
                                                        << LogTail();
    EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT URLADDR) FROM NEWS"), "8");
}

// The session ends after four pages and the server sends each page to "/login?next=<page>", as
// most sites do: the crawler took that for a page of its own (the log-on address held no query),
// counted it as failed and never logged on again, so the rest of the run met the form too.
TEST_F(UserSiteRunTest, ASessionEndedIntoAFormWithTheReturnAddressIsOpenedAgain) {
    CrawlTestServer server;
    SessionPages pages(server, 4, 8);
    pages.SendWithReturnAddress();
    const int siteId =
        MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"secret pass"); });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_GE(pages.Logons(), 2) << LogTail();
    // The pages that met the form while it logged on again are fetched by a later run.
    for (int run = 0; run < 2 && Scalar("SELECT COUNT(*) FROM NEWS") != "8"; ++run)
        RunSite(siteId);
    EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT URLADDR) FROM NEWS"), "8") << LogTail();
}

// A page sent to the log-on form in two runs is no failure of its own: the third run stores it.
TEST_F(UserSiteRunTest, APageThatMetTheLogonFormIsNotGivenUp) {
    CrawlTestServer server;
    SessionPages pages(server);
    pages.SendToFormFirst("/article/2", 2);
    const int siteId =
        MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"secret pass"); });
    for (int run = 0; run < 3; ++run)
        RunSite(siteId);
    EXPECT_EQ(Titles(), "Article 1|Article 2|Article 3") << LogTail();
    EXPECT_EQ(server.Count("/article/2"), 3);
}

// The session ends and the account's password was changed meanwhile: the site stops as failed
// instead of fetching the log-on form for every page left.
TEST_F(UserSiteRunTest, ASessionThatCannotBeOpenedAgainStopsTheSite) {
    CrawlTestServer server;
    SessionPages pages(server, 2, 30);
    const int siteId =
        MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"secret pass"); });
    pages.ChangePasswordAfterLogon("changed");
    EXPECT_EQ(RunSite(siteId), "4");
    int articles = 0;
    for (const auto& [path, count] : server.Counts())
        if (path.rfind("/article/", 0) == 0)
            articles += count;
    // At most the crawl threads' pages in flight when the session ended.
    EXPECT_LT(articles, 10) << LogTail();
    EXPECT_EQ(pages.Logons(), 1);
    // The pages behind the failed log-on are not failures of their own.
    const std::string end = NextEndLine();
    EXPECT_NE(end.find(",失败0个页面,登录到站点[user site]失败"), std::string::npos) << end;
}

// Pages that met the log-on form are fetched again in the same run, under their own addresses,
// after the log-on; a page that meets the form again is fetched alone after a log-on of its own and
// fails when it meets the form even then, once, without a loop.
// One crawl thread where sessions end, so that no other page takes the new session first.
TEST_F(UserSiteRunTest, APageThatMetTheLogonFormIsGatheredInTheSameRun) {
    struct Case {
        const char* name;
        const wchar_t* threads;
        int pagesPerSession;
        bool returnAddress;
        bool formInPlace;
        int article2FormTurns;
        const char* titles;
        int article2Fetches;
        const char* endLine;
    };
    const std::string all = "Article 1|Article 2|Article 3|Article 4|Article 5|Article 6|Article 7|Article 8";
    const Case cases[] = {
        {"the session ends after four pages", L"1", 4, false, false, 0, all.c_str(), 1,
         "采集已完成,共采集到8条记录,失败0个页面"},
        {"the form names the page to return to", L"1", 4, true, false, 0, all.c_str(), 1,
         "采集已完成,共采集到8条记录,失败0个页面"},
        // The form under the page's own address was taken for the page: an article stored
        // without its fields, or a list page's articles never queued.
        {"the form answered in place of the page", L"1", 4, false, true, 0, all.c_str(), 1,
         "采集已完成,共采集到8条记录,失败0个页面"},
        {"a page that is always sent to the form", L"3", 1000, true, false, 1000,
         "Article 1|Article 3|Article 4|Article 5|Article 6|Article 7|Article 8", 3,
         "采集已结束(有页面失败),共采集到7条记录,失败1个页面"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app.SetAppUserParam(L"MAXSPIDERCOUNT", c.threads);
        CrawlTestServer server;
        SessionPages pages(server, c.pagesPerSession, 8);
        if (c.returnAddress)
            pages.SendWithReturnAddress();
        if (c.formInPlace)
            pages.AnswerWithFormInPlace();
        if (c.article2FormTurns)
            pages.SendToFormFirst("/article/2", c.article2FormTurns);
        const int siteId =
            MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"secret pass"); });
        EXPECT_EQ(RunSite(siteId), "3");
        EXPECT_EQ(Titles(), c.titles) << LogTail();
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS WHERE URLADDR LIKE '%login%'"), "0");
        // Nor the form stored under a page's address, a record without the page's title.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS WHERE IFNULL(NEWSTITLE, '') = ''"), "0");
        EXPECT_EQ(server.Count("/article/2"), c.article2Fetches);
        EXPECT_EQ(NextEndLine(), c.endLine);
        EXPECT_EQ(sqlite3_exec(m_appDb, "DELETE FROM NEWS", nullptr, nullptr, nullptr), SQLITE_OK);
    }
}

// A site that shows its log-on form beside every page, also to a user logged on: each page was
// taken for an ended session and failed after a log-on of its own, and three such pages stopped
// the site with nothing stored. A page showing the log-on's success text holds a live session;
// the form answered in a page's place still ends it.
TEST_F(UserSiteRunTest, ASiteShowingItsLogonFormOnEveryPageIsGathered) {
    struct Case {
        const char* name;
        int pagesPerSession;
        int leastLogons;
        int mostLogons;
    };
    const Case cases[] = {
        {"one session for the run", 1000, 1, 1},
        {"sessions of four pages", 4, 2, 9},
    };
    m_app.SetAppUserParam(L"MAXSPIDERCOUNT", L"1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrawlTestServer server;
        SessionPages pages(server, c.pagesPerSession, 8);
        pages.ShowFormOnEveryPage();
        pages.AnswerWithFormInPlace();
        const int siteId =
            MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"secret pass"); });
        EXPECT_EQ(RunSite(siteId), "3");
        EXPECT_EQ(Titles(), "Article 1|Article 2|Article 3|Article 4|Article 5|Article 6|Article 7|Article 8")
            << LogTail();
        EXPECT_GE(pages.Logons(), c.leastLogons);
        EXPECT_LE(pages.Logons(), c.mostLogons) << LogTail();
        EXPECT_EQ(NextEndLine(), "采集已完成,共采集到8条记录,失败0个页面");
        EXPECT_EQ(sqlite3_exec(m_appDb, "DELETE FROM NEWS", nullptr, nullptr, nullptr), SQLITE_OK);
    }
}

// Forms posted to one address, a session of two pages and its end told by a page whose META
// refresh goes to the log-on form: the client follows a refresh as a GET without the post data,
// and the page queued again after the new log-on was asked for without it, so it stored the page
// that answers no form ("Nothing asked") or nothing instead of the article its form asks for.
TEST_F(UserSiteRunTest, APostedPageSentToTheFormByARefreshIsPostedAgain) {
    m_app.SetAppUserParam(L"MAXSPIDERCOUNT", L"1");
    CrawlTestServer server;
    SessionPages pages(server, 2, 4);
    pages.ListForms();
    pages.SendToFormByRefresh();
    const int siteId = MakeSite(server.WUrl("/list/1"), [&server](IOXSpiderSite* site) {
        LogonRule(site, L"secret pass");
        site->SetProp(L"ExtractSpecialURL", L"1");
        site->SetProp(L"ExtractHrefBlockPreFix", L"<form");
        site->SetProp(L"ExtractHrefBlockSubFix", L"</form>");
        site->SetProp(L"ExtractHrefURLPreFix", L"action='");
        site->SetProp(L"ExtractHrefURLSubFix", L"'");
        site->SetProp(L"ExtractHrefTitlePreFix", L"<b>");
        site->SetProp(L"ExtractHrefTitleSubFix", L"</b>");
        site->SetProp(L"URLToAbsoluteMethod", L"1");
        site->SetProp(L"URLToAbsoluteModle", server.WUrl("") + L"@URLADDR@");
        site->SetProp(L"URLPostDataModel", L"q=@URLTITLE@");
    });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Titles(), "Article Item 1|Article Item 2|Article Item 3|Article Item 4") << LogTail();
    EXPECT_GE(pages.Logons(), 2);
    EXPECT_EQ(NextEndLine(), "采集已完成,共采集到4条记录,失败0个页面");
}

// A session of two pages and five crawl threads: the pages queued again after a log-on went out
// beside the other threads' pages, which used the new session up first, and a page that met the
// form a second time was given up for the run, so articles were missing from it. Each article is
// answered once, in the one run.
TEST_F(UserSiteRunTest, ASessionShorterThanTheCrawlThreadsLosesNoArticle) {
    m_app.SetAppUserParam(L"MAXSPIDERCOUNT", L"5");
    CrawlTestServer server;
    SessionPages pages(server, 2, 12);
    const int siteId =
        MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"secret pass"); });
    EXPECT_EQ(RunSite(siteId), "3");
    std::set<std::string> all;
    for (int n = 1; n <= 12; ++n)
        all.insert("Article " + std::to_string(n));
    std::string titles;
    for (const std::string& title : all)
        titles += (titles.empty() ? "" : "|") + title;
    EXPECT_EQ(Titles(), titles) << LogTail();
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(pages.Served("/article/" + std::to_string(n)), 1) << n;
    EXPECT_EQ(NextEndLine(), "采集已完成,共采集到12条记录,失败0个页面");
}

// The log-on passes but the site sends every article to the form, also right after a log-on:
// the site stops with a message saying so, after a few log-ons, instead of logging on for every
// page left.
TEST_F(UserSiteRunTest, ASiteThatRefusesEveryPageAfterItsLogonStops) {
    m_app.SetAppUserParam(L"MAXSPIDERCOUNT", L"5");
    CrawlTestServer server;
    SessionPages pages(server, 1000, 40);
    for (int n = 1; n <= 40; ++n)
        pages.SendToFormFirst("/article/" + std::to_string(n), 1000);
    const int siteId =
        MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"secret pass"); });
    EXPECT_EQ(RunSite(siteId), "4");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "0");
    int articles = 0;
    for (const auto& [path, count] : server.Counts())
        if (path.rfind("/article/", 0) == 0)
            articles += count;
    EXPECT_LT(articles, 40) << LogTail();
    EXPECT_LE(pages.Logons(), 10) << LogTail();
    const std::string end = NextEndLine();
    EXPECT_NE(end.find(",登录站点[user site]后页面仍转到登录页"), std::string::npos) << end;
}

// Two pages meet the form together, the answer of one only after the other's log-on has given a
// new session: the site logs on once for both, and both are gathered with the new session.
TEST_F(UserSiteRunTest, PagesThatMeetTheLogonFormTogetherLogOnOnce) {
    CrawlTestServer server;
    SessionPages pages(server, 1000, 4);
    pages.MeetFormTogether("/article/1", "/article/2");
    const int siteId =
        MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) { LogonRule(site, L"secret pass"); });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(pages.Logons(), 2) << LogTail();
    EXPECT_EQ(Titles(), "Article 1|Article 2|Article 3|Article 4") << LogTail();
}

// A members' site whose log-on goes one of the ways sites have; its list and three articles need
// the cookies the log-on leaves. The log-on page's form carries a token the post must send back.
class MembersSite {
public:
    enum class Way {
        // The answer says "Welcome" and sets the session.
        Plain,
        // The answer sets the session and says "You are logged in", then refreshes on to /home.
        RefreshOn,
        // The answer is a form of hidden fields and a "Continue" button; its post sets the session.
        GoOnForm,
        // The answer is a redirect, and so is the next, each setting a cookie the session needs.
        RedirectChain,
    };
    MembersSite(CrawlTestServer& server, Way way) : m_way(way) {
        server.Handle("login", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string path = CrawlTestServer::PathOf(request);
            if (path == "/login/finish" && request.get_param_value("ticket") == "t-42") {
                LoggedOn(response, "<html><body>Welcome, reader</body></html>");
            } else if (path == "/login/step1") {
                response.set_header("Set-Cookie", "step1=yes; Path=/");
                response.status = 302;
                response.set_header("Location", "/login/step2");
            } else if (path == "/login/step2" &&
                       request.get_header_value("Cookie").find("step1=yes") != std::string::npos) {
                LoggedOn(response, "<html><body>Welcome, reader</body></html>");
            } else if (request.get_param_value("user") == "reader" &&
                       request.get_param_value("pass") == "secret pass" &&
                       request.get_param_value("token") == "tok-7" &&
                       request.get_header_value("Cookie").find("form=seen") != std::string::npos) {
                Answer(response);
            } else {
                ++m_refused;
                response.set_header("Set-Cookie", "form=seen; Path=/");
                response.set_content(
                    "<html><body><form method='post' action='/login'><input type='hidden' name='token' "
                    "value='tok-7'><input name='user'><input name='pass' type='password'>"
                    "<input type='submit' value='Log on'></form></body></html>",
                    "text/html");
            }
        });
        server.Pages("home", [](const std::string&) {
            return std::string("<html><body>Members' home</body></html>");
        });
        auto guarded = [this](std::function<std::string(const std::string&)> page) {
            return [this, page](const httplib::Request& request, httplib::Response& response) {
                const std::string cookies = request.get_header_value("Cookie");
                if (cookies.find("sid=ok") == std::string::npos ||
                    (m_way == Way::RedirectChain && cookies.find("step1=yes") == std::string::npos)) {
                    response.status = 302;
                    response.set_header("Location", "/login");
                    return;
                }
                response.set_content(page(CrawlTestServer::PathOf(request)), "text/html; charset=utf-8");
            };
        };
        server.Handle("list", guarded([](const std::string&) {
                          return std::string(
                              "<html><body><a href='/article/1'>1</a> <a href='/article/2'>2</a> "
                              "<a href='/article/3'>3</a></body></html>");
                      }));
        server.Handle("article", guarded([](const std::string& path) { return Article(path.substr(9)); }));
    }
    int Logons() const { return m_logons.load(); }
    int Refused() const { return m_refused.load(); }

private:
    void LoggedOn(httplib::Response& response, const std::string& page) {
        ++m_logons;
        response.set_header("Set-Cookie", "sid=ok; Path=/");
        response.set_content(page, "text/html");
    }
    void Answer(httplib::Response& response) {
        switch (m_way) {
            case Way::Plain:
                LoggedOn(response, "<html><body>Welcome, reader</body></html>");
                break;
            case Way::RefreshOn:
                LoggedOn(response,
                         "<html><head><meta http-equiv='refresh' content='0; url=/home'></head>"
                         "<body>You are logged in</body></html>");
                break;
            case Way::GoOnForm:
                response.set_content(
                    "<html><body><form method='post' action='/login/finish'><input type='hidden' "
                    "name='ticket' value='t-42'><button type='submit'>Continue</button></form></body></html>",
                    "text/html");
                break;
            case Way::RedirectChain:
                response.status = 302;
                response.set_header("Location", "/login/step1");
                break;
        }
    }
    Way m_way;
    std::atomic<int> m_logons{0};
    std::atomic<int> m_refused{0};
};

// Log-ons as sites have them, each with the log-on form's token sent back: the success text only on
// a page that refreshes on counted as a failed log-on, and a page in between that asks to go on
// (hidden fields and a button) was never submitted, so the session was never given.
TEST_F(UserSiteRunTest, LogonsThatGoThroughPagesInBetween) {
    struct Case {
        const char* name;
        MembersSite::Way way;
        const wchar_t* success;
    };
    const Case cases[] = {
        {"the answer says welcome", MembersSite::Way::Plain, L"Welcome"},
        {"the success text on a page that refreshes on", MembersSite::Way::RefreshOn, L"You are logged in"},
        {"a form in between that asks to go on", MembersSite::Way::GoOnForm, L"Welcome"},
        {"cookies set along a chain of redirects", MembersSite::Way::RedirectChain, L"Welcome"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrawlTestServer server;
        MembersSite members(server, c.way);
        const int siteId = MakeSite(server.WUrl("/list/1"), [&c](IOXSpiderSite* site) {
            LogonRule(site, L"secret pass");
            site->SetProp(L"SiteLoginData", L"user=@username@&pass=@password@&token=@token@");
            site->SetProp(L"LogonOKFlag", c.success);
        });
        EXPECT_EQ(RunSite(siteId), "3");
        EXPECT_EQ(members.Logons(), 1);
        EXPECT_EQ(Titles(), "Article 1|Article 2|Article 3") << LogTail();
        EXPECT_EQ(NextEndLine(), "采集已完成,共采集到3条记录,失败0个页面");
        EXPECT_EQ(sqlite3_exec(m_appDb, "DELETE FROM NEWS", nullptr, nullptr, nullptr), SQLITE_OK);
    }
}

// A members' site behind the server's own log-on (401 with "WWW-Authenticate: Basic"): nothing
// was gathered. The site's user and password answer it, and neither the addresses nor the
// program's log show them.
TEST_F(UserSiteRunTest, ASiteBehindTheServersOwnLogonIsGathered) {
    CrawlTestServer server;
    std::atomic<int> refused{0}, wrong{0};
    // "reader:secret pass"
    const std::string expected = "Basic cmVhZGVyOnNlY3JldCBwYXNz";
    auto guarded = [&](std::function<std::string(const std::string&)> page) {
        return [&, page](const httplib::Request& request, httplib::Response& response) {
            const std::string answer = request.get_header_value("Authorization");
            if (answer != expected) {
                ++(answer.empty() ? refused : wrong);
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"members\"");
                response.set_content("<html><body>Members only</body></html>", "text/html");
                return;
            }
            response.set_content(page(CrawlTestServer::PathOf(request)), "text/html; charset=utf-8");
        };
    };
    server.Handle("list", guarded([](const std::string&) {
                      return std::string(
                          "<html><body><a href='/article/1'>1</a> <a href='/article/2'>2</a></body></html>");
                  }));
    server.Handle("article", guarded([](const std::string& path) { return Article(path.substr(9)); }));
    const int siteId = MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) {
        site->SetProp(L"NeedLogin", L"1");
        site->SetProp(L"SiteLoginURL", L"/list/1");
        site->SetProp(L"LogonUser", L"reader");
        site->SetProp(L"LogonPswd", L"secret pass");
        site->SetProp(L"LogonOKFlag", L"");
    });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Titles(), "Article 1|Article 2") << LogTail();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(refused.load(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS WHERE URLADDR LIKE '%secret%'"), "0");
    EXPECT_EQ(LogText().find("secret"), std::string::npos);
}

// Two-page articles behind a cookie session of two pages, one crawl thread: the second page of
// an article met the log-on form after the session ended, was fetched past the session gate with
// no new log-on, and the article was stored without it. It is fetched again after a log-on.
TEST_F(UserSiteRunTest, ASecondPageBehindAnEndedSessionIsFetchedAfterALogon) {
    m_app.SetAppUserParam(L"MAXSPIDERCOUNT", L"1");
    CrawlTestServer server;
    std::atomic<int> logons{0}, left{0};
    server.Handle("login", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "POST" && request.get_param_value("user") == "reader" &&
            request.get_param_value("pass") == "secret pass") {
            left = 2;
            response.set_header("Set-Cookie", "sid=s" + std::to_string(++logons) + "; Path=/");
            response.set_content("<html><body>Welcome, reader</body></html>", "text/html");
            return;
        }
        response.set_content(
            "<html><body><form method='post' action='/login'><input name='user'><input name='pass' "
            "type='password'></form></body></html>",
            "text/html");
    });
    auto guarded = [&](std::function<std::string(const std::string&)> page) {
        return [&, page](const httplib::Request& request, httplib::Response& response) {
            if (request.get_header_value("Cookie").find("sid=s" + std::to_string(logons.load())) ==
                    std::string::npos ||
                left-- <= 0) {
                response.status = 302;
                response.set_header("Location", "/login");
                return;
            }
            response.set_content(page(CrawlTestServer::PathOf(request)), "text/html; charset=utf-8");
        };
    };
    server.Handle("list", guarded([](const std::string&) {
                      return std::string(
                          "<html><body><a href='/article/1'>1</a> <a href='/article/2'>2</a> "
                          "<a href='/article/3'>3</a></body></html>");
                  }));
    server.Handle("article", guarded([](const std::string& path) {
                      const std::string n = path.substr(9);
                      return "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Article " +
                             n + "</h1><div class=\"body\"><p>Part one of " + n +
                             ".</p></div><a href='/more/" + n + "'>下一页</a></body></html>";
                  }));
    server.Handle(
        "more", guarded([](const std::string& path) {
            return "<html><head><meta charset=\"utf-8\"></head><body><div class=\"body\"><p>Part two "
                   "of " +
                   path.substr(6) + ".</p></div></body></html>";
        }));
    const int siteId = MakeSite(server.WUrl("/list/1"), [](IOXSpiderSite* site) {
        LogonRule(site, L"secret pass");
        site->SetSpiderHtmlNextPage(1);
        site->GetSiteFields()[1]->SetCombinNextPage(1);
    });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Titles(), "Article 1|Article 2|Article 3") << LogTail();
    for (int n = 1; n <= 3; ++n) {
        const std::string part = "'%Part two of " + std::to_string(n) + ".%'";
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS WHERE NEWSCONTENT LIKE " + part), "1")
            << n << "\n"
            << Scalar("SELECT GROUP_CONCAT(NEWSCONTENT, '|') FROM NEWS") << "\n"
            << LogTail();
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS WHERE NEWSCONTENT LIKE '%form%'"), "0");
}

// The bytes of a file the downloader wrote, read from the path its row names.
std::string FileBytes(const std::filesystem::path& folder, const std::string& stored) {
    std::filesystem::path path = stored;
    if (path.is_relative())
        path = folder / path;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Pictures behind a cookie session of two requests on a site with a header line of its own. A
// picture whose request met the log-on form after the session ended failed as "转到了网页" and
// was never fetched: the downloader knew no site, passed no session gate and never logged on;
// and the site's header line went with its start page only.
TEST_F(UserSiteRunTest, PicturesBehindAnEndedSessionAreFetchedAfterALogonWithTheSitesHeader) {
    m_app.SetAppRunTimeParam(L"SPIDERATTPAUSE", L"0");
    m_app.SetAppRunTimeParam(L"SPIDERUPLOADPAUSE", L"0");
    CrawlTestServer server;
    std::atomic<int> logons{0}, left{0}, bare{0}, forms{0};
    std::mutex mutex;
    std::vector<std::string> bareOnes;
    server.Handle("login", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "POST" && request.get_param_value("user") == "reader" &&
            request.get_param_value("pass") == "secret pass") {
            left = 2;
            response.set_header("Set-Cookie", "sid=s" + std::to_string(++logons) + "; Path=/");
            response.set_content("<html><body>Welcome, reader</body></html>", "text/html");
            return;
        }
        response.set_content(
            "<html><body><form method='post' action='/login'><input name='user'><input name='pass' "
            "type='password'></form></body></html>",
            "text/html");
    });
    auto guarded = [&](std::function<void(const std::string&, httplib::Response&)> answer) {
        return [&, answer](const httplib::Request& request, httplib::Response& response) {
            const std::string path = CrawlTestServer::PathOf(request);
            if (request.get_header_value("X-Member") != "gold") {
                ++bare;
                std::lock_guard<std::mutex> hold(mutex);
                bareOnes.push_back(path);
            }
            if (request.get_header_value("Cookie").find("sid=s" + std::to_string(logons.load())) ==
                    std::string::npos ||
                left-- <= 0) {
                ++forms;
                response.status = 302;
                response.set_header("Location", "/login");
                return;
            }
            answer(path, response);
        };
    };
    server.Handle("list", guarded([](const std::string&, httplib::Response& response) {
                      response.set_content(
                          "<html><body><a href='/article/1'>1</a> <a href='/article/2'>2</a></body></html>",
                          "text/html; charset=utf-8");
                  }));
    server.Handle("article", guarded([](const std::string& path, httplib::Response& response) {
                      const std::string n = path.substr(9);
                      response.set_content(
                          "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Article " +
                              n + "</h1><div class=\"body\"><p>Body of " + n + ".</p><img src=\"/files/" + n +
                              "-1.png\"><img src=\"/files/" + n + "-2.png\"></div></body></html>",
                          "text/html; charset=utf-8");
                  }));
    server.Handle("files", guarded([](const std::string& path, httplib::Response& response) {
                      response.set_content("PNG of " + path, "image/png");
                  }));
    const int siteId = MakeSite(server.WUrl("/list/1"), [this](IOXSpiderSite* site) {
        LogonRule(site, L"secret pass");
        site->SetProp(L"UseReqHeader", L"1");
        site->SetProp(L"RequestHeader", L"X-Member: gold");
        site->SetProp(L"AttFileSaveMode", L"0");
        site->SetProp(L"AttFileSaveFolder", CString::FromUtf8((m_folder.path() / "files").string().c_str()));
        site->SetExtractAttFileMethod(0);
        site->SetExtractAttFileParam(L"png;");
        site->GetSiteFields()[1]->SetExtractFieldAtt(1);
    });
    EXPECT_EQ(RunSite(siteId), "3");
    ASSERT_EQ(Titles(), "Article 1|Article 2") << LogTail();
    EXPECT_TRUE(WaitFor("SELECT COUNT(*) FROM SYSATTACHMENT WHERE DOWNLOADFLAG=1", "4"))
        << Scalar(
               "SELECT GROUP_CONCAT(FILEURL || ':' || DOWNLOADFLAG || ':' || FAILEDCOUNT, ' ') FROM "
               "SYSATTACHMENT")
        << "\n"
        << LogTail();
    EXPECT_EQ(Scalar("SELECT SUM(FAILEDCOUNT) FROM SYSATTACHMENT"), "0");
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(m_appDb, "SELECT FILEURL, SAVEPATH FROM SYSATTACHMENT WHERE DOWNLOADFLAG=1",
                                 -1, &rows, nullptr),
              SQLITE_OK);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const std::string url = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
        EXPECT_EQ(FileBytes(m_folder.path(), reinterpret_cast<const char*>(sqlite3_column_text(rows, 1))),
                  "PNG of " + url.substr(url.find("/files/")));
    }
    sqlite3_finalize(rows);
    // Files met the form and were fetched after log-ons of their own.
    EXPECT_GT(forms.load(), 0);
    EXPECT_GE(logons.load(), 2);
    std::lock_guard<std::mutex> hold(mutex);
    EXPECT_EQ(bare.load(), 0) << bareOnes.front();
}

// Files of a site behind a form log-on whose session ended while they downloaded: the server
// answered the file's own address with the log-on form (200, no redirect), and the form was
// saved as "report.pdf". A file that meets the form goes again after a log-on; one that meets it
// again fails and leaves no file.
TEST_F(UserSiteRunTest, AFileAnsweredWithTheLogonFormIsFetchedAgainAfterALogon) {
    m_app.SetAppRunTimeParam(L"SPIDERATTPAUSE", L"0");
    m_app.SetAppRunTimeParam(L"SPIDERUPLOADPAUSE", L"0");
    static const std::string kForm =
        "<html><body><form method='post' action='/login'><input name='user'><input name='pass' "
        "type='password'></form></body></html>";
    struct Row {
        const char* path;
        const char* formType;  // what the form goes as in place of the file
        int formTimes;
        bool stored;
    };
    const Row rows[] = {
        {"/files/report.pdf", "text/html; charset=utf-8", 1, true},
        {"/files/octet.pdf", "application/octet-stream", 1, true},
        {"/files/spaced.pdf", "text/html", 1, true},
        {"/files/always.pdf", "text/html", 1000, false},
        // The form below 64 KiB of styles: only the page's first 64 KiB were looked at.
        {"/files/styled.pdf", "text/html", 1, true},
    };
    auto served = [](const std::string& path) { return std::string("%PDF-1.4\n\x01\x02 ", 12) + path; };
    CrawlTestServer server;
    std::atomic<int> logons{0};
    std::mutex mutex;
    std::map<std::string, int> formsLeft;
    for (const Row& row : rows)
        formsLeft[row.path] = row.formTimes;
    server.Handle("login", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "POST" && request.get_param_value("user") == "reader" &&
            request.get_param_value("pass") == "secret pass") {
            response.set_header("Set-Cookie", "sid=s" + std::to_string(++logons) + "; Path=/");
            response.set_content("<html><body>Welcome, reader</body></html>", "text/html");
            return;
        }
        response.set_content(kForm, "text/html");
    });
    server.Handle("list", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body><a href='/article/1'>1</a></body></html>",
                             "text/html; charset=utf-8");
    });
    server.Handle("article", [&](const httplib::Request&, httplib::Response& response) {
        std::string links;
        for (const Row& row : rows)
            links += std::string("<a href=\"") + row.path + "\">file</a> ";
        response.set_content(
            "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Files</h1><div "
            "class=\"body\"><p>Text.</p>" +
                links + "</div></body></html>",
            "text/html; charset=utf-8");
    });
    server.Handle("files", [&](const httplib::Request& request, httplib::Response& response) {
        const std::string path = CrawlTestServer::PathOf(request);
        std::lock_guard<std::mutex> hold(mutex);
        if (formsLeft[path]-- > 0) {
            std::string lead = path == "/files/spaced.pdf" ? "\xEF\xBB\xBF \r\n\t" : "";
            if (path == "/files/styled.pdf")
                lead = "<style>" + std::string(70 * 1024, ' ') + "</style>";
            for (const Row& row : rows)
                if (path == row.path)
                    response.set_content(lead + kForm, row.formType);
            return;
        }
        response.set_content(served(path), "application/pdf");
    });
    const int siteId = MakeSite(server.WUrl("/list/1"), [this](IOXSpiderSite* site) {
        LogonRule(site, L"secret pass");
        // The files are attachments only, never pages of the run.
        site->SetProp(L"UnmatchURLFilterAction", L"0");
        site->SetProp(L"AttFileSaveMode", L"0");
        site->SetProp(L"AttFileSaveFolder", CString::FromUtf8((m_folder.path() / "files").string().c_str()));
        site->SetExtractAttFileMethod(0);
        site->SetExtractAttFileParam(L"pdf;");
        site->GetSiteFields()[1]->SetExtractFieldAtt(1);
    });
    EXPECT_EQ(RunSite(siteId), "3");
    ASSERT_EQ(Titles(), "Files") << LogTail();
    for (const Row& row : rows) {
        const std::string like = std::string(" FROM SYSATTACHMENT WHERE FILEURL LIKE '%") + row.path + "'";
        if (row.stored) {
            ASSERT_TRUE(WaitFor("SELECT DOWNLOADFLAG" + like, "1"))
                << row.path << " " << Scalar("SELECT DOWNLOADFLAG || ':' || FAILEDCOUNT" + like) << "\n"
                << LogTail();
            EXPECT_EQ(FileBytes(m_folder.path(), Scalar("SELECT SAVEPATH" + like)), served(row.path))
                << row.path;
        } else {
            ASSERT_TRUE(WaitFor("SELECT FAILEDCOUNT" + like, "1")) << row.path << "\n" << LogTail();
            EXPECT_EQ(Scalar("SELECT DOWNLOADFLAG" + like), "0") << row.path;
        }
    }
    // No file holds the form.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.path() / "files")) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str().find("type='password'"), std::string::npos) << entry.path();
    }
    EXPECT_GE(logons.load(), 2);
}

// Two sites of one server, each behind the server's own log-on with a user of its own. The
// downloader kept one log-on an origin for every site, the last started site's: the files the
// first site left pending went with the second site's user and were refused.
TEST_F(UserSiteRunTest, FilesLeftByOneOfTwoSitesOfAServerGoWithTheirOwnSitesUser) {
    m_app.SetAppRunTimeParam(L"SPIDERATTPAUSE", L"0");
    m_app.SetAppRunTimeParam(L"SPIDERUPLOADPAUSE", L"0");
    CrawlTestServer server;
    // "alice:one" and "bob:two".
    const std::map<std::string, std::string> users = {{"a", "Basic YWxpY2U6b25l"},
                                                      {"b", "Basic Ym9iOnR3bw=="}};
    std::atomic<int> wrong{0};
    for (const auto& [prefix, expected] : users) {
        server.Handle(prefix, [&, prefix = prefix, expected = expected](const httplib::Request& request,
                                                                        httplib::Response& response) {
            const std::string answer = request.get_header_value("Authorization");
            if (answer != expected) {
                if (!answer.empty())
                    ++wrong;
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"" + prefix + "\"");
                response.set_content("<html><body>Members only</body></html>", "text/html");
                return;
            }
            const std::string path = CrawlTestServer::PathOf(request);
            if (path.find("/files/") != std::string::npos) {
                response.set_content("PNG of " + path, "image/png");
                return;
            }
            response.set_content("<html><body>No articles today</body></html>", "text/html; charset=utf-8");
        });
    }
    auto serverLogon = [](const wchar_t* start, const wchar_t* user, const wchar_t* password) {
        return [=](IOXSpiderSite* site) {
            site->SetProp(L"NeedLogin", L"1");
            site->SetProp(L"SiteLoginURL", start);
            site->SetProp(L"LogonUser", user);
            site->SetProp(L"LogonPswd", password);
            site->SetProp(L"LogonOKFlag", L"");
        };
    };
    const int first = MakeSite(server.WUrl("/a/list"), serverLogon(L"/a/list", L"alice", L"one"));
    const int second = MakeSite(server.WUrl("/b/list"), serverLogon(L"/b/list", L"bob", L"two"));
    // What a killed run of the first site left: its record and two files not yet fetched.
    auto exec = [this](const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(m_appDb, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    const std::string record = "9001";
    exec("INSERT INTO NEWS (RECID, NEWSTITLE, SITEID, URLADDR) VALUES (" + record + ", 'Left', " +
         std::to_string(first) + ", '" + server.Url("/a/article/1") + "')");
    for (int n = 1; n <= 2; ++n)
        exec(
            "INSERT INTO SYSATTACHMENT (ATTID, SHEETID, RECORDID, FILENAME, FILEURL, DOWNLOADFLAG, "
            "FAILEDCOUNT, "
            "SAVEMODE, SAVEPATH) VALUES (" +
            std::to_string(9000 + n) + ", " + std::to_string(m_sheetId) + ", " + record + ", 'left-" +
            std::to_string(n) + ".png', '" + server.Url("/a/files/" + std::to_string(n) + ".png") +
            "', 0, 0, 0, 'spider/left-" + std::to_string(n) + ".png')");
    // The second site's start takes up the rows every site left.
    EXPECT_EQ(RunSite(second), "3");
    EXPECT_TRUE(WaitFor("SELECT COUNT(*) FROM SYSATTACHMENT WHERE DOWNLOADFLAG=1", "2"))
        << Scalar(
               "SELECT GROUP_CONCAT(FILEURL || ':' || DOWNLOADFLAG || ':' || FAILEDCOUNT, ' ') FROM "
               "SYSATTACHMENT")
        << "\n"
        << LogTail();
    for (int n = 1; n <= 2; ++n)
        EXPECT_EQ(FileBytes(m_folder.path(), "spider/left-" + std::to_string(n) + ".png"),
                  "PNG of /a/files/" + std::to_string(n) + ".png");
    EXPECT_EQ(wrong.load(), 0);
}

// List pages chained by "下一页" links: the last links to itself and back to the first.
TEST_F(UserSiteRunTest, NextPageLinksAreFollowedOnceEachThroughALoop) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string& path) {
        const int n = std::stoi(path.substr(6));
        const std::string next = n < 3 ? std::to_string(n + 1) : "3";
        return "<html><body><a href='/article/" + std::to_string(2 * n - 1) + "'>A</a> <a href='/article/" +
               std::to_string(2 * n) + "'>B</a> <a href='/list/1'>1</a> <a href='/list/" + next +
               "'>下一页</a></body></html>";
    });
    server.Pages("article", [](const std::string& path) { return Article(path.substr(9)); });
    const int siteId = MakeSite(server.WUrl("/list/1"));
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Titles(), "Article 1|Article 2|Article 3|Article 4|Article 5|Article 6") << LogTail();
    for (const char* page : {"/list/1", "/list/2", "/list/3"})
        EXPECT_EQ(server.Count(page), 1) << page;
}

// List pages by a page-number pattern, each a list of its own articles. At depth 2 they count as
// the start page does: their articles are the last level, whose own links are not followed.
TEST_F(UserSiteRunTest, PageNumberPatternPagesAreListsOfArticles) {
    CrawlTestServer server;
    server.Pages("plist", [](const std::string& path) {
        const std::string n = path.substr(7);
        return "<html><body><a href='/article/p" + n + "'>A</a></body></html>";
    });
    server.Pages("start", [](const std::string&) {
        return std::string("<html><body><a href='/article/s'>S</a></body></html>");
    });
    server.Pages("article", [](const std::string& path) {
        const std::string n = path.substr(9);
        return "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Article " + n +
               "</h1><div class=\"body\"><p>Body.</p></div><a href='/more/" + n + "'>More</a></body></html>";
    });
    server.Pages("more", [](const std::string&) { return std::string("<html><body>more</body></html>"); });
    const int siteId = MakeSite(server.WUrl("/start/"), [this, &server](IOXSpiderSite* site) {
        site->SetMaxSpiderDepth(2);
        site->SetProp(L"EnableSitePage", L"1");
        auto* page = dynamic_cast<ISpiderSitePage*>(m_app.CreateRuntimeObj(6004));
        COXObject bag;
        bag.SetValue(L"PageURL", server.WUrl("/plist/{1,3}"));
        bag.SetValue(L"SpiderAction", L"1");
        page->InitProps(&bag);
        site->GetSitePages().Add(page);
    });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Titles(), "Article p1|Article p2|Article p3|Article s") << LogTail();
    for (const char* page : {"/more/s", "/more/p1", "/more/p2", "/more/p3"})
        EXPECT_EQ(server.Count(page), 0) << page;
}

// A list, its sub-lists and their articles; links relative, absolute, under a base address, with
// fragments and with "&amp;" in their queries.
TEST_F(UserSiteRunTest, LinksAreFollowedOverTwoLevelsAsABrowserResolvesThem) {
    CrawlTestServer server;
    server.Pages("list", [&server](const std::string&) {
        return "<html><body><a href='../sub/a'>Sub A</a> <a href='" + server.Url("/sub/b") +
               "'>Sub B</a></body></html>";
    });
    server.Pages("sub", [&server](const std::string& path) {
        if (path == "/sub/a")
            return std::string(
                "<html><body><a href='../article/1#comments'>1</a> "
                "<a href='/article/2?x=1&amp;y=2'>2</a></body></html>");
        return "<html><head><base href='" + server.Url("/article/") +
               "'></head><body><a href='3'>3</a> <a href='3#top'>3 again</a></body></html>";
    });
    server.Handle("article", [](const httplib::Request& request, httplib::Response& response) {
        std::string n = CrawlTestServer::PathOf(request).substr(9);
        if (request.has_param("x"))
            n += "-" + request.get_param_value("x") + "-" + request.get_param_value("y");
        response.set_content(Article(n), "text/html; charset=utf-8");
    });
    const int siteId = MakeSite(server.WUrl("/list/"));
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Titles(), "Article 1|Article 2-1-2|Article 3") << LogTail();
    EXPECT_EQ(server.Count("/article/3"), 1);
    EXPECT_EQ(Scalar("SELECT URLADDR FROM NEWS WHERE NEWSTITLE='Article 1'"), server.Url("/article/1"));
}

// Articles behind redirects of every kind (relative Location), beside pages that fail.
TEST_F(UserSiteRunTest, RedirectedArticlesAreStoredAndFailingPagesAreLeftForTheNextRun) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) {
        return std::string(
            "<html><body><a href='/article/go301'>a</a> <a href='/article/go302'>b</a> "
            "<a href='/article/go303'>c</a> <a href='/article/go307'>d</a> "
            "<a href='/article/missing'>e</a> <a href='/article/broken'>f</a></body></html>");
    });
    server.Handle("article", [](const httplib::Request& request, httplib::Response& response) {
        const std::string name = CrawlTestServer::PathOf(request).substr(9);
        if (name.rfind("go", 0) == 0) {
            response.status = std::stoi(name.substr(2));
            response.set_header("Location", "../final/" + name.substr(2));
        } else if (name == "missing") {
            response.status = 404;
            response.set_content("<html><body><h1 class=\"title\">Not found</h1></body></html>", "text/html");
        } else {
            response.status = 500;
            response.set_content("<html><body><h1 class=\"title\">Error</h1></body></html>", "text/html");
        }
    });
    server.Pages("final", [](const std::string& path) { return Article("r" + path.substr(7)); });
    const int siteId = MakeSite(server.WUrl("/list/"));
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Titles(), "Article r301|Article r302|Article r303|Article r307") << LogTail();
    RunSite(siteId);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "4");
    EXPECT_EQ(server.Count("/final/301"), 1);
    EXPECT_EQ(server.Count("/article/missing"), 2);
}

// Articles that moved to their own address written another way: a trailing slash added (a folder's
// address) or the letters' case changed. The address they end at makes the same URL hash as the
// one they were asked by, which the run had just recorded as done, so each was dropped as a page
// already handled ("重定向后的页面已处理") and never stored; an article already stored under the
// address a redirect leads to still is.
TEST_F(UserSiteRunTest, ArticlesRedirectedToTheirOwnAddressWrittenAnotherWayAreStored) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) {
        return std::string(
            "<html><body><a href='/article/folder'>a</a> <a href='/Article/2'>b</a> "
            "<a href='/article/1'>c</a> <a href='/article/again'>d</a></body></html>");
    });
    struct Move {
        const char* from;
        const char* to;
    };
    static constexpr Move kMoves[] = {{"/article/folder", "/article/folder/"},
                                      {"/Article/2", "/article/2"},
                                      {"/article/again", "/article/1"}};
    auto serve = [](const httplib::Request& request, httplib::Response& response) {
        const std::string path = CrawlTestServer::PathOf(request);
        for (const Move& move : kMoves)
            if (path == move.from) {
                response.status = 301;
                response.set_header("Location", move.to);
                return;
            }
        const std::string name = path.substr(9, path.size() - 9 - (path.back() == '/' ? 1 : 0));
        response.set_content(Article(name), "text/html; charset=utf-8");
    };
    server.Handle("article", serve);
    server.Handle("Article", serve);
    const int siteId = MakeSite(server.WUrl("/list/"));
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Titles(), "Article 1|Article 2|Article folder") << LogTail();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "3");
    // Done is done: the next run asks none of them again.
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "3");
    for (const Move& move : kMoves)
        EXPECT_EQ(server.Count(move.from), 1) << move.from;
}

// Pictures of an article kept as files in the site's folder: names with blanks, non-ASCII
// names, the same name in two folders, a picture that is gone.
TEST_F(UserSiteRunTest, PicturesAreStoredAsFilesUnderTheirOwnNames) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) {
        return std::string("<html><body><a href='/article/1'>1</a></body></html>");
    });
    server.Pages("article", [](const std::string&) {
        return std::string(
            "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">With pictures</h1>"
            "<div class=\"body\"><p>Text.</p><img src=\"/files/my pic.png\"><img src=\"/files/"
            "%E5%9B%BE%E7%89%87.png\"><img src=\"/files/a/x.png\"><img src=\"/files/b/x.png\">"
            "<img src=\"/files/gone.png\"></div></body></html>");
    });
    server.Handle("files", [](const httplib::Request& request, httplib::Response& response) {
        const std::string path = CrawlTestServer::PathOf(request);
        if (path == "/files/gone.png") {
            response.status = 404;
            response.set_content("gone", "text/html");
            return;
        }
        response.set_content("PNG of " + path, "image/png");
    });
    const int siteId = MakeSite(server.WUrl("/list/"), [this](IOXSpiderSite* site) {
        site->SetProp(L"AttFileSaveMode", L"0");
        site->SetProp(L"AttFileSaveFolder", CString::FromUtf8((m_folder.path() / "files").string().c_str()));
        site->SetExtractAttFileMethod(0);
        site->SetExtractAttFileParam(L"jpg;gif;bmp;jpeg;png;");
        site->GetSiteFields()[1]->SetExtractFieldAtt(1);
    });
    EXPECT_EQ(RunSite(siteId), "3");
    ASSERT_EQ(Titles(), "With pictures") << LogTail();
    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM SYSATTACHMENT WHERE DOWNLOADFLAG=1", "4")) << LogTail();
    EXPECT_TRUE(WaitFor("SELECT FAILEDCOUNT FROM SYSATTACHMENT WHERE FILEURL LIKE '%gone.png'", "1"));
    EXPECT_EQ(Scalar("SELECT DOWNLOADFLAG FROM SYSATTACHMENT WHERE FILEURL LIKE '%gone.png'"), "0");
    // Each downloaded row names a file of its own that holds its own picture.
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(m_appDb,
                                 "SELECT FILEURL, SAVEPATH, FILENAME FROM SYSATTACHMENT WHERE DOWNLOADFLAG=1",
                                 -1, &rows, nullptr),
              SQLITE_OK);
    std::set<std::string> paths;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const std::string url = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
        std::filesystem::path path = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
        if (path.is_relative())
            path = m_folder.path() / path;
        EXPECT_EQ(path.filename().string(), reinterpret_cast<const char*>(sqlite3_column_text(rows, 2)));
        paths.insert(path.string());
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (url.find('%') == std::string::npos) {
            EXPECT_EQ(bytes.str(), "PNG of " + url.substr(url.find("/files/"))) << path;
        }
    }
    sqlite3_finalize(rows);
    EXPECT_EQ(paths.size(), 4u);
    for (const char* name : {"my pic.png", "图片.png", "x.png"})
        EXPECT_TRUE(std::filesystem::exists(m_folder.path() / "files" / name)) << name;
}

// Fields by a regular expression, a field whose pattern is broken, a field whose markers match
// nothing, and a record script that
// loops on one page: that page ends with an error at the script's step bound, the others are
// stored and the run ends.
TEST_F(UserSiteRunTest, FieldRulesAndALoopingRecordScript) {
    m_app.SetAppSysParam(L"SCRIPTMAXSTEPS", L"1000000");
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) {
        return std::string(
            "<html><body><a href='/article/1'>1</a> <a href='/article/2'>2</a> "
            "<a href='/article/3'>3</a></body></html>");
    });
    server.Pages("article", [](const std::string& path) {
        const std::string n = path.substr(9);
        return "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Article " + n +
               "</h1><div class=\"body\"><p>Body " + n + ".</p></div><p>By: Writer " + n +
               ";</p></body></html>";
    });
    const int siteId = MakeSite(server.WUrl("/list/"), [](IOXSpiderSite* site) {
        ISpiderSiteField* author = site->AddSiteField(L"NEWSAUTHOR", 0, site->GetSYSRESID());
        author->SetExtractFieldMethod(3);
        author->SetExtractParam1(L"By: (Writer \\d+);");
        ISpiderSiteField* broken = site->AddSiteField(L"NEWSKEYWORDS", 0, site->GetSYSRESID());
        broken->SetExtractFieldMethod(3);
        broken->SetExtractParam1(L"(unclosed");
        ISpiderSiteField* source = site->AddSiteField(L"NEWSSOURCE", 0, site->GetSYSRESID());
        source->SetExtractFieldMethod(2);
        source->SetExtractParam1(L"<span class=\"source\">");
        source->SetExtractParam2(L"</span>");
        site->SetNeedScript(1);
        site->SetParseHtmlRecordScript(
            L"function ParseHtmlRecord(url, page, params) if string.find(url, '/article/2', 1, true) then "
            L"while true do end end return '' end");
    });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Titles(), "Article 1|Article 3") << LogTail();
    EXPECT_EQ(
        Scalar("SELECT NEWSAUTHOR || '|' || IFNULL(NEWSSOURCE, '') FROM NEWS WHERE NEWSTITLE='Article 3'"),
        "Writer 3|");
}

// A site gathered by its script file on the shipped sheet: record values handed to AddSpiderRecord
// as elements without a root read as no values, and the record was stored all the same, a row
// whose every field was empty; it is refused and the pages of the others are stored.
TEST_F(UserSiteRunTest, AScriptSiteStoresNoRecordFromValuesThatDoNotRead) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) {
        return std::string("<html><body><a href='/article/1'>1</a> <a href='/article/2'>2</a></body></html>");
    });
    server.Pages("article", [](const std::string& path) { return Article(path.substr(9)); });
    std::filesystem::create_directories(m_folder.path() / "script");
    std::ofstream(m_folder.path() / "script" / "site.lua")
        << "function StartSite(url, name, params) return '' end\n"
           "function ParseWebSiteHtml(url, page, params)\n"
           "  for href in string.gmatch(page, \"href='([^']+)'\") do\n"
           "    AddSpiderURL(0, GetAbsoluteURL(url, href), href, '', '', '')\n"
           "  end\n"
           "  return ''\n"
           "end\n"
           "function ParseWebPageHtml(url, page, params)\n"
           "  local title = string.match(page, '<h1 class=\"title\">(.-)</h1>')\n"
           "  local values = '<NEWSTITLE>' .. title .. '</NEWSTITLE><NEWSAUTHOR>s</NEWSAUTHOR>'\n"
           "  if string.find(url, '/article/2', 1, true) then values = '<ROOT>' .. values .. '</ROOT>' end\n"
           "  AddSpiderRecord(url, title, 2, values)\n"
           "  return ''\n"
           "end\n";
    const int siteId = MakeSite(server.WUrl("/list/"), [](IOXSpiderSite* site) {
        site->SetSpiderMethod(2);
        site->SetScriptFilePath(L"script/site.lua");
    });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(server.Count("/article/1"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "1") << LogTail();
    EXPECT_EQ(Titles(), "Article 2") << LogTail();
}

// A site of a channel that updates itself, checked every minute: the timer's act gathers it, finds
// it not due right after, and gathers it again once its minute has passed.
// The user's own start gathers a site at once, also one whose update cycle has not come round.
TEST_F(UserSiteRunTest, ASiteStartedByTheUserIsGatheredBeforeItIsDue) {
    CrawlTestServer server;
    std::atomic<int> articles{1};
    server.Pages("list", [&articles](const std::string&) {
        std::string links;
        for (int n = 1; n <= articles.load(); ++n)
            links += "<a href='/article/" + std::to_string(n) + "'>" + std::to_string(n) + "</a> ";
        return "<html><body>" + links + "</body></html>";
    });
    server.Pages("article", [](const std::string& path) { return Article(path.substr(9)); });
    const int siteId = MakeSite(server.WUrl("/list/"), [](IOXSpiderSite* site) {
        site->SetSpiderCycVal(20);
        site->SetSpiderCycUnit(1);
    });
    const CString selected = CString::FromUtf8(std::to_string(siteId).c_str());
    EXPECT_EQ(RunActAndWait(siteId, kGatherSelected, selected), "3");
    EXPECT_EQ(Titles(), "Article 1") << LogTail();
    for (const auto& [act, name] :
         {std::pair{kGatherSelected, "采集选中站点"}, {kGatherAllEnabled, "采集全部启用站点"}}) {
        SCOPED_TRACE(name);
        ++articles;
        EXPECT_EQ(RunActAndWait(siteId, act, act == kGatherSelected ? selected : CString()), "3");
        EXPECT_EQ(server.Count("/list/"), articles.load());
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), std::to_string(articles.load())) << LogTail();
    }
}

TEST_F(UserSiteRunTest, ADueSiteIsGatheredAgainAtItsTime) {
    ASSERT_NO_FATAL_FAILURE(AddAutoUpdateChannel());
    CrawlTestServer server;
    std::atomic<int> articles{1};
    server.Pages("list", [&articles](const std::string&) {
        std::string links;
        for (int n = 1; n <= articles.load(); ++n)
            links += "<a href='/article/" + std::to_string(n) + "'>" + std::to_string(n) + "</a> ";
        return "<html><body>" + links + "</body></html>";
    });
    server.Pages("article", [](const std::string& path) { return Article(path.substr(9)); });
    const int siteId = MakeSite(server.WUrl("/list/"), [](IOXSpiderSite* site) {
        site->SetUSERITEMID(100000);
        site->SetSpiderCycVal(1);
        site->SetSpiderCycUnit(1);
    });
    EXPECT_EQ(RunActAndWait(siteId, kGatherDueSites), "3");
    EXPECT_EQ(Titles(), "Article 1") << LogTail();
    const std::string last =
        Scalar("SELECT LASTSPIDERTIME FROM SYSSPIDERSITE WHERE SITEID=" + std::to_string(siteId));
    ASSERT_FALSE(last.empty());

    EXPECT_EQ(NextEndLine(), "采集已完成,共采集到1条记录,失败0个页面");

    articles = 2;
    EXPECT_EQ(RunActAndWait(siteId, kGatherDueSites), "3");
    EXPECT_EQ(server.Count("/list/"), 1);
    EXPECT_EQ(Titles(), "Article 1");
    // Nothing was due: the end line says so, and when the site is, instead of a run that gathered
    // nothing.
    EXPECT_EQ(NextEndLine(),
              "采集站点未到更新时间,下次采集时间:" + Scalar("SELECT datetime('" + last + "', '+1 minutes')"));

    // Its minute has passed.
    ASSERT_EQ(
        sqlite3_exec(m_appDb,
                     ("UPDATE SYSSPIDERSITE SET LASTSPIDERTIME=datetime('now','localtime','-2 minutes') "
                      "WHERE SITEID=" +
                      std::to_string(siteId))
                         .c_str(),
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_EQ(RunActAndWait(siteId, kGatherDueSites), "3");
    EXPECT_EQ(server.Count("/list/"), 2);
    EXPECT_EQ(Titles(), "Article 1|Article 2") << "last gathered " << last << "\n" << LogTail();
}

// A gathered record published to a receiver, edited, then published again: 发布记录 leaves it as
// published, and only 重新发布 sends it again, with the edited text, from 数据 (the records chosen
// last) and from the record grid's menu (the page's sheet and chosen rows). The receiver gets the
// stored record's title and body as they are stored.
TEST_F(UserSiteRunTest, AnEditedRecordGoesOutAgainOnlyWhenPublishedAgain) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) {
        return std::string("<html><body><a href='/article/1'>1</a></body></html>");
    });
    server.Pages("article", [](const std::string& path) { return Article(path.substr(9)); });
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> received;  // title, body
    server.Handle("receive", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(mutex);
        received.emplace_back(request.get_param_value("Title"), request.get_param_value("Content"));
        response.set_content("saved", "text/plain");
    });
    const int siteId = MakeSite(server.WUrl("/list/"));
    ASSERT_EQ(RunSite(siteId), "3");
    const CString sheet = CString::FromUtf8(std::to_string(m_sheetId).c_str());
    const CString id = CString::FromUtf8(Scalar("SELECT RECID FROM NEWS").c_str());
    ASSERT_FALSE(id.IsEmpty()) << LogTail();
    m_app.SetAppUserParam(L"POSTPUBLISHURL", server.WUrl("/receive"));
    const auto stored = [&] {
        return std::pair{Scalar("SELECT NEWSTITLE FROM NEWS"), Scalar("SELECT NEWSCONTENT FROM NEWS")};
    };
    const auto sent = [&] {
        std::lock_guard<std::mutex> hold(mutex);
        return received;
    };
    // 发布记录 of 数据.
    EXPECT_EQ(RunActInst(3035, {{L"RECORDSHEETID", sheet}, {L"RECORDIDS", id}}), L"");
    EXPECT_EQ(sent(), (std::vector{stored()}));
    const struct {
        const char* name;
        int act;
        const wchar_t* sheetName;
        const wchar_t* idsName;
    } cases[] = {
        {"数据", 11391, L"RECORDSHEETID", L"RECORDIDS"},
        {"记录列表的菜单", 11392, L"SHEETID", L"SELECTEDINSTIDS"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string title = std::string("改过的标题 ") + each.name;
        ASSERT_EQ(sqlite3_exec(m_appDb, ("UPDATE NEWS SET NEWSTITLE='" + title + "'").c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        const size_t before = sent().size();
        EXPECT_EQ(RunActInst(3035, {{L"RECORDSHEETID", sheet}, {L"RECORDIDS", id}}), L"");
        EXPECT_EQ(sent().size(), before) << "published before, not sent twice";
        EXPECT_EQ(RunActInst(each.act, {{each.sheetName, sheet}, {each.idsName, id}}), L"");
        ASSERT_EQ(sent().size(), before + 1);
        EXPECT_EQ(sent().back(), stored());
        EXPECT_EQ(sent().back().first, title);
    }
}

// A clock the test moves; the crawler's threads read it while a page moves it on.
class SteppedClock : public Clock {
public:
    explicit SteppedClock(long long seconds) : m_seconds(seconds) {}
    std::chrono::system_clock::time_point Now() const override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(m_seconds.load()));
    }
    void Set(long long seconds) { m_seconds = seconds; }
    void Advance(long long seconds) { m_seconds += seconds; }

private:
    std::atomic<long long> m_seconds;
};

// The due-site timer ticks every few minutes and each run of the site takes twenty seconds on the
// clock. A site is gathered at every tick its cycle has come round by, a tick that comes a
// second late or early included, and at no tick before.
TEST_F(UserSiteRunTest, EachTickOfTheTimerGathersTheSitesThatAreDue) {
    ASSERT_NO_FATAL_FAILURE(AddAutoUpdateChannel());
    struct Case {
        const char* name;
        int cycleMinutes;
        int tickMinutes;
        std::vector<int> lateSeconds;  // of each tick
        std::vector<int> gatheredAt;   // the ticks that gather the site
    };
    const Case cases[] = {
        {"cycle of the timer", 1, 1, {0, 0, 0, 0}, {0, 1, 2, 3}},
        {"cycle of the timer, ticks late and back", 5, 5, {2, 0, 1, 0}, {0, 1, 2, 3}},
        {"two ticks a cycle", 2, 1, {0, 0, 0, 0, 0}, {0, 2, 4}},
        {"cycle between ticks", 3, 2, {0, 0, 0, 0}, {0, 2}},
    };
    const long long start =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() /
        60 * 60;
    SteppedClock clock(start);
    ScopedClock installed(&clock);
    CrawlTestServer server;
    std::atomic<int> tick{0};
    std::mutex mutex;
    std::vector<int> gathered;
    server.Pages("list", [&](const std::string&) {
        {
            std::lock_guard<std::mutex> hold(mutex);
            gathered.push_back(tick.load());
        }
        clock.Advance(20);
        std::string links;
        for (int n = 0; n <= tick.load(); ++n)
            links += "<a href='/article/" + std::to_string(n) + "'>" + std::to_string(n) + "</a> ";
        return "<html><body>" + links + "</body></html>";
    });
    server.Pages("article", [](const std::string& path) { return Article(path.substr(9)); });
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const int minutes = row.cycleMinutes;
        const int siteId = MakeSite(server.WUrl("/list/"), [minutes](IOXSpiderSite* site) {
            site->SetUSERITEMID(100000);
            site->SetSpiderCycVal(minutes);
            site->SetSpiderCycUnit(1);
        });
        {
            std::lock_guard<std::mutex> hold(mutex);
            gathered.clear();
        }
        const long long first = clock.Now().time_since_epoch() / std::chrono::seconds(1) + 60;
        for (int k = 0; k < static_cast<int>(row.lateSeconds.size()); ++k) {
            tick = k;
            clock.Set(first + k * row.tickMinutes * 60LL + row.lateSeconds[k]);
            EXPECT_EQ(RunActAndWait(siteId, kGatherDueSites), "3") << "tick " << k << "\n" << LogTail();
        }
        {
            std::lock_guard<std::mutex> hold(mutex);
            EXPECT_EQ(gathered, row.gatheredAt);
        }
        // The next case's site is the only one due.
        ASSERT_EQ(
            sqlite3_exec(
                m_appDb,
                ("UPDATE SYSSPIDERSITE SET ENABLEFLAG=0 WHERE SITEID=" + std::to_string(siteId)).c_str(),
                nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
}

// A site that came due while it waited behind another site's run counted its cycle from when it
// was asked for, before it was due, so a tick soon after gathered it again well within its cycle (a
// site of a two-minute cycle ran twice a minute apart by the program's own timer). Its cycle counts
// from its start then. The first site takes 90 s on the clock at each run and goes first.
TEST_F(UserSiteRunTest, ASiteThatComesDueInTheQueueIsNotGatheredAgainWithinItsCycle) {
    ASSERT_NO_FATAL_FAILURE(AddAutoUpdateChannel());
    const long long start =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() /
        60 * 60;
    SteppedClock clock(start);
    ScopedClock installed(&clock);
    CrawlTestServer server;
    std::mutex mutex;
    std::vector<long long> gathered;  // seconds past the start at each run of the two-minute site
    server.Pages("slow", [&](const std::string&) {
        clock.Advance(90);
        return std::string("<html><body><a href='/article/slow'>slow</a></body></html>");
    });
    server.Pages("timed", [&](const std::string&) {
        {
            std::lock_guard<std::mutex> hold(mutex);
            gathered.push_back(clock.Now().time_since_epoch() / std::chrono::seconds(1) - start);
        }
        return std::string("<html><body><a href='/article/timed'>timed</a></body></html>");
    });
    server.Pages("article", [](const std::string& path) { return Article(path.substr(9)); });
    const int slow = MakeSite(server.WUrl("/slow/"), [](IOXSpiderSite* site) {
        site->SetUSERITEMID(100000);
        site->SetSpiderCycVal(1);
        site->SetSpiderCycUnit(1);
    });
    const int timed = MakeSite(server.WUrl("/timed/"), [](IOXSpiderSite* site) {
        site->SetUSERITEMID(100000);
        site->SetSpiderCycVal(2);
        site->SetSpiderCycUnit(1);
    });
    ASSERT_GT(slow * timed, 0);
    // Tick 100: the two-minute site is not due when asked for, due once the slow site has run.
    for (long long tick : {0LL, 100LL, 200LL, 330LL}) {
        clock.Set(start + tick);
        EXPECT_EQ(RunActAndWait(timed, kGatherDueSites), "3") << "tick " << tick << "\n" << LogTail();
    }
    std::lock_guard<std::mutex> hold(mutex);
    EXPECT_EQ(gathered, (std::vector<long long>{90, 190, 330}));
}

// A tick takes at most "SPIDERTASKCOUNT" sites, least recently gathered first: sites gathered
// longer ago whose cycle has not come round do not take the places of a site that is due.
TEST_F(UserSiteRunTest, SitesThatAreNotDueTakeNoPlaceOfATick) {
    ASSERT_NO_FATAL_FAILURE(AddAutoUpdateChannel());
    m_app.SetAppUserParam(L"SPIDERTASKCOUNT", L"2");
    CrawlTestServer server;
    for (const char* list : {"daily1", "daily2", "daily3", "minute"})
        server.Pages(list, [list](const std::string&) {
            return "<html><body><a href='/article/" + std::string(list) + "'>" + list + "</a></body></html>";
        });
    server.Pages("article", [](const std::string& path) { return Article(path.substr(9)); });
    // Sites of a daily cycle gathered an hour ago, one of a minute's cycle gathered two minutes ago.
    const struct {
        const char* list;
        int unit;
        const char* gathered;
    } sites[] = {{"daily1", 3, "-60 minutes"},
                 {"daily2", 3, "-59 minutes"},
                 {"daily3", 3, "-58 minutes"},
                 {"minute", 1, "-2 minutes"}};
    int minute = 0;
    for (const auto& row : sites) {
        const int unit = row.unit;
        const int siteId =
            MakeSite(server.WUrl(std::string("/") + row.list + "/"), [unit](IOXSpiderSite* site) {
                site->SetUSERITEMID(100000);
                site->SetSpiderCycVal(1);
                site->SetSpiderCycUnit(unit);
            });
        ASSERT_EQ(sqlite3_exec(m_appDb,
                               ("UPDATE SYSSPIDERSITE SET LASTSPIDERTIME=datetime('now','localtime','" +
                                std::string(row.gathered) + "') WHERE SITEID=" + std::to_string(siteId))
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        minute = siteId;
    }
    EXPECT_EQ(RunActAndWait(minute, kGatherDueSites), "3");
    EXPECT_EQ(server.Count("/minute/"), 1) << LogTail();
    EXPECT_EQ(Titles(), "Article minute");
    for (const char* list : {"/daily1/", "/daily2/", "/daily3/"})
        EXPECT_EQ(server.Count(list), 0) << list;
}

// A field read from a second page: the article names its source page, whose bold text is the value.
TEST_F(UserSiteRunTest, AFieldIsTakenFromASecondPage) {
    CrawlTestServer server;
    server.Pages("list", [](const std::string&) {
        return std::string("<html><body><a href='/article/1'>1</a> <a href='/article/2'>2</a></body></html>");
    });
    server.Pages("article", [](const std::string& path) {
        const std::string n = path.substr(9);
        return "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Article " + n +
               "</h1><div class=\"body\"><p>Body " + n + ".</p></div><a class='src' href='/info/s" + n +
               "'>source</a></body></html>";
    });
    server.Pages("info", [](const std::string& path) {
        return "<html><body><b>Agency " + path.substr(6) + "</b></body></html>";
    });
    const int siteId = MakeSite(server.WUrl("/list/"), [](IOXSpiderSite* site) {
        ISpiderSiteField* source = site->AddSiteField(L"NEWSSOURCE", 0, site->GetSYSRESID());
        source->SetExtractFieldMethod(2);
        source->SetExtractParam1(L"<a class='src' href='/info/");
        source->SetExtractParam2(L"'>");
        source->SetProp(L"RequeryValue", L"1");
        source->SetProp(L"RequeryURL", L"/info/@NEWSSOURCE@");
        source->SetProp(L"RequeryExtrMthd", L"2");
        source->SetProp(L"RequeryExtrParam1", L"<b>");
        source->SetProp(L"RequeryExtrParam2", L"</b>");
    });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(
        Scalar("SELECT GROUP_CONCAT(NEWSSOURCE, '|') FROM (SELECT NEWSSOURCE FROM NEWS ORDER BY NEWSTITLE)"),
        "Agency s1|Agency s2")
        << LogTail();
}

// A field read from a second page of a members' site: the second request went by a client of its
// own, without the site's header line and past its session, so once the session had ended it met
// the log-on form and the field was stored empty. It goes as the site's pages go: with the header
// line, and after a log-on again when the session has ended. One crawl thread, sessions of three
// pages.
TEST_F(UserSiteRunTest, ASecondRequestOfAFieldGoesWithTheSitesHeaderAndSession) {
    m_app.SetAppUserParam(L"MAXSPIDERCOUNT", L"1");
    CrawlTestServer server;
    std::atomic<int> logons{0}, left{0}, bare{0}, forms{0};
    server.Handle("login", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "POST" && request.get_param_value("user") == "reader" &&
            request.get_param_value("pass") == "secret pass") {
            left = 3;
            response.set_header("Set-Cookie", "sid=s" + std::to_string(++logons) + "; Path=/");
            response.set_content("<html><body>Welcome, reader</body></html>", "text/html");
            return;
        }
        response.set_content(
            "<html><body><form method='post' action='/login'><input name='user'><input name='pass' "
            "type='password'></form></body></html>",
            "text/html");
    });
    auto guarded = [&](std::function<std::string(const std::string&)> page) {
        return [&, page](const httplib::Request& request, httplib::Response& response) {
            if (request.get_header_value("X-Member") != "gold") {
                ++bare;
                response.status = 403;
                return;
            }
            if (request.get_header_value("Cookie").find("sid=s" + std::to_string(logons.load())) ==
                    std::string::npos ||
                left-- <= 0) {
                ++forms;
                response.status = 302;
                response.set_header("Location", "/login");
                return;
            }
            response.set_content(page(CrawlTestServer::PathOf(request)), "text/html; charset=utf-8");
        };
    };
    server.Handle("list", guarded([](const std::string&) {
                      return std::string(
                          "<html><body><a href='/article/1'>1</a> <a href='/article/2'>2</a> "
                          "<a href='/article/3'>3</a></body></html>");
                  }));
    server.Handle("article", guarded([](const std::string& path) {
                      const std::string n = path.substr(9);
                      return "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Article " +
                             n + "</h1><div class=\"body\"><p>Body " + n +
                             ".</p></div><a class='src' href='/info/s" + n + "'>source</a></body></html>";
                  }));
    server.Handle("info", guarded([](const std::string& path) {
                      return "<html><body><b>Agency " + path.substr(6) + "</b></body></html>";
                  }));
    const int siteId = MakeSite(server.WUrl("/list/"), [](IOXSpiderSite* site) {
        LogonRule(site, L"secret pass");
        site->SetProp(L"UseReqHeader", L"1");
        site->SetProp(L"RequestHeader", L"X-Member: gold");
        ISpiderSiteField* source = site->AddSiteField(L"NEWSSOURCE", 0, site->GetSYSRESID());
        source->SetExtractFieldMethod(2);
        source->SetExtractParam1(L"<a class='src' href='/info/");
        source->SetExtractParam2(L"'>");
        source->SetProp(L"RequeryValue", L"1");
        source->SetProp(L"RequeryURL", L"/info/@NEWSSOURCE@");
        source->SetProp(L"RequeryExtrMthd", L"2");
        source->SetProp(L"RequeryExtrParam1", L"<b>");
        source->SetProp(L"RequeryExtrParam2", L"</b>");
    });
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(NEWSTITLE || ':' || IFNULL(NEWSSOURCE, ''), '|') FROM (SELECT "
                     "NEWSTITLE, NEWSSOURCE FROM NEWS ORDER BY NEWSTITLE)"),
              "Article 1:Agency s1|Article 2:Agency s2|Article 3:Agency s3")
        << LogTail();
    EXPECT_EQ(bare.load(), 0);
    EXPECT_GT(forms.load(), 0) << "sessions ended during the run";
    for (const char* info : {"/info/s1", "/info/s2", "/info/s3"})
        EXPECT_GE(server.Count(info), 1) << info;
}

// The crawler kept the server log-ons of the sites it had gathered: a later site whose pages lead
// to that server sent the earlier site's user and password when the server asked for a log-on.
TEST_F(UserSiteRunTest, AServerLogonGoesWithItsOwnSiteOnly) {
    CrawlTestServer members, other;
    // "reader:secret pass"
    const std::string expected = "Basic cmVhZGVyOnNlY3JldCBwYXNz";
    std::atomic<int> sent{0};
    members.Handle("list", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("Authorization") != expected) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"members\"");
            return;
        }
        response.set_content("<html><body><a href='/article/1'>1</a></body></html>",
                             "text/html; charset=utf-8");
    });
    members.Handle("article", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("Authorization") != expected) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"members\"");
            return;
        }
        response.set_content(Article("1"), "text/html; charset=utf-8");
    });
    // The other site's article on the members' server, behind another realm.
    members.Handle("shared", [&](const httplib::Request& request, httplib::Response& response) {
        if (!request.get_header_value("Authorization").empty())
            ++sent;
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"shared\"");
    });
    other.Pages("list", [&](const std::string&) {
        return "<html><body><a href='" + members.Url("/shared/article/2") +
               "'>2</a> <a href='/article/3'>3</a>" + "</body></html>";
    });
    other.Pages("article", [](const std::string& path) { return Article(path.substr(9)); });
    const int membersSite = MakeSite(members.WUrl("/list/1"), [](IOXSpiderSite* site) {
        site->SetProp(L"NeedLogin", L"1");
        site->SetProp(L"SiteLoginURL", L"/list/1");
        site->SetProp(L"LogonUser", L"reader");
        site->SetProp(L"LogonPswd", L"secret pass");
        site->SetProp(L"LogonOKFlag", L"");
    });
    const int otherSite =
        MakeSite(other.WUrl("/list/"), [](IOXSpiderSite* site) { site->SetProp(L"SpiderOtherSite", L"1"); });
    EXPECT_EQ(RunSite(membersSite), "3");
    EXPECT_EQ(Titles(), "Article 1") << LogTail();
    RunSite(otherSite);
    EXPECT_EQ(Titles(), "Article 1|Article 3") << LogTail();
    EXPECT_GE(members.Count("/shared/article/2"), 1);
    EXPECT_EQ(sent.load(), 0);
}

// The start page moved (a relative Location): its links are read against where it now is; two
// links that lead to one article store it once.
TEST_F(UserSiteRunTest, AMovedStartPageAndTwoLinksToOneArticle) {
    CrawlTestServer server;
    server.Handle("old", [](const httplib::Request&, httplib::Response& response) {
        response.status = 301;
        response.set_header("Location", "../../list/now/");
    });
    server.Pages("list", [](const std::string&) {
        return std::string(
            "<html><body><a href='../../article/1'>1</a> <a href='../../article/one'>one</a> "
            "<a href='../../article/2'>2</a></body></html>");
    });
    server.Handle("article", [](const httplib::Request& request, httplib::Response& response) {
        const std::string name = CrawlTestServer::PathOf(request).substr(9);
        if (name == "one") {
            response.status = 302;
            response.set_header("Location", "/article/1");
            return;
        }
        response.set_content(Article(name), "text/html; charset=utf-8");
    });
    const int siteId = MakeSite(server.WUrl("/old/list/"));
    EXPECT_EQ(RunSite(siteId), "3");
    EXPECT_EQ(Titles(), "Article 1|Article 2") << LogTail();
}

}  // namespace

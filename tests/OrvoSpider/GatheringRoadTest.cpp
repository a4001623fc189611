// The headless road on the shipped configuration: a first start without a display (the password
// and the logon from the environment), the start-up act instances, a site made from a property bag
// by the act instance a record dropped on the site grid runs ("由记录新建站点"), for a loopback site,
// a gathering run through the grid's "采集选中站点", and the records in "NEWS" with their attachment in
// "SYSATTACHMENT"; the news-site entries (网站新闻站点's 确定, 采集选定链接, 由站点列表恢复) doing
// their work into the default sheet "NEWS".
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "GatheringRoadWorld.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXHeadlessGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXLogText.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpider/OrvoSpiderApp.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysTimerDealer.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvDatXchMod/IDataExchange.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/OvSpiderModExp.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "SiteListFile.h"
#include "common/FakeGuiHost.h"
#include "common/ServiceCaches.h"

namespace {

// The shipped act instances the road runs (config/cfgdb/0020-gathering.sql).
constexpr int kSiteFromRecord = 1043;
constexpr int kGatherSelected = 1041;
// The web-news-site card's 确定, 采集选定链接 and 由站点列表恢复.
constexpr int kAddWebNewsSite = 1012;
constexpr int kGatherChosenLinks = 10601;
constexpr int kRestoreSiteList = 1017;
// 采集's 备份站点 and 恢复站点.
constexpr int kBackupSites = 1015;
constexpr int kRestoreSites = 1016;
// 文件's 从 Excel 导入站点.
constexpr int kSitesFromExcel = 1014;
// The site grid's 备份 and 恢复备份.
constexpr int kGridBackup = 1044;
constexpr int kGridRestore = 1045;

const char kPicture[] = "\x89PNG\r\n\x1a\n a picture";

class GatheringRoadTest : public GatheringRoadWorld {
protected:
    // Stores the site (released here) as a site record is stored; its id, 0 when refused.
    int StoreSite(IOXSpiderSite* site) {
        site->SetProp(L"SITERULE", site->SaveToXML());
        COXObject record;
        record.Append(site->GetProps());
        site->Release();
        COXObject answer;
        COXStringHelper::ParseProperty(
            RunActInst(kSiteFromRecord, {{L"PAM_RESINSTPROPS", COXStringHelper::toString(&record)}}), &answer,
            1);
        return COXStringHelper::ParseINT(answer.GetValue(L"PAM_RESINSTID"));
    }
};

TEST_F(GatheringRoadTest, ASiteMadeFromARecordIsGatheredIntoNewsWithItsAttachment) {
    StartApplication();
    if (HasFatalFailure())
        return;
    // The password came from the environment (stored as its MD5 text), the variables are gone.
    EXPECT_EQ(std::getenv("ORVO_ADMIN_PASSWORD"), nullptr);
    // One user on the embedded default: logged on without the logon act.
    IPowerClient* power = GetPowerClient();
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->GetLogonUserID(), 1);

    ASSERT_EQ(sqlite3_open((m_folder.path() / "appdb.db").string().c_str(), &m_appDb), SQLITE_OK);
    for (const char* table : {"SYSSPIDERSITE", "SYSITEMINFO"})
        ASSERT_EQ(Scalar(std::string("SELECT COUNT(*) FROM sqlite_master WHERE name='") + table + "'"), "1")
            << table << " is not made by the shipped templates";
    if (Scalar("SELECT COUNT(*) FROM sqlite_master WHERE name='NEWS'") != "1" ||
        Scalar("SELECT COUNT(*) FROM sqlite_master WHERE name='SYSATTACHMENT'") != "1")
        GTEST_SKIP() << "the shipped templates make no \"NEWS\" or \"SYSATTACHMENT\" table yet (the records "
                        "part of the configuration)";
    IComClientObject* metadata = GetClientObject();
    ASSERT_NE(metadata, nullptr);
    IResObject* news = metadata->GetResObjectByCode(L"RES_NEWS", 0, nullptr);
    ASSERT_NE(news, nullptr);

    // What the main frame runs at start: the spider module's, server's and attachment parameters.
    ASSERT_EQ(m_app.HandleActInstIDs(m_app.GetAppSysParam(L"InitActInstIDs", L"").GetString(), nullptr,
                                     nullptr, nullptr),
              1);

    CrawlTestServer pages;
    pages.Pages("list", [](const std::string&) {
        return "<html><body><a href='/article/1'>One</a> <a href='/article/2'>Two</a></body></html>";
    });
    pages.Pages("article", [](const std::string& path) {
        const std::string n = path.substr(9);
        return "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Road article " + n +
               "</h1><div class=\"body\"><p>Body of article " + n + ".</p>" +
               (n == "1" ? "<img src=\"/files/lead.png\">" : "") + "</div></body></html>";
    });
    pages.Handle("files", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(kPicture, sizeof kPicture - 1), "image/png");
    });

    // The site rule as the wizard makes it: list page, article filter, title and body by markers,
    // the body's pictures as attachments kept in the database.
    auto* site = dynamic_cast<IOXSpiderSite*>(m_app.CreateRuntimeObj(6001));
    ASSERT_NE(site, nullptr);
    site->SetSiteName(L"loopback news");
    site->SetSiteURL(pages.WUrl("/list/1"));
    site->SetSYSRESID(news->GetSYSRESID());
    site->SetEnableFlag(1);
    // The sites table refuses a second site of the same rule hash, and an empty one.
    site->SetHashCode(L"road-test-site");
    site->SetProp(L"UnmatchURLFilterAction", L"1");
    site->SetProp(L"AttFileSaveMode", L"1");
    // The wizard's attachment types (the user parameter "SPIDERATTFILEEXT"): without them no
    // picture of a field is taken as an attachment.
    site->SetExtractAttFileMethod(0);
    site->SetExtractAttFileParam(L"jpg;gif;bmp;jpeg;png;");
    if (auto* filter = dynamic_cast<ISpiderURLFilter*>(m_app.CreateRuntimeObj(6006))) {
        COXObject row;
        row.SetAt(L"FilterPosition", L"0");
        row.SetAt(L"FilterOperater", L"0");
        row.SetAt(L"FilterKeywords", L"article");
        row.SetAt(L"FilterAction", L"2");
        filter->InitProps(&row);
        site->GetURLFilters().Add(filter);
    }
    for (auto [name, prefix, suffix] : {std::tuple{L"NEWSTITLE", L"<h1 class=\"title\">", L"</h1>"},
                                        std::tuple{L"NEWSCONTENT", L"<div class=\"body\">", L"</div>"}}) {
        ISpiderSiteField* field = site->AddSiteField(name, 0, site->GetSYSRESID());
        field->SetExtractFieldMethod(2);
        field->SetExtractParam1(prefix);
        field->SetExtractParam2(suffix);
        if (CString(name) == L"NEWSCONTENT")
            field->SetExtractFieldAtt(1);
    }
    site->SetProp(L"SITERULE", site->SaveToXML());
    COXObject record;
    record.Append(site->GetProps());
    site->Release();

    CString made = RunActInst(kSiteFromRecord, {{L"PAM_RESINSTPROPS", COXStringHelper::toString(&record)}});
    ASSERT_TRUE(COXXMLReturnError(made.GetString()).IsSuccessed()) << made.ToUtf8().GetString();
    COXObject answer;
    COXStringHelper::ParseProperty(made, &answer, 1);
    const int siteId = COXStringHelper::ParseINT(answer.GetValue(L"PAM_RESINSTID"));
    ASSERT_GT(siteId, 0);
    EXPECT_EQ(Scalar("SELECT SITENAME FROM SYSSPIDERSITE WHERE SITEID=" + std::to_string(siteId)),
              "loopback news");

    CString started = RunActInst(kGatherSelected, {{L"SELECTEDINSTIDS", COXStringHelper::toString(siteId)}});
    EXPECT_TRUE(COXXMLReturnError(started.GetString()).IsSuccessed()) << started.ToUtf8().GetString();

    // The record check reads a record's sheet from the application database (position 1).
    if (!metadata->GetResObject(news->GetSYSRESID(), 1, nullptr))
        GTEST_SKIP() << "the application database holds no template of \"NEWS\" yet (the records part of "
                        "the configuration registers the default sheet)";
    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM NEWS", "2"))
        << "list requests " << pages.Count("/list/1") << ", log:\n"
        << LogTail();
    const std::string first = pages.Url("/article/1");
    EXPECT_EQ(Scalar("SELECT NEWSTITLE FROM NEWS WHERE URLADDR='" + first + "'"), "Road article 1");
    EXPECT_EQ(Scalar("SELECT SITEID FROM NEWS WHERE URLADDR='" + first + "'"), std::to_string(siteId));
    EXPECT_FALSE(Scalar("SELECT URLHASH FROM NEWS WHERE URLADDR='" + first + "'").empty());
    const std::string recordId = Scalar("SELECT RECID FROM NEWS WHERE URLADDR='" + first + "'");
    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM SYSATTACHMENT WHERE DOWNLOADFLAG=1", "1"))
        << "attachments " << Scalar("SELECT COUNT(*) FROM SYSATTACHMENT") << ", log:\n"
        << LogTail();
    EXPECT_EQ(Scalar("SELECT RECORDID FROM SYSATTACHMENT"), recordId);
    EXPECT_EQ(Scalar("SELECT FILEURL FROM SYSATTACHMENT"), pages.Url("/files/lead.png"));
    EXPECT_EQ(Scalar("SELECT LENGTH(ATTBLOB) FROM SYSATTACHMENT"), std::to_string(sizeof kPicture - 1));
    // The attachment page's 大小 shows the bytes downloaded, not 0.
    EXPECT_EQ(Scalar("SELECT FILESIZE FROM SYSATTACHMENT"), std::to_string(sizeof kPicture - 1));
    EXPECT_EQ(pages.Count("/files/lead.png"), 1);
}

// The due-site timer is off until the user parameter "AUTOSPIDERTIMER" is 1; its period is the
// user parameter "AUTOSPIDERINTERVAL" in minutes, and it runs the due-site act.
TEST_F(GatheringRoadTest, TheDueSiteTimerRunsOnlyWhenSwitchedOn) {
    StartApplication();
    if (HasFatalFailure())
        return;
    IComClientObject* metadata = GetClientObject();
    ASSERT_NE(metadata, nullptr);
    CArray<ISysTimerDealer*>* dealers = metadata->GetSysTimerDealers();
    ISysTimerDealer* due = nullptr;
    for (INT_PTR i = 0; dealers && i < dealers->GetSize(); ++i)
        if (dealers->GetAt(i)->GetDealerCode() == L"AUTOSPIDER")
            due = dealers->GetAt(i);
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->GetTimingType(), 0);
    EXPECT_EQ(due->GetTimerUnit(), 1);
    ISysActInst* act = metadata->GetSysActInst(COXStringHelper::ParseINT(due->GetActInsIDs()));
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(act->GetSysAct()->GetFunName(), L"CallCheckNeedSpiderSites");

    EXPECT_EQ(m_app.GetAppUserParam(L"AUTOSPIDERTIMER", L""), L"0");
    EXPECT_EQ(COXStringHelper::CalcBOOLExpress(due->GetEnableExpress(), m_app.GetAppRunTimeParams()), 0);
    m_app.SetAppRunTimeParam(L"AUTOSPIDERTIMER", L"1");
    EXPECT_EQ(COXStringHelper::CalcBOOLExpress(due->GetEnableExpress(), m_app.GetAppRunTimeParams()), 1);
    long error = 0;
    EXPECT_EQ(COXStringHelper::CalcExpressValue(due->GetInterVal(), m_app.GetAppRunTimeParams(), &error), 30);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(m_app.GetAppUserParam(L"SPIDERURLLOGMAXROWS", L""), L"2000");
}

// A client of the communication server showed a site another client made only after a restart.
// In remote mode a timer sends "sites changed" every "SITEGRIDREFRESHSEC" seconds, as the site
// grid's 刷新 does at once; the site grid reads again on that message.
TEST_F(GatheringRoadTest, TheSiteGridReadsAgainOnATimerInRemoteMode) {
    StartApplication();
    if (HasFatalFailure())
        return;
    IComClientObject* metadata = GetClientObject();
    ASSERT_NE(metadata, nullptr);
    CArray<ISysTimerDealer*>* dealers = metadata->GetSysTimerDealers();
    ISysTimerDealer* refresh = nullptr;
    for (INT_PTR i = 0; dealers && i < dealers->GetSize(); ++i)
        if (dealers->GetAt(i)->GetDealerCode() == L"SITEGRIDREFRESH")
            refresh = dealers->GetAt(i);
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->GetTimingType(), 0);
    EXPECT_EQ(refresh->GetTimerUnit(), 0);
    long error = 0;
    EXPECT_EQ(COXStringHelper::CalcExpressValue(refresh->GetInterVal(), m_app.GetAppRunTimeParams(), &error),
              30);
    EXPECT_EQ(error, 0);
    // Off in direct mode, on in remote mode.
    EXPECT_EQ(COXStringHelper::CalcBOOLExpress(refresh->GetEnableExpress(), m_app.GetAppRunTimeParams()), 0);
    m_app.SetAppRunTimeParam(L"AppDBConnMthd", L"1");
    EXPECT_EQ(COXStringHelper::CalcBOOLExpress(refresh->GetEnableExpress(), m_app.GetAppRunTimeParams()), 1);

    // The timer and the menu's 刷新 send the message on which the site grid reads again.
    ISysActInst* act = metadata->GetSysActInst(COXStringHelper::ParseINT(refresh->GetActInsIDs()));
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(act->GetSysAct()->GetFunName(), L"SendContextMessage");
    COXObject params;
    act->GetParams(&params);
    EXPECT_EQ(params.GetValue(L"PAM_ACTMSGID"), L"1000");
    CArray<ISysActDealer*> dealt;
    ASSERT_EQ(act->GetDealersOfMsg(1000, dealt), 1);
    ISysActInst* reads = metadata->GetSysActInst(COXStringHelper::ParseINT(dealt[0]->GetDealactinsidstr()));
    ASSERT_NE(reads, nullptr);
    EXPECT_EQ(reads->GetSysAct()->GetFunName(), L"CallRefreshDBGridRecords");
    sqlite3* config = nullptr;
    const std::string file =
        (m_folder.path() / "config" / (m_app.GetAppFileName().ToUtf8().GetString() + std::string(".dll")))
            .string();
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &config, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    std::string menuActs;
    if (sqlite3_prepare_v2(config,
                           "SELECT ACTINSIDS FROM SYSMENUNODE WHERE MENUID=1000 AND NODENAME='刷新(&F)'", -1,
                           &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
        menuActs = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(config);
    EXPECT_EQ(CString::FromUtf8(menuActs.c_str()), refresh->GetActInsIDs());
}

// The act sends a message on which the record grids and the attachment grids read their page again.
void ExpectRefreshesRecordGrids(IComClientObject* metadata, ISysActInst* act) {
    EXPECT_EQ(act->GetSysAct()->GetFunName(), L"SendContextMessage");
    COXObject params;
    act->GetParams(&params);
    const int message = COXStringHelper::ParseINT(params.GetValue(L"PAM_ACTMSGID"));
    CArray<ISysActDealer*> dealt;
    ASSERT_EQ(act->GetDealersOfMsg(message, dealt), 2);
    std::set<int> grids;
    for (INT_PTR i = 0; i < dealt.GetSize(); ++i) {
        grids.insert(dealt[i]->GetDstActInsID());
        ISysActInst* reads =
            metadata->GetSysActInst(COXStringHelper::ParseINT(dealt[i]->GetDealactinsidstr()));
        ASSERT_NE(reads, nullptr);
        EXPECT_EQ(reads->GetSysAct()->GetFunName(), L"CallRefreshDBGridRecords");
    }
    EXPECT_EQ(grids, (std::set<int>{3004, 3006})) << "the record grids and the attachment grids";
}

// A client of the communication server showed another client's gathered, changed or deleted records
// only after a run of its own or 全部. In remote mode a timer sends "records gathered" every
// "RECORDGRIDREFRESHSEC" seconds, on which the record and attachment grids read their page again.
TEST_F(GatheringRoadTest, TheRecordGridsReadAgainOnATimerInRemoteMode) {
    StartApplication();
    if (HasFatalFailure())
        return;
    IComClientObject* metadata = GetClientObject();
    ASSERT_NE(metadata, nullptr);
    CArray<ISysTimerDealer*>* dealers = metadata->GetSysTimerDealers();
    ISysTimerDealer* refresh = nullptr;
    for (INT_PTR i = 0; dealers && i < dealers->GetSize(); ++i)
        if (dealers->GetAt(i)->GetDealerCode() == L"RECORDGRIDREFRESH")
            refresh = dealers->GetAt(i);
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->GetTimingType(), 0);
    EXPECT_EQ(refresh->GetTimerUnit(), 0);
    long error = 0;
    EXPECT_EQ(COXStringHelper::CalcExpressValue(refresh->GetInterVal(), m_app.GetAppRunTimeParams(), &error),
              30);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(COXStringHelper::CalcBOOLExpress(refresh->GetEnableExpress(), m_app.GetAppRunTimeParams()), 0);
    m_app.SetAppRunTimeParam(L"AppDBConnMthd", L"1");
    EXPECT_EQ(COXStringHelper::CalcBOOLExpress(refresh->GetEnableExpress(), m_app.GetAppRunTimeParams()), 1);

    ISysActInst* act = metadata->GetSysActInst(COXStringHelper::ParseINT(refresh->GetActInsIDs()));
    ASSERT_NE(act, nullptr);
    ExpectRefreshesRecordGrids(metadata, act);
}

// An open record page did not show the records an Excel import had just stored: the import's end
// told no window. Both imports of records, from the grid's menu and from 数据, end by sending a
// message on which the record and attachment grids read their page again.
TEST_F(GatheringRoadTest, AnExcelImportEndsByRefreshingTheRecordGrids) {
    StartApplication();
    if (HasFatalFailure())
        return;
    IComClientObject* metadata = GetClientObject();
    ASSERT_NE(metadata, nullptr);
    for (int import : {3033, 3040}) {
        SCOPED_TRACE(import);
        ISysActInst* act = metadata->GetSysActInst(import);
        ASSERT_NE(act, nullptr);
        EXPECT_EQ(act->GetSysAct()->GetFunName(), L"CallImportRecordFromExcel");
        COXObject params;
        act->GetParams(&params);
        const CString done = params.GetValue(L"PAM_ONIMPORTDONEACTINSIDS");
        ISysActInst* tell = metadata->GetSysActInst(COXStringHelper::ParseINT(done));
        ASSERT_NE(tell, nullptr) << "no act at the import's end: " << done.ToUtf8().GetString();
        ExpectRefreshesRecordGrids(metadata, tell);
    }
}

// A site made with the shipped defaults (the wizard's new site) follows the links of its start
// page: with the depth 1 of a configuration without "SPIDERDEPTH", the start page of a list of
// articles yielded no link and a new site gathered nothing.
TEST_F(GatheringRoadTest, ANewSiteFollowsTheLinksOfItsStartPage) {
    StartApplication();
    if (HasFatalFailure())
        return;
    auto* site = dynamic_cast<IOXSpiderSite*>(m_app.CreateRuntimeObj(6001));
    ASSERT_NE(site, nullptr);
    COvSpiderHelper::InitSpiderSiteDefault(site);
    EXPECT_EQ(site->GetMaxSpiderDepth(), 2);
    site->Release();
}

// The entries that make news sites, on the shipped configuration: each finds the news sheet (the
// default sheet "NEWS", code "TBLTEXTSHEET" in the application database) and does its work; each
// answered "未配置新闻采集表单记录模板" before.
class NewsEntriesRoadTest : public GatheringRoadTest {
protected:
    // The headless host with the open dialog answered by the test.
    class OpenHost : public COXHeadlessGuiHost {
    public:
        CString ChooseFileToOpen(HWND, const wchar_t*, const wchar_t* filter) override {
            openFilter = filter ? filter : L"";
            return openPath;
        }
        int ChooseFileToSave(const wchar_t*, const wchar_t*, const wchar_t*, CString& path) override {
            path = savePath;
            return savePath.IsEmpty() ? 0 : 1;
        }
        CString openPath;
        CString openFilter;
        CString savePath;
    };

    void SetUp() override {
        GatheringRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        StartWithDatabase();
        if (HasFatalFailure())
            return;
        m_app.SetGuiHost(&m_host);
    }
    void TearDown() override {
        if (m_started)
            m_app.GetSpiderClientExp().WaitForClientTasks();
        GatheringRoadTest::TearDown();
        m_app.SetGuiHost(nullptr);
    }
    // A site group of the news sheet, as the user makes one; its id.
    std::string AddNewsGroup() {
        EXPECT_EQ(
            sqlite3_exec(m_appDb,
                         "INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID, LEGENDID, ITEMORDER) "
                         "VALUES(100000, 0, '要闻', 3001, 62, 1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        return "100000";
    }
    // The action's answer is no refusal.
    static ::testing::AssertionResult Done(const CString& answer) {
        if (answer.IsEmpty() || COXXMLReturnError(answer.GetString()).IsSuccessed())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << answer.ToUtf8().GetString();
    }

    OpenHost m_host;
};

// A sheet the user makes on the shipped configuration indexes the columns its records are found
// by: the page duplicate check of every gathered record (URLHASH) and a site's records (SITEID).
// Without them, gathering into a sheet of 100,000 records read the whole sheet for each record.
// Its gathered time has an index with the record id, so a grid sorted by it reads its page in
// order instead of sorting the sheet.
TEST_F(NewsEntriesRoadTest, ANewSheetIndexesTheHashAndTheSiteOfItsRecords) {
    ISpiderObject* facade = SpiderClient::CSpiderClientExp::GetSpiderObject();
    ASSERT_NE(facade, nullptr);
    COXObject values;
    values.SetAt(L"SHEETNAME", L"BIGSHEET");
    values.SetAt(L"SHEETTITLE", L"大表单");
    int sheetId = 0;
    CString err;
    ASSERT_EQ(facade->AddNewSpiderSheet(&values, &sheetId, &err), 1) << err.ToUtf8().GetString();
    EXPECT_EQ(Scalar("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='index' "
                     "AND tbl_name='BIGSHEET' AND sql IS NOT NULL ORDER BY name)"),
              "BIGSHEET_ADDDATETIMEIDX,BIGSHEET_SITEIDIDX,BIGSHEET_URLHASHIDX");
    struct Row {
        const char* name;
        const char* query;
        const char* index;
    } rows[] = {
        {"page duplicate check", "SELECT RECID FROM BIGSHEET WHERE URLHASH='h' AND URLADDR='u'",
         "BIGSHEET_URLHASHIDX"},
        {"a site's records", "SELECT COUNT(*) FROM BIGSHEET WHERE SITEID=7", "BIGSHEET_SITEIDIDX"},
        {"a page sorted by the gathered time",
         "SELECT RECID FROM BIGSHEET ORDER BY ADDDATETIME DESC, RECID DESC LIMIT 50 OFFSET 100",
         "BIGSHEET_ADDDATETIMEIDX"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string plan;
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_appDb, (std::string("EXPLAIN QUERY PLAN ") + row.query).c_str(), -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW)
            plan += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)) + std::string(";");
        sqlite3_finalize(statement);
        EXPECT_NE(plan.find(row.index), std::string::npos) << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << "nothing sorted: " << plan;
    }
}

TEST_F(NewsEntriesRoadTest, TheWebNewsSiteCardMakesASiteInTheCurrentGroup) {
    const std::string group = AddNewsGroup();
    COXObject subSite;
    subSite.SetAt(L"PAM_SITEURL", L"http://127.0.0.1:9/news/");
    subSite.SetAt(L"PAM_SITENAME", L"本地新闻_示例");
    ASSERT_TRUE(Done(RunActInst(kAddWebNewsSite, {{L"SPIDERITEMID", CString::FromUtf8(group.c_str())},
                                                  {L"SUBSITE", subSite.ToXML()}})));
    EXPECT_EQ(
        Scalar("SELECT SITENAME || '|' || SITEURL || '|' || ITEMID || '|' || SHEETID FROM SYSSPIDERSITE"),
        "本地新闻_示例|http://127.0.0.1:9/news/|" + group + "|3001");
}

// The web-news template asks the first date of a page for a record whose date was not recognised:
// the news sheet keeps its dates as text, and such records were stored with the date "12" (the
// code itself). A page without any date leaves the date empty.
TEST_F(NewsEntriesRoadTest, AWebNewsSiteStoresAPagesDateOrNone) {
    const std::string group = AddNewsGroup();
    CrawlTestServer pages;
    pages.Pages("list", [](const std::string&) {
        return "<html><body><a href='/article/dated.html'>Dated</a> <a "
               "href='/article/undated.html'>Undated</a>"
               "</body></html>";
    });
    pages.Pages("article", [](const std::string& path) {
        const std::string n = path.substr(9);
        return "<html><head><meta charset=\"utf-8\"><title>Article " + n +
               "</title></head><body><h1>Article " + n + "</h1><div><p>" + std::string(60, 'x') +
               " the body of article " + n + ".</p><p>" + std::string(60, 'y') +
               " its second paragraph.</p></div><div class=\"foot\">" +
               (n == "dated.html" ? "Posted 2019-04-05 08:30" : "No date here") + "</div></body></html>";
    });
    COXObject subSite;
    subSite.SetAt(L"PAM_SITEURL", pages.WUrl("/list/"));
    subSite.SetAt(L"PAM_SITENAME", L"dates");
    subSite.SetAt(L"PAM_SPIDERDEPTH", L"2");
    ASSERT_TRUE(Done(RunActInst(kAddWebNewsSite, {{L"SPIDERITEMID", CString::FromUtf8(group.c_str())},
                                                  {L"SUBSITE", subSite.ToXML()}})));
    const std::string siteId = Scalar("SELECT SITEID FROM SYSSPIDERSITE");
    ASSERT_FALSE(siteId.empty());
    ASSERT_TRUE(Done(RunActInst(kGatherSelected, {{L"SELECTEDINSTIDS", CString::FromUtf8(siteId.c_str())}})));
    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM NEWS", "2")) << "log:\n" << LogTail();
    EXPECT_EQ(
        Scalar("SELECT PUBDATETIME FROM NEWS WHERE URLADDR='" + pages.Url("/article/undated.html") + "'"),
        "");
    EXPECT_EQ(Scalar("SELECT PUBDATETIME FROM NEWS WHERE URLADDR='" + pages.Url("/article/dated.html") + "'")
                  .substr(0, 10),
              "2019-04-05");
}

// A site of a news list as the web-news card makes it (depth 2) on pages served here: list pages
// of two articles each, a tag page and a "page not found" page answered with status 200.
class NewsListRoadTest : public NewsEntriesRoadTest {
protected:
    void SetUp() override {
        NewsEntriesRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        m_group = AddNewsGroup();
        m_pages.Pages("article", [](const std::string& path) {
            const std::string n = path.substr(9);
            // The first article's picture is loaded lazily: a placeholder in src.
            const std::string picture =
                n == "1" ? "<p><img src=\"/pic/pix.gif\" data-src=\"/pic/photo.png\" alt=\"photo\"></p>" : "";
            // Each article its own sentences: the site's memory takes text repeated on the run's
            // pages for the site's furniture.
            static const char* const kClauses[] = {"城市交通改造工程今天正式开工,",
                                                   "预计明年完工,工程总投资约十亿元,",
                                                   "将新建道路二十公里,改造桥梁五座。",
                                                   "同步建设公交专用道和非机动车道,",
                                                   "市民普遍表示期待,",
                                                   "相关部门将做好交通疏导工作。",
                                                   "沿线商户的经营不受施工影响,",
                                                   "夜间施工将控制噪声和扬尘。"};
            const int k = std::stoi(n);
            auto paragraph = [&](int from) {
                std::string text;
                for (int c = 0; c < 3; ++c)
                    text += kClauses[(k + from + c) % 8];
                return "<p>" + text + "</p>";
            };
            return "<html><head><meta charset=\"utf-8\"><title>新闻 " + n +
                   " 城市交通改造工程开工</title></head><body>"
                   "<h1>新闻 " +
                   n + " 城市交通改造工程开工</h1><div class=\"content\">" + paragraph(0) + picture +
                   paragraph(4) + "</div></body></html>";
        });
        m_pages.Handle("pic", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(kPicture, sizeof kPicture - 1), "image/png");
        });
        m_pages.Pages("tag", [](const std::string&) {
            return "<html><head><meta charset=\"utf-8\"><title>城市</title></head><body><a "
                   "href='/article/1'>新闻 1</a><br><a href='/article/2'>新闻 2</a></body></html>";
        });
        m_pages.Pages("gone", [](const std::string&) {
            return "<html><head><meta charset=\"utf-8\"><title>页面不存在</title></head><body><h1>404 "
                   "页面不存在</h1><p>您访问的页面不存在。</p><a href='/list/1'>返回首页</a></body></html>";
        });
    }
    // A list page: its two articles and the link to the next page.
    static std::string ListPage(int n, const std::string& next, const std::string& nextTitle) {
        std::string items;
        for (int a = 2 * n - 1; a <= 2 * n; ++a)
            items += "<li><a href='/article/" + std::to_string(a) + "'>新闻标题 " + std::to_string(a) +
                     "</a></li>";
        return "<html><head><meta charset=\"utf-8\"><title>本地新闻 第" + std::to_string(n) +
               "页</title></head><body><div><a href='/tag/city'>城市</a> <a "
               "href='/gone/topic'>专题</a></div><ul>" +
               items + "</ul><div class=\"pages\"><a href='" + next + "'>" + nextTitle +
               "</a></div></body></html>";
    }
    // Makes the site on the card with the start address, runs it and waits for the run's end.
    std::string MakeSite(const std::string& start, const wchar_t* nextPages = L"") {
        COXObject subSite;
        subSite.SetAt(L"PAM_MAXNEXTPAGE", nextPages);
        subSite.SetAt(L"PAM_SITEURL", m_pages.WUrl(start));
        subSite.SetAt(L"PAM_SITENAME", L"本地新闻");
        subSite.SetAt(L"PAM_SPIDERDEPTH", L"2");
        EXPECT_TRUE(Done(RunActInst(kAddWebNewsSite, {{L"SPIDERITEMID", CString::FromUtf8(m_group.c_str())},
                                                      {L"SUBSITE", subSite.ToXML()}})));
        return Scalar("SELECT SITEID FROM SYSSPIDERSITE");
    }
    ::testing::AssertionResult Run(const std::string& siteId, int runs) {
        if (!Done(RunActInst(kGatherSelected, {{L"SELECTEDINSTIDS", CString::FromUtf8(siteId.c_str())}})))
            return ::testing::AssertionFailure() << "the run did not start";
        if (!WaitFor("SELECT SPIDERSTATUS || '|' || SPIDERCOUNT FROM SYSSPIDERSITE",
                     "3|" + std::to_string(runs)))
            return ::testing::AssertionFailure()
                   << Scalar("SELECT SPIDERSTATUS || '|' || SPIDERCOUNT FROM SYSSPIDERSITE") << " log:\n"
                   << LogTail();
        return ::testing::AssertionSuccess();
    }

    CrawlTestServer m_pages;
    std::string m_group;
};

// A web-news site at depth 2 took its list's next page for an article: it stored list page 2 as an
// empty record and never gathered that page's articles; the tag page and the "page not found"
// page became records holding only the site's name as author and source; the lazily loaded
// picture was lost from the content and its attachments. Next pages (relative, absolute, "Next
// »", one leading back to the first) are list pages at their list's level: every article is
// gathered once, with the picture the page shows, and no other page is stored. A second run
// reads the lists again and stores nothing new.
TEST_F(NewsListRoadTest, EveryListPagesArticlesAndOnlyArticlesAreGathered) {
    m_pages.Pages("list", [this](const std::string& path) {
        const int n = std::stoi(path.substr(6));
        switch (n) {
            case 1:
                return ListPage(1, "2", "下一页");
            case 2:
                return ListPage(2, m_pages.Url("/list/3"), "下一页 &gt;");
            case 3:
                return ListPage(3, "/list/4", "Next &raquo;");
            default:
                return ListPage(4, "1", "下一页");
        }
    });
    const std::string siteId = MakeSite("/list/1");
    ASSERT_FALSE(siteId.empty());
    ASSERT_TRUE(Run(siteId, 1));
    std::string articles;
    for (int a = 1; a <= 8; ++a)
        articles += m_pages.Url("/article/" + std::to_string(a)) + ";";
    EXPECT_EQ(Scalar("SELECT group_concat(URLADDR, ';') || ';' FROM (SELECT URLADDR FROM NEWS ORDER BY "
                     "LENGTH(URLADDR), URLADDR)"),
              articles);
    for (const char* list : {"/list/1", "/list/2", "/list/3", "/list/4"}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(m_pages.Count(list), 1);
    }
    const std::string first = m_pages.Url("/article/1");
    const std::string content = Scalar("SELECT NEWSCONTENT FROM NEWS WHERE URLADDR='" + first + "'");
    EXPECT_NE(content.find("/pic/photo.png"), std::string::npos) << content;
    EXPECT_EQ(content.find("pix.gif"), std::string::npos) << content;
    EXPECT_EQ(Scalar("SELECT group_concat(FILEURL) FROM SYSATTACHMENT WHERE RECORDID=(SELECT RECID FROM NEWS "
                     "WHERE URLADDR='" +
                     first + "')"),
              m_pages.Url("/pic/photo.png"));
    const std::string log = LogText();
    for (const char* page : {"/tag/city", "/gone/topic"}) {
        SCOPED_TRACE(page);
        EXPECT_NE(log.find("页面中没有识别到文章,不保存:" + m_pages.Url(page)), std::string::npos);
    }

    ASSERT_TRUE(Run(siteId, 2));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "8");
    EXPECT_EQ(m_pages.Count("/list/4"), 2);
    EXPECT_EQ(m_pages.Count("/article/8"), 1);
}

// A list whose every page offers a next one is followed up to the site's paging limit (ten next
// pages when the site sets none), not without end.
TEST_F(NewsListRoadTest, EndlessPagingStopsAtThePagingLimit) {
    m_pages.Pages("list", [](const std::string& path) {
        const int n = std::stoi(path.substr(6));
        return ListPage(n, "/list/" + std::to_string(n + 1), "下一页");
    });
    const std::string siteId = MakeSite("/list/1");
    ASSERT_FALSE(siteId.empty());
    ASSERT_TRUE(Run(siteId, 1));
    EXPECT_EQ(m_pages.Count("/list/11"), 1);
    EXPECT_EQ(m_pages.Count("/list/12"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "22");
}

// The paging limit typed on the web-news card bounds the chain of next pages.
TEST_F(NewsListRoadTest, TheCardsPagingLimitBoundsTheNextPages) {
    m_pages.Pages("list", [](const std::string& path) {
        const int n = std::stoi(path.substr(6));
        return ListPage(n, "/list/" + std::to_string(n + 1), "Next");
    });
    const std::string siteId = MakeSite("/list/1", L"3");
    ASSERT_FALSE(siteId.empty());
    ASSERT_TRUE(Run(siteId, 1));
    EXPECT_EQ(m_pages.Count("/list/4"), 1);
    EXPECT_EQ(m_pages.Count("/list/5"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "8");
}

// A list that numbers its pages ("1 2 3 4 5", its own number not a link) and offers "下一页" to the
// number after its own was followed no further than its first page: the number links were taken
// for articles at the depth's last level, so their lists' articles were never gathered, and each
// was searched for an article's next pages (the other lists, fetched again and again). The next
// word went unseen, its address being the next number's, whose title the page's links keep; the
// paging limit bounded nothing. Beside a next word, number links of a list are list pages, page n
// n-1 pages from the first, and the paging limit counts them so.
struct NumberedListCase {
    const char* name;
    const wchar_t* limit;  // typed on the card
    int lists;             // list pages gathered
};

void PrintTo(const NumberedListCase& row, std::ostream* out) {
    *out << row.name;
}

class NumberedListRoadTest : public NewsListRoadTest, public ::testing::WithParamInterface<NumberedListCase> {
protected:
    static constexpr int kLists = 5;
    static std::string NumberedListPage(int n) {
        std::string items;
        for (int a = 2 * n - 1; a <= 2 * n; ++a)
            items += "<li><a href='/article/" + std::to_string(a) + "'>新闻标题 " + std::to_string(a) +
                     "</a></li>";
        std::string numbers;
        for (int i = 1; i <= kLists; ++i)
            numbers += i == n ? " <b>" + std::to_string(i) + "</b>"
                              : " <a href='/list/" + std::to_string(i) + "'>" + std::to_string(i) + "</a>";
        if (n < kLists)
            numbers += " <a href='/list/" + std::to_string(n + 1) + "'>下一页</a>";
        return "<html><head><meta charset=\"utf-8\"><title>本地新闻 第" + std::to_string(n) +
               "页</title></head><body><ul>" + items + "</ul><div class=\"pages\">共" +
               std::to_string(kLists) + "页" + numbers + "</div></body></html>";
    }
};

TEST_P(NumberedListRoadTest, NumberedListPagesAreListsUpToThePagingLimit) {
    m_pages.Pages("list",
                  [](const std::string& path) { return NumberedListPage(std::stoi(path.substr(6))); });
    const NumberedListCase& row = GetParam();
    const std::string siteId = MakeSite("/list/1", row.limit);
    ASSERT_FALSE(siteId.empty());
    ASSERT_TRUE(Run(siteId, 1));
    for (int i = 1; i <= kLists; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_pages.Count("/list/" + std::to_string(i)), i <= row.lists ? 1 : 0);
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), std::to_string(2 * row.lists));
    EXPECT_EQ(LogText().find("页面中没有识别到文章,不保存:" + m_pages.Url("/list/")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Limits, NumberedListRoadTest,
                         ::testing::Values(NumberedListCase{"NoLimitTyped", L"", 5},
                                           NumberedListCase{"TwoNextPages", L"2", 3}),
                         [](const ::testing::TestParamInfo<NumberedListCase>& info) {
                             return info.param.name;
                         });

TEST_F(NewsEntriesRoadTest, ChosenLinksAreGatheredIntoNews) {
    const std::string group = AddNewsGroup();
    CrawlTestServer pages;
    pages.Pages("article", [](const std::string& path) {
        const std::string n = path.substr(9);
        return "<html><head><meta charset=\"utf-8\"><title>Chosen article " + n +
               "</title></head><body><h1>Chosen article " + n + "</h1><div><p>" + std::string(40, 'x') +
               " the body of chosen article " + n + ", long enough to be one.</p><p>" + std::string(40, 'y') +
               " its second paragraph.</p></div></body></html>";
    });
    CString records;
    for (const char* n : {"1", "2"})
        records += L"<RECORD_ITEM><PAM_URLADDR>" + pages.WUrl(std::string("/article/") + n) +
                   L"</PAM_URLADDR><PAM_URLTITLE>Chosen article " + CString::FromUtf8(n) +
                   L"</PAM_URLTITLE></RECORD_ITEM>";
    COXObject selected;
    selected.SetAt(L"PAM_SELECTEDURL", L"<ROOT><RECORD>" + records + L"</RECORD></ROOT>");
    // The card's 确定: its channel and the value of its site address panel.
    ASSERT_TRUE(Done(RunActInst(kGatherChosenLinks, {{L"SPIDERITEMID", CString::FromUtf8(group.c_str())},
                                                     {L"SUBSITE", selected.ToXML()}})));
    m_app.GetSpiderClientExp().WaitForClientTasks();
    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM NEWS", "2")) << "log:\n" << LogTail();
    EXPECT_EQ(Scalar("SELECT ITEMID FROM NEWS WHERE URLADDR='" + pages.Url("/article/2") + "'"), group);
}

// A site made in the wizard has no channel, so no channel's automatic-update switch made it due:
// 采集到期站点 (and the timer that runs it) never gathered it, whatever its own 自动检测站点更新 box
// said. Such a site is due by its own box; one with the box cleared stays out.
TEST_F(NewsEntriesRoadTest, DueSitesTakeASiteWithoutChannelByItsOwnUpdateBox) {
    constexpr int kDueSites = 1021;
    CrawlTestServer pages;
    for (const char* list : {"ticked", "cleared"})
        pages.Pages(list, [&pages, list](const std::string&) {
            return "<html><body><a href='" + pages.Url(std::string("/article/") + list) +
                   "'>One</a></body></html>";
        });
    pages.Pages("article", [](const std::string& path) {
        return "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Due " + path.substr(9) +
               "</h1></body></html>";
    });
    auto makeSite = [&](const char* list, int updateBox) {
        auto* site = dynamic_cast<IOXSpiderSite*>(m_app.CreateRuntimeObj(6001));
        EXPECT_NE(site, nullptr);
        if (!site)
            return 0;
        COvSpiderHelper::InitSpiderSiteDefault(site);
        site->SetSiteName(CString::FromUtf8(list));
        site->SetSiteURL(pages.WUrl(std::string("/") + list + "/"));
        site->SetSYSRESID(3001);
        site->SetEnableFlag(1);
        site->SetHashCode(CString::FromUtf8(list));
        site->SetSpiderPeriod(updateBox);
        site->SetSpiderCycVal(1);
        site->SetSpiderCycUnit(1);
        ISpiderSiteField* title = site->AddSiteField(L"NEWSTITLE", 0, 3001);
        title->SetExtractFieldMethod(2);
        title->SetExtractParam1(L"<h1 class=\"title\">");
        title->SetExtractParam2(L"</h1>");
        return StoreSite(site);
    };
    ASSERT_GT(makeSite("ticked", 1), 0);
    ASSERT_GT(makeSite("cleared", 0), 0);
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE WHERE IFNULL(ITEMID,0)=0"), "2");

    ASSERT_TRUE(Done(RunActInst(kDueSites, {})));
    ASSERT_TRUE(WaitFor("SELECT NEWSTITLE FROM NEWS", "Due ticked")) << "log:\n" << LogTail();
    ISpiderClient* crawler = m_app.GetSpiderClientExp().QuerySpiderClient();
    ASSERT_NE(crawler, nullptr);
    for (int i = 0; i < 600 && crawler->GetSpiderRunStatus() == 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pages.Count("/cleared/"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "1");
}

// A program killed while its run's files were still being fetched (every page done, the site
// 完成) left their rows pending, and no later start fetched them: pending rows were taken up only
// when a site started, and the due-site check run after the start found no site due. The check
// takes them up when it starts none, once: a later tick fetches nothing again (a file that failed
// was fetched again at every tick until its retries were used up). A file meant for the site's
// own folder was left to the site's next start; the check takes it up too.
TEST_F(NewsEntriesRoadTest, TheDueSiteCheckFetchesTheFilesAKilledRunLeftWhenNoSiteIsDue) {
    constexpr int kDueSitesTimer = 1060;
    CrawlTestServer pages;
    pages.Pages("list", [](const std::string&) { return "<html><body>no links</body></html>"; });
    pages.Handle("files", [](const httplib::Request& request, httplib::Response& response) {
        if (request.path.find("gone") != std::string::npos) {
            response.status = 404;
            return;
        }
        response.set_content(std::string(kPicture, sizeof kPicture - 1), "image/png");
    });
    auto* site = dynamic_cast<IOXSpiderSite*>(m_app.CreateRuntimeObj(6001));
    ASSERT_NE(site, nullptr);
    COvSpiderHelper::InitSpiderSiteDefault(site);
    site->SetSiteName(L"killed run");
    site->SetSiteURL(pages.WUrl("/list/"));
    const std::string own = (m_folder.path() / "pictures").string();
    site->SetAttFileSaveFolder(CString::FromUtf8(own.c_str()));
    site->SetSYSRESID(3001);
    site->SetEnableFlag(1);
    site->SetHashCode(L"killed-run");
    site->SetSpiderPeriod(1);
    site->SetSpiderCycVal(1);
    site->SetSpiderCycUnit(3);
    const std::string siteId = std::to_string(StoreSite(site));
    ASSERT_NE(siteId, "0");
    // What the killed run left: the site gathered a moment ago, its record stored, the record's
    // pictures in the database (save method 1), in the spider folder or the site's own (0), none
    // fetched yet (one the server no longer has).
    char* error = nullptr;
    const std::string spider = (m_folder.path() / "spider" / "left").string();
    const std::string sql =
        "UPDATE SYSSPIDERSITE SET SPIDERSTATUS=3, LASTSPIDERTIME=datetime('now','localtime') WHERE SITEID=" +
        siteId +
        ";"
        "INSERT INTO NEWS(RECID, NEWSTITLE, URLADDR, SITEID, SHEETID) VALUES(1, 'left', '" +
        pages.Url("/article/1") + "', " + siteId +
        ", 3001);"
        "INSERT INTO SYSATTACHMENT(ATTID, SHEETID, RECORDID, ATTTYPE, FILENAME, FILEURL, DOWNLOADFLAG, "
        "FAILEDCOUNT, SAVEMODE, COMPACTFLAG, SAVEPATH) VALUES"
        "(1, 3001, 1, 1, 'one.png', '" +
        pages.Url("/files/one.png") + "', 0, 0, 1, 0, 'apptmp/one.png'), (2, 3001, 1, 1, 'two.png', '" +
        pages.Url("/files/two.png") + "', 0, 0, 0, 0, '" + spider +
        "/two.png'), (3, 3001, 1, 1, 'gone.png', '" + pages.Url("/files/gone.png") +
        "', 0, 0, 1, 0, 'apptmp/gone.png'), (4, 3001, 1, 1, 'four.png', '" + pages.Url("/files/four.png") +
        "', 0, 0, 0, 0, '" + own + "/four.png')";
    ASSERT_EQ(sqlite3_exec(m_appDb, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    ISpiderClient* crawler = m_app.GetSpiderClientExp().QuerySpiderClient();
    ASSERT_NE(crawler, nullptr);
    ASSERT_EQ(crawler->IsSpiderSiteDue(std::stoi(siteId)), 0);

    ASSERT_TRUE(Done(RunActInst(kDueSitesTimer, {})));
    std::error_code missing;
    EXPECT_TRUE(WaitFor("SELECT COUNT(*) FROM SYSATTACHMENT WHERE DOWNLOADFLAG=1", "3"))
        << "requests " << pages.Count("/files/one.png") << "+" << pages.Count("/files/two.png") << "+"
        << pages.Count("/files/four.png") << ", log:\n"
        << LogTail();
    EXPECT_EQ(Scalar("SELECT DOWNLOADFLAG FROM SYSATTACHMENT WHERE ATTID=4"), "1");
    EXPECT_EQ(std::filesystem::file_size(own + "/four.png", missing), sizeof kPicture - 1)
        << missing.message();
    EXPECT_EQ(Scalar("SELECT LENGTH(ATTBLOB) FROM SYSATTACHMENT WHERE ATTID=1"),
              std::to_string(sizeof kPicture - 1));
    EXPECT_EQ(std::filesystem::file_size(spider + "/two.png", missing), sizeof kPicture - 1)
        << missing.message();
    ASSERT_TRUE(WaitFor("SELECT FAILEDCOUNT FROM SYSATTACHMENT WHERE ATTID=3", "1")) << LogTail();
    EXPECT_EQ(pages.Count("/files/one.png"), 1);
    EXPECT_EQ(pages.Count("/files/two.png"), 1);
    EXPECT_EQ(pages.Count("/files/four.png"), 1);
    const int goneAsked = pages.Count("/files/gone.png");
    EXPECT_GE(goneAsked, 1);

    // The next tick takes nothing up (a pass queues its rows before it returns).
    const std::string taken = "Attachments of site 0 taken up again";
    const std::string before = LogText();
    ASSERT_TRUE(Done(RunActInst(kDueSitesTimer, {})));
    EXPECT_EQ(LogText().find(taken, before.size()), std::string::npos) << LogTail();
    EXPECT_EQ(pages.Count("/files/gone.png"), goneAsked);
    EXPECT_EQ(Scalar("SELECT FAILEDCOUNT FROM SYSATTACHMENT WHERE ATTID=3"), "1");
    // No site was due: none was gathered.
    EXPECT_EQ(pages.Count("/list/"), 0);
    // (the run the tick starts passes the site over, which it marks as waiting meanwhile)
    EXPECT_TRUE(WaitFor("SELECT SPIDERSTATUS FROM SYSSPIDERSITE WHERE SITEID=" + siteId, "3"));
}

// A site the user deleted had its records' files fetched on by the next start's due-site check,
// with no site's access. Then they were left pending for ever, with an ERROR line at every start,
// and so were those of a site the server deletes at the end of its run (DoneDelete), which were
// fetched before. The user's delete gives up its sites' rows; a site gone any other way has its
// files fetched with no site.
TEST_F(NewsEntriesRoadTest, TheFilesOfADeletedSitesRecordsAreNotFetched) {
    constexpr int kDueSitesTimer = 1060;
    constexpr int kDeleteSites = 1042;
    CrawlTestServer pages;
    pages.Pages("list", [](const std::string&) { return "<html><body>no links</body></html>"; });
    pages.Handle("files", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(kPicture, sizeof kPicture - 1), "image/png");
    });
    // A site gathered a moment ago, not due again for a day.
    auto makeSite = [&](const wchar_t* name) {
        auto* site = dynamic_cast<IOXSpiderSite*>(m_app.CreateRuntimeObj(6001));
        EXPECT_NE(site, nullptr);
        if (!site)
            return std::string("0");
        COvSpiderHelper::InitSpiderSiteDefault(site);
        site->SetSiteName(name);
        site->SetSiteURL(pages.WUrl("/list/") + name);
        site->SetSYSRESID(3001);
        site->SetEnableFlag(1);
        site->SetHashCode(name);
        site->SetSpiderPeriod(1);
        site->SetSpiderCycVal(1);
        site->SetSpiderCycUnit(3);
        const std::string id = std::to_string(StoreSite(site));
        const std::string gathered =
            "UPDATE SYSSPIDERSITE SET SPIDERSTATUS=3, LASTSPIDERTIME=datetime('now','localtime') WHERE "
            "SITEID=" +
            id;
        EXPECT_EQ(sqlite3_exec(m_appDb, gathered.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        return id;
    };
    const std::string deleted = makeSite(L"deleted"), kept = makeSite(L"kept"), done = makeSite(L"done");
    ASSERT_NE(deleted, "0");
    ASSERT_NE(kept, "0");
    ASSERT_NE(done, "0");
    // A record of each with files a stopped run left to fetch.
    char* error = nullptr;
    const std::string sql =
        "INSERT INTO NEWS(RECID, NEWSTITLE, URLADDR, SITEID, SHEETID) VALUES(1, 'of deleted', '" +
        pages.Url("/article/1") + "', " + deleted + ", 3001), (2, 'of kept', '" + pages.Url("/article/2") +
        "', " + kept + ", 3001), (3, 'of done', '" + pages.Url("/article/3") + "', " + done +
        ", 3001);"
        "INSERT INTO SYSATTACHMENT(ATTID, SHEETID, RECORDID, ATTTYPE, FILENAME, FILEURL, DOWNLOADFLAG, "
        "FAILEDCOUNT, SAVEMODE, COMPACTFLAG, SAVEPATH) VALUES"
        "(1, 3001, 1, 1, 'one.png', '" +
        pages.Url("/files/one.png") + "', 0, 0, 1, 0, 'apptmp/one.png'), (2, 3001, 1, 1, 'two.png', '" +
        pages.Url("/files/two.png") +
        "', 0, 0, 0, 0, 'spider/left/two.png'), (3, 3001, 2, 1, 'three.png', '" +
        pages.Url("/files/three.png") + "', 0, 0, 1, 0, 'apptmp/three.png'), (4, 3001, 3, 1, 'four.png', '" +
        pages.Url("/files/four.png") + "', 0, 0, 0, 0, 'spider/left/four.png')";
    ASSERT_EQ(sqlite3_exec(m_appDb, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;

    m_host.SetQuestionAnswer(IDYES);
    EXPECT_TRUE(
        RunActInst(kDeleteSites, {{L"SELECTEDINSTIDS", CString::FromUtf8(deleted.c_str())}}).IsEmpty());
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE WHERE SITEID=" + deleted), "0");
    // The server's own delete of a site done with.
    const std::string doneDelete = "DELETE FROM SYSSPIDERSITE WHERE SITEID=" + done;
    ASSERT_EQ(sqlite3_exec(m_appDb, doneDelete.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    ASSERT_TRUE(Done(RunActInst(kDueSitesTimer, {})));

    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM SYSATTACHMENT WHERE DOWNLOADFLAG=1", "2")) << LogTail();
    EXPECT_EQ(Scalar("SELECT DOWNLOADFLAG FROM SYSATTACHMENT WHERE ATTID=3"), "1");
    EXPECT_EQ(Scalar("SELECT DOWNLOADFLAG FROM SYSATTACHMENT WHERE ATTID=4"), "1") << LogTail();
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() / "spider" / "left" / "four.png"));
    EXPECT_EQ(pages.Count("/files/one.png"), 0);
    EXPECT_EQ(pages.Count("/files/two.png"), 0);
    // Given up to the bound, so no later start takes them up or logs them.
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(FAILEDCOUNT) FROM SYSATTACHMENT WHERE DOWNLOADFLAG=0"), "3,3");
    EXPECT_EQ(LogText().find("Pending attachments of site"), std::string::npos) << LogTail();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "3") << "the sites' records are the user's to keep";
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "spider" / "left" / "two.png"));
}

// A site deleted while it was being gathered went on being gathered: the pages in flight were
// stored as records of a site that no longer existed. The delete now stops it first. A site
// deleted with it while queued behind it in the same run was then taken up by the run and
// gathered: it leaves the queue before the one gathered is stopped.
TEST_F(NewsEntriesRoadTest, ASiteDeletedWhileGatheredStoresNothingMore) {
    constexpr int kDeleteSites = 1042;
    CrawlTestServer pages;
    RequestGate second(false);
    pages.Pages("list", [](const std::string&) {
        return "<html><body><a href='/article/1'>One</a> <a href='/article/2'>Two</a></body></html>";
    });
    pages.Pages("article", [&second](const std::string& path) {
        const std::string n = path.substr(9);
        if (n == "2")
            second.Wait();
        return "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Deleted article " + n +
               "</h1><div class=\"body\"><p>Body of article " + n + ".</p></div></body></html>";
    });
    auto makeSite = [&](const wchar_t* name, const char* list) {
        auto* site = dynamic_cast<IOXSpiderSite*>(m_app.CreateRuntimeObj(6001));
        EXPECT_NE(site, nullptr);
        if (!site)
            return std::string("0");
        site->SetSiteName(name);
        site->SetSiteURL(pages.WUrl(list));
        site->SetSYSRESID(3001);
        site->SetEnableFlag(1);
        site->SetHashCode(name);
        site->SetProp(L"UnmatchURLFilterAction", L"1");
        if (auto* filter = dynamic_cast<ISpiderURLFilter*>(m_app.CreateRuntimeObj(6006))) {
            COXObject row;
            row.SetAt(L"FilterPosition", L"0");
            row.SetAt(L"FilterOperater", L"0");
            row.SetAt(L"FilterKeywords", L"article");
            row.SetAt(L"FilterAction", L"2");
            filter->InitProps(&row);
            site->GetURLFilters().Add(filter);
        }
        for (auto [field, prefix, suffix] :
             {std::tuple{L"NEWSTITLE", L"<h1 class=\"title\">", L"</h1>"},
              std::tuple{L"NEWSCONTENT", L"<div class=\"body\">", L"</div>"}}) {
            ISpiderSiteField* extract = site->AddSiteField(field, 0, site->GetSYSRESID());
            extract->SetExtractFieldMethod(2);
            extract->SetExtractParam1(prefix);
            extract->SetExtractParam2(suffix);
        }
        return std::to_string(StoreSite(site));
    };
    const std::string siteId = makeSite(L"deleted while gathered", "/list/1");
    const std::string queued = makeSite(L"deleted while queued", "/list/2");
    ASSERT_NE(siteId, "0");
    ASSERT_NE(queued, "0");

    ASSERT_TRUE(Done(RunActInst(kGatherSelected,
                                {{L"SELECTEDINSTIDS", CString::FromUtf8((siteId + "," + queued).c_str())}})));
    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM NEWS", "1")) << LogTail();
    for (int i = 0; i < 600 && pages.Count("/article/2") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(pages.Count("/article/2"), 1);
    ASSERT_EQ(pages.Count("/list/2"), 0);

    m_host.SetQuestionAnswer(IDYES);
    EXPECT_TRUE(
        RunActInst(kDeleteSites, {{L"SELECTEDINSTIDS", CString::FromUtf8((siteId + "," + queued).c_str())}})
            .IsEmpty());
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE WHERE SITEID IN (" + siteId + "," + queued + ")"),
              "0");
    second.Set(true);
    ISpiderClient* crawler = m_app.GetSpiderClientExp().QuerySpiderClient();
    ASSERT_NE(crawler, nullptr);
    for (int i = 0; i < 600 && crawler->GetSpiderRunStatus() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(crawler->GetSpiderRunStatus(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWS"), "1") << LogTail();
    EXPECT_EQ(Scalar("SELECT NEWSTITLE FROM NEWS"), "Deleted article 1");
    EXPECT_EQ(pages.Count("/list/2"), 0) << LogTail();
}

// A site the Excel import makes gathers into "NEWS": the values it stamps into every record
// (province, city, category, the page's text) have no column of the shipped sheet.
TEST_F(NewsEntriesRoadTest, ASiteImportedFromExcelIsGatheredIntoNews) {
    // The workbook's rows as the import dialog reads them.
    class RowsExchange : public CObject, public IDataExchange {
    public:
        CString ActInvoke(const wchar_t*, const wchar_t*) override { return CString(); }
        int ImportExcelRecords(const wchar_t*, const CStringArray&, CArray<COXObject*>& out,
                               CString*) override {
            out.Add(new COXObject(row));
            return 1;
        }
        COXObject row;
    } exchange;
    CrawlTestServer pages;
    pages.Pages("list", [](const std::string&) {
        return "<html><body><a href='/article/1'>Imported article one</a> <a href='/other/2'>Other</a>"
               "</body></html>";
    });
    pages.Pages("article", [](const std::string& path) {
        const std::string n = path.substr(9);
        return "<html><head><meta charset=\"utf-8\"><title>Imported article " + n +
               "</title></head><body><h1>Imported article " + n + "</h1><div><p>" + std::string(40, 'x') +
               " the body of imported article " + n + ", long enough to be one.</p><p>" +
               std::string(40, 'y') + " its second paragraph.</p></div></body></html>";
    });
    exchange.row.SetAt(L"SHENG", L"江苏");
    exchange.row.SetAt(L"SHI", L"南京");
    exchange.row.SetAt(L"FENLEI", L"政务");
    exchange.row.SetAt(L"SITEURL", pages.WUrl("/list/1"));
    exchange.row.SetAt(L"INWORDS", L"article");
    m_app.RegisterInterface(L"GUID_OVDATAEXCHANGE", &exchange);
    ResetServiceCaches();
    m_host.openPath = L"sites.xlsx";
    const CString made = RunActInst(kSitesFromExcel, {});
    m_app.RegisterInterface(L"GUID_OVDATAEXCHANGE", nullptr);
    ResetServiceCaches();
    ASSERT_TRUE(Done(made));
    // The open question's first choice shows workbooks of both forms.
    for (const char* name : {"sites.xlsx", "sites.xls"})
        EXPECT_TRUE(FakeGuiHost::FirstFilterShows(m_host.openFilter, name)) << name;
    const std::string siteId = Scalar("SELECT SITEID FROM SYSSPIDERSITE WHERE SITENAME='江苏南京'");
    ASSERT_FALSE(siteId.empty()) << LogTail();
    const std::string itemId = Scalar("SELECT ITEMID FROM SYSITEMINFO WHERE ITEMNAME='政务'");

    const CString started =
        RunActInst(kGatherSelected, {{L"SELECTEDINSTIDS", CString::FromUtf8(siteId.c_str())}});
    ASSERT_TRUE(Done(started));
    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM NEWS", "1"))
        << "list requests " << pages.Count("/list/1") << ", article requests " << pages.Count("/article/1")
        << ", log:\n"
        << LogTail();
    const std::string where = " FROM NEWS WHERE URLADDR='" + pages.Url("/article/1") + "'";
    EXPECT_EQ(Scalar("SELECT NEWSTITLE || '|' || NEWSSOURCE || '|' || SITEID || '|' || ITEMID" + where),
              "Imported article 1|江苏南京|" + siteId + "|" + itemId);
    EXPECT_NE(Scalar("SELECT NEWSCONTENT" + where).find("the body of imported article 1"), std::string::npos);
}

TEST_F(NewsEntriesRoadTest, SitesAreRestoredFromASiteListIntoTheNewsSheet) {
    const std::filesystem::path file = m_folder.path() / "sites.dat";
    const std::string bytes = SiteListFile(2)
                                  .Entry(L"http://127.0.0.1:9/a/", L"省政府网", L"")
                                  .Entry(L"http://127.0.0.1:9/b/", L"市政府网", L"政务")
                                  .bytes;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_host.openPath = CString::FromUtf8(file.string().c_str());
    ASSERT_TRUE(Done(RunActInst(kRestoreSiteList, {})));
    m_app.GetSpiderClientExp().WaitForClientTasks();
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(SITENAME || '|' || SITEURL || '|' || SHEETID, ';') FROM "
                     "(SELECT * FROM SYSSPIDERSITE ORDER BY SITEID)"),
              "省政府网|http://127.0.0.1:9/a/|3001;市政府网|http://127.0.0.1:9/b/|3001")
        << LogTail();
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(ITEMNAME || '|' || SHEETID, ';') FROM "
                     "(SELECT * FROM SYSITEMINFO ORDER BY ITEMID)"),
              "新闻|3001;省政府网|3001;政务|3001");
}

// 备份站点 and 恢复站点 of the 采集 menu read and saved the sites in the configuration database,
// which holds none: the backup was empty and the restore failed on "no such table".
TEST_F(NewsEntriesRoadTest, SitesBackedUpFromTheMenuComeBackFromIt) {
    const std::filesystem::path list = m_folder.path() / "list.dat";
    const std::string bytes = SiteListFile(2)
                                  .Entry(L"http://127.0.0.1:9/a/", L"省政府网", L"")
                                  .Entry(L"http://127.0.0.1:9/b/", L"市政府网", L"")
                                  .bytes;
    std::ofstream(list, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_host.openPath = CString::FromUtf8(list.string().c_str());
    ASSERT_TRUE(Done(RunActInst(kRestoreSiteList, {})));
    m_app.GetSpiderClientExp().WaitForClientTasks();
    const std::string ids = Scalar("SELECT GROUP_CONCAT(SITEID) FROM SYSSPIDERSITE");
    const std::string sites =
        "SELECT GROUP_CONCAT(SITENAME || '|' || SITEURL, ';') FROM (SELECT * FROM SYSSPIDERSITE ORDER BY "
        "SITEURL)";
    const std::string before = Scalar(sites);
    ASSERT_EQ(before, "省政府网|http://127.0.0.1:9/a/;市政府网|http://127.0.0.1:9/b/") << LogTail();

    const std::filesystem::path backup = m_folder.path() / "backup.dat";
    m_host.savePath = CString::FromUtf8(backup.string().c_str());
    ASSERT_TRUE(Done(RunActInst(kBackupSites, {{L"SPIDERSITEIDS", CString::FromUtf8(ids.c_str())}})));
    m_app.GetSpiderClientExp().WaitForClientTasks();
    ASSERT_TRUE(std::filesystem::exists(backup)) << LogTail();
    ASSERT_EQ(sqlite3_exec(m_appDb, "DELETE FROM SYSSPIDERSITE", nullptr, nullptr, nullptr), SQLITE_OK);

    m_host.openPath = CString::FromUtf8(backup.string().c_str());
    ASSERT_TRUE(Done(RunActInst(kRestoreSites, {})));
    m_app.GetSpiderClientExp().WaitForClientTasks();
    EXPECT_EQ(Scalar(sites), before) << LogTail();
}

// The site grid's 备份 writes all its sites into one SPIDERSITE_ITEM, 采集's 备份站点 one item a
// site with its sheet beside it: each restore read only its own form and brought back the first
// site of the other's.
TEST_F(NewsEntriesRoadTest, EachRestoreReadsTheBackupsOfBoth) {
    const std::filesystem::path list = m_folder.path() / "list.dat";
    const std::string bytes = SiteListFile(2)
                                  .Entry(L"http://127.0.0.1:9/a/", L"省政府网", L"")
                                  .Entry(L"http://127.0.0.1:9/b/", L"市政府网", L"")
                                  .bytes;
    std::ofstream(list, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_host.openPath = CString::FromUtf8(list.string().c_str());
    ASSERT_TRUE(Done(RunActInst(kRestoreSiteList, {})));
    m_app.GetSpiderClientExp().WaitForClientTasks();
    const CString ids = CString::FromUtf8(Scalar("SELECT GROUP_CONCAT(SITEID) FROM SYSSPIDERSITE").c_str());
    const std::string sites =
        "SELECT GROUP_CONCAT(SITENAME || '|' || SITEURL || '|' || SHEETID, ';') FROM (SELECT * FROM "
        "SYSSPIDERSITE ORDER BY SITEURL)";
    const std::string before = Scalar(sites);
    ASSERT_EQ(before, "省政府网|http://127.0.0.1:9/a/|3001;市政府网|http://127.0.0.1:9/b/|3001") << LogTail();
    auto settle = [this] {
        m_app.GetSpiderClientExp().WaitForClientTasks();
        GetSpiderModExp()->WaitForJobs();
    };

    struct Backup {
        const char* name;
        int act;
        const wchar_t* idsKey;
        std::filesystem::path file;
    } backups[] = {{"采集's 备份站点", kBackupSites, L"SPIDERSITEIDS", m_folder.path() / "menu.dat"},
                   {"the site grid's 备份", kGridBackup, L"SELECTEDINSTIDS", m_folder.path() / "grid.dat"}};
    for (const Backup& backup : backups) {
        m_host.savePath = CString::FromUtf8(backup.file.string().c_str());
        ASSERT_TRUE(Done(RunActInst(backup.act, {{backup.idsKey, ids}}))) << backup.name;
        settle();
        ASSERT_TRUE(std::filesystem::exists(backup.file)) << backup.name << "\n" << LogTail();
    }
    struct Restore {
        const char* name;
        int act;
    } restores[] = {{"恢复站点", kRestoreSites}, {"the site grid's 恢复备份", kGridRestore}};
    for (const Backup& backup : backups) {
        for (const Restore& restore : restores) {
            SCOPED_TRACE(std::string(restore.name) + " of " + backup.name);
            ASSERT_EQ(sqlite3_exec(m_appDb, "DELETE FROM SYSSPIDERSITE", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            m_host.openPath = CString::FromUtf8(backup.file.string().c_str());
            ASSERT_TRUE(Done(RunActInst(restore.act, {})));
            settle();
            EXPECT_EQ(Scalar(sites), before) << LogTail();
        }
    }
}

}  // namespace

// Forum templates and subscriptions on the shipped configuration, as 工具 → 论坛模板 runs them: the
// grid menu's 新建模板 (act instance 3071) with the wizard answered by the test, the subscription
// card's 订阅 (3076) on a loopback forum, and its boards gathered by 采集 (1041).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include <string>
#include <vector>

#include "GatheringRoadWorld.h"
#include "OrvoAppLib/OXHeadlessGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"
#include "OvSpiderMod/siterule/OXMatch.h"
#include "OvSpiderMod/siterule/OXMatchBBSItem.h"

namespace {

// 论坛模板's grid menu: 新建模板, and the subscription card's 订阅.
constexpr int kNewForumTemplate = 3071;
constexpr int kSubscribeForum = 3076;
// The site grid's 采集 of the chosen sites.
constexpr int kGatherSelected = 1041;
// The shipped thread and reply sheets.
constexpr int kThreadSheet = 10101;
constexpr int kReplySheet = 10102;
// 工具 → 论坛模板's grid.
constexpr int kTemplateGrid = 3005;

// The forum's index: two boards, the software named in its footer.
const char* const kForumIndex =
    "<html><body><table><tr><td><h2><a href=\"/board/1\">Tech</a></h2></td></tr>"
    "<tr><td><h2><a href=\"/board/2\">Chat</a></h2></td></tr></table>"
    "<div id=\"footer\">Powered by <a href=\"http://x\">Discuz!</a></div></body></html>";

class ForumTemplateRoadTest : public GatheringRoadWorld {
protected:
    // The wizard answered as a user fills it for the forum above (a thread page's posts cut at
    // "</div>", the opening post's title and text into the sheet, each reply's text into the
    // sub-sheet with its opening post's record); the boards dialog ticks every board; boxes kept.
    class ForumHost : public COXHeadlessGuiHost {
    public:
        int RunSiteWizard(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode, int resPos, int,
                          const wchar_t*, const wchar_t*, int, int) override {
            wizardMode = mode;
            IComClientObject* metadata = GetClientObject();
            IResObject* sheet =
                metadata ? metadata->GetResObject(site->GetSYSRESID(), resPos, nullptr) : nullptr;
            ISysTableFields* fields = sheet ? sheet->GetTableFields() : nullptr;
            CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
            gatheringFields = 0;
            for (INT_PTR i = 0; list && i < list->GetSize(); ++i)
                if ((*list)[i] && COXStringHelper::ParseBOOL((*list)[i]->GetProp(L"SPIDERFLAG")))
                    ++gatheringFields;
            if (!templ)
                return 0;
            templ->SetTemplName(L"Discuz 7");
            SpiderObjects::COXMatch match;
            match.m_strPreFix = L"Powered by <a";
            match.m_strSubFix = L"</a>";
            match.m_strMatchVal = L"Discuz!";
            templ->GetMatchRulesA().Add(match);
            auto* item = new SpiderObjects::COXMatchBBSItem;
            item->SetMatchPreFix(L"<h2><a");
            item->SetMatchSubFix(L"</a>");
            item->SetTitlePreFix(L"<a");
            item->SetTitleSubFix(L"</a>");
            item->SetIncTitlePreFix(1);
            item->SetURLPreFix(L"href=\"");
            item->SetURLSubFix(L"\"");
            templ->GetItemRules().Add(item);
            site->SetSiteName(L"Tech");
            site->SetNeedLogin(0);
            site->SetExtractHrefBlockKeyword(L"/thread/");
            site->SetRecordSeprater(L"</div>");
            auto field = [&](const wchar_t* name, int sheetId, const wchar_t* prefix, const wchar_t* suffix) {
                ISpiderSiteField* rule = site->AddSiteField(name, 0, sheetId);
                rule->SetExtractFieldMethod(2);
                rule->SetExtractParam1(prefix);
                rule->SetExtractParam2(suffix);
            };
            field(L"TITLE", site->GetSYSRESID(), L"<h2>", L"</h2>");
            field(L"CONTENT", site->GetSYSRESID(), L"<p>", L"</p>");
            field(L"CONTENT", site->GetSubSheetID(), L"<p>", L"</p>");
            ISpiderSiteField* parent = site->AddSiteField(L"THREADID", 0, site->GetSubSheetID());
            parent->SetExtractFieldMethod(5);
            parent->SetExtractParam1(L"19");
            return 1;
        }
        int SelectForumBoards(COXRecordSet* rows) override {
            boardsOffered = rows ? rows->GetCount() : 0;
            for (int r = 0; r < boardsOffered; ++r)
                rows->GetAt(r)->SetAt(L"SELECTED", L"1");
            return 1;
        }
        int MessageBox(HWND, const wchar_t* text, const wchar_t*, unsigned int) override {
            boxes.push_back(text ? text : L"");
            return IDOK;
        }
        int wizardMode = -1;
        int gatheringFields = 0;
        int boardsOffered = -1;
        std::vector<CString> boxes;
    };

    void SetUp() override {
        GatheringRoadWorld::SetUp();
        if (HasFatalFailure())
            return;
        StartWithDatabase();
        if (HasFatalFailure())
            return;
        m_app.SetGuiHost(&m_host);
    }
    void TearDown() override {
        GatheringRoadWorld::TearDown();
        m_app.SetGuiHost(nullptr);
    }
    // The first value of the query on the configuration database; "" without a row.
    std::string ConfigScalar(const std::string& sql) {
        sqlite3* config = nullptr;
        const std::string file =
            (m_folder.path() / "config" / (m_app.GetAppFileName().ToUtf8().GetString() + std::string(".dll")))
                .string();
        std::string value;
        if (sqlite3_open_v2(file.c_str(), &config, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(config, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(config);
        return value;
    }
    static std::string ErrorText(const CString& answer) {
        if (answer.IsEmpty())
            return "";
        const COXXMLReturnError error(answer.GetString());
        return error.IsSuccessed() ? "" : CString(error.GetErrorString()).ToUtf8().GetString();
    }

    ForumHost m_host;
};

// 新建模板 saved the template's site in the configuration database, which had no sites table:
// the whole wizard was lost on "no such table: SYSSPIDERSITE". The wizard was also handed
// position 0 for the news sheet, where no sheet is served, so its field pages listed no field.
// The template grid read an empty table of the application database, so a stored template never
// showed there.
TEST_F(ForumTemplateRoadTest, ANewTemplateIsStoredWithItsSiteAndTheWizardSeesTheSheet) {
    const CString answer = RunActInst(kNewForumTemplate, {});
    EXPECT_EQ(m_host.wizardMode, 2);
    // The field pages list the sheet's gathering fields.
    EXPECT_GT(m_host.gatheringFields, 0);
    EXPECT_EQ(ErrorText(answer), "") << LogTail();
    ASSERT_EQ(ConfigScalar("SELECT TEMPLNAME FROM SYSBBSTEMPL"), "Discuz 7");
    const std::string siteId = ConfigScalar("SELECT SITEID FROM SYSBBSTEMPL");
    ASSERT_NE(siteId, "");
    EXPECT_EQ(ConfigScalar("SELECT SITENAME FROM SYSSPIDERSITE WHERE SITEID=" + siteId), "Tech");
    ISpiderObject* facade = SpiderClient::CSpiderClientExp::GetSpiderObject();
    ASSERT_NE(facade, nullptr);
    IOXSpiderSite* site = facade->ReadSpiderSiteInfo(std::stoi(siteId), 0, nullptr);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetSiteType(), 2);
    EXPECT_EQ(site->GetResAtPos(), 1);
    site->Release();
    // 论坛模板's grid reads the templates where they are stored.
    ISysDBGrid* grid = GetClientObject()->GetSysDBGrid(kTemplateGrid);
    ASSERT_NE(grid, nullptr);
    COXRecordSet rows;
    ASSERT_TRUE(GetSQLClient()->ReadQueryRecords(L"SELECT TEMPLNAME FROM SYSBBSTEMPL", &rows,
                                                 grid->GetSQLExePos(), nullptr));
    ASSERT_EQ(rows.GetCount(), 1);
    EXPECT_EQ(rows.GetAt(0)->GetValue(L"TEMPLNAME"), L"Discuz 7");
}

// The shipped configuration had no board and thread sheets to store subscribed boards in: 订阅
// always answered "系统中未配置论坛版块和贴子表单,订阅的版块无法保存". A new template's site now
// takes the shipped thread and reply sheets, the boards are stored with a site each, and a
// board's threads are gathered into the thread sheet with their replies, in page order, in the
// reply sheet.
TEST_F(ForumTemplateRoadTest, SubscribedBoardsGatherThreadsAndRepliesIntoTheShippedSheets) {
    ASSERT_EQ(ErrorText(RunActInst(kNewForumTemplate, {})), "") << LogTail();
    const std::string templateSite = ConfigScalar("SELECT SITEID FROM SYSBBSTEMPL");
    ASSERT_NE(templateSite, "");
    {
        IOXSpiderSite* site = SpiderClient::CSpiderClientExp::GetSpiderObject()->ReadSpiderSiteInfo(
            std::stoi(templateSite), 0, nullptr);
        ASSERT_NE(site, nullptr);
        EXPECT_EQ(site->GetSYSRESID(), kThreadSheet);
        EXPECT_EQ(site->GetSubSheetID(), kReplySheet);
        // The wizard found the gathering fields of both sheets.
        EXPECT_EQ(site->GetSiteFields().GetSize(), 4);
        site->Release();
    }
    CrawlTestServer forum;
    forum.Pages("forum", [](const std::string&) { return std::string(kForumIndex); });
    forum.Pages("board", [](const std::string& path) {
        const std::string n = path.substr(7);
        return "<html><body><h3><a href=\"/thread/" + n + "\">Thread " + n + "</a></h3></body></html>";
    });
    forum.Pages("thread", [](const std::string& path) {
        const std::string n = path.substr(8);
        return "<html><body><div class=\"post\"><h2>Thread " + n + " &amp; more</h2><p>Opening " + n +
               "</p></div><div class=\"post\"><p>Reply " + n + " a</p></div><div class=\"post\"><p>Reply " +
               n + " b</p></div></body></html>";
    });
    const CString answer = RunActInst(kSubscribeForum, {{L"BBSFORUMURL", forum.WUrl("/forum/index.html")}});
    EXPECT_EQ(ErrorText(answer), "") << LogTail();
    EXPECT_EQ(m_host.boardsOffered, 2);
    EXPECT_TRUE(m_host.boxes.empty());
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(FORUMNAME, ',') FROM (SELECT FORUMNAME FROM SYSBBSFORUM ORDER BY "
                     "FORUMID)"),
              "Tech,Chat");
    const std::string sites = Scalar(
        "SELECT GROUP_CONCAT(SITEID, ',') FROM SYSSPIDERSITE WHERE SITENAME IN "
        "('Tech', 'Chat')");
    ASSERT_EQ(std::count(sites.begin(), sites.end(), ','), 1) << sites;

    const CString started =
        RunActInst(kGatherSelected, {{L"SELECTEDINSTIDS", CString::FromUtf8(sites.c_str())}});
    EXPECT_EQ(ErrorText(started), "");
    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM BBSREPLY", "4")) << LogTail();
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(TITLE || '|' || CONTENT, ',') FROM (SELECT TITLE, CONTENT FROM "
                     "BBSTHREAD ORDER BY TITLE)"),
              "Thread 1 & more|Opening 1,Thread 2 & more|Opening 2");
    // Each reply names its opening post; a thread's replies keep the page's order.
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(R.CONTENT, ',') FROM (SELECT R.CONTENT FROM BBSREPLY R JOIN "
                     "BBSTHREAD T ON T.RECID = R.THREADID ORDER BY T.TITLE, R.RECID) R"),
              "Reply 1 a,Reply 1 b,Reply 2 a,Reply 2 b");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BBSTHREAD WHERE URLADDR = '" + forum.Url("/thread/1") + "'"), "1");
    // A reply carries its thread page's address, hash, site and board, its own sheet and the time
    // it was gathered, as its opening post does.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BBSREPLY R JOIN BBSTHREAD T ON T.RECID = R.THREADID WHERE "
                     "R.URLADDR = T.URLADDR AND R.URLHASH = T.URLHASH AND R.SITEID = T.SITEID AND "
                     "R.ITEMID = T.ITEMID AND R.SHEETID = " +
                     std::to_string(kReplySheet) + " AND LENGTH(R.ADDDATETIME) = 19"),
              "4");
}

}  // namespace

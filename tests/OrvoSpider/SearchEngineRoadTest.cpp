// Gathering by search engine on the shipped configuration, as a user reaches it: 文件 → 新建其他站点
// → 搜索引擎 (act instance 8900) with the wizard answered by the test, then 采集 → 搜索引擎采集's card:
// its engine grid (8900) read where the engines are kept, 创建站点 (8903) with a keyword and a
// channel, and the sites it made gathered from two loopback engines, one UTF-8 and one GBK, each
// with a second result page.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "GatheringRoadWorld.h"
#include "OrvoAppLib/OXHeadlessGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"

namespace {

// 文件 → 新建其他站点 → 搜索引擎, 采集 → 搜索引擎采集's card, its 创建站点 and its engine grid.
constexpr int kNewSearchEngine = 8900;
constexpr int kSearchCard = 8901;
constexpr int kCreateSearchSites = 8903;
constexpr int kEngineGrid = 8900;
// The site grid's 采集选中站点.
constexpr int kGatherSelected = 1041;
// The news sheet.
constexpr int kNewsSheet = 3001;

const std::string kKeywordUtf8 = "城市 交通";

// One engine as the user fills the wizard's search-engine page and the pages after it.
struct EngineForm {
    const wchar_t* name;
    std::string queryPath;  // the query template's path, "@KEYWORDS@" in it
    int encodeMethod;       // of the parameter KEYWORDS
};

class SearchEngineRoadTest : public GatheringRoadWorld {
protected:
    class EngineHost : public COXHeadlessGuiHost {
    public:
        int RunSiteWizard(IOXSpiderSite* site, SpiderObjects::COXBBSTempl*, int mode, int, int,
                          const wchar_t*, const wchar_t*, int, int) override {
            modes.push_back(mode);
            if (!form || !site)
                return 0;
            site->SetSiteName(form->name);
            site->SetProp(L"EngineURL", CString::FromUtf8(server->Url("/").c_str()));
            site->SetSiteURL(CString::FromUtf8(server->Url(form->queryPath).c_str()));
            site->SetSYSRESID(kNewsSheet);
            site->SetResAtPos(1);
            site->SetMaxSpiderDepth(3);
            site->SetProp(L"UnmatchURLFilterAction", L"1");
            auto* param = dynamic_cast<ISiteSearchParam*>(GetAppInterface()->CreateRuntimeObj(6013));
            if (param) {
                param->SetParamName(L"KEYWORDS");
                param->SetParamValue(L"测试");
                param->SetEncodeMethod(form->encodeMethod);
                site->GetSiteSearchParams().Add(param);
            }
            if (auto* filter = dynamic_cast<ISpiderURLFilter*>(GetAppInterface()->CreateRuntimeObj(6006))) {
                COXObject row;
                row.SetAt(L"FilterPosition", L"0");
                row.SetAt(L"FilterOperater", L"0");
                row.SetAt(L"FilterKeywords", L"hit");
                row.SetAt(L"FilterAction", L"2");
                filter->InitProps(&row);
                site->GetURLFilters().Add(filter);
            }
            for (auto [name, prefix, suffix] :
                 {std::tuple{L"NEWSTITLE", L"<h1>", L"</h1>"},
                  std::tuple{L"NEWSCONTENT", L"<div class=\"body\">", L"</div>"}}) {
                ISpiderSiteField* field = site->AddSiteField(name, 0, kNewsSheet);
                field->SetExtractFieldMethod(2);
                field->SetExtractParam1(prefix);
                field->SetExtractParam2(suffix);
            }
            return 1;
        }
        int MessageBox(HWND, const wchar_t* text, const wchar_t*, unsigned int) override {
            boxes.push_back(text ? text : L"");
            return IDOK;
        }
        const EngineForm* form = nullptr;
        const CrawlTestServer* server = nullptr;
        std::vector<int> modes;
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
        m_host.server = &m_engines;
        ServeEngines();
    }
    void TearDown() override {
        if (m_started)
            m_app.GetSpiderClientExp().WaitForClientTasks();
        GatheringRoadWorld::TearDown();
        m_app.SetGuiHost(nullptr);
    }

    // A result page: its hits, and a link to the next page when there is one. Hits are found only
    // for the keyword as the engine's own encoding sends it.
    static std::string ResultPage(const std::string& hitPath, int first, int last, const std::string& next) {
        std::string items;
        for (int n = first; n <= last; ++n)
            items +=
                "<li><a href='" + hitPath + std::to_string(n) + "'>hit " + std::to_string(n) + "</a></li>";
        return "<html><body><ul>" + items + "</ul>" +
               (next.empty() ? "" : "<div class='pages'><a href='" + next + "'>page 2</a></div>") +
               "</body></html>";
    }
    void ServeEngines() {
        // UTF-8: /utf8?q=<UTF-8, URL-encoded>&page=N; hits /utf8hit/N.
        m_engines.Handle("utf8", [](const httplib::Request& request, httplib::Response& response) {
            std::string page = "<html><body>nothing found</body></html>";
            if (request.get_param_value("q") == kKeywordUtf8)
                page = request.get_param_value("page") == "2"
                           ? ResultPage("/utf8hit/", 3, 3, "")
                           : ResultPage(
                                 "/utf8hit/", 1, 2,
                                 "/utf8?q=" + httplib::detail::encode_query_param(kKeywordUtf8) + "&page=2");
            response.set_content(page, "text/html; charset=utf-8");
        });
        m_engines.Pages("utf8hit", [](const std::string& path) {
            const std::string n = path.substr(9);
            return "<html><head><meta charset=\"utf-8\"></head><body><h1>城市新闻 " + n +
                   "</h1><div class=\"body\"><p>第 " + n + " 条城市交通新闻的正文。</p></div></body></html>";
        });
        // GBK: /gbk?wd=<GBK, URL-encoded>&p=N; pages and hits in GBK.
        m_engines.Handle("gbk", [](const httplib::Request& request, httplib::Response& response) {
            std::string page = "<html><body>nothing found</body></html>";
            if (request.get_param_value("wd") == Gbk(kKeywordUtf8))
                page = request.get_param_value("p") == "2"
                           ? ResultPage("/gbkhit/", 2, 2, "")
                           : ResultPage("/gbkhit/", 1, 1,
                                        "/gbk?wd=" + httplib::detail::encode_query_param(Gbk(kKeywordUtf8)) +
                                            "&p=2");
            response.set_content(page, "text/html; charset=gbk");
        });
        m_engines.Handle("gbkhit", [](const httplib::Request& request, httplib::Response& response) {
            const std::string n = request.path.substr(8);
            response.set_content(
                Gbk("<html><head><meta charset=\"gbk\"></head><body><h1>交通快讯 " + n +
                    "</h1><div class=\"body\"><p>第 " + n + " 条交通快讯的正文。</p></div></body></html>"),
                "text/html; charset=gbk");
        });
    }
    static std::string Gbk(const std::string& utf8) {
        // The ANSI code page is GB18030, which writes these characters as GBK does.
        return WideToAnsi(Utf8ToWide(utf8));
    }

    // The engines' grid answers as the card's grid does: every row read by its statement where it
    // reads it, all of them chosen.
    CString ChosenEngines() {
        ISysDBGrid* grid = GetClientObject()->GetSysDBGrid(kEngineGrid);
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return CString();
        COXRecordSet rows;
        EXPECT_TRUE(
            GetSQLClient()->ReadQueryRecords(grid->GetGridSQL(), &rows, grid->GetSQLExePos(), nullptr));
        CArray<COXObject*, COXObject*> taken;
        for (int r = 0; r < rows.GetCount(); ++r)
            taken.Add(rows.GetAt(r));
        COXXMLResult result;
        result.FillWithProps(taken, L"RECORD", 1);
        COXObject values;
        values.SetAt(L"SELECTEDPROPERTIES", result.GetDoc());
        return values.ToXML();
    }
    static ::testing::AssertionResult Done(const CString& answer) {
        if (answer.IsEmpty() || COXXMLReturnError(answer.GetString()).IsSuccessed())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << answer.ToUtf8().GetString();
    }
    std::string AddChannel() {
        EXPECT_EQ(
            sqlite3_exec(m_appDb,
                         "INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID, LEGENDID, ITEMORDER) "
                         "VALUES(100000, 0, '搜索', 3001, 62, 1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        return "100000";
    }

    EngineHost m_host;
    CrawlTestServer m_engines;
};

// 采集 → 搜索引擎采集 ran the action without a card: it always answered "请输入一个或多个采集关键词",
// and nothing opened the wizard in search-engine mode, so no engine could be defined and nothing
// could be gathered by search. Now engines are made from 文件's menu and kept where the card's grid
// reads them; the card's 创建站点 makes one site per engine for the keyword in the channel's sheet,
// and those sites gather every hit of both result pages, the keyword sent in each engine's
// encoding.
TEST_F(SearchEngineRoadTest, EnginesDefinedFromTheMenuGatherTheHitsOfAKeywordChosenOnTheCard) {
    ISysActInst* card = GetClientObject()->GetSysActInst(kSearchCard);
    ASSERT_NE(card, nullptr);
    COXObject cardParams;
    card->GetParams(&cardParams);
    EXPECT_EQ(cardParams.GetValue(L"PAM_SYSCARDID"), L"8900");

    const EngineForm forms[] = {{L"本地搜索", "/utf8?q=@KEYWORDS@&page=1", 3},
                                {L"国标搜索", "/gbk?wd=@KEYWORDS@", 4}};
    for (const EngineForm& form : forms) {
        m_host.form = &form;
        ASSERT_TRUE(Done(RunActInst(kNewSearchEngine, {}))) << LogTail();
    }
    EXPECT_EQ(m_host.modes, (std::vector<int>{1, 1}));
    // Engines are no gathering sites of their own.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE"), "0");

    const std::string channel = AddChannel();
    ASSERT_TRUE(Done(RunActInst(kCreateSearchSites, {{L"KEYWORDS", CString::FromUtf8(kKeywordUtf8.c_str())},
                                                     {L"KEYWORDSFILE", L""},
                                                     {L"SPIDERITEMID", CString::FromUtf8(channel.c_str())},
                                                     {L"ENGINES", ChosenEngines()}})))
        << LogTail();
    EXPECT_EQ(
        Scalar("SELECT group_concat(SITENAME || '|' || SHEETID || '|' || ITEMID, ';') FROM (SELECT * FROM "
               "SYSSPIDERSITE ORDER BY SITEID)"),
        "本地搜索 城市 交通|3001|" + channel + ";国标搜索 城市 交通|3001|" + channel);

    const std::string ids = Scalar("SELECT group_concat(SITEID) FROM SYSSPIDERSITE");
    ASSERT_TRUE(Done(RunActInst(kGatherSelected, {{L"SELECTEDINSTIDS", CString::FromUtf8(ids.c_str())}})));
    ASSERT_TRUE(WaitFor("SELECT COUNT(*) FROM SYSSPIDERSITE WHERE SPIDERSTATUS=3", "2"))
        << Scalar(
               "SELECT group_concat(SPIDERSTATUS || '|' || SPIDERCOUNT || '|' || IFNULL(ENABLEFLAG, 'null'), "
               "';') FROM SYSSPIDERSITE")
        << " requests " << m_engines.Total() << " log:\n"
        << LogTail();
    EXPECT_EQ(
        Scalar("SELECT group_concat(NEWSTITLE, ';') FROM (SELECT NEWSTITLE FROM NEWS ORDER BY NEWSTITLE)"),
        "交通快讯 1;交通快讯 2;城市新闻 1;城市新闻 2;城市新闻 3")
        << LogTail();
    EXPECT_EQ(m_engines.Count("/utf8hit/3"), 1);
    EXPECT_EQ(m_engines.Count("/gbkhit/2"), 1);
    EXPECT_TRUE(m_host.boxes.empty());
}

}  // namespace

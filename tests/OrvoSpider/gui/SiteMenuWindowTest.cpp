// The site grid's menu of the shipped configuration under Xvfb: each item, chosen after a real right
// click on a site's row, does what its name says; 属性 shows the site in a card that 关闭 closes. So
// does each task of the site page's tasks pane.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "AppWindowWorld.h"
#include "MarkerSiteRule.h"
#include "OvAppGuiMod/cards/OXTaskPanelContainer.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/WebSpiderURLFilter.h"

namespace {

using namespace appworld;

// What the card's elements show, "|" between: edit boxes, lists and the labels of the rest.
std::string ShownValues(wxWindow* card) {
    std::string text;
    Walk(card, [&](wxWindow* window) {
        wxString value;
        if (auto* edit = dynamic_cast<wxTextCtrl*>(window))
            value = edit->GetValue();
        else if (auto* combo = dynamic_cast<wxComboBox*>(window))
            value = combo->GetValue();
        else if (auto* choice = dynamic_cast<wxChoice*>(window))
            value = choice->GetStringSelection();
        else if (auto* label = dynamic_cast<wxControl*>(window))
            value = label->GetLabel();
        else
            return;
        text += std::string(value.utf8_str()) + "|";
    });
    return text;
}

class SiteMenuWindowTest : public AppWindowWorld {
protected:
    void SetUp() override {
        AppWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SeedConfig("site-menu-1");
    }

    // The main window with the site grid showing two stored sites, the second (id 7) chosen.
    void StartOnAStoredSite() {
        m_main = Start();
        ASSERT_NE(m_main, nullptr) << LogTail();
        ASSERT_TRUE(PumpUntil([&] {
            return (m_sites = FindWindow<GridListCtrl::COXGridListCtrl>(m_main)) != nullptr;
        })) << DescribeWindows();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db,
             "INSERT INTO SYSSPIDERSITE(SITEID, SITENAME, SITEURL, SITECODE, ENABLEFLAG, SPIDERSTATUS, "
             "LASTSPIDERTIME, SPIDERCOUNT, PAGESCANED, CREATEDATETIME) VALUES(7, 'Gathered site', "
             "'http://127.0.0.1:9/news/', 'GATHERED', 1, 3, '2026-12-15 10:20:30', 4, 12, "
             "'2026-12-01 08:00:00'), (3, 'Other site', 'http://127.0.0.1:9/other/', 'OTHER', 0, 4, "
             "'2026-11-01 00:00:00', 9, 99, '2026-10-01 00:00:00')");
        sqlite3_close(db);
        m_app->HandleActInstIDs(L"1061", nullptr, nullptr, L"CTX_SPIDERMOD");
        ASSERT_TRUE(PumpUntil([&] { return m_sites->GetNumberRows() == 2; })) << LogTail();
        ASSERT_EQ(RowShowing(m_sites, "Gathered site"), 1);
        ClickCell(m_sites, 1, 1);
        PumpSettled();
    }

    // A right click on the site's row, answered with the menu item.
    void ChooseFromMenu(const char* item, int row = 0) {
        m_host.menuAnswer = CString::FromUtf8(item);
        m_host.menuShown.clear();
        bool shown = false;
        for (int round = 0; round < 3 && !shown; ++round) {
            ClickCell(m_sites, row, 1, wxMOUSE_BTN_RIGHT);
            shown = PumpUntil([&] { return !m_host.menuShown.empty(); }, std::chrono::seconds(5));
        }
        EXPECT_TRUE(shown) << "the right click shows the site grid's menu";
        m_host.menuAnswer.Empty();
    }

    // A site of the loopback news list (title and body by markers, into the default sheet), saved
    // as the wizard saves one and shown in the site grid, chosen.
    void StartOnALoopbackSite(const CString& listUrl) {
        m_main = Start();
        ASSERT_NE(m_main, nullptr) << LogTail();
        ASSERT_TRUE(PumpUntil([&] {
            return (m_sites = FindWindow<GridListCtrl::COXGridListCtrl>(m_main)) != nullptr;
        })) << DescribeWindows();
        auto* facade = dynamic_cast<ISpiderObject*>(m_app->QueryInterface(L"GUID_OVSPIDEROBJECT"));
        ASSERT_NE(facade, nullptr);
        std::unique_ptr<IOXSpiderSite, void (*)(IOXSpiderSite*)> rule(
            dynamic_cast<IOXSpiderSite*>(m_app->CreateRuntimeObj(6001)), [](IOXSpiderSite* each) {
                if (each)
                    each->Release();
            });
        ASSERT_NE(rule, nullptr);
        FillMarkerSiteRule(*rule, L"menu", L"Menu site", listUrl);
        CString error;
        ASSERT_TRUE(facade->SaveSpiderSiteInfo(rule.get(), 1, &error)) << error.ToUtf8().GetString();
        m_app->HandleActInstIDs(L"1061", nullptr, nullptr, L"CTX_SPIDERMOD");
        ASSERT_TRUE(PumpUntil([&] { return m_sites->GetNumberRows() == 1; })) << LogTail();
        ClickCell(m_sites, 0, 1);
        PumpSettled();
    }

    std::string Site(const std::string& column) {
        return Scalar(AppDbPath(), "SELECT " + column + " FROM SYSSPIDERSITE");
    }

    COXMDIFrameWnd* m_main = nullptr;
    GridListCtrl::COXGridListCtrl* m_sites = nullptr;
};

// 属性 opened an empty 站点属性 card that nothing closed: it named no site and its fields made no
// element. It shows the site right-clicked (not the grid's first), read-only, and 关闭 closes it.
TEST_F(SiteMenuWindowTest, PropertiesShowTheSiteAndClose) {
    StartOnAStoredSite();
    ASSERT_FALSE(HasFatalFailure());
    std::string shown;
    bool closed = false;
    bool editable = false;
    DriveDialog driver([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("站点属性"); },
                       [&](wxDialog* card) {
                           PumpSettled();
                           shown = ShownValues(card);
                           Walk(card, [&](wxWindow* window) {
                               if (auto* edit = dynamic_cast<wxTextCtrl*>(window))
                                   editable = editable || edit->IsEditable();
                           });
                           Screenshot(card, L"site-properties.png");
                           Click(FindButton(card, wxString::FromUTF8("关闭")));
                           closed = !card->IsModal();
                       });
    ChooseFromMenu("属性(&P)", 1);
    ASSERT_TRUE(PumpUntil([&] { return driver.done; })) << "the card opened; " << DescribeWindows();
    for (const char* value : {"Gathered site", "http://127.0.0.1:9/news/", "GATHERED", "启用", "完成",
                              "2026-12-15 10:20:30", "|4|", "|12|", "2026-12-01 08:00:00", "名称:", "地址:"})
        EXPECT_NE(shown.find(value), std::string::npos) << value << " in " << shown;
    EXPECT_EQ(shown.find("Other site"), std::string::npos) << "the site right-clicked: " << shown;
    EXPECT_FALSE(editable) << "the card changes nothing";
    EXPECT_TRUE(closed) << "关闭 closes the card";
}

// A news list linking two articles.
class NewsList {
public:
    NewsList() {
        m_server.Pages("list", [](const std::string&) {
            return std::string(
                "<html><head><meta charset=\"utf-8\"><title>List</title></head><body>"
                "<a href=\"/article/1\">One</a> <a href=\"/article/2\">Two</a></body></html>");
        });
        m_server.Pages("article", [](const std::string& path) {
            return "<html><head><meta charset=\"utf-8\"><title>a</title></head><body><h1>Article " +
                   path.substr(path.size() - 1) + "</h1><div class=\"body\">Body.</div></body></html>";
        });
    }
    CString Url(const char* path) const { return m_server.WUrl(path); }

private:
    CrawlTestServer m_server;
};

// What each item of the site grid's menu opens on a gathered site, answered cancelled: nothing
// is changed by them. 手工登录 opens the browser dialog, whose WebKit the web tests drive in a
// program of their own.
struct OpeningItem {
    const char* item;
    const char* opens;
};
constexpr OpeningItem kOpeningItems[] = {
    {"修改(&M)", "dialog:"},
    {"属性(&P)", "dialog:站点属性"},
    {"备份(&B)...", "save"},
    {"恢复备份(&R)...", "open"},
    {"删除(&D)", "box:您确实想要删除所有选中的站点吗？"},
};

// The site grid's menu on a site, by mouse: 采集 gathers it, and says why not when the site is
// disabled; the items that open a window open theirs and, cancelled, change nothing; 停用 and 启用
// store and show the flag; 刷新 reads the sites again; 删除, answered yes, deletes the site.
TEST_F(SiteMenuWindowTest, EveryItemOfTheSiteGridsMenuDoesWhatItSays) {
    NewsList site;
    StartOnALoopbackSite(site.Url("/list"));
    ASSERT_FALSE(HasFatalFailure());

    ChooseFromMenu("采集(&G)");
    EXPECT_TRUE(PumpUntil([&] { return Site("SPIDERCOUNT") == "1" && Site("SPIDERSTATUS") == "3"; },
                          std::chrono::seconds(60)))
        << "the site was gathered; log:\n"
        << LogTail();
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS"), "2");

    {
        OpenedLog log(m_host);
        for (const OpeningItem& row : kOpeningItems) {
            SCOPED_TRACE(row.item);
            ClickCell(m_sites, 0, 1);
            log.Begin();
            ChooseFromMenu(row.item);
            const std::string opened = log.Opened();
            EXPECT_EQ(opened.rfind(row.opens, 0), 0u) << opened;
        }
    }
    EXPECT_EQ(m_sites->GetNumberRows(), 1);
    EXPECT_EQ(Site("SITENAME"), "Menu site");

    const int enabledCol = 3;
    struct FlagItem {
        const char* item;
        const char* flag;
        const char* shown;
    };
    for (const FlagItem& row : {FlagItem{"停用(&S)", "0", "停用"}, FlagItem{"启用(&E)", "1", "启用"}}) {
        SCOPED_TRACE(row.item);
        ClickCell(m_sites, 0, 1);
        ChooseFromMenu(row.item);
        EXPECT_TRUE(PumpUntil([&] { return Site("ENABLEFLAG") == row.flag; })) << LogTail();
        EXPECT_TRUE(PumpUntil([&] {
            return m_sites->GetCellValue(0, enabledCol) == wxString::FromUTF8(row.shown);
        })) << m_sites->GetCellValue(0, enabledCol).utf8_str();
    }

    // 采集 on a disabled site gathered nothing and said nothing.
    ClickCell(m_sites, 0, 1);
    ChooseFromMenu("停用(&S)");
    ASSERT_TRUE(PumpUntil([&] { return Site("ENABLEFLAG") == "0"; })) << LogTail();
    {
        OpenedLog log(m_host);
        ClickCell(m_sites, 0, 1);
        log.Begin();
        ChooseFromMenu("采集(&G)");
        EXPECT_EQ(log.Opened(), "box:选中的站点已停用，请先启用站点再采集 | ");
    }
    EXPECT_EQ(Site("SPIDERCOUNT"), "1");
    EXPECT_EQ(Site("SPIDERSTATUS"), "3");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
    Exec(db, "UPDATE SYSSPIDERSITE SET SITENAME = 'Renamed elsewhere'");
    sqlite3_close(db);
    ClickCell(m_sites, 0, 1);
    ChooseFromMenu("刷新(&F)");
    EXPECT_TRUE(PumpUntil([&] { return RowShowing(m_sites, "Renamed elsewhere") == 0; }))
        << "刷新 reads the sites again";

    {
        QuestionAnswers yes(true);
        ClickCell(m_sites, 0, 1);
        ChooseFromMenu("删除(&D)");
        EXPECT_TRUE(PumpUntil([&] { return m_sites->GetNumberRows() == 0; })) << LogTail();
    }
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSSPIDERSITE"), "0");
}

// What each task of the tasks pane that opens a window opens, answered cancelled.
constexpr OpeningItem kOpeningTasks[] = {
    {"新建站点", "dialog:新建站点-配置向导"},
    {"网站新闻站点", "dialog:"},
    {"恢复站点", "open"},
    {"采集到期站点", "window:"},
    {"表单管理", "window:采集表单"},
};

// The tasks pane on a site: 采集全部启用站点 gathers it; the tasks that open a window open theirs and
// change nothing; 停止采集 without a run does nothing; 新闻记录 opens the records gathered.
TEST_F(SiteMenuWindowTest, EveryTaskOfTheTasksPaneDoesWhatItSays) {
    NewsList site;
    StartOnALoopbackSite(site.Url("/list"));
    ASSERT_FALSE(HasFatalFailure());
    auto* pane = FindWindow<TaskBarPanel::COXTaskPanelContainer>(m_main);
    ASSERT_NE(pane, nullptr) << DescribeWindows();

    Click(FindButton(pane, wxString::FromUTF8("采集全部启用站点")));
    EXPECT_TRUE(PumpUntil([&] { return Site("SPIDERCOUNT") == "1" && Site("SPIDERSTATUS") == "3"; },
                          std::chrono::seconds(60)))
        << "the site was gathered; log:\n"
        << LogTail();
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS"), "2");

    {
        OpenedLog log(m_host);
        for (const OpeningItem& row : kOpeningTasks) {
            SCOPED_TRACE(row.item);
            log.Begin();
            Click(FindButton(pane, wxString::FromUTF8(row.item)));
            const std::string opened = log.Opened();
            EXPECT_EQ(opened.rfind(row.opens, 0), 0u) << opened;
        }
    }
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSSPIDERSITE"), "1");

    Click(FindButton(pane, wxString::FromUTF8("停止采集")));
    PumpSettled();
    EXPECT_EQ(Site("SPIDERSTATUS"), "3");

    Click(FindButton(pane, wxString::FromUTF8("新闻记录")));
    wxAuiNotebook* book = m_main->GetNotebook();
    EXPECT_TRUE(PumpUntil([&] { return book->GetPageCount() == 2 && book->GetSelection() == 1; }))
        << DescribeWindows();
    EXPECT_TRUE(PumpUntil([&] { return FindGridShowing("Article 1") && FindGridShowing("Article 2"); }))
        << DescribeWindows();
}

}  // namespace

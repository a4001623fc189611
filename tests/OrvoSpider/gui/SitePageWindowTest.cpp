// The site page of the shipped configuration under Xvfb: the common-tasks pane left of the site
// grid, and its 网站新闻站点 task opening the web-news-site card with the site address panel made
// in place by its act; a site made while another page is the active tab is in the site grid when
// the user comes back; 从 Excel 导入站点 on a workbook, its columns chosen in the import dialog,
// making news sites under a group of the news sheet, and in the site grid when it is done; sites
// restored from a site list or a backup (文件's menu, the site grid's 恢复备份) are in the site grid
// and a popup says how many came back and how many were not, as sites already there; links chosen
// in a page gathered by 采集选定链接; a new user's
// news site made on the card in the shipped channel, or in a channel made from the card, gathered
// and its records shown; channels made, renamed, deleted and kept in or out of 定时采集 from the
// tree's menu.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <xlsxwriter.h>
// After msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../SiteListFile.h"
#include "AppWindowWorld.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/OXTimerScheduler.h"
#include "OrvoAppLib/wx/OXPopupWindow.h"
#include "OvAppGuiMod/cards/OXTaskPanelContainer.h"
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteURLItemDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteWizardSheet.h"

namespace {

using namespace appworld;
using SpiderRuleCfg::CWebSiteURLItemDlg;
using SpiderRuleCfg::CWebSiteWizardSheet;
using TaskBarPanel::COXTaskPanelContainer;

// Answers message boxes with OK and keeps their texts; runs the steps inside the modal loop of
// the first other dialog, with the site address panel it holds, then closes it when they leave it
// open.
class CardDriver : public DriveDialog {
public:
    explicit CardDriver(std::function<void(wxDialog*, CWebSiteURLItemDlg*)> steps)
        : DriveDialog([](wxDialog*) { return true; },
                      [steps = std::move(steps)](wxDialog* dialog) {
                          steps(dialog, FindWindow<CWebSiteURLItemDlg>(dialog));
                      }) {}
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog)) {
            boxes.push_back(std::string(box->GetMessage().utf8_str()));
            return wxID_OK;
        }
        return DriveDialog::Enter(dialog);
    }
    std::vector<std::string> boxes;
};

// Answers every message box with Yes (OK for a box without it) and keeps its text.
class YesToEveryBox : public wxModalDialogHook {
public:
    YesToEveryBox() { Register(); }
    ~YesToEveryBox() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        texts.push_back(std::string(box->GetMessage().utf8_str()));
        return wxID_YES;
    }
    void Exit(wxDialog*) override {}
    std::vector<std::string> texts;
};

// A loopback news site: a front page linking two articles.
class NewsFrontPage {
public:
    NewsFrontPage() {
        m_server.Pages("front", [](const std::string&) {
            return std::string(
                "<html><head><meta charset=\"utf-8\"><title>Loopback News</title></head><body><ul>"
                "<li><a href=\"/article/1\">Gathered article 1</a></li>"
                "<li><a href=\"/article/2\">Gathered article 2</a></li></ul></body></html>");
        });
        m_server.Pages("article", [](const std::string& path) {
            const std::string n = path.substr(9);
            return "<html><head><meta charset=\"utf-8\"><title>Gathered article " + n +
                   "</title></head><body><h1>Gathered article " + n + "</h1><div><p>" + std::string(40, 'x') +
                   " the body of gathered article " + n + ", long enough to be one.</p><p>" +
                   std::string(40, 'y') + " its second paragraph.</p></div></body></html>";
        });
    }
    wxString Url() const { return wxString::FromUTF8(m_server.Url("/front/").c_str()); }
    int FrontPageFetches() const { return m_server.Count("/front/"); }

private:
    CrawlTestServer m_server;
};

// The card's channel list: its entries and the chosen one, "|" between, the chosen one last.
std::string ChannelList(wxDialog* card) {
    auto* list = FindWindow<wxChoice>(card);
    if (!list)
        return "no list";
    std::string text;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        text += std::string(list->GetString(i).utf8_str()) + "|";
    return text + "chosen " + std::string(list->GetStringSelection().utf8_str());
}

// The text of the site address panel's edit box.
std::string PanelText(CWebSiteURLItemDlg* panel, int id) {
    auto* edit = panel ? dynamic_cast<wxTextCtrl*>(panel->FindControl(id)) : nullptr;
    return edit ? std::string(edit->GetValue().utf8_str()) : std::string("no edit");
}

// Types the address into the card's site address panel and, with fetch, fetches the page as the
// user does, until the page's title is the site's name.
void TypeAddress(CWebSiteURLItemDlg* panel, const wxString& url, bool fetch) {
    ASSERT_NE(panel, nullptr) << DescribeWindows();
    auto* address = dynamic_cast<wxTextCtrl*>(panel->FindControl(CWebSiteURLItemDlg::kAddress));
    ASSERT_NE(address, nullptr);
    address->SetValue(url);
    if (!fetch)
        return;
    Click(dynamic_cast<wxButton*>(panel->FindControl(CWebSiteURLItemDlg::kFetch)));
    EXPECT_TRUE(PumpUntil([panel] { return !PanelText(panel, CWebSiteURLItemDlg::kName).empty(); }))
        << "the page was fetched";
}

class SitePageWindowTest : public AppWindowWorld {
protected:
    void SetUp() override {
        AppWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SeedConfig("site-page-1");
    }

    // 采集站点's item in the tree docked on the main window's left, expanded.
    int ExpandSites(COXMDIFrameWnd* main) {
        EXPECT_TRUE(
            PumpUntil([&] { return (m_tree = FindWindow<NaveTreeCtrl::COXNaveTreeCtrl>(main)) != nullptr; }));
        const int sites = m_tree ? Child(m_tree, 0, L"采集站点") : 0;
        EXPECT_NE(sites, 0);
        if (sites)
            m_tree->Expand(sites);
        return sites;
    }

    // A right click on the channel's item under sites (found again: the tree reads 采集站点 again
    // when told the channels changed), answered with the menu item.
    void ChannelMenu(int sites, const wchar_t* channel, const wchar_t* answer) {
        int item = 0;
        ASSERT_TRUE(PumpUntil([&] { return (item = Child(m_tree, sites, channel)) != 0; })) << channel;
        m_host.menuAnswer = answer;
        wxTreeEvent click(wxEVT_TREE_ITEM_MENU, m_tree, m_tree->GetWxItem(item));
        wxRect label;
        m_tree->GetBoundingRect(m_tree->GetWxItem(item), label, true);
        click.SetPoint(label.GetPosition());
        m_tree->GetEventHandler()->ProcessEvent(click);
        m_host.menuAnswer.Empty();
    }

    NaveTreeCtrl::COXNaveTreeCtrl* m_tree = nullptr;
};

TEST_F(SitePageWindowTest, TheTasksPaneOpensTheWebNewsCardWithItsAddressPanel) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    COXTaskPanelContainer* pane = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (pane = FindWindow<COXTaskPanelContainer>(main)) != nullptr; }))
        << DescribeWindows();
    ASSERT_EQ(pane->GetGroupCount(), 3);
    // Its tasks: sites, gathering, data.
    for (const char* task : {"新建站点", "采集全部启用站点", "新闻记录"})
        EXPECT_NE(FindButton(pane, wxString::FromUTF8(task)), nullptr) << task;

    wxString shownValue;
    CardDriver driver([&](wxDialog* card, CWebSiteURLItemDlg* panel) {
        ASSERT_NE(panel, nullptr) << "the card holds the site address panel; " << DescribeWindows();
        EXPECT_TRUE(panel->IsShown());
        auto* address = dynamic_cast<wxTextCtrl*>(panel->FindControl(CWebSiteURLItemDlg::kAddress));
        ASSERT_NE(address, nullptr);
        address->SetValue("http://127.0.0.1:9/news/");
        // The panel's value is the card field's, through the hosted window's get-value message.
        shownValue = panel->GetInPlaceValue().GetString();
        // The hint under the address is shown whole, wrapped inside the panel.
        auto* hint = dynamic_cast<wxStaticText*>(panel->FindControl(CWebSiteURLItemDlg::kHint));
        ASSERT_NE(hint, nullptr);
        PumpSettled();
        wxString whole = hint->GetLabel();
        whole.Replace("\n", "");
        EXPECT_EQ(whole, wxString::FromUTF8("设置后只允许提取链接地址中包含有指定字符的信息,不填写为全部提取;"
                                            "可以同时指定多项,中间以逗号分隔,如:\"article,news\""));
        EXPECT_LE(hint->GetRect().GetRight(), panel->GetClientSize().GetWidth());
        for (const wxString& line : wxSplit(hint->GetLabel(), '\n'))
            EXPECT_LE(hint->GetTextExtent(line).GetWidth(), panel->GetClientSize().GetWidth())
                << line.utf8_str();
        Screenshot(card, L"web-news-site-card.png");
        Click(FindButton(card, wxString::FromUTF8("取消")));
    });
    Click(FindButton(pane, wxString::FromUTF8("网站新闻站点")));
    ASSERT_TRUE(PumpUntil([&] { return driver.done; })) << "the card opened; " << DescribeWindows();
    EXPECT_NE(shownValue.Find("<PAM_SITEURL>http://127.0.0.1:9/news/</PAM_SITEURL>"), wxNOT_FOUND)
        << shownValue.utf8_str();
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSSPIDERSITE"), "0") << "取消 makes no site";
}

// A site made while the record page is the active tab (the wizard's after-action tells the site
// grid through the main frame) was missing from the grid on return: the main frame asked only the
// active tab which window deals the message.
TEST_F(SitePageWindowTest, ASiteMadeWhileAnotherPageIsActiveIsInTheGridOnReturn) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* sites = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        return (sites = FindWindow<GridListCtrl::COXGridListCtrl>(main)) != nullptr;
    })) << DescribeWindows();
    PumpSettled();
    EXPECT_EQ(sites->GetNumberRows(), 0);

    COXTaskPanelContainer* pane = FindWindow<COXTaskPanelContainer>(main);
    ASSERT_NE(pane, nullptr);
    Click(FindButton(pane, wxString::FromUTF8("新闻记录")));
    wxAuiNotebook* book = main->GetNotebook();
    ASSERT_TRUE(PumpUntil([&] { return book->GetPageCount() == 2 && book->GetSelection() == 1; }))
        << "the record page is the active tab; " << DescribeWindows();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
    Exec(db,
         "INSERT INTO SYSSPIDERSITE(SITEID, SITENAME, SITEURL, ENABLEFLAG, SPIDERSTATUS, SPIDERCOUNT) "
         "VALUES(1, 'Later site', 'http://127.0.0.1:9/', 1, 0, 0)");
    sqlite3_close(db);
    // What the wizard's after-actions run once the site is stored.
    m_app->HandleActInstIDs(L"1061", nullptr, nullptr, L"CTX_SPIDERMOD");
    PumpSettled();

    book->SetSelection(0);
    EXPECT_TRUE(PumpUntil([&] { return sites->GetNumberRows() == 1; }))
        << "the site grid was read again; log:\n"
        << LogTail();
}

// 新建站点 of the tasks pane opened the wizard for a site of no group whatever channel the tree
// showed (the pane knows no group); 文件's 新建站点 filed it under the chosen one. Both hand the
// wizard the tree's current channel.
TEST_F(SitePageWindowTest, ANewSiteIsMadeInTheChannelChosenInTheTree) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    const int sites = ExpandSites(main);
    ASSERT_NE(sites, 0);
    CardDriver card([&](wxDialog* dialog, CWebSiteURLItemDlg*) {
        Retype(FindWindow<wxTextCtrl>(dialog), wxString::FromUTF8("科技"));
        Click(FindButton(dialog, wxString::FromUTF8("确定")));
    });
    ChannelMenu(sites, L"新闻", L"新建频道...");
    ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
    ASSERT_TRUE(PumpUntil([&] { return Child(m_tree, sites, L"科技") != 0; })) << LogTail();
    COXTaskPanelContainer* pane = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (pane = FindWindow<COXTaskPanelContainer>(main)) != nullptr; }));
    auto channelId = [&](const wchar_t* name) {
        return Scalar(AppDbPath(), "SELECT ITEMID FROM SYSITEMINFO WHERE ITEMNAME = '" +
                                       std::string(CString(name).ToUtf8().GetString()) + "'");
    };

    const struct {
        const wchar_t* channel;
        bool fromMenu;
    } opens[] = {{L"科技", false}, {L"新闻", false}, {L"科技", true}, {L"新闻", true}};
    for (const auto& open : opens) {
        SCOPED_TRACE(CString(open.channel).ToUtf8().GetString() +
                     std::string(open.fromMenu ? " from the menu" : " from the tasks pane"));
        m_tree->SelectItem(Child(m_tree, sites, open.channel));
        PumpSettled();
        int preset = -1;
        DriveDialog wizard(
            [](wxDialog* dialog) { return dynamic_cast<CWebSiteWizardSheet*>(dialog) != nullptr; },
            [&](wxDialog* dialog) { preset = static_cast<CWebSiteWizardSheet*>(dialog)->m_nPresetItemID; });
        if (open.fromMenu) {
            RunMenu(main, "文件(&F)", "新建站点(&N)...");
        } else {
            Click(FindButton(pane, wxString::FromUTF8("新建站点")));
        }
        ASSERT_TRUE(PumpUntil([&] { return wizard.done; })) << DescribeWindows();
        EXPECT_EQ(std::to_string(preset), channelId(open.channel));
    }
}

// The Excel site import of 文件 (act instance 1014): the user picks a workbook, chooses a column for
// each of the six fields in the import dialog, and gets a news site per row under a group of the
// category, gathering into the default sheet. On the shipped configuration it answered
// "未配置新闻采集表单记录模板" before the dialog.
TEST_F(SitePageWindowTest, ExcelRowsBecomeNewsSitesUnderTheirCategory) {
    const std::vector<std::string> headers{"省", "市", "分类", "站点地址", "地址包含才采集", "分页模板"};
    const std::vector<std::vector<std::string>> rows{
        {"江苏", "南京", "政务", "http://127.0.0.1:9/a/", "news", ""},
        {"浙江", "杭州", "政务", "http://127.0.0.1:9/b/", "", ""}};
    const fs::path workbook = m_folder.path() / "sites.xlsx";
    lxw_workbook* book = workbook_new(workbook.c_str());
    ASSERT_NE(book, nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "sites");
    for (size_t c = 0; c < headers.size(); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), headers[c].c_str(), nullptr);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty())
                worksheet_write_string(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c),
                                       rows[r][c].c_str(), nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* sites = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        return (sites = FindWindow<GridListCtrl::COXGridListCtrl>(main)) != nullptr;
    })) << DescribeWindows();
    PumpSettled();
    ASSERT_EQ(sites->GetNumberRows(), 0);
    m_host.openAnswer = CString::FromUtf8(workbook.string().c_str());
    // The import dialog: the grid of the six fields (the field captions in its first column).
    auto fieldGrid = [] {
        return FindAnyWindow<wxGrid>([](wxGrid* grid) {
            return grid->IsShownOnScreen() && grid->GetNumberRows() == 6 &&
                   grid->GetCellValue(0, 0) == wxString::FromUTF8("省");
        });
    };
    bool chosen = false;
    wxTheApp->CallAfter([&] {
        wxGrid* grid = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return (grid = fieldGrid()) != nullptr; })) << DescribeWindows();
        auto* dialog = grid ? dynamic_cast<wxDialog*>(wxGetTopLevelParent(grid)) : nullptr;
        if (!dialog)
            return;
        // Each field's column through the grid's own editor, the fields in the header order.
        for (int row = 0; row < grid->GetNumberRows(); ++row) {
            grid->SetGridCursor(row, 1);
            grid->EnableCellEditControl();
            wxGridCellEditor* editor = grid->GetCellEditor(row, 1);
            auto* combo = dynamic_cast<wxComboBox*>(editor->GetControl());
            editor->DecRef();
            const int index = combo ? combo->FindString(wxString::FromUTF8(headers[row].c_str()), true) : -1;
            EXPECT_NE(index, wxNOT_FOUND) << headers[row];
            if (index != wxNOT_FOUND)
                combo->SetSelection(index);
            grid->DisableCellEditControl();
        }
        Screenshot(dialog, L"excel-site-import.png");
        chosen = true;
        Click(FindButton(dialog, wxString::FromUTF8("确定")));
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    });
    // What 文件 → 从 Excel 导入站点 runs.
    const std::string menuActs =
        Scalar(ConfigPath(), "SELECT ACTINSIDS FROM SYSMENUNODE WHERE MENUID = 1 AND NODEID = 1005");
    m_app->HandleActInstIDs(CString::FromUtf8(menuActs.c_str()).GetString(), nullptr, nullptr, L"CTX_TEST");
    PumpSettled();
    ASSERT_TRUE(chosen) << "the import dialog was shown; log:\n" << LogTail();
    EXPECT_EQ(Scalar(AppDbPath(),
                     "SELECT GROUP_CONCAT(SITENAME || '|' || SITEURL || '|' || SHEETID, ';') FROM "
                     "(SELECT * FROM SYSSPIDERSITE ORDER BY SITEID)"),
              "江苏南京|http://127.0.0.1:9/a/|3001;浙江杭州|http://127.0.0.1:9/b/|3001")
        << LogTail();
    EXPECT_EQ(Scalar(AppDbPath(),
                     "SELECT GROUP_CONCAT(ITEMNAME || '|' || SHEETID, ';') FROM "
                     "(SELECT * FROM SYSITEMINFO ORDER BY ITEMID)"),
              "新闻|3001;政务|3001")
        << "the shipped channel and the category's";
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(DISTINCT ITEMID) FROM SYSSPIDERSITE"), "1")
        << "both sites in the category's group";
    EXPECT_TRUE(PumpUntil([&] { return sites->GetNumberRows() == 2; }))
        << "the site grid was read again after the import";
}

// The restores ran on a worker and saved the sites, but the site grid showed them only after a
// restart and the user was told nothing, not even that sites already in the database were not
// restored (a restore saves every site as a new one; the sites table refuses a second of one rule).
TEST_F(SitePageWindowTest, RestoredSitesAreInTheSiteGridAndTheirCountIsSaid) {
    const fs::path list = m_folder.path() / "sites.dat";
    const std::string bytes = SiteListFile(2)
                                  .Entry(L"http://127.0.0.1:9/a/", L"省政府网", L"")
                                  .Entry(L"http://127.0.0.1:9/b/", L"市政府网", L"政务")
                                  .bytes;
    std::ofstream(list, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const fs::path backup = m_folder.path() / "backup.dat";

    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    GridListCtrl::COXGridListCtrl* sites = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        return (sites = FindWindow<GridListCtrl::COXGridListCtrl>(main)) != nullptr;
    })) << DescribeWindows();
    PumpSettled();
    ASSERT_EQ(sites->GetNumberRows(), 0);
    auto popupText = [main] {
        auto* popup = dynamic_cast<COXPopupWindow*>(main->GetLastPopup());
        // The window wraps a long text at its width.
        wxString text = popup ? popup->GetMessageText() : wxString();
        text.Replace("\n", "");
        text.Replace(" ", "");
        return std::string(text.utf8_str());
    };
    auto closePopup = [&] {
        if (auto* popup = dynamic_cast<COXPopupWindow*>(main->GetLastPopup()))
            popup->GetCloseTimer().Notify();
        PumpUntil([&] { return main->GetLastPopup() == nullptr; });
    };
    auto runMenu = [main](const char* item) { RunMenu(main, "文件(&F)", item); };
    // The texts without spaces: the window wraps at them.
    const std::string refused = "个采集站点，2个站点未恢复：数据库中存在有相同的采集站点或保存失败，详见日志";
    struct Step {
        const char* name;
        std::function<void()> run;
        std::string popup;
        int rows;
    };
    const std::vector<Step> steps{
        {"由站点列表恢复",
         [&] {
             m_host.openAnswer = CString::FromUtf8(list.string().c_str());
             runMenu("由站点列表恢复(&D)...");
         },
         "已恢复2个采集站点", 2},
        {"the same site list again", [&] { runMenu("由站点列表恢复(&D)..."); }, "已恢复0" + refused, 2},
        {"the site grid's 恢复备份 of a backup of the sites there",
         [&] {
             const std::string ids = Scalar(AppDbPath(), "SELECT GROUP_CONCAT(SITEID) FROM SYSSPIDERSITE");
             m_host.saveAnswer = CString::FromUtf8(backup.string().c_str());
             COXObject args;
             args.SetAt(L"SELECTEDINSTIDS", CString::FromUtf8(ids.c_str()));
             // The grid's own 备份 (its file is the spider module's).
             m_app->HandleActInstIDs(L"1044", &args, nullptr, L"CTX_TEST");
             ASSERT_TRUE(PumpUntil([&] {
                 return fs::exists(backup) && GetSpiderModExp()->GetRunningJobCount() == 0;
             })) << LogTail();
             m_host.openAnswer = CString::FromUtf8(backup.string().c_str());
             m_app->HandleActInstIDs(L"1045", nullptr, nullptr, L"CTX_TEST");
         },
         "已恢复0" + refused, 2},
        {"恢复站点 of a backup after one of the sites was deleted",
         [&] {
             const fs::path file = m_folder.path() / "sites-backup.dat";
             const std::string ids = Scalar(AppDbPath(), "SELECT GROUP_CONCAT(SITEID) FROM SYSSPIDERSITE");
             m_host.saveAnswer = CString::FromUtf8(file.string().c_str());
             COXObject args;
             args.SetAt(L"SPIDERSITEIDS", CString::FromUtf8(ids.c_str()));
             // 采集's 备份站点.
             m_app->HandleActInstIDs(L"1015", &args, nullptr, L"CTX_TEST");
             m_app->GetSpiderClientExp().WaitForClientTasks();
             ASSERT_TRUE(fs::exists(file)) << LogTail();
             m_host.openAnswer = CString::FromUtf8(file.string().c_str());
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
             Exec(db, "DELETE FROM SYSSPIDERSITE WHERE SITEURL = 'http://127.0.0.1:9/a/'");
             sqlite3_close(db);
             m_app->HandleActInstIDs(L"1061", nullptr, nullptr, L"CTX_TEST");
             ASSERT_TRUE(PumpUntil([&] { return sites->GetNumberRows() == 1; }));
             runMenu("恢复站点(&R)...");
         },
         "已恢复1个采集站点，1个站点未恢复：数据库中存在有相同的采集站点或保存失败，详见日志", 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        closePopup();
        step.run();
        if (HasFatalFailure())
            return;
        std::string shown;
        EXPECT_TRUE(PumpUntil([&] {
            if (!popupText().empty())
                shown = popupText();
            return shown == step.popup;
        })) << "popup: "
            << shown << "\nlog:\n"
            << LogTail();
        EXPECT_TRUE(PumpUntil([&] { return sites->GetNumberRows() == step.rows; }))
            << "rows: " << sites->GetNumberRows();
    }
    Screenshot(main, L"restored-sites.png");
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSSPIDERSITE"), "2");
}

// A new user's first news site: on a fresh database 网站新闻站点's 确定 always answered "请选择一个
// 保存频道", as there was no channel and the card offered no choice of one; and the card's depth of 1
// took the front page alone, so the run gathered no article.
TEST_F(SitePageWindowTest, ANewUsersNewsSiteIsGatheredIntoTheShippedChannel) {
    NewsFrontPage site;
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    COXTaskPanelContainer* pane = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (pane = FindWindow<COXTaskPanelContainer>(main)) != nullptr; }))
        << DescribeWindows();
    std::string channels, name, depth, paging;
    CardDriver driver([&](wxDialog* card, CWebSiteURLItemDlg* panel) {
        channels = ChannelList(card);
        TypeAddress(panel, site.Url(), true);
        if (HasFatalFailure())
            return;
        name = PanelText(panel, CWebSiteURLItemDlg::kName);
        depth = PanelText(panel, CWebSiteURLItemDlg::kDepth);
        paging = PanelText(panel, CWebSiteURLItemDlg::kNextPages);
        if (auto* edit = dynamic_cast<wxTextCtrl*>(panel->FindControl(CWebSiteURLItemDlg::kNextPages)))
            edit->SetValue("3");
        Screenshot(card, L"web-news-site-channel.png");
        Click(FindButton(card, wxString::FromUTF8("确定")));
    });
    Click(FindButton(pane, wxString::FromUTF8("网站新闻站点")));
    ASSERT_TRUE(PumpUntil([&] { return driver.done; })) << "the card opened; " << DescribeWindows();
    EXPECT_EQ(channels, "新闻|chosen 新闻");
    EXPECT_EQ(name, "Loopback News");
    EXPECT_EQ(depth, "2") << "the depth of a new site (user parameter SPIDERDEPTH)";
    // The card shows the paging limit a list is followed to, and the site keeps the one typed.
    EXPECT_EQ(paging, "10");
    EXPECT_NE(Scalar(AppDbPath(), "SELECT SITERULE FROM SYSSPIDERSITE").find("MAXURLNEXTPAGECOUNT&gt;3&lt;"),
              std::string::npos);
    EXPECT_TRUE(driver.boxes.empty()) << driver.boxes.front();
    const std::string channel = Scalar(AppDbPath(), "SELECT ITEMID FROM SYSITEMINFO WHERE ITEMNAME = '新闻'");
    ASSERT_FALSE(channel.empty());
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT SITENAME || '|' || ITEMID || '|' || SHEETID FROM SYSSPIDERSITE"),
              "Loopback News|" + channel + "|3001")
        << LogTail();

    Click(FindButton(pane, wxString::FromUTF8("采集全部启用站点")));
    EXPECT_TRUE(PumpUntil([&] { return Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS") == "2"; }))
        << LogTail();
    EXPECT_EQ(Scalar(AppDbPath(),
                     "SELECT GROUP_CONCAT(NEWSTITLE || '|' || ITEMID, ';') FROM "
                     "(SELECT * FROM NEWS ORDER BY NEWSTITLE)"),
              "Gathered article 1|" + channel + ";Gathered article 2|" + channel);
    PumpUntil([] { return GetSpiderModExp()->GetRunningJobCount() == 0; });
    Click(FindButton(pane, wxString::FromUTF8("新闻记录")));
    EXPECT_TRUE(PumpUntil([] { return FindGridShowing("Gathered article 2") != nullptr; }))
        << "the records are shown; " << DescribeWindows();
}

// 采集选定链接 answered "请选择一个或多个链接地址" and nothing else: its links came only from the
// browser's context menu, which this system has not. Its card fetches a page, and the links the
// address panel shows kept (narrowed by 地址包含 and 应用) are gathered into the chosen channel, one
// record each; a popup says how many.
TEST_F(SitePageWindowTest, TheLinksChosenInAPageAreGatheredIntoTheChannel) {
    NewsFrontPage site;
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    PumpSettled();
    std::string kept;
    CardDriver driver([&](wxDialog* card, CWebSiteURLItemDlg* panel) {
        TypeAddress(panel, site.Url(), true);
        if (HasFatalFailure())
            return;
        auto* include = dynamic_cast<wxTextCtrl*>(panel->FindControl(CWebSiteURLItemDlg::kInclude));
        ASSERT_NE(include, nullptr);
        include->SetValue("/article/2");
        Click(dynamic_cast<wxButton*>(panel->FindControl(CWebSiteURLItemDlg::kApply)));
        for (int i = 0; i < panel->GetModel().GetRowCount(); ++i)
            if (!panel->GetModel().GetRow(i).bRejected)
                kept += std::string(panel->GetModel().GetRow(i).strURL.ToUtf8()) + ";";
        Click(FindButton(card, wxString::FromUTF8("确定")));
    });
    RunMenu(main, "采集(&G)", "采集选定链接(&L)");
    ASSERT_TRUE(PumpUntil([&] { return driver.done; })) << "the card opened; " << DescribeWindows();
    EXPECT_TRUE(driver.boxes.empty()) << driver.boxes.front();
    const std::string front(site.Url().utf8_str());
    EXPECT_EQ(kept, front.substr(0, front.size() - std::string("/front/").size()) + "/article/2;");
    std::string shown;
    EXPECT_TRUE(PumpUntil([&] {
        if (auto* popup = dynamic_cast<COXPopupWindow*>(main->GetLastPopup()))
            shown = std::string(popup->GetMessageText().utf8_str());
        return shown == "已采集 1 个链接";
    })) << "popup: "
        << shown << "\n"
        << LogTail();
    const std::string channel = Scalar(AppDbPath(), "SELECT ITEMID FROM SYSITEMINFO WHERE ITEMNAME = '新闻'");
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT GROUP_CONCAT(NEWSTITLE || '|' || ITEMID, ';') FROM NEWS"),
              "Gathered article 2|" + channel)
        << LogTail();
}

// 由网址列表新建 answered "请输入一个或多个采集站点" at once: nothing asked for the addresses. Its card
// takes them one per line, the site they follow and the channel; the sites it makes are enabled,
// named by their pages' titles (their short names) and keep their records in the followed site's sheet.
TEST_F(SitePageWindowTest, SitesAreMadeFromAListOfAddresses) {
    NewsFrontPage site;
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    PumpSettled();
    const std::string channel = Scalar(AppDbPath(), "SELECT ITEMID FROM SYSITEMINFO WHERE ITEMNAME = '新闻'");
    ASSERT_FALSE(channel.empty());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
    Exec(db,
         "INSERT INTO SYSSPIDERSITE(SITEID, SITENAME, SITEURL, SHEETID, ITEMID, ENABLEFLAG, RESATPOS) "
         "VALUES(7, '模板站点', 'http://127.0.0.1:9/', 3001, " +
             channel + ", 1, 1)");
    sqlite3_close(db);
    const std::string front(site.Url().utf8_str());
    std::string followed;
    CardDriver driver([&](wxDialog* card, CWebSiteURLItemDlg*) {
        wxTextCtrl* addresses = nullptr;
        Walk(card, [&](wxWindow* window) {
            if (auto* edit = dynamic_cast<wxTextCtrl*>(window); edit && edit->IsMultiLine())
                addresses = edit;
        });
        ASSERT_NE(addresses, nullptr) << DescribeWindows();
        addresses->SetValue(wxString::FromUTF8(front + "\n\n  " + front + "?b  \n"));
        if (auto* list = FindWindow<wxChoice>(card))
            followed = std::string(list->GetStringSelection().utf8_str());
        Click(FindButton(card, wxString::FromUTF8("确定")));
    });
    RunMenu(main, "文件(&F)", "由网址列表新建(&L)...");
    ASSERT_TRUE(PumpUntil([&] { return driver.done; })) << "the card opened; " << DescribeWindows();
    EXPECT_TRUE(driver.boxes.empty()) << driver.boxes.front();
    EXPECT_EQ(followed, "模板站点");
    EXPECT_EQ(
        Scalar(AppDbPath(),
               "SELECT GROUP_CONCAT(SITEURL || '|' || SITENAME || '|' || SHEETID || '|' || ITEMID || '|' || "
               "ENABLEFLAG, ';') FROM (SELECT * FROM SYSSPIDERSITE WHERE SITEID <> 7 ORDER BY SITEID)"),
        front + "|Loopback|3001|" + channel + "|1;" + front + "?b|Loopback|3001|" + channel + "|1")
        << LogTail();
}

// 新建频道... on the card makes a channel of the news sheet (card 6201), chooses it in the list,
// shows it in the navigation tree and files the site under it; 取消 there makes none and keeps the
// choice. Opened from the menu or the tasks pane, the card chooses the tree's current group.
TEST_F(SitePageWindowTest, TheNewsSiteCardMakesANewChannelForTheSite) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    COXTaskPanelContainer* pane = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (pane = FindWindow<COXTaskPanelContainer>(main)) != nullptr; }))
        << DescribeWindows();
    // The channel card: the one dialog with 频道名称.
    auto isChannelCard = [](wxDialog* dialog) {
        bool named = false;
        Walk(dialog, [&](wxWindow* window) {
            named = named || window->GetLabel() == wxString::FromUTF8("频道名称:");
        });
        return named;
    };
    struct Step {
        const char* name;
        const char* typed;   // nullptr: 取消
        std::string listed;  // the card's list after the channel card closed
    };
    const std::vector<Step> steps{
        {"取消", nullptr, "新闻|chosen 新闻"},
        {"科技 with 确定", "科技", "新闻|科技|chosen 科技"},
    };
    std::vector<std::string> listed;
    CardDriver driver([&](wxDialog* card, CWebSiteURLItemDlg* panel) {
        for (const Step& step : steps) {
            DriveDialog channelCard(isChannelCard, [&](wxDialog* dialog) {
                if (!step.typed) {
                    Click(FindButton(dialog, wxString::FromUTF8("取消")));
                    return;
                }
                auto* edit = FindWindow<wxTextCtrl>(dialog);
                ASSERT_NE(edit, nullptr);
                Retype(edit, wxString::FromUTF8(step.typed));
                Click(FindButton(dialog, wxString::FromUTF8("确定")));
            });
            Click(FindButton(card, wxString::FromUTF8("新建频道...")));
            PumpUntil([&] { return channelCard.done; });
            listed.push_back(channelCard.done ? ChannelList(card) : "the channel card did not open");
        }
        TypeAddress(panel, L"http://127.0.0.1:9/news/", false);
        Click(FindButton(card, wxString::FromUTF8("确定")));
    });
    Click(FindButton(pane, wxString::FromUTF8("网站新闻站点")));
    ASSERT_TRUE(PumpUntil([&] { return driver.done; })) << "the card opened; " << DescribeWindows();
    ASSERT_EQ(listed.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(listed[i], steps[i].listed) << steps[i].name;
    EXPECT_EQ(Scalar(AppDbPath(),
                     "SELECT GROUP_CONCAT(ITEMNAME || '|' || SHEETID || '|' || PARENTID, ';') FROM "
                     "(SELECT * FROM SYSITEMINFO ORDER BY ITEMID)"),
              "新闻|3001|0;科技|3001|0");
    // The navigation tree's 采集站点 shows the new channel too.
    auto* tree = FindWindow<NaveTreeCtrl::COXNaveTreeCtrl>(main);
    ASSERT_NE(tree, nullptr);
    const int sites = Child(tree, 0, L"采集站点");
    ASSERT_NE(sites, 0);
    EXPECT_TRUE(PumpUntil([&] { return Child(tree, sites, L"科技") != 0; }));
    EXPECT_NE(Child(tree, sites, L"新闻"), 0);
    EXPECT_EQ(Scalar(AppDbPath(),
                     "SELECT ITEMNAME FROM SYSITEMINFO WHERE ITEMID = (SELECT ITEMID FROM SYSSPIDERSITE)"),
              "科技")
        << LogTail();

    // Opened again: from 文件's menu and from the tasks pane the card chooses the tree's current
    // group (the pane chose the first channel, whatever the tree showed).
    const struct {
        const char* group;
        bool fromMenu;
        std::string listed;
    } opens[] = {
        {"科技", true, "新闻|科技|chosen 科技"},
        {"新闻", true, "新闻|科技|chosen 新闻"},
        {"科技", false, "新闻|科技|chosen 科技"},
        {"新闻", false, "新闻|科技|chosen 新闻"},
    };
    for (const auto& open : opens) {
        SCOPED_TRACE(std::string(open.group) + (open.fromMenu ? " from the menu" : " from the tasks pane"));
        tree->SelectItem(Child(tree, sites, CString::FromUtf8(open.group)));
        PumpSettled();
        std::string shown;
        CardDriver again([&](wxDialog* card, CWebSiteURLItemDlg*) {
            shown = ChannelList(card);
            Click(FindButton(card, wxString::FromUTF8("取消")));
        });
        if (open.fromMenu) {
            RunMenu(main, "文件(&F)", "网站新闻站点(&W)...");
        } else {
            Click(FindButton(pane, wxString::FromUTF8("网站新闻站点")));
        }
        ASSERT_TRUE(PumpUntil([&] { return again.done; })) << DescribeWindows();
        EXPECT_EQ(shown, open.listed);
    }
}

// A channel could be made twice under one name, and neither renamed nor deleted from the windows.
// The navigation tree's menu on a channel makes one (a name already there refused in words, the card
// left open), renames it in place (a name another channel has refused, the old name kept) and
// deletes it: refused with the count while sites are filed under it, asked and done once none is.
TEST_F(SitePageWindowTest, ChannelsAreMadeRenamedAndDeletedFromTheTreesMenu) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    const int sites = ExpandSites(main);
    ASSERT_NE(sites, 0);
    NaveTreeCtrl::COXNaveTreeCtrl* tree = m_tree;
    auto menu = [&](const wchar_t* channel, const wchar_t* answer) { ChannelMenu(sites, channel, answer); };
    auto exec = [&](const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db, sql);
        sqlite3_close(db);
    };
    auto channels = [&] {
        return Scalar(AppDbPath(),
                      "SELECT GROUP_CONCAT(ITEMNAME, '|') FROM (SELECT * FROM SYSITEMINFO ORDER BY ITEMID)");
    };

    // 新建频道... makes 科技, which the tree chooses (it chose 采集站点); a second 科技 is refused, the
    // card stays open and the channel right-clicked stays chosen.
    const struct {
        std::vector<std::string> refused;
        const wchar_t* chosen;
    } makes[] = {{{}, L"科技"}, {{"已有名为“科技”的频道，请换一个名称。"}, L"新闻"}};
    for (const auto& [refused, chosen] : makes) {
        const char* name = "科技";
        CardDriver card([&](wxDialog* dialog, CWebSiteURLItemDlg*) {
            auto* edit = FindWindow<wxTextCtrl>(dialog);
            ASSERT_NE(edit, nullptr);
            Retype(edit, wxString::FromUTF8(name));
            Click(FindButton(dialog, wxString::FromUTF8("确定")));
        });
        menu(L"新闻", L"新建频道...");
        ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
        PumpSettled();
        EXPECT_EQ(card.boxes, refused);
        EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), CString(chosen));
    }
    EXPECT_EQ(channels(), "新闻|科技");
    int tech = 0;
    ASSERT_TRUE(PumpUntil([&] { return (tech = Child(tree, sites, L"科技")) != 0; }));

    // 重命名 edits the label in place: 新闻 is refused, 科技新闻 stored and shown.
    const struct {
        const char* typed;
        const char* box;
        const char* stored;
        const wchar_t* shown;
    } renames[] = {
        {"新闻", "已存在有相同的 名称 为 新闻 的记录", "新闻|科技", L"科技"},
        {"科技新闻", "", "新闻|科技新闻", L"科技新闻"},
    };
    for (const auto& rename : renames) {
        SCOPED_TRACE(rename.typed);
        menu(L"科技", L"重命名");
        tech = Child(tree, sites, L"科技");
        wxTextCtrl* edit = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (edit = tree->GetEditControl()) != nullptr; }));
        edit->SetValue(wxString::FromUTF8(rename.typed));
        YesToEveryBox boxes;
        tree->EndEditLabel(tree->GetWxItem(tech), false);
        PumpSettled();
        EXPECT_EQ(boxes.texts,
                  *rename.box ? std::vector<std::string>{rename.box} : std::vector<std::string>{});
        EXPECT_EQ(channels(), rename.stored);
        EXPECT_EQ(tree->GetItemText(tech), CString(rename.shown));
    }

    // 删除频道 with a site filed under the channel is refused with the count; without it, asked and done.
    exec(
        "INSERT INTO SYSSPIDERSITE(SITEID, SITENAME, SITEURL, ITEMID) SELECT 7000, '测试站点', "
        "'http://127.0.0.1:9/', ITEMID FROM SYSITEMINFO WHERE ITEMNAME = '科技新闻'");
    {
        YesToEveryBox boxes;
        menu(L"科技新闻", L"删除频道");
        ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); })) << LogTail();
        EXPECT_EQ(boxes.texts,
                  std::vector<std::string>{
                      "频道“科技新闻”下还有 1 "
                      "个站点，不能删除。请先删除这些站点，或在站点的采集规则中把它们改存到其他频道。"});
    }
    EXPECT_EQ(channels(), "新闻|科技新闻");
    exec("DELETE FROM SYSSPIDERSITE WHERE SITEID = 7000");
    {
        YesToEveryBox yes;
        menu(L"科技新闻", L"删除频道");
        ASSERT_TRUE(PumpUntil([&] { return channels() == "新闻"; })) << LogTail();
        EXPECT_EQ(yes.texts, std::vector<std::string>{"您确实要删除频道“科技新闻”吗？"});
    }
    EXPECT_TRUE(PumpUntil([&] { return Child(tree, sites, L"科技新闻") == 0; }));
    EXPECT_NE(Child(tree, sites, L"新闻"), 0);
}

// A channel another user adds, renames or deletes stayed in this client's navigation tree as it was
// until a restart. A timer (on in remote mode) reads 采集站点 again and changes only what differs:
// a new channel is added and not chosen, the chosen channel keeps its item and shows its new name,
// and a deleted one goes (采集站点 chosen when it was the chosen one), the channels kept the same items;
// while the channels cannot be read the tree stays as it is.
TEST_F(SitePageWindowTest, TheTreeFollowsChannelsAnotherUserAddsRenamesOrDeletes) {
    // The timer runs here in this client's own database, on a clock of the test.
    SeedConfig("site-page-1",
               "UPDATE SYSTIMERDEALER SET ENABLEEXPRESS = '1' WHERE DEALERCODE = 'CHANNELTREEREFRESH'");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    COXTimerScheduler& timers = main->GetHandler()->GetTimerScheduler();
    int64_t now = timers.Now();
    timers.SetClock([&now] { return now; });
    const int sites = ExpandSites(main);
    ASSERT_NE(sites, 0);
    NaveTreeCtrl::COXNaveTreeCtrl* tree = m_tree;
    auto exec = [&](const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db, sql);
        sqlite3_close(db);
    };
    auto shown = [&] {
        std::string text;
        for (int child : tree->GetChildren(sites))
            text += (text.empty() ? "" : "|") + std::string(tree->GetItemText(child).ToUtf8().GetString());
        return text;
    };
    now += 5000;  // the start-up timer arms the timers that repeat
    timers.FireDueTimers();
    PumpPending();
    ASSERT_EQ(timers.GetTimerInterval(9750), 30000);
    const int news = Child(tree, sites, L"新闻");
    ASSERT_NE(news, 0);

    const struct {
        const char* what;
        const wchar_t* choose;  // the channel the user chooses first, if any
        std::string otherUser;
        const char* shown;
        const wchar_t* chosen;
    } steps[] = {
        {"nothing changed", L"新闻", "", "新闻", L"新闻"},
        {"a channel added", nullptr,
         "INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID, AUTOUPDFLAG, ITEMORDER) "
         "VALUES(9750, 0, '科技', 3001, 1, 9750)",
         "新闻|科技", L"新闻"},
        {"the chosen channel renamed", L"科技",
         "UPDATE SYSITEMINFO SET ITEMNAME = '科技新闻' WHERE ITEMID = 9750", "新闻|科技新闻", L"科技新闻"},
        {"the chosen channel deleted", nullptr, "DELETE FROM SYSITEMINFO WHERE ITEMID = 9750", "新闻",
         L"采集站点"},
        // A read that fails (a server that went away) took every channel out of the tree.
        {"the channels cannot be read", L"新闻", "ALTER TABLE SYSITEMINFO RENAME TO SYSITEMINFO_AWAY", "新闻",
         L"新闻"},
        {"the channels read again", nullptr, "ALTER TABLE SYSITEMINFO_AWAY RENAME TO SYSITEMINFO", "新闻",
         L"新闻"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.choose) {
            const int item = Child(tree, sites, step.choose);
            ASSERT_NE(item, 0);
            tree->SelectItem(item);
            PumpSettled();
        }
        if (!step.otherUser.empty())
            exec(step.otherUser);
        now += 30000;
        EXPECT_GE(timers.FireDueTimers(), 1);
        PumpSettled();
        EXPECT_TRUE(PumpUntil([&] { return shown() == step.shown; })) << shown();
        EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), CString(step.chosen));
        EXPECT_EQ(Child(tree, sites, L"新闻"), news) << "the channel kept is the same item";
    }

    // Renaming a channel another user deleted before the timer came is refused in words, and the
    // tree drops the channel at once.
    exec(
        "INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID, AUTOUPDFLAG, ITEMORDER) "
        "VALUES(9751, 0, '体育', 3001, 1, 9751)");
    now += 30000;
    timers.FireDueTimers();
    ASSERT_TRUE(PumpUntil([&] { return shown() == "新闻|体育"; })) << shown();
    exec("DELETE FROM SYSITEMINFO WHERE ITEMID = 9751");
    ChannelMenu(sites, L"体育", L"重命名");
    wxTextCtrl* edit = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (edit = tree->GetEditControl()) != nullptr; }));
    edit->SetValue(wxString::FromUTF8("体育新闻"));
    YesToEveryBox boxes;
    tree->EndEditLabel(tree->GetWxItem(Child(tree, sites, L"体育")), false);
    PumpSettled();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"记录已不存在，可能已被其他用户删除"});
    EXPECT_TRUE(PumpUntil([&] { return shown() == "新闻"; })) << shown();
}

// A channel's 自动采集 decides whether 定时采集 gathers its sites, but no window showed it: every
// channel was made with it on, so the timer gathered the sites of every channel. The new-channel card
// and the channel menu's 频道属性... show it and keep what the user chose, and the due-site timer
// gathers a channel's sites only while it is on.
TEST_F(SitePageWindowTest, AChannelsAutomaticGatheringIsSetFromTheTreeAndTheTimerFollowsIt) {
    SeedConfig("site-page-1",
               "UPDATE SYSAPPPARAM SET PARAMVALUE = '1' WHERE PARAMNAME IN ('AUTOSPIDERTIMER', "
               "'AUTOSPIDERINTERVAL')");
    NewsFrontPage site;
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    // The timers run on a clock of the test from here.
    COXTimerScheduler& timers = main->GetHandler()->GetTimerScheduler();
    int64_t now = timers.Now();
    timers.SetClock([&now] { return now; });
    const int sites = ExpandSites(main);
    ASSERT_NE(sites, 0);
    auto flags = [&] {
        return Scalar(AppDbPath(),
                      "SELECT GROUP_CONCAT(ITEMNAME || '=' || AUTOUPDFLAG, '|') FROM (SELECT * FROM "
                      "SYSITEMINFO ORDER BY ITEMID)");
    };

    // New channels: 自动采集 ticked unless the user clears it.
    const struct {
        const char* name;
        bool ticked;
    } made[] = {{"科技", false}, {"体育", true}};
    for (const auto& row : made) {
        const char* name = row.name;
        const bool ticked = row.ticked;
        SCOPED_TRACE(name);
        bool shownTicked = false;
        CardDriver card([&](wxDialog* dialog, CWebSiteURLItemDlg*) {
            auto* box = FindWindow<wxCheckBox>(dialog);
            ASSERT_NE(box, nullptr) << DescribeWindows();
            shownTicked = box->GetValue();
            Tick(box, ticked);
            Retype(FindWindow<wxTextCtrl>(dialog), wxString::FromUTF8(name));
            Click(FindButton(dialog, wxString::FromUTF8("确定")));
        });
        ChannelMenu(sites, L"新闻", L"新建频道...");
        ASSERT_TRUE(PumpUntil([&] { return card.done; })) << DescribeWindows();
        EXPECT_TRUE(shownTicked);
        EXPECT_TRUE(card.boxes.empty()) << card.boxes.front();
    }
    EXPECT_EQ(flags(), "新闻=1|科技=0|体育=1");

    // 频道属性... refuses a name another channel has in the card's words and stays open.
    bool openAfterRefusal = false;
    CardDriver taken([&](wxDialog* dialog, CWebSiteURLItemDlg*) {
        Retype(FindWindow<wxTextCtrl>(dialog), wxString::FromUTF8("新闻"));
        Click(FindButton(dialog, wxString::FromUTF8("保存")));
        openAfterRefusal = dialog->IsShown();
        Click(FindButton(dialog, wxString::FromUTF8("取消")));
    });
    ChannelMenu(sites, L"科技", L"频道属性...");
    ASSERT_TRUE(PumpUntil([&] { return taken.done; })) << DescribeWindows();
    EXPECT_EQ(taken.boxes, std::vector<std::string>{"已有名为“新闻”的频道，请换一个名称。"});
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(flags(), "新闻=1|科技=0|体育=1");

    // A news site filed under 新闻, the tree's current channel.
    m_tree->SelectItem(Child(m_tree, sites, L"新闻"));
    PumpSettled();
    COXTaskPanelContainer* pane = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (pane = FindWindow<COXTaskPanelContainer>(main)) != nullptr; }));
    CardDriver newSite([&](wxDialog* card, CWebSiteURLItemDlg* panel) {
        TypeAddress(panel, site.Url(), true);
        Click(FindButton(card, wxString::FromUTF8("确定")));
    });
    Click(FindButton(pane, wxString::FromUTF8("网站新闻站点")));
    ASSERT_TRUE(PumpUntil([&] { return newSite.done; })) << DescribeWindows();
    ASSERT_EQ(Scalar(AppDbPath(),
                     "SELECT I.ITEMNAME FROM SYSSPIDERSITE S JOIN SYSITEMINFO I ON I.ITEMID = S.ITEMID"),
              "新闻");
    const int fetchedByCard = site.FrontPageFetches();  // its 获取

    // 频道属性... on 新闻 shows its name and flag; what is saved there the next timer event follows.
    const struct {
        bool shown;
        bool ticked;
        const char* stored;
        int fetches;
        const char* records;
    } steps[] = {
        {true, false, "新闻=0|科技=0|体育=1", 0, "0"},
        {false, true, "新闻=1|科技=0|体育=1", 1, "2"},
    };
    bool started = false;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.stored);
        std::string name;
        bool shownTicked = !step.shown;
        CardDriver card([&](wxDialog* dialog, CWebSiteURLItemDlg*) {
            auto* edit = FindWindow<wxTextCtrl>(dialog);
            auto* box = FindWindow<wxCheckBox>(dialog);
            ASSERT_NE(edit, nullptr);
            ASSERT_NE(box, nullptr);
            name = edit->GetValue().utf8_str();
            shownTicked = box->GetValue();
            Tick(box, step.ticked);
            Click(FindButton(dialog, wxString::FromUTF8("保存")));
        });
        ChannelMenu(sites, L"新闻", L"频道属性...");
        ASSERT_TRUE(PumpUntil([&] { return card.done; })) << "the card opened; " << DescribeWindows();
        EXPECT_EQ(name, "新闻");
        EXPECT_EQ(shownTicked, step.shown);
        EXPECT_TRUE(card.boxes.empty()) << card.boxes.front();
        EXPECT_EQ(flags(), step.stored);

        // The start-up timer arms the due-site timer (once), which fires a minute later.
        if (!started) {
            now += 5000;
            timers.FireDueTimers();
            PumpPending();
            started = true;
        }
        ASSERT_EQ(timers.GetTimerInterval(1000), 60000);
        now += 60000;
        EXPECT_GE(timers.FireDueTimers(), 1);
        PumpPending();
        EXPECT_TRUE(PumpUntil([&] {
            return Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS") == step.records;
        })) << LogTail();
        PumpUntil([] { return GetSpiderModExp()->GetRunningJobCount() == 0; });
        EXPECT_EQ(site.FrontPageFetches() - fetchedByCard, step.fetches);
    }
}

// A program started after its sites' times had passed gathered them only at the due-site timer's
// first tick, "AUTOSPIDERINTERVAL" (30) minutes later. Half a minute after the start-up timer the
// due sites are gathered, once however many of their times were missed, and the timer's first
// tick passes over them while their cycle has not come round again.
TEST_F(SitePageWindowTest, DueSitesAreGatheredOnceSoonAfterTheStart) {
    SeedConfig("site-page-1", "UPDATE SYSAPPPARAM SET PARAMVALUE = '1' WHERE PARAMNAME = 'AUTOSPIDERTIMER'");
    NewsFrontPage site;
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    COXTimerScheduler& timers = main->GetHandler()->GetTimerScheduler();
    int64_t now = timers.Now();
    timers.SetClock([&now] { return now; });
    const int sites = ExpandSites(main);
    ASSERT_NE(sites, 0);

    // A news site in 新闻, never gathered: due since before the start.
    m_tree->SelectItem(Child(m_tree, sites, L"新闻"));
    PumpSettled();
    COXTaskPanelContainer* pane = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (pane = FindWindow<COXTaskPanelContainer>(main)) != nullptr; }));
    CardDriver newSite([&](wxDialog* card, CWebSiteURLItemDlg* panel) {
        TypeAddress(panel, site.Url(), true);
        Click(FindButton(card, wxString::FromUTF8("确定")));
    });
    Click(FindButton(pane, wxString::FromUTF8("网站新闻站点")));
    ASSERT_TRUE(PumpUntil([&] { return newSite.done; })) << DescribeWindows();
    const int fetchedByCard = site.FrontPageFetches();  // its 获取
    auto records = [&] { return Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS"); };
    auto settle = [&] {
        PumpPending();
        PumpUntil([] { return GetSpiderModExp()->GetRunningJobCount() == 0; });
        PumpSettled();
    };

    const struct {
        const char* when;
        int64_t after;  // ms on the timers' clock since the last step
        int fetches;    // of the front page by runs, since the card's
        const char* records;
    } steps[] = {
        {"the start-up timer", 5000, 0, "0"},
        {"half a minute later", 30000, 1, "2"},
        {"the due-site timer's first tick", 30 * 60000 - 30000, 1, "2"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.when);
        now += step.after;
        EXPECT_GE(timers.FireDueTimers(), 1);
        settle();
        EXPECT_TRUE(PumpUntil([&] { return records() == step.records; })) << records() << LogTail();
        settle();
        EXPECT_EQ(site.FrontPageFetches() - fetchedByCard, step.fetches);
    }
}

}  // namespace

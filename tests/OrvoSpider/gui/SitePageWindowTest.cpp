// The site page of the shipped configuration under Xvfb: the common-tasks pane left of the site
// grid, and its 网站新闻站点 task opening the web-news-site card with the site address panel made
// in place by its act; a site made while another page is the active tab is in the site grid when
// the user comes back; 从 Excel 导入站点 on a workbook, its columns chosen in the import dialog,
// making news sites under a group of the news sheet.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <xlsxwriter.h>
// After msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "AppWindowWorld.h"
#include "OvAppGuiMod/cards/OXTaskPanelContainer.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteURLItemDlg.h"

namespace {

using namespace appworld;
using SpiderRuleCfg::CWebSiteURLItemDlg;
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

class SitePageWindowTest : public AppWindowWorld {
protected:
    void SetUp() override {
        AppWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SeedConfig("site-page-1");
    }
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
    m_app->HandleActInstIDs(L"1014", nullptr, nullptr, L"CTX_TEST");
    PumpSettled();
    ASSERT_TRUE(chosen) << "the import dialog was shown; log:\n" << LogTail();
    EXPECT_EQ(Scalar(AppDbPath(),
                     "SELECT GROUP_CONCAT(SITENAME || '|' || SITEURL || '|' || SHEETID, ';') FROM "
                     "(SELECT * FROM SYSSPIDERSITE ORDER BY SITEID)"),
              "江苏南京|http://127.0.0.1:9/a/|3001;浙江杭州|http://127.0.0.1:9/b/|3001")
        << LogTail();
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT ITEMNAME || '|' || SHEETID || '|' || COUNT(*) FROM SYSITEMINFO"),
              "政务|3001|1");
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(DISTINCT ITEMID) FROM SYSSPIDERSITE"), "1")
        << "both sites in the category's group";
}

}  // namespace

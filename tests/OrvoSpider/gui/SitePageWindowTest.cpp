// The site page of the shipped configuration under Xvfb: the common-tasks pane left of the site
// grid, and its 网站新闻站点 task opening the web-news-site card with the site address panel made
// in place by its act; a site made while another page is the active tab is in the site grid when
// the user comes back.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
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
// the first other dialog that holds the site address panel, then closes it when they leave it open.
class CardDriver : public wxModalDialogHook {
public:
    explicit CardDriver(std::function<void(wxDialog*, CWebSiteURLItemDlg*)> steps)
        : m_steps(std::move(steps)) {
        Register();
    }
    ~CardDriver() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog)) {
            boxes.push_back(std::string(box->GetMessage().utf8_str()));
            return wxID_OK;
        }
        if (taken)
            return wxID_NONE;
        taken = true;
        dialog->CallAfter([this, dialog] {
            m_steps(dialog, FindWindow<CWebSiteURLItemDlg>(dialog));
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            done = true;
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    bool taken = false;
    bool done = false;
    std::vector<std::string> boxes;

private:
    std::function<void(wxDialog*, CWebSiteURLItemDlg*)> m_steps;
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

}  // namespace

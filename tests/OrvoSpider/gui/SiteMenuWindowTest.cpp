// The site grid's menu of the shipped configuration under Xvfb, on a gathered site: each item,
// chosen after a real right click on the site's row, does what its name says.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <chrono>
#include <functional>
#include <string>

#include "AppWindowWorld.h"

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

    // The main window with the site grid showing the one gathered site, chosen.
    void StartOnAGatheredSite() {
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
             "'2026-12-01 08:00:00')");
        sqlite3_close(db);
        m_app->HandleActInstIDs(L"1061", nullptr, nullptr, L"CTX_SPIDERMOD");
        ASSERT_TRUE(PumpUntil([&] { return m_sites->GetNumberRows() == 1; })) << LogTail();
        ClickCell(m_sites, 0, 1);
        PumpSettled();
    }

    // A right click on the site's row, answered with the menu item.
    void ChooseFromMenu(const char* item) {
        m_host.menuAnswer = CString::FromUtf8(item);
        m_host.menuShown.clear();
        bool shown = false;
        for (int round = 0; round < 3 && !shown; ++round) {
            ClickCell(m_sites, 0, 1, wxMOUSE_BTN_RIGHT);
            shown = PumpUntil([&] { return !m_host.menuShown.empty(); }, std::chrono::seconds(5));
        }
        EXPECT_TRUE(shown) << "the right click shows the site grid's menu";
        m_host.menuAnswer.Empty();
    }

    COXMDIFrameWnd* m_main = nullptr;
    GridListCtrl::COXGridListCtrl* m_sites = nullptr;
};

// 属性 opened an empty 站点属性 card that nothing closed: it named no site and its fields made no
// element. It shows the site right-clicked, read-only, and 关闭 closes it.
TEST_F(SiteMenuWindowTest, PropertiesShowTheSiteAndClose) {
    StartOnAGatheredSite();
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
    ChooseFromMenu("属性(&P)");
    ASSERT_TRUE(PumpUntil([&] { return driver.done; })) << "the card opened; " << DescribeWindows();
    for (const char* value : {"Gathered site", "http://127.0.0.1:9/news/", "GATHERED", "启用", "完成",
                              "2026-12-15 10:20:30", "|4|", "|12|", "2026-12-01 08:00:00", "名称:", "地址:"})
        EXPECT_NE(shown.find(value), std::string::npos) << value << " in " << shown;
    EXPECT_FALSE(editable) << "the card changes nothing";
    EXPECT_TRUE(closed) << "关闭 closes the card";
}

}  // namespace

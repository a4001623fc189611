// The road a new user walks in ./scripts/app, under Xvfb: the program's application started on an
// empty application folder laid out as the script lays it out (the shipped configuration, the
// real modules). The password of "admin" is set in the first-start dialog (no logon dialog
// follows), a loopback site is made with the wizard from 文件, gathered from the tool bar until the
// task panel shows it done, its records are seen on the sheet's record page under 采集数据, one is
// opened in its card, edited and saved, and the user logs out and quits. Every step goes through
// the real controls.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
// After msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppWindowWorld.h"
#include "OrvoAppLib/wx/OXBCGPToolBar.h"
#include "OrvoAppLib/wx/OXLogonDialog.h"
#include "OrvoAppLib/wx/OXNewPasswordDialog.h"
#include "OrvoAppLib/wx/OXStatusBar.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvDatXchMod/SofficeRunner.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/gui/RuleCfgWindowSupport.h"
#include "OvSpiderMod/ui/panels/OvSpiderPanels.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteFldExtrPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteFltCtrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteInfoWizPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteWizardSheet.h"

namespace {

using namespace appworld;
using RuleCfgTest::Tagged;
using SpiderRuleCfg::CWebSiteFldExtrPage;
using SpiderRuleCfg::CWebSiteFltCtrlPage;
using SpiderRuleCfg::CWebSiteInfoWizPage;
using SpiderRuleCfg::CWebSiteWizardSheet;

constexpr char kPassword[] = "road walker 8";
constexpr int kArticles = 3;

// Counts the logon dialogs shown and answers message boxes without showing them (Yes to a
// question), keeping their texts; other dialogs show.
class DialogLog : public wxModalDialogHook {
public:
    DialogLog() { Register(); }
    ~DialogLog() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        if (dynamic_cast<COXLogonDialog*>(dialog))
            ++logons;
        auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        boxes.push_back(FromWx(box->GetMessage()));
        return (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_YES : wxID_OK;
    }
    void Exit(wxDialog*) override {}
    // The texts of the boxes answered, for a failure's message.
    std::string Texts() const {
        std::string text;
        for (const CString& box : boxes)
            text += std::string(box.ToUtf8().GetString()) + " | ";
        return text;
    }
    int logons = 0;
    std::vector<CString> boxes;
};

// Types text into the control as the keyboard does: the control focused, then the keys.
void TypeInto(wxTextCtrl* control, const char* text) {
    ASSERT_NE(control, nullptr);
    wxGetTopLevelParent(control)->Raise();
    control->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == control; }));
    control->SelectAll();
    wxUIActionSimulator keys;
    keys.Text(text);
    const wxString wanted = wxString::FromUTF8(text);
    ASSERT_TRUE(PumpUntil([&] { return control->GetValue() == wanted; }))
        << "typed " << text << ", shown " << control->GetValue().utf8_str();
}

// Presses the button as a click does.
void Press(wxWindow* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsShown() && button->IsEnabled()) << button->GetLabel().utf8_str();
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// The wizard's own button.
wxButton* SheetButton(wxWindow* sheet, int id) {
    for (wxWindow* child : sheet->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child); button && SpiderUi::GetResourceId(child) == id)
            return button;
    return nullptr;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AppRoadWindowTest : public AppWindowWorld {
protected:
    void SetUp() override {
        AppWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        unsetenv("ORVO_ADMIN_PASSWORD");
        pages.Pages("news", [this](const std::string&) {
            std::string html =
                "<html><head><meta charset=\"utf-8\"><title>Loopback News</title></head><body><ul>";
            for (int i = 1; i <= kArticles; ++i)
                html += "<li><a href=\"" + pages.Url("/article/" + std::to_string(i)) + "\">Article " +
                        std::to_string(i) + "</a></li>";
            return html + "</ul></body></html>";
        });
        pages.Pages("article", [](const std::string& path) {
            const std::string n = path.substr(9);
            return "<html><head><meta charset=\"utf-8\"><title>a</title></head><body><h1>Road article " + n +
                   "</h1><div class=\"body\"><p>Body of article " + n + ".</p></div></body></html>";
        });
    }

    // Drives the next dialog of the class (for which the test holds) once it shows.
    template <class Dialog>
    DriveDialog& Drive(std::function<void(Dialog*)> steps, std::function<bool(Dialog*)> test = nullptr) {
        m_drivers.push_back(std::make_unique<DriveDialog>(
            [test](wxDialog* dialog) {
                auto* typed = dynamic_cast<Dialog*>(dialog);
                return typed && (!test || test(typed));
            },
            [steps](wxDialog* dialog) { steps(dynamic_cast<Dialog*>(dialog)); }));
        return *m_drivers.back();
    }

    // Runs the item of the main menu (labels as shown, mnemonics stripped) as a click does.
    void RunMenu(const char* menu, const char* item) {
        wxMenuBar* bar = m_main->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        const int id = bar->FindMenuItem(wxString::FromUTF8(menu), wxString::FromUTF8(item));
        ASSERT_NE(id, wxNOT_FOUND) << menu << " → " << item;
        wxCommandEvent click(wxEVT_MENU, id);
        click.SetEventObject(m_main);
        m_main->GetEventHandler()->ProcessEvent(click);
    }

    // Presses the button of the main tool bar as a click does.
    void PressToolButton(int toolBarId, const char* label) {
        COXBCGPToolBar* tools = m_main->GetToolBarWindow(toolBarId);
        ASSERT_NE(tools, nullptr);
        int buttonId = wxNOT_FOUND;
        for (size_t i = 0; i < tools->GetToolCount(); ++i) {
            wxAuiToolBarItem* item = tools->FindToolByIndex(static_cast<int>(i));
            if (item && item->GetLabel() == wxString::FromUTF8(label))
                buttonId = item->GetId();
        }
        ASSERT_NE(buttonId, wxNOT_FOUND) << label;
        wxCommandEvent press(wxEVT_TOOL, buttonId);
        press.SetEventObject(tools);
        tools->GetEventHandler()->ProcessEvent(press);
    }

    // Clicks the grid's cell with the mouse.
    static void ClickCell(wxGrid* grid, int row, int col) {
        grid->MakeCellVisible(row, col);
        PumpSettled();
        wxRect cell = grid->CellToRect(row, col);
        int x = 0, y = 0;
        grid->CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
        wxPoint screen = grid->GetGridWindow()->ClientToScreen(wxPoint(x, y));
        wxUIActionSimulator mouse;
        mouse.MouseMove(screen);
        PumpSettled();
        mouse.MouseClick();
        PumpSettled();
    }

    // 1: the first start asks for the password of "admin"; no logon dialog follows.
    void SetPasswordOnFirstStart() {
        DriveDialog& ask = Drive<COXNewPasswordDialog>([](COXNewPasswordDialog* dialog) {
            auto* first = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(COXNewPasswordDialog::kPasswordField));
            auto* again = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(COXNewPasswordDialog::kAgainField));
            TypeInto(first, kPassword);
            TypeInto(again, kPassword);
            Screenshot(dialog, L"first-start-password.png");
            Press(dialog->FindWindow(wxID_OK));
        });
        m_main = Start();
        ASSERT_NE(m_main, nullptr) << "start-up failed; log:\n" << LogTail();
        EXPECT_TRUE(ask.done) << "the first start asks for the password";
        EXPECT_EQ(m_dialogs.logons, 0) << "one user on the embedded default logs on at once";
        IPowerClient* power = GetPowerClient();
        ASSERT_NE(power, nullptr);
        EXPECT_EQ(power->GetLogonUserID(), 1);
        // The user pane shows the logged-on user's name (USERNAME of "admin").
        COXStatusBar* status = m_main->GetOXStatusBar();
        ASSERT_NE(status, nullptr);
        const int userPane = m_main->GetPanePosition(3);
        EXPECT_TRUE(PumpUntil([&] {
            const COXStatusBar::Pane* pane = status->GetPane(userPane);
            return pane && pane->text == L"系统管理员";
        })) << "user pane: "
            << (status->GetPane(userPane) ? status->GetPane(userPane)->text.ToUtf8().GetString() : "none");
        const std::string hash =
            DataEncrypt::COXDataEncrypt::EncryptStringByMd5(CString::FromUtf8(kPassword).GetString())
                .ToUtf8()
                .GetString();
        EXPECT_EQ(Scalar(ConfigPath(), "SELECT LOGONPSWD FROM SYSUSER WHERE USERID = 1"), hash);
        Screenshot(m_main, L"main-window.png");
    }

    // 3: 文件 → 新建站点 runs the wizard for the loopback site; finished, it is in the site grid.
    void MakeSiteWithTheWizard() {
        bool finished = false;
        Drive<CWebSiteWizardSheet>([&](CWebSiteWizardSheet* sheet) {
            auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
            ASSERT_NE(next, nullptr);
            wxWindow* info = sheet->FindPage(SpiderRuleCfg::WIZKEY_BASEINFO);
            ASSERT_NE(info, nullptr);
            Tagged<wxTextCtrl>(info, CWebSiteInfoWizPage::kAddress)->SetValue(ToWx(pages.WUrl("/news/")));
            PumpPending();
            Press(Tagged<wxButton>(info, CWebSiteInfoWizPage::kTest));
            ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && !m_dialogs.boxes.empty(); }));
            EXPECT_EQ(m_dialogs.boxes.back(), L"访问目标站点的指定采集地址测试成功");
            EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(info, CWebSiteInfoWizPage::kName)->GetValue()),
                      L"Loopback News");
            auto* sheets = Tagged<wxChoice>(info, CWebSiteInfoWizPage::kSheet);
            ASSERT_NE(sheets, nullptr);
            ASSERT_GT(sheets->GetCount(), 0u) << "the wizard offers the record sheets";
            EXPECT_EQ(FromWx(sheets->GetStringSelection()), L"新闻");
            ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
            Screenshot(sheet, L"site-wizard.png");

            // Article links are gathered; the title and the body by their marks.
            bool titleRule = false;
            for (int step = 0; step < 40 && sheet->GetCurrentKey() != SpiderRuleCfg::WIZKEY_END; ++step) {
                if (sheet->GetCurrentKey() == SpiderRuleCfg::WIZKEY_URLFILTER) {
                    wxWindow* filters = sheet->FindPage(SpiderRuleCfg::WIZKEY_URLFILTER);
                    Tagged<wxChoice>(filters, CWebSiteFltCtrlPage::kAction)->SetSelection(2);
                    Tagged<wxTextCtrl>(filters, CWebSiteFltCtrlPage::kKeywords)->SetValue(L"article");
                    Press(Tagged<wxButton>(filters, CWebSiteFltCtrlPage::kAdd));
                    EXPECT_EQ(Tagged<wxListCtrl>(filters, CWebSiteFltCtrlPage::kList)->GetItemCount(), 1);
                }
                if (sheet->GetCurrentKey() == SpiderRuleCfg::WIZKEY_FIELD) {
                    wxWindow* field = sheet->FindPage(SpiderRuleCfg::WIZKEY_FIELD);
                    const CString name =
                        FromWx(Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kFieldName)->GetValue());
                    if (name.Find(L"NEWSTITLE") != -1) {
                        titleRule = true;
                        Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kStart)->SetValue(L"<h1>");
                        Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kEnd)->SetValue(L"</h1>");
                    } else if (name.Find(L"NEWSCONTENT") != -1) {
                        Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kStart)
                            ->SetValue(L"<div class=\"body\">");
                        Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kEnd)->SetValue(L"</div>");
                    }
                }
                ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); })) << sheet->GetCurrentKey();
                Press(next);
                PumpPending();
            }
            ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_END);
            EXPECT_TRUE(titleRule) << "the field pages walk the sheet's gathered fields";
            ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
            Press(next);
            finished = true;
        });
        RunMenu("文件(&F)", "新建站点(&N)...");
        ASSERT_TRUE(finished) << "the wizard finished; boxes: " << m_dialogs.Texts() << "; log:\n"
                              << LogTail();
        EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSSPIDERSITE WHERE SITENAME = 'Loopback News'"),
                  "1");
        ASSERT_TRUE(PumpUntil([&] { return (m_siteGrid = FindGridShowing("Loopback News")) != nullptr; }))
            << "the new site shows in the site grid; "
            << Scalar(AppDbPath(),
                      "SELECT SITEID || ',' || SITENAME || ',' || IFNULL(ITEMID,'-') || ',' || "
                      "IFNULL(SHEETID,'-') FROM SYSSPIDERSITE")
            << DescribeWindows();
    }

    // 4: the selected site is gathered from the 采集 menu; the task panel shows it done.
    void GatherTheSite() {
        const int row = RowShowing(m_siteGrid, wxString::FromUTF8("Loopback News"));
        ASSERT_GE(row, 0);
        ClickCell(m_siteGrid, row, 0);
        ASSERT_TRUE(PumpUntil([&] { return m_siteGrid->IsInSelection(row, 0); }))
            << "the click selects the site";
        PressToolButton(1, "开始采集");
        SpiderLogList::COvSpiderTaskPanel* tasks = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            tasks = FindAnyWindow<SpiderLogList::COvSpiderTaskPanel>();
            return tasks && tasks->GetModel().GetRowCount() > 0 &&
                   tasks->GetModel().GetState(tasks->GetModel().GetRowCount() - 1) >=
                       SpiderLogList::CTaskListModel::kSucceeded;
        })) << "tasks "
            << (tasks ? tasks->GetModel().GetRowCount() : -1) << ", log:\n"
            << LogTail();
        const int last = tasks->GetModel().GetRowCount() - 1;
        EXPECT_EQ(tasks->GetModel().GetState(last), SpiderLogList::CTaskListModel::kSucceeded);
        EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS"), std::to_string(kArticles)) << LogTail();
        // The site grid follows the run: the site is done, has its last run time and stays chosen.
        auto cellOf = [&](const char* title) {
            for (int c = 0; c < m_siteGrid->GetNumberCols(); ++c)
                if (m_siteGrid->GetColLabelValue(c) == wxString::FromUTF8(title))
                    return m_siteGrid->GetCellValue(row, c);
            return wxString();
        };
        EXPECT_TRUE(PumpUntil([&] {
            return cellOf("状态") == wxString::FromUTF8("完成") && !cellOf("最后采集").empty();
        })) << "state "
            << cellOf("状态").utf8_string() << ", last run " << cellOf("最后采集").utf8_string();
        EXPECT_TRUE(m_siteGrid->IsInSelection(row, 0));
        Screenshot(m_main, L"gathering.png");
    }

    // 5: 采集数据 → 新闻 opens the sheet's record page with the records in its grid.
    void OpenTheRecordPage() {
        NaveTreeCtrl::COXNaveTreeCtrl* tree = FindAnyWindow<NaveTreeCtrl::COXNaveTreeCtrl>();
        ASSERT_NE(tree, nullptr) << DescribeWindows();
        int records = 0, news = 0;
        for (int child : tree->GetChildren(0))
            if (tree->GetItemText(child) == L"采集数据")
                records = child;
        ASSERT_NE(records, 0);
        tree->Expand(records);
        ASSERT_TRUE(PumpUntil([&] {
            for (int child : tree->GetChildren(records))
                if (tree->GetItemText(child) == L"新闻")
                    news = child;
            return news != 0;
        }));
        tree->SelectItem(news);
        ASSERT_TRUE(PumpUntil([&] { return (m_recordGrid = FindGridShowing("Road article 1")) != nullptr; }))
            << DescribeWindows();
        EXPECT_EQ(m_recordGrid->GetNumberRows(), kArticles);
        Screenshot(m_main, L"records-grid.png");
    }

    // The shown text box of a card showing the text.
    static wxTextCtrl* CardEditShowing(const wxString& text) {
        return FindAnyWindow<wxTextCtrl>(
            [&](wxTextCtrl* edit) { return edit->IsShownOnScreen() && edit->GetValue() == text; });
    }

    // 6: the record's card opens from the menu and on a double click; the title edited there is
    // stored by the card's save button.
    void EditARecordInItsCard() {
        const int row = RowShowing(m_recordGrid, wxString::FromUTF8("Road article 2"));
        ASSERT_GE(row, 0);
        DoubleClickRow(m_recordGrid, row);
        wxTextCtrl* title = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (title = CardEditShowing("Road article 2")) != nullptr; }))
            << DescribeWindows();
        wxWindow* card = wxGetTopLevelParent(title);
        Screenshot(card, L"record-card.png");
        card->Close(true);
        ASSERT_TRUE(PumpUntil([&] { return CardEditShowing("Road article 2") == nullptr; }));
    }

    // 6, then: the menu item opens the current record's card; the title edited there is stored
    // by the card's save button.
    void EditTheTitleFromTheMenu() {
        const int row = RowShowing(m_recordGrid, wxString::FromUTF8("Road article 2"));
        ASSERT_GE(row, 0);
        ClickCell(m_recordGrid, row, 0);
        wxTextCtrl* title = nullptr;
        RunMenu("数据(&D)", "查看当前记录(&V)...");
        ASSERT_TRUE(PumpUntil([&] { return (title = CardEditShowing("Road article 2")) != nullptr; }))
            << "the menu opens the current record's card; " << DescribeWindows();
        wxWindow* card = wxGetTopLevelParent(title);
        Screenshot(card, L"card-dialog.png");
        TypeInto(title, "Road article 2, edited");
        wxButton* save = nullptr;
        Walk(card, [&](wxWindow* window) {
            if (auto* button = dynamic_cast<wxButton*>(window);
                button && button->GetLabel() == wxString::FromUTF8("保存"))
                save = button;
        });
        ASSERT_NE(save, nullptr) << "the card has a save button";
        // As a click does: the edit box loses the focus (the card takes its value), the button fires.
        wxFocusEvent left(wxEVT_KILL_FOCUS, title->GetId());
        left.SetEventObject(title);
        title->GetEventHandler()->ProcessEvent(left);
        Press(save);
        EXPECT_TRUE(PumpUntil([&] {
            return Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS WHERE NEWSTITLE = ?",
                          {"Road article 2, edited"}) == "1";
        })) << "the edited title is stored; boxes: "
            << m_dialogs.Texts() << "; log:\n"
            << LogTail();
    }

    // 7: the grid's selected records exported to Excel from 数据 through the export dialog: a
    // workbook LibreOffice reads, holding every record (the edited title too).
    void ExportTheGrid() {
        const fs::path workbook = m_folder.path() / "road.xlsx";
        m_host.saveAnswer = CString::FromUtf8(workbook.string().c_str());
        m_recordGrid->SelectAll();
        PumpSettled();
        bool confirmed = false;
        Drive<wxDialog>(
            [&](wxDialog* dialog) {
                auto* fields = dynamic_cast<wxCheckListBox*>(dialog->FindWindow(16002));
                ASSERT_NE(fields, nullptr);
                EXPECT_GT(fields->GetCount(), 0u);
                Screenshot(dialog, L"export-dialog.png");
                Press(dialog->FindWindow(1));
                confirmed = true;
            },
            [](wxDialog* dialog) {
                return dynamic_cast<wxCheckListBox*>(dialog->FindWindow(16002)) != nullptr;
            });
        RunMenu("数据(&D)", "导出到 Excel(&E)...");
        ASSERT_TRUE(confirmed) << "the export dialog showed; boxes: " << m_dialogs.Texts() << LogTail();
        EXPECT_EQ(m_host.saveAsked, 1);
        // The job writes on a thread of its own; the workbook is whole once its zip directory ends it.
        ASSERT_TRUE(PumpUntil([&] {
            const std::string bytes = FileText(workbook);
            return bytes.size() > 22 && bytes.compare(bytes.size() - 22, 4, "PK\x05\x06") == 0;
        })) << "no workbook at "
            << workbook;
        const fs::path csvDir = m_folder.path() / "csv";
        ASSERT_TRUE(SofficeConvert(workbook, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true",
                                   csvDir, m_folder.path() / "profile"));
        const std::string csv = FileText(csvDir / "road.csv");
        for (const char* title : {"Road article 1", "Road article 2, edited", "Road article 3"})
            EXPECT_NE(csv.find(title), std::string::npos) << title << " in\n" << csv.substr(0, 600);
    }

    // 8: 注销 logs the user out (after its question), 退出 closes the main window and the
    // application's exit answers 0.
    void LogOutAndQuit() {
        const size_t boxesBefore = m_dialogs.boxes.size();
        RunMenu("文件(&F)", "注销(&O)");
        PumpPending();
        EXPECT_GT(m_dialogs.boxes.size(), boxesBefore) << "the log-out asks first";
        IPowerClient* power = GetPowerClient();
        ASSERT_NE(power, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return power->GetLogonUserID() <= 0; })) << "logged out";
        HWND handle = m_app->GetMainWindow();
        RunMenu("文件(&F)", "退出(&X)");
        ASSERT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; }))
            << "the main window closes";
        m_main = nullptr;
        m_started = false;
        EXPECT_EQ(COXWinApp::StopAppObject(*m_app), 0);
    }

    CrawlTestServer pages;
    DialogLog m_dialogs;
    std::vector<std::unique_ptr<DriveDialog>> m_drivers;
    COXMDIFrameWnd* m_main = nullptr;
    GridListCtrl::COXGridListCtrl* m_siteGrid = nullptr;
    GridListCtrl::COXGridListCtrl* m_recordGrid = nullptr;
};

TEST_F(AppRoadWindowTest, ANewUserGathersASiteAndWorksWithItsRecords) {
    SetPasswordOnFirstStart();
    ASSERT_FALSE(HasFatalFailure());
    MakeSiteWithTheWizard();
    ASSERT_FALSE(HasFatalFailure());
    GatherTheSite();
    ASSERT_FALSE(HasFatalFailure());
    OpenTheRecordPage();
    ASSERT_FALSE(HasFatalFailure());
    EditARecordInItsCard();
    ASSERT_FALSE(HasFatalFailure());
    EditTheTitleFromTheMenu();
    ASSERT_FALSE(HasFatalFailure());
    ExportTheGrid();
    ASSERT_FALSE(HasFatalFailure());
    LogOutAndQuit();
}

}  // namespace

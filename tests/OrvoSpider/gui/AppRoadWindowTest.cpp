// The road a new user walks in ./scripts/app, under Xvfb: the program's application started on an
// empty application folder laid out as the script lays it out (the shipped configuration, the
// real modules). The password of "admin" is set in the first-start dialog (no logon dialog
// follows); a loopback site is made with the wizard from 文件, each smart field tested on the
// field page; the site is gathered from the tool bar and the run stores what the field test
// showed; a second run finds nothing new and says so. The records are seen on the sheet's record
// page under 采集数据, one is opened in its card, edited and saved; each item of the grid's menu
// (after a right click of the mouse) and each text button of the record tool bar opens what it
// names; Ctrl+A chooses every row and the export to a workbook says where the records went; the
// same site made again is refused inside the wizard; 采集日志 shows the runs, the log files are
// UTF-8, and the user logs out and quits. Every step goes through the real controls.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
// After msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AppWindowWorld.h"
#include "OrvoAppLib/wx/OXBCGPToolBar.h"
#include "OrvoAppLib/wx/OXLogonDialog.h"
#include "OrvoAppLib/wx/OXNewPasswordDialog.h"
#include "OrvoAppLib/wx/OXStatusBar.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/pages/OXHtmlReadView.h"
#include "OvAppGuiMod/pages/OXHtmlReadViewHandler.h"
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
const char* const kAuthors[kArticles] = {"张三", "李四", "王五"};

// Counts the logon dialogs shown and answers message boxes without showing them (Yes to a
// question, or No while refuseQuestions is set), keeping their texts; other dialogs show.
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
        if (!(box->GetMessageDialogStyle() & wxYES_NO))
            return wxID_OK;
        ++questions;
        return refuseQuestions ? wxID_NO : wxID_YES;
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
    int questions = 0;
    bool refuseQuestions = false;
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

// The sheet's fields the wizard tests by smart recognition, each of its own kind.
const char* const kSmartFields[] = {"NEWSTITLE", "NEWSAUTHOR", "NEWSSOURCE", "PUBDATETIME", "NEWSCONTENT"};

// The column a field page shows ("字段名称: NEWSTITLE 标题:标题").
std::string FieldCode(wxWindow* field) {
    const std::string info(
        Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kFieldName)->GetValue().utf8_str().data());
    const std::string lead = "字段名称: ";
    const size_t start = info.find(lead);
    if (start == std::string::npos)
        return std::string();
    const size_t from = start + lead.size();
    return info.substr(from, info.find(' ', from) - from);
}

// Clicks until done holds, at most three times: on a busy display a click that arrives while its
// window is still being raised or drawn is lost.
bool ClickUntil(const std::function<void()>& click, const std::function<bool()>& done) {
    for (int round = 0; round < 3; ++round) {
        click();
        if (PumpUntil(done, std::chrono::seconds(5)))
            return true;
    }
    return false;
}

// Clicks the middle of the window with the mouse.
void ClickMiddle(wxWindow* window) {
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsShownOnScreen() && window->IsEnabled()) << window->GetLabel().utf8_str();
    const wxSize size = window->GetClientSize();
    MouseClickAt(window, wxPoint(size.x / 2, size.y / 2));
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
                html += "<li><a href=\"" + pages.Url("/article/" + std::to_string(i)) + "\">Road article " +
                        std::to_string(i) + "</a></li>";
            return html + "</ul></body></html>";
        });
        pages.Pages("article", [this](const std::string& path) {
            const std::string n = path.substr(9);
            if (n == std::to_string(kArticles))
                m_lastArticle.Wait();
            return "<html><head><meta charset=\"utf-8\"><title>Road article " + n +
                   "_新闻中心</title></head><body><div id=\"main\"><h1>Road article " + n +
                   "</h1><div class=\"info\">2026-11-0" + n + " 10:30 来源 路边日报 作者 " +
                   kAuthors[n[0] - '1'] + "</div><div class=\"body\"><p>本报讯 第" + n +
                   "篇报道：城市环线道路改造工程昨天全面完工，沿线居民出行时间明显缩短，交通部门表示将继续"
                   "优化信号灯配时。</p><p>关于第" +
                   n + "段工程，" + kAuthors[n[0] - '1'] +
                   "了解到各方面的准备工作都已经完成，后续安排正在稳步推进当中。</p></div></div></body></"
                   "html>";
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
        // The first start creates its tables without logging an error about them first.
        const std::string log = FileText(m_folder.path() / "applog" / (ProgramName() + ".log"));
        EXPECT_FALSE(log.empty());
        EXPECT_EQ(log.find("\tERROR\t"), std::string::npos) << LogTail();
        // 视图's 工具栏 and 状态栏 show the bars shown by their check marks.
        wxMenuBar* bar = m_main->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        const int viewMenu = bar->FindMenu(wxString::FromUTF8("视图(&V)"));
        ASSERT_NE(viewMenu, wxNOT_FOUND);
        bar->GetMenu(viewMenu)->UpdateUI();
        for (const char* item : {"工具栏(&T)", "状态栏(&S)"}) {
            const int id = bar->FindMenuItem(wxString::FromUTF8("视图(&V)"), wxString::FromUTF8(item));
            ASSERT_NE(id, wxNOT_FOUND) << item;
            wxMenuItem* shown = bar->FindItem(id);
            EXPECT_TRUE(shown->IsCheckable() && shown->IsChecked()) << item;
        }
        // The look-style box of the main tool bar shows the style in use, one of its own.
        COXBCGPToolBar* tools = m_main->GetToolBarWindow(1);
        ASSERT_NE(tools, nullptr);
        wxComboBox* styles = FindWindow<wxComboBox>(tools);
        ASSERT_NE(styles, nullptr);
        EXPECT_NE(styles->FindString(styles->GetValue()), wxNOT_FOUND)
            << "style shown: " << styles->GetValue().utf8_str();
    }

    // The wizard's base page given the loopback site's address and its access test passed.
    void FillTheBasePage(CWebSiteWizardSheet* sheet) {
        auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
        ASSERT_NE(next, nullptr);
        wxWindow* info = sheet->FindPage(SpiderRuleCfg::WIZKEY_BASEINFO);
        ASSERT_NE(info, nullptr);
        Tagged<wxTextCtrl>(info, CWebSiteInfoWizPage::kAddress)->SetValue(ToWx(pages.WUrl("/news/")));
        PumpPending();
        const size_t boxes = m_dialogs.boxes.size();
        ClickMiddle(Tagged<wxButton>(info, CWebSiteInfoWizPage::kTest));
        ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && m_dialogs.boxes.size() > boxes; }));
        EXPECT_EQ(m_dialogs.boxes.back(), L"访问目标站点的指定采集地址测试成功");
        EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(info, CWebSiteInfoWizPage::kName)->GetValue()), L"Loopback News");
        auto* sheets = Tagged<wxChoice>(info, CWebSiteInfoWizPage::kSheet);
        ASSERT_NE(sheets, nullptr);
        ASSERT_GT(sheets->GetCount(), 0u) << "the wizard offers the record sheets";
        EXPECT_EQ(FromWx(sheets->GetStringSelection()), L"新闻");
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
    }

    // Walks the wizard's pages to its end page: article links are gathered; onField runs on each
    // field page.
    void WalkToTheEnd(CWebSiteWizardSheet* sheet, const std::function<void(CWebSiteFldExtrPage*)>& onField) {
        auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
        for (int step = 0; step < 40 && sheet->GetCurrentKey() != SpiderRuleCfg::WIZKEY_END; ++step) {
            if (sheet->GetCurrentKey() == SpiderRuleCfg::WIZKEY_URLFILTER) {
                wxWindow* filters = sheet->FindPage(SpiderRuleCfg::WIZKEY_URLFILTER);
                Tagged<wxChoice>(filters, CWebSiteFltCtrlPage::kAction)->SetSelection(2);
                Tagged<wxTextCtrl>(filters, CWebSiteFltCtrlPage::kKeywords)->SetValue(L"article");
                Press(Tagged<wxButton>(filters, CWebSiteFltCtrlPage::kAdd));
                EXPECT_EQ(Tagged<wxListCtrl>(filters, CWebSiteFltCtrlPage::kList)->GetItemCount(), 1);
            }
            if (sheet->GetCurrentKey() == SpiderRuleCfg::WIZKEY_FIELD) {
                ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy(); }));
                onField(dynamic_cast<CWebSiteFldExtrPage*>(sheet->FindPage(SpiderRuleCfg::WIZKEY_FIELD)));
                if (HasFatalFailure())
                    return;
            }
            ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); })) << sheet->GetCurrentKey();
            Press(next);
            PumpPending();
        }
        ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_END);
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
    }

    // The field page's test of the field by smart recognition, as the user runs it: the method
    // chosen, 测试 clicked; the value shown is kept by the field's column with the page tested.
    void TestBySmartRecognition(CWebSiteWizardSheet* sheet, CWebSiteFldExtrPage* field) {
        ASSERT_NE(field, nullptr);
        const std::string code = FieldCode(field);
        if (std::find(std::begin(kSmartFields), std::end(kSmartFields), code) == std::end(kSmartFields))
            return;
        SCOPED_TRACE(code);
        auto* smart = Tagged<wxRadioButton>(field, CWebSiteFldExtrPage::kAutoReg);
        ASSERT_TRUE(ClickUntil([&] { ClickMiddle(smart); }, [&] { return smart->GetValue(); }))
            << "the click chooses smart recognition";
        auto* result = Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kResult);
        auto* caption = Tagged<wxStaticText>(field, CWebSiteFldExtrPage::kCaption);
        result->ChangeValue(wxString());
        ClickMiddle(Tagged<wxButton>(field, CWebSiteFldExtrPage::kTest));
        ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && !result->GetValue().empty(); }));
        EXPECT_EQ(FromWx(caption->GetLabel()), L"测试结果=>字段值:1个")
            << "shown: " << result->GetValue().utf8_str();
        m_fieldTests[code] = std::string(result->GetValue().utf8_str().data());
        m_testedPage = std::string(
            Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kTestURL)->GetValue().utf8_str().data());
        if (code == "NEWSCONTENT")
            Screenshot(sheet, L"site-wizard-smart-test.png");
    }

    // 3: 文件 → 新建站点 runs the wizard for the loopback site, each smart field tested;
    // finished, the site is in the site grid.
    void MakeSiteWithTheWizard() {
        bool finished = false;
        Drive<CWebSiteWizardSheet>([&](CWebSiteWizardSheet* sheet) {
            FillTheBasePage(sheet);
            if (HasFatalFailure())
                return;
            Screenshot(sheet, L"site-wizard.png");
            WalkToTheEnd(sheet, [&](CWebSiteFldExtrPage* field) { TestBySmartRecognition(sheet, field); });
            if (HasFatalFailure())
                return;
            Press(SheetButton(sheet, CWebSiteWizardSheet::kNext));
            finished = true;
        });
        RunMenu("文件(&F)", "新建站点(&N)...");
        ASSERT_TRUE(finished) << "the wizard finished; boxes: " << m_dialogs.Texts() << "; log:\n"
                              << LogTail();
        EXPECT_EQ(m_fieldTests.size(), std::size(kSmartFields)) << "every smart field was tested";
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
        m_lastArticle.Set(false);
        PressToolButton(1, "开始采集");
        FollowTheRunsProgress();
        m_lastArticle.Set(true);
        ASSERT_FALSE(HasFatalFailure());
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
        EXPECT_TRUE(PumpUntil([&] {
            return StatusText() == "采集已完成,共采集到" + std::to_string(kArticles) + "条记录,失败0个页面";
        })) << "status bar: "
            << StatusText();
        Screenshot(m_main, L"gathering.png");
        // The run stores what the wizard's field test showed for the page it tested.
        for (const auto& [code, shown] : m_fieldTests)
            EXPECT_EQ(Scalar(AppDbPath(), "SELECT " + code + " FROM NEWS WHERE URLADDR = ?", {m_testedPage}),
                      shown)
                << code << " of " << m_testedPage;
    }

    // The status bar's text pane.
    std::string StatusText() const {
        const COXStatusBar::Pane* pane = m_main->GetOXStatusBar()->GetPane(m_main->GetPanePosition(1));
        return pane ? std::string(pane->text.ToUtf8().GetString()) : std::string("no pane");
    }

    // 4, while the run goes on (the last article held by the server): its counts in the status
    // bar's text pane and gauge and in the site's task row.
    void FollowTheRunsProgress() {
        const std::string counts = "已采集" + std::to_string(kArticles - 1) + "条记录,失败0个页面";
        ASSERT_TRUE(PumpUntil([&] { return StatusText().find(counts) != std::string::npos; }))
            << "status bar: " << StatusText() << ", log:\n"
            << LogTail();
        EXPECT_EQ(StatusText().rfind("采集进度:", 0), 0u) << StatusText();
        auto* tasks = FindAnyWindow<SpiderLogList::COvSpiderTaskPanel>();
        ASSERT_NE(tasks, nullptr);
        const SpiderLogList::CTaskListModel& rows = tasks->GetModel();
        ASSERT_GE(rows.GetRowCount(), 1);
        EXPECT_EQ(rows.GetCell(rows.GetRowCount() - 1, 5).ToUtf8().GetString(), StatusText());
        const COXStatusBar::Pane* gauge = m_main->GetOXStatusBar()->GetPane(m_main->GetPanePosition(2));
        ASSERT_NE(gauge, nullptr);
        ASSERT_NE(gauge->gauge, nullptr) << "the gauge shows while the run goes on";
        EXPECT_GT(gauge->gauge->GetValue(), 0);
        Screenshot(m_main, L"run-progress.png");
    }

    // The task panel's rows, for a failure's message.
    static std::string Tasks(const SpiderLogList::CTaskListModel& model) {
        std::string text;
        for (int row = 0; row < model.GetRowCount(); ++row) {
            text += std::to_string(model.GetState(row));
            for (int col = 0; col < 6; ++col)
                text += std::string(",") + model.GetCell(row, col).ToUtf8().GetString();
            text += " | ";
        }
        return text;
    }

    // 4, again: a second run of the site fetches its start page again, stores nothing and says
    // that nothing new was found; the site's run count goes up.
    void RunTheSiteAgain() {
        const int row = RowShowing(m_siteGrid, wxString::FromUTF8("Loopback News"));
        ASSERT_GE(row, 0);
        const int startFetches = pages.Count("/news/");
        const std::string runs = Scalar(AppDbPath(), "SELECT SPIDERCOUNT FROM SYSSPIDERSITE");
        ClickCell(m_siteGrid, row, 0);
        ASSERT_TRUE(PumpUntil([&] { return m_siteGrid->IsInSelection(row, 0); }));
        PressToolButton(1, "开始采集");
        SpiderLogList::COvSpiderTaskPanel* tasks = FindAnyWindow<SpiderLogList::COvSpiderTaskPanel>();
        ASSERT_NE(tasks, nullptr);
        const SpiderLogList::CTaskListModel& model = tasks->GetModel();
        auto saidNothingNew = [&] {
            for (int task = 0; task < model.GetRowCount(); ++task)
                if (model.GetState(task) == SpiderLogList::CTaskListModel::kSucceeded &&
                    model.GetCell(task, 5) == L"没有发现新的信息")
                    return true;
            return false;
        };
        ASSERT_TRUE(PumpUntil(saidNothingNew)) << "tasks " << Tasks(model) << ", log:\n" << LogTail();
        EXPECT_GT(pages.Count("/news/"), startFetches) << "the start page is fetched again";
        EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM NEWS"), std::to_string(kArticles));
        EXPECT_TRUE(PumpUntil([&] {
            return Scalar(AppDbPath(), "SELECT SPIDERCOUNT FROM SYSSPIDERSITE") != runs;
        })) << "run count "
            << runs;
        Screenshot(m_main, L"second-run.png");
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
        // The card ends under its buttons, without an empty area below them.
        const wxRect area(card->ClientToScreen(wxPoint(0, 0)), card->GetClientSize());
        const wxRect button = save->GetScreenRect();
        EXPECT_LE(area.GetBottom() - button.GetBottom(), 2 * button.height)
            << "card " << area.height << " high, its buttons end at " << button.GetBottom() - area.y;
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
        EXPECT_TRUE(PumpUntil([&] { return !wxTopLevelWindows.Find(card); })) << "the save closes the card";
        // The read view under the grid shows the saved title, not the old one.
        HtmlReadView::COXHtmlReadView* view = FindAnyWindow<HtmlReadView::COXHtmlReadView>();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetHandler(), nullptr);
        EXPECT_TRUE(PumpUntil([&] {
            return view->GetHandler()->GetReadRecord().GetValue(L"NEWSTITLE") == L"Road article 2, edited";
        })) << "read view: "
            << view->GetHandler()->GetReadRecord().GetValue(L"NEWSTITLE").ToUtf8().GetString();
        Screenshot(m_main, L"road-read-view-saved.png");
    }

    // 7: each item of the grid's menu, chosen after a right click of the mouse on a row, opens
    // what it names (dialogs answered cancelled, file questions refused).
    void UseTheGridsMenu() {
        OpenedLog log(m_host);
        for (const RecordGridMenuItem& row : kRecordGridMenu) {
            SCOPED_TRACE(row.item);
            ClickCell(m_recordGrid, 0, 0);  // the row chosen first, as a user does
            log.Begin();
            m_host.menuAnswer = CString::FromUtf8(row.item);
            m_host.menuShown.clear();
            ASSERT_TRUE(ClickUntil([&] { ClickCell(m_recordGrid, 0, 0, wxMOUSE_BTN_RIGHT); },
                                   [&] { return !m_host.menuShown.empty(); }))
                << "the right click shows the grid's menu";
            const std::string opened = log.Opened();
            EXPECT_NE(opened.find(row.opens), std::string::npos) << opened;
        }
        m_host.menuAnswer.Empty();
    }

    // 7, then: each text button of the record tool bar shows its text and, clicked, opens what it
    // names.
    void UseTheRecordToolBar() {
        COXBCGPToolBar* tools = ShownToolBar(2);
        ASSERT_NE(tools, nullptr) << "the record page shows its tool bar; " << DescribeWindows();
        ClickCell(m_recordGrid, 0, 0);
        Screenshot(m_main, L"road-record-toolbar.png");
        ClickRecordToolButtons(m_host, tools, [] {});
    }

    // 8: Ctrl+A chooses every row; 数据's export to Excel takes them through the export dialog into
    // a workbook LibreOffice reads, holding every record (the edited title too), and its end says
    // how many records went to which file.
    void ExportEveryRow() {
        const fs::path workbook = m_folder.path() / "road.xlsx";
        m_host.saveAnswer = CString::FromUtf8((m_folder.path() / "road").string().c_str());
        ClickCell(m_recordGrid, 0, 0);
        wxUIActionSimulator keys;
        keys.Char('A', wxMOD_CONTROL);
        ASSERT_TRUE(PumpUntil([&] { return m_recordGrid->GetSelectedRows().size() == size_t(kArticles); }))
            << "rows chosen: " << m_recordGrid->GetSelectedRows().size();
        Screenshot(m_main, L"road-all-chosen.png");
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
        const size_t boxes = m_dialogs.boxes.size();
        RunMenu("数据(&D)", "导出到 Excel(&E)...");
        ASSERT_TRUE(confirmed) << "the export dialog showed; boxes: " << m_dialogs.Texts() << LogTail();
        EXPECT_EQ(m_host.saveAsked, 1);
        ASSERT_TRUE(PumpUntil([&] { return m_dialogs.boxes.size() > boxes; })) << "the export's end is told";
        EXPECT_EQ(m_dialogs.boxes.back(),
                  CString::FromUtf8(("已导出3条记录到文件:" + workbook.string()).c_str()));
        m_host.saveAnswer.Empty();
        const fs::path csvDir = m_folder.path() / "csv";
        ASSERT_TRUE(SofficeConvert(workbook, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true",
                                   csvDir, m_folder.path() / "profile"));
        const std::string csv = FileText(csvDir / "road.csv");
        for (const char* title : {"Road article 1", "Road article 2, edited", "Road article 3"})
            EXPECT_NE(csv.find(title), std::string::npos) << title << " in\n" << csv.substr(0, 600);
    }

    // 9: the same site made again is refused at 完成 with a message saying what to change; the
    // wizard stays open with everything typed.
    void MakeTheSameSiteAgain() {
        bool refused = false;
        Drive<CWebSiteWizardSheet>([&](CWebSiteWizardSheet* sheet) {
            FillTheBasePage(sheet);
            if (HasFatalFailure())
                return;
            WalkToTheEnd(sheet, [](CWebSiteFldExtrPage*) {});
            if (HasFatalFailure())
                return;
            const size_t boxes = m_dialogs.boxes.size();
            Press(SheetButton(sheet, CWebSiteWizardSheet::kNext));
            ASSERT_TRUE(PumpUntil([&] { return m_dialogs.boxes.size() > boxes; })) << "the refusal is told";
            EXPECT_EQ(m_dialogs.boxes.back().Find(L"已有一个采集站点使用相同的采集地址和数据表"), 0)
                << m_dialogs.boxes.back().ToUtf8().GetString();
            EXPECT_TRUE(sheet->IsModal()) << "the wizard stays open";
            EXPECT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_END);
            Screenshot(sheet, L"duplicate-site.png");
            refused = true;
        });
        RunMenu("文件(&F)", "新建站点(&N)...");
        ASSERT_TRUE(refused) << "boxes: " << m_dialogs.Texts();
        EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSSPIDERSITE"), "1");
    }

    // 10: 采集日志 in the navigation tree shows the URL log of both runs (the start page twice).
    void ReadTheGatheringLog() {
        NaveTreeCtrl::COXNaveTreeCtrl* tree = FindAnyWindow<NaveTreeCtrl::COXNaveTreeCtrl>();
        ASSERT_NE(tree, nullptr);
        int logs = 0;
        for (int child : tree->GetChildren(0))
            if (tree->GetItemText(child) == L"采集日志")
                logs = child;
        ASSERT_NE(logs, 0);
        tree->SelectItem(logs);
        const CString start = pages.WUrl("/news/");
        auto startRows = [&](SpiderLogList::COvSpiderLogPanel* panel) {
            int rows = 0;
            for (int row = 0; row < panel->GetModel().GetRowCount(); ++row)
                rows += panel->GetModel().GetCell(row, 1) == start;
            return rows;
        };
        SpiderLogList::COvSpiderLogPanel* shown = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            shown = FindAnyWindow<SpiderLogList::COvSpiderLogPanel>(
                [&](SpiderLogList::COvSpiderLogPanel* panel) { return panel->IsShownOnScreen(); });
            return shown && startRows(shown) >= 2;
        })) << "rows "
            << (shown ? shown->GetModel().GetRowCount() : -1) << "; " << DescribeWindows();
        Screenshot(m_main, L"gathering-log.png");
    }

    // 11: every log file the road wrote is UTF-8 text (a site's URL log is a SQLite file of the
    // same extension).
    void LogFilesAreUtf8() {
        int files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(m_folder.path()))
            if (entry.is_regular_file() && entry.path().extension() == ".log") {
                const std::string bytes = FileText(entry.path());
                if (bytes.rfind("SQLite format 3", 0) == 0)
                    continue;
                ++files;
                EXPECT_EQ(bytes.find('\0'), std::string::npos) << entry.path();
                EXPECT_TRUE(bytes.empty() || COXStringEncoder::IsUTF8Encode(CStringA(bytes.c_str())))
                    << entry.path();
            }
        EXPECT_GT(files, 0) << "the application logs";
    }

    // 12: 注销 asks first: No keeps the user logged on; 退出 closes the main window and the
    // application's exit answers 0.
    void LogOutAndQuit() {
        IPowerClient* power = GetPowerClient();
        ASSERT_NE(power, nullptr);
        const int user = power->GetLogonUserID();
        m_dialogs.refuseQuestions = true;
        int questions = m_dialogs.questions;
        RunMenu("文件(&F)", "注销(&O)");
        PumpPending();
        m_dialogs.refuseQuestions = false;
        EXPECT_EQ(m_dialogs.questions, questions + 1)
            << "the log-out asks first; boxes: " << m_dialogs.Texts();
        EXPECT_EQ(power->GetLogonUserID(), user) << "No keeps the user logged on";
        HWND handle = m_app->GetMainWindow();
        RunMenu("文件(&F)", "退出(&X)");
        ASSERT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; }))
            << "the main window closes";
        m_main = nullptr;
        m_started = false;
        EXPECT_EQ(COXWinApp::StopAppObject(*m_app), 0);
    }

    // Open but while the first run is followed: the last article waits there.
    RequestGate m_lastArticle{true};
    CrawlTestServer pages;
    DialogLog m_dialogs;
    std::vector<std::unique_ptr<DriveDialog>> m_drivers;
    // The values the field test showed, by column, and the page it tested.
    std::map<std::string, std::string> m_fieldTests;
    std::string m_testedPage;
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
    RunTheSiteAgain();
    ASSERT_FALSE(HasFatalFailure());
    OpenTheRecordPage();
    ASSERT_FALSE(HasFatalFailure());
    EditARecordInItsCard();
    ASSERT_FALSE(HasFatalFailure());
    EditTheTitleFromTheMenu();
    ASSERT_FALSE(HasFatalFailure());
    UseTheGridsMenu();
    ASSERT_FALSE(HasFatalFailure());
    UseTheRecordToolBar();
    ASSERT_FALSE(HasFatalFailure());
    ExportEveryRow();
    ASSERT_FALSE(HasFatalFailure());
    MakeTheSameSiteAgain();
    ASSERT_FALSE(HasFatalFailure());
    ReadTheGatheringLog();
    ASSERT_FALSE(HasFatalFailure());
    LogFilesAreUtf8();
    ASSERT_FALSE(HasFatalFailure());
    LogOutAndQuit();
}

}  // namespace

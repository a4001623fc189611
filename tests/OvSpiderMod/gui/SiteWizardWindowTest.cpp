// The site wizard as a new user meets it: the module's "CallAddNewSpiderSite" asks the wx host,
// which runs the wizard sheet modally; the test types into the real controls, runs the access
// test against a loopback page (fetched on a page job while the wizard is busy), sees the start
// page's links, steps through the pages and finishes; the site is then stored and gathered by
// "CallStartSpiderWebSite" while the task list and the URL log made by the module's actions show
// the run. The record world gives the record sheet, the SQL client, the site persistence and the
// module's crawler.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
// After msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>

#include "CrawlTestServer.h"
#include "OrvoAppLib/wx/OXWxAppUtilityUi.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvSpiderMod/OvSpiderModExp.h"
#include "OvSpiderMod/SpiderRecordWorld.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/panels/OvSpiderPanels.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteAttExtrPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteChkCodePage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteFldExtrPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteFltCtrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteHtmlSpanPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteInfoWizPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSitePageUrlPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteRecdFiltPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteURLListCtrl.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteUrlsWizPage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteWizardSheet.h"
#include "RuleCfgWindowSupport.h"
#include "common/WxTestSupport.h"

namespace {

using SpiderLogList::COvLogPanel;
using SpiderLogList::COvSpiderLogPanel;
using SpiderLogList::COvSpiderTaskPanel;
using SpiderLogList::CTaskListModel;
using SpiderRuleCfg::CWebSiteAttExtrPage;
using SpiderRuleCfg::CWebSiteFldExtrPage;
using SpiderRuleCfg::CWebSiteFltCtrlPage;
using SpiderRuleCfg::CWebSiteInfoWizPage;
using SpiderRuleCfg::CWebSitePageUrlPage;
using SpiderRuleCfg::CWebSiteUrlsWizPage;
using SpiderRuleCfg::CWebSiteWizardSheet;

constexpr int kPanelsActInst = 11;

// A window the panels are made inside ("PAM_INPLACEWND").
class PanelHost : public wxPanel, public CWnd {
public:
    explicit PanelHost(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}
    wxWindow* GetWxWindow() override { return this; }
};

using RuleCfgTest::BoxAnswers;

// Cancels every modal window but a message box (the log-on page's browser).
class CancelBrowsers : public wxModalDialogHook {
public:
    CancelBrowsers() { Register(); }
    ~CancelBrowsers() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        return dynamic_cast<wxGenericMessageDialog*>(dialog) || dynamic_cast<CWebSiteWizardSheet*>(dialog)
                   ? wxID_NONE
                   : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
using RuleCfgTest::Tagged;

// The sheet's own button (its pages reuse the ids of the original dialogs).
wxButton* SheetButton(wxWindow* sheet, int id) {
    for (wxWindow* child : sheet->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child); button && SpiderUi::GetResourceId(child) == id)
            return button;
    return nullptr;
}

void Click(wxWindow* root, int id) {
    auto* button =
        dynamic_cast<CWebSiteWizardSheet*>(root) ? SheetButton(root, id) : Tagged<wxButton>(root, id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->IsShown() && button->IsEnabled()) << id;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

CWebSiteWizardSheet* ShownSheet() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* sheet = dynamic_cast<CWebSiteWizardSheet*>(window); sheet && sheet->IsShown())
            return sheet;
    return nullptr;
}

void Screenshot(wxWindow* window, const wchar_t* name) {
    const char* folder = std::getenv("ORVO_SCREENSHOT_DIR");
    if (!folder || !*folder || !window)
        return;
    wxGetTopLevelParent(window)->Raise();
    window->Refresh();
    PumpSettled();
    window->Update();
    for (int round = 0; round < 25; ++round) {  // GTK draws on its frame clock
        window->Refresh();
        PumpSettled();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CString path = CString::FromUtf8(folder) + L"/" + name;
    EXPECT_TRUE(SaveWindowPng(window, path.GetString())) << path.ToUtf8().GetString();
}

class SiteWizardWindowTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        ResetGuiWaits();
        SpiderRecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetGuiHost(&wxHost);
        pages.Pages("news", [this](const std::string&) {
            std::string html = "<html><head><title>Loopback News</title></head><body><ul>";
            for (int i = 1; i <= 3; ++i)
                html += "<li><a href=\"" + pages.Url("/article/" + std::to_string(i)) + "\">Article " +
                        std::to_string(i) + "</a></li>";
            return html + "</ul></body></html>";
        });
        pages.Handle("article", [this](const httplib::Request& request, httplib::Response& response) {
            articles.Wait();
            response.set_content("<html><head><title>a</title></head><body><h1>Title of " +
                                     CrawlTestServer::PathOf(request) + "</h1><p>Body</p></body></html>",
                                 "text/html; charset=utf-8");
        });
    }
    void TearDown() override {
        if (!WxTestHasDisplay())
            return;  // skipped before the world was set up
        articles.Set(true);
        if (frame) {
            // The panels go while the module that made them is loaded.
            wxFrame* closing = frame;
            frame = nullptr;
            closing->Destroy();
            PumpUntil([closing] {
                wxTheApp->ProcessIdle();
                return wxTopLevelWindows.Find(closing) == nullptr;
            });
        }
        app.SetGuiHost(nullptr);
        if (runnerInstalled) {
            UninstallGuiThreadRunner();
            COXAppUtility::SetUi(nullptr);
            metadata.actInsts.erase(kPanelsActInst);
        }
        SpiderRecordWorld::TearDown();
        PumpUntil([] {
            wxTheApp->ProcessIdle();
            return ShownSheet() == nullptr;
        });
        ResetGuiWaits();
    }

    // Runs the steps inside the wizard's modal loop once it shows; whatever they leave, the
    // wizard then ends as cancelled.
    void DriveWhenShown(std::function<void(CWebSiteWizardSheet*)> steps) {
        wxTheApp->CallAfter([steps] {
            CWebSiteWizardSheet* sheet = nullptr;
            EXPECT_TRUE(PumpUntil([&] { return (sheet = ShownSheet()) != nullptr; }));
            if (!sheet)
                return;
            steps(sheet);
            if (ShownSheet() == sheet && sheet->IsModal())
                sheet->EndModal(wxID_CANCEL);
        });
    }
    CString AddSite() {
        const CString context =
            L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><ARGS/><INPUTPARAMS>"
            L"<PAM_SITEATPOS>1</PAM_SITEATPOS><PAM_RESPOSITION>1</PAM_RESPOSITION>"
            L"<PAM_LISTTABLESQL>SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME</PAM_LISTTABLESQL>"
            L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>";
        return GetSpiderModExp()->ActInvoke(L"CallAddNewSpiderSite", context);
    }

    // A micro-blog site: its start address is the field page's test page.
    SiteRulePtr MicroBlogSite(const CString& url) {
        app.SetAppRunTimeParam(L"PAM_SPIDER_ENABLEEXTRWEIBO", L"1");
        return MakeSite(L"blog", url, 50,
                        {{L"SiteType", L"3"}, {L"ExtractAttFileParam", L"pdf"}, {L"AttFileSaveMode", L"1"}});
    }
    int RunWizard(IOXSpiderSite* site) {
        return wxHost.RunSiteWizard(site, nullptr, 0, 1, 1,
                                    L"SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME", L"", 0, 0);
    }
    // Next until the field page, each page allowed to finish first; the keys left are added to
    // visited.
    static void StepToFieldPage(CWebSiteWizardSheet* sheet, std::vector<int>* visited = nullptr) {
        auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
        for (int step = 0; step < 8 && sheet->GetCurrentKey() != SpiderRuleCfg::WIZKEY_FIELD; ++step) {
            if (visited)
                visited->push_back(sheet->GetCurrentKey());
            ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); })) << sheet->GetCurrentKey();
            Click(sheet, CWebSiteWizardSheet::kNext);
        }
        ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_FIELD);
    }

    // The task list and the URL log of a gathering client, made by the module's actions inside a
    // host window, in place of the world's recording lists.
    void MakePanels() {
        SetSpiderTaskList(nullptr);
        SetSpiderLogList(nullptr);
        InstallGuiThreadRunner();
        COXAppUtility::SetUi(&utilityUi);
        runnerInstalled = true;
        app.RegisterRuntimeObj(1020, RUNTIME_CLASS(CSysActInstContext));
        panelsInst.id = kPanelsActInst;
        metadata.actInsts[kPanelsActInst] = &panelsInst;
        frame = new wxFrame(nullptr, wxID_ANY, "gathering", wxPoint(0, 0), wxSize(1000, 500));
        auto* host = new PanelHost(frame);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
        auto context = [&](const wchar_t* rect) {
            COXObject bag;
            bag.SetValue(L"PAM_CREATEFLAG", L"64");
            bag.SetValue(L"PAM_INPLACEWND", HandleToText(GetWindowHandle(host)));
            bag.SetValue(L"PAM_INPLACERECT", rect);
            return app.BuildCurrentContext(&bag, &panelsInst, nullptr, nullptr);
        };
        COvSpiderModExp* actions = GetSpiderModExp();
        tasks = dynamic_cast<COvSpiderTaskPanel*>(
            GetHandleWindow(HandleFromText(actions->CallCreateSpiderTaskList(context(L"0,0,1000,170")))));
        urls = dynamic_cast<COvSpiderLogPanel*>(
            GetHandleWindow(HandleFromText(actions->CallCreateSpiderLogList(context(L"0,170,1000,500")))));
        ASSERT_TRUE(tasks && urls);
        ASSERT_TRUE(tasks->IsRegistered() && urls->IsRegistered());
    }

    COXWxGuiHost wxHost;
    BoxAnswers boxes;
    RequestGate articles{true};  // article requests wait while it is shut
    COXWxAppUtilityUi utilityUi;
    NamedActInst panelsInst;
    bool runnerInstalled = false;
    wxFrame* frame = nullptr;
    COvSpiderTaskPanel* tasks = nullptr;
    COvSpiderLogPanel* urls = nullptr;
};

TEST_P(SiteWizardWindowTest, ANewUserMakesALoopbackSite) {
    std::vector<int> visited;
    bool wasBusy = false;
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        EXPECT_EQ(FromWx(sheet->GetTitle()), L"新建站点-配置向导");
        auto* ok = SheetButton(sheet, CWebSiteWizardSheet::kOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_FALSE(ok->IsShown());  // a new site finishes from the end page
        EXPECT_FALSE(SheetButton(sheet, CWebSiteWizardSheet::kBack)->IsShown());
        auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
        EXPECT_FALSE(next->IsEnabled());  // no name, no address yet

        auto* page = dynamic_cast<CWebSiteInfoWizPage*>(sheet->FindPage(0));
        ASSERT_NE(page, nullptr);
        Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kAddress)->SetValue(ToWx(pages.WUrl("/news/")));
        PumpPending();
        Click(page, CWebSiteInfoWizPage::kTest);
        // The fetch runs on the page job; the wizard is busy meanwhile and refuses to close.
        wasBusy = sheet->IsBusy();
        EXPECT_FALSE(SheetButton(sheet, CWebSiteWizardSheet::kCancel)->IsEnabled());
        ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && !boxes.texts.empty(); }));
        EXPECT_EQ(boxes.texts.back(), L"访问目标站点的指定采集地址测试成功");
        EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kName)->GetValue()), L"Loopback News");
        EXPECT_EQ(Tagged<wxChoice>(page, CWebSiteInfoWizPage::kEncode)->GetSelection(), 1);  // UTF-8
        EXPECT_EQ(Tagged<wxChoice>(page, CWebSiteInfoWizPage::kSheet)->GetSelection(), 0);
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
        Screenshot(sheet, L"site-wizard-base.png");

        // Next through the pages to the end, then "完成"; the first field (TITLE) gets its marks
        // and the test area fetches an article and shows its title.
        bool tested = false;
        for (int step = 0; step < 30 && sheet->GetCurrentKey() != SpiderRuleCfg::WIZKEY_END; ++step) {
            visited.push_back(sheet->GetCurrentKey());
            if (sheet->GetCurrentKey() == SpiderRuleCfg::WIZKEY_SITEURLS) {
                // The start page is fetched on arrival and its article links listed under it.
                auto* links =
                    dynamic_cast<CWebSiteUrlsWizPage*>(sheet->FindPage(SpiderRuleCfg::WIZKEY_SITEURLS));
                ASSERT_NE(links, nullptr);
                ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && !links->IsAddingRows(); }));
                const std::vector<int> rows = links->Model().TreeOrder();
                ASSERT_EQ(rows.size(), 3u);
                for (int i = 0; i < 3; ++i) {
                    const auto* row = links->Model().Row(rows[i]);
                    EXPECT_EQ(row->link.m_strURL, pages.WUrl("/article/" + std::to_string(i + 1)));
                    EXPECT_EQ(row->link.m_strTitle, CString(L"Article ") + COXStringHelper::toString(i + 1));
                }
                wxDataViewItemArray shown;
                EXPECT_EQ(links->Tree()->GetModel()->GetChildren(
                              SpiderRuleCfg::CWebSiteURLListCtrl::ItemOf(links->Model().RootId()), shown),
                          3u);
                Screenshot(sheet, L"site-wizard-links.png");
                // The articles lie one level below the start page.
                auto* depth = Tagged<wxSpinCtrl>(links, CWebSiteUrlsWizPage::kDepth);
                ASSERT_NE(depth, nullptr);
                depth->SetValue(2);
            }
            if (sheet->GetCurrentKey() == SpiderRuleCfg::WIZKEY_URLFILTER) {
                // Article links are gathered and extracted; an empty keyword is refused with a box.
                wxWindow* filters = sheet->FindPage(SpiderRuleCfg::WIZKEY_URLFILTER);
                Click(filters, CWebSiteFltCtrlPage::kAdd);
                EXPECT_EQ(boxes.texts.back(), L"请输入过滤关键字");
                Tagged<wxChoice>(filters, CWebSiteFltCtrlPage::kAction)->SetSelection(2);
                Tagged<wxTextCtrl>(filters, CWebSiteFltCtrlPage::kKeywords)->SetValue(L"Article");
                Click(filters, CWebSiteFltCtrlPage::kAdd);
                auto* list = Tagged<wxListCtrl>(filters, CWebSiteFltCtrlPage::kList);
                ASSERT_EQ(list->GetItemCount(), 1);
                EXPECT_EQ(FromWx(list->GetItemText(0, 2)), L"article");
                EXPECT_EQ(FromWx(list->GetItemText(0, 3)), L"采集并提取");
            }
            if (sheet->GetCurrentKey() == SpiderRuleCfg::WIZKEY_ATTACH) {
                // Keeping in a folder needs one; choosing it in the picker lets the wizard go on.
                wxWindow* attach = sheet->FindPage(SpiderRuleCfg::WIZKEY_ATTACH);
                auto* folder = Tagged<wxRadioButton>(attach, CWebSiteAttExtrPage::kFolder);
                folder->SetValue(true);
                wxCommandEvent picked(wxEVT_RADIOBUTTON, folder->GetId());
                picked.SetEventObject(folder);
                folder->ProcessWindowEvent(picked);
                PumpPending();
                EXPECT_FALSE(next->IsEnabled());
                auto* path = Tagged<wxTextCtrl>(attach, CWebSiteAttExtrPage::kFolderPath);
                ASSERT_NE(path, nullptr);
                path->SetValue(L"attachments");
            }
            if (sheet->GetCurrentKey() == SpiderRuleCfg::WIZKEY_FIELD && !tested) {
                tested = true;
                auto* field =
                    dynamic_cast<CWebSiteFldExtrPage*>(sheet->FindPage(SpiderRuleCfg::WIZKEY_FIELD));
                ASSERT_NE(field, nullptr);
                EXPECT_NE(FromWx(Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kFieldName)->GetValue())
                              .Find(L"TITLE"),
                          -1);
                // The first article is fetched on arrival, no button pressed.
                EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kTestURL)->GetValue()),
                          pages.WUrl("/article/1"));
                ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy(); }));
                EXPECT_EQ(pages.Count("/article/1"), 1);
                Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kStart)->SetValue(L"<h1>");
                Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kEnd)->SetValue(L"</h1>");
                PumpPending();
                Click(field, CWebSiteFldExtrPage::kTest);
                auto* result = Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kResult);
                EXPECT_EQ(FromWx(result->GetValue()), L"Title of /article/1");
                EXPECT_EQ(FromWx(Tagged<wxStaticText>(field, CWebSiteFldExtrPage::kCaption)->GetLabel()),
                          L"测试结果=>字段值:1个");
                Screenshot(sheet, L"site-wizard-field-test.png");
                // Another address typed, 测试 tested the page held before it and showed that
                // page's value beside the new address: it fetches the typed page first.
                Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kTestURL)
                    ->SetValue(ToWx(pages.WUrl("/article/2")));
                PumpPending();
                Click(field, CWebSiteFldExtrPage::kTest);
                ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy(); }));
                EXPECT_EQ(FromWx(result->GetValue()), L"Title of /article/2");
                EXPECT_EQ(pages.Count("/article/2"), 1);
            }
            ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); })) << sheet->GetCurrentKey();
            Click(sheet, CWebSiteWizardSheet::kNext);
            PumpPending();
        }
        ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_END);
        EXPECT_TRUE(SheetButton(sheet, CWebSiteWizardSheet::kBack)->IsShown());
        EXPECT_EQ(FromWx(next->GetLabel()), L"完成");
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
        Click(sheet, CWebSiteWizardSheet::kNext);
    });
    const CString answer = AddSite();
    EXPECT_TRUE(wasBusy);
    // The ordinary journey, with the field page once per gathered field of "RES_NEWS".
    EXPECT_EQ(visited, (std::vector<int>{0, 8, 9, 10, 11, 12, 14, 14, 14, 15}));
    EXPECT_EQ(pages.Count("/article/1"), 1);  // once for the three fields
    ASSERT_NE(answer.Find(L"SPIDERSITEINFO"), -1) << Utf8(answer);
    SiteRulePtr rule(dynamic_cast<IOXSpiderSite*>(app.CreateRuntimeObj(6001)));
    ASSERT_TRUE(rule && rule->LoadFromXML(answer));
    const int id = rule->GetSiteID();
    ASSERT_GT(id, 0);
    CString error;
    SiteRulePtr stored(Facade()->ReadSpiderSiteInfo(id, 1, &error));
    ASSERT_NE(stored, nullptr) << Utf8(error);
    EXPECT_EQ(stored->GetSiteName(), L"Loopback News");
    EXPECT_EQ(stored->GetSiteURL(), pages.WUrl("/news/"));
    EXPECT_EQ(stored->GetSYSRESID(), 50);
    EXPECT_EQ(stored->GetSiteEncode(), 1);
    // A rule for each gathered field of the sheet; the title's marks as typed.
    EXPECT_EQ(stored->GetMaxSpiderDepth(), 2);
    EXPECT_EQ(stored->GetSiteFields().GetSize(), 3);
    ASSERT_EQ(stored->GetURLFilters().GetSize(), 1);
    EXPECT_EQ(stored->GetURLFilters()[0]->GetFilterKeywords(), L"article");
    EXPECT_EQ(stored->GetAttFileSaveMode(), 0);
    EXPECT_EQ(stored->GetAttFileSaveFolder(), L"attachments");
    ISpiderSiteField* title = stored->FindSiteField(L"TITLE", 50);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetExtractFieldMethod(), 2);
    EXPECT_EQ(title->GetExtractParam1(), L"<h1>");
    EXPECT_EQ(title->GetExtractParam2(), L"</h1>");

    // The new site is gathered: while its articles are held, the task runs and the URL log has the
    // start page; then the records are in the sheet.
    MakePanels();
    if (HasFatalFailure())
        return;
    articles.Set(false);
    CString start;
    start.Format(
        L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><ARGS/><INPUTPARAMS>"
        L"<PAM_READSITEMEHTOD>0</PAM_READSITEMEHTOD><PAM_SPIDERSITEIDS>%d</PAM_SPIDERSITEIDS>"
        L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>",
        id);
    EXPECT_EQ(GetSpiderModExp()->ActInvoke(L"CallStartSpiderWebSite", start), L"");
    ASSERT_TRUE(PumpUntil([&] {
        return tasks->GetModel().GetRowCount() == 1 &&
               tasks->GetModel().GetState(0) == CTaskListModel::kRunning &&
               urls->GetModel().GetRowCount() >= 1;
    })) << "tasks "
        << tasks->GetModel().GetRowCount() << ", URL rows " << urls->GetModel().GetRowCount();
    EXPECT_EQ(tasks->GetModel().GetCell(0, 1), L"Loopback News");
    EXPECT_EQ(urls->GetModel().GetCell(0, 1), pages.WUrl("/news/"));
    tasks->FlushView();
    urls->FlushView();
    Screenshot(frame, L"site-wizard-gathering.png");
    articles.Set(true);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> lock(HookRecorder::Get().mutex);
        return HookRecorder::Get().runsDone >= 1 &&
               tasks->GetModel().GetState(0) == CTaskListModel::kSucceeded;
    }));
    spider->WaitForSpiderThreads();
    EXPECT_EQ(NewsCount(), 3);
    EXPECT_EQ(Scalar(L"SELECT TITLE FROM NEWS WHERE TITLE = 'Title of /article/2'"), L"Title of /article/2");
    EXPECT_EQ(urls->GetModel().GetRowCount(), 4);
}

// A new site's paging page showed "分页遍历完成后自动禁用分页模板" unticked and the site stored 0:
// the rule the wizard was handed was made without the initial values a loaded rule has, so a new
// site's page list was generated again on every run.
TEST_P(SiteWizardWindowTest, ANewSiteScansItsPageListOnceByDefault) {
    bool scanOnceShown = false;
    bool scanOnceTicked = false;
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        auto* page = sheet->FindPage(0);
        Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kName)->SetValue(L"paged");
        Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kAddress)->SetValue(ToWx(pages.WUrl("/news/")));
        PumpPending();
        auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
        for (int step = 0; step < 8 && sheet->GetCurrentKey() != SpiderRuleCfg::WIZKEY_PAGEURLS; ++step) {
            ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && next->IsEnabled(); }))
                << sheet->GetCurrentKey();
            Click(sheet, CWebSiteWizardSheet::kNext);
        }
        ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_PAGEURLS);
        wxWindow* paging = sheet->FindPage(SpiderRuleCfg::WIZKEY_PAGEURLS);
        auto* enable = Tagged<wxCheckBox>(paging, CWebSitePageUrlPage::kEnable);
        auto* scanOnce = Tagged<wxCheckBox>(paging, CWebSitePageUrlPage::kScanOnce);
        ASSERT_TRUE(enable && scanOnce);
        enable->SetValue(true);
        wxCommandEvent toggled(wxEVT_CHECKBOX, enable->GetId());
        toggled.SetEventObject(enable);
        enable->ProcessWindowEvent(toggled);
        PumpPending();
        scanOnceShown = scanOnce->IsShown();
        scanOnceTicked = scanOnce->GetValue();
        for (int step = 0; step < 30 && sheet->GetCurrentKey() != SpiderRuleCfg::WIZKEY_END; ++step) {
            ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && next->IsEnabled(); }))
                << sheet->GetCurrentKey();
            Click(sheet, CWebSiteWizardSheet::kNext);
        }
        ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_END);
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
        Click(sheet, CWebSiteWizardSheet::kNext);
    });
    const CString answer = AddSite();
    EXPECT_TRUE(scanOnceShown);
    EXPECT_TRUE(scanOnceTicked);
    SiteRulePtr rule(dynamic_cast<IOXSpiderSite*>(app.CreateRuntimeObj(6001)));
    ASSERT_TRUE(rule && rule->LoadFromXML(answer)) << Utf8(answer);
    CString error;
    SiteRulePtr stored(Facade()->ReadSpiderSiteInfo(rule->GetSiteID(), 1, &error));
    ASSERT_NE(stored, nullptr) << Utf8(error);
    EXPECT_EQ(stored->GetEnableSitePage(), 1);
    EXPECT_EQ(stored->GetScanSitePageOnce(), 1);
}

// A new site whose articles run over pages of their own: ticked on the range page, its field page
// offers joining the field over them, and the field ticked there is stored so (it had no box).
TEST_P(SiteWizardWindowTest, ANewSiteJoinsAFieldOverTheArticlesOwnPages) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_CANGONEXTPAGE", L"1");
    bool offered = false;
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        auto* page = sheet->FindPage(0);
        Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kName)->SetValue(L"paged articles");
        Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kAddress)->SetValue(ToWx(pages.WUrl("/news/")));
        PumpPending();
        auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
        auto stepTo = [&](int key) {
            for (int step = 0; step < 30 && sheet->GetCurrentKey() != key; ++step) {
                ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && next->IsEnabled(); }))
                    << sheet->GetCurrentKey();
                Click(sheet, CWebSiteWizardSheet::kNext);
            }
            ASSERT_EQ(sheet->GetCurrentKey(), key);
        };
        stepTo(SpiderRuleCfg::WIZKEY_SPAN);
        auto* follows = Tagged<wxCheckBox>(sheet->FindPage(SpiderRuleCfg::WIZKEY_SPAN),
                                           SpiderRuleCfg::CWebSiteHtmlSpanPage::kNextPage);
        ASSERT_NE(follows, nullptr);
        follows->SetValue(true);
        wxCommandEvent toggled(wxEVT_CHECKBOX, follows->GetId());
        toggled.SetEventObject(follows);
        follows->ProcessWindowEvent(toggled);
        PumpPending();
        stepTo(SpiderRuleCfg::WIZKEY_FIELD);
        auto* join = Tagged<wxCheckBox>(sheet->FindPage(SpiderRuleCfg::WIZKEY_FIELD),
                                        CWebSiteFldExtrPage::kCombinNextPage);
        ASSERT_NE(join, nullptr);
        offered = join->IsShown();
        join->SetValue(true);
        stepTo(SpiderRuleCfg::WIZKEY_END);
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
        Click(sheet, CWebSiteWizardSheet::kNext);
    });
    const CString answer = AddSite();
    EXPECT_TRUE(offered);
    SiteRulePtr rule(dynamic_cast<IOXSpiderSite*>(app.CreateRuntimeObj(6001)));
    ASSERT_TRUE(rule && rule->LoadFromXML(answer)) << Utf8(answer);
    CString error;
    SiteRulePtr stored(Facade()->ReadSpiderSiteInfo(rule->GetSiteID(), 1, &error));
    ASSERT_NE(stored, nullptr) << Utf8(error);
    EXPECT_EQ(stored->GetSpiderHtmlNextPage(), 1);
    int joined = 0;
    const CArray<ISpiderSiteField*>& fields = stored->GetSiteFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        joined += fields[i] && fields[i]->GetCombinNextPage() ? 1 : 0;
    EXPECT_EQ(joined, 1);
}

// An address that did not answer showed first a box whose reason was empty, then the box that says
// what to check: one box, the second, says it.
TEST_P(SiteWizardWindowTest, AnUnreachableAddressShowsOneBoxAndCancelStoresNothing) {
    int port = 0;
    {
        CrawlTestServer closed;
        port = closed.Port();
    }
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        auto* page = sheet->FindPage(0);
        CString url;
        url.Format(L"http://127.0.0.1:%d/", port);
        Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kName)->SetValue(L"typed");
        Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kAddress)->SetValue(ToWx(url));
        PumpPending();
        Click(page, CWebSiteInfoWizPage::kTest);
        ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && boxes.texts.size() >= 1; }));
        PumpPending();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], L"访问目标站点的指定采集地址测试失败\r\n请检查输入的链接地址是否正确");
        EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kName)->GetValue()), L"typed");
        Click(sheet, CWebSiteWizardSheet::kCancel);
    });
    EXPECT_EQ(AddSite(), L"");
}

TEST_P(SiteWizardWindowTest, AnExistingSiteFinishesWithOKFromAnyPage) {
    // The stale-page case: proxy unticked on the first page of an existing site, then OK; the
    // hidden pages reload before they are stored, so UseProxy stays 0.
    const int id = SaveNewSite(L"old", pages.WUrl("/news/"), 50, {{L"UseProxy", L"1"}});
    ASSERT_GT(id, 0);
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASANTISPIDER", L"1");
    CString error;
    SiteRulePtr site(Facade()->ReadSpiderSiteInfo(id, 1, &error));
    ASSERT_NE(site, nullptr) << Utf8(error);
    int answer = -1;
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        EXPECT_EQ(FromWx(sheet->GetTitle()), L"编辑站点-配置向导");
        auto* ok = SheetButton(sheet, CWebSiteWizardSheet::kOK);
        EXPECT_TRUE(ok->IsShown());
        ASSERT_TRUE(PumpUntil([&] { return ok->IsEnabled(); }));
        wxWindow* page = sheet->FindPage(0);
        EXPECT_FALSE(Tagged<wxChoice>(page, CWebSiteInfoWizPage::kSheet)->IsEnabled());
        Click(sheet, CWebSiteWizardSheet::kNext);  // on to the proxy page: UseProxy is on
        EXPECT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_PROXY);
        Click(sheet, CWebSiteWizardSheet::kBack);
        ASSERT_EQ(sheet->GetCurrentKey(), 0);
        auto* proxy = Tagged<wxCheckBox>(page, CWebSiteInfoWizPage::kProxy);
        ASSERT_NE(proxy, nullptr);
        proxy->SetValue(false);
        wxCommandEvent toggled(wxEVT_CHECKBOX, proxy->GetId());
        toggled.SetEventObject(proxy);
        proxy->ProcessWindowEvent(toggled);
        PumpPending();
        ASSERT_TRUE(ok->IsEnabled());
        Click(sheet, CWebSiteWizardSheet::kOK);
    });
    answer = wxHost.RunSiteWizard(site.get(), nullptr, 0, 1, 1,
                                  L"SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME", L"", 0, 0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(site->GetUseProxy(), 0);
}

TEST_P(SiteWizardWindowTest, OKFromAnotherPageRefusesASnapshotWithoutAFolder) {
    // 需要保存采集快照 ticked without a folder keeps 确定 off on its page; the user went back a page
    // and pressed 确定 there. Before, the site was stored ticked with no folder and its runs saved
    // no snapshot, saying nothing; now the page is shown again asking for the folder.
    const int id = SaveNewSite(L"snap", pages.WUrl("/news/"), 50);
    ASSERT_GT(id, 0);
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASRECORDFILTER", L"1");
    CString error;
    SiteRulePtr site(Facade()->ReadSpiderSiteInfo(id, 1, &error));
    ASSERT_NE(site, nullptr) << Utf8(error);
    int shownAfterOK = -1;
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        auto* ok = SheetButton(sheet, CWebSiteWizardSheet::kOK);
        ASSERT_TRUE(PumpUntil([&] { return ok->IsShown() && ok->IsEnabled(); }));
        sheet->ShowWizardPage(SpiderRuleCfg::WIZKEY_RECDFILT);
        wxWindow* page = sheet->FindPage(SpiderRuleCfg::WIZKEY_RECDFILT);
        ASSERT_NE(page, nullptr);
        auto* box = Tagged<wxCheckBox>(page, SpiderRuleCfg::CWebSiteRecdFiltPage::kSnapshot);
        box->SetValue(true);
        wxCommandEvent ticked(wxEVT_CHECKBOX, box->GetId());
        ticked.SetEventObject(box);
        box->ProcessWindowEvent(ticked);
        PumpPending();
        Click(sheet, CWebSiteWizardSheet::kBack);
        ASSERT_NE(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_RECDFILT);
        ASSERT_TRUE(PumpUntil([&] { return ok->IsEnabled(); }));
        Click(sheet, CWebSiteWizardSheet::kOK);
        PumpPending();
        if (ShownSheet() != sheet || !sheet->IsModal())
            return;
        shownAfterOK = sheet->GetCurrentKey();
        EXPECT_TRUE(Tagged<wxStaticText>(page, SpiderRuleCfg::CWebSiteRecdFiltPage::kFolderHint)->IsShown());
        Click(sheet, CWebSiteWizardSheet::kCancel);
    });
    const int answer = wxHost.RunSiteWizard(site.get(), nullptr, 0, 1, 1,
                                            L"SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME", L"", 0, 0);
    EXPECT_EQ(shownAfterOK, SpiderRuleCfg::WIZKEY_RECDFILT);
    EXPECT_NE(answer, 1);
}

TEST_P(SiteWizardWindowTest, AFolderOfTheApplicationFolderIsShownAndKeptOnTheAttachmentPage) {
    // A site keeping its files in "spider" (a folder of the application folder) showed （无） on the
    // attachment page: its folder button shows an existing absolute folder only, and had no box
    // to show or type the folder in.
    const int id = SaveNewSite(L"files", pages.WUrl("/news/"), 50,
                               {{L"ExtractAttFileMethod", L"0"},
                                {L"ExtractAttFileParam", L"jpg;pdf;"},
                                {L"AttFileSaveMode", L"0"},
                                {L"AttFileSaveFolder", L"spider"}});
    ASSERT_GT(id, 0);
    CString error;
    SiteRulePtr site(Facade()->ReadSpiderSiteInfo(id, 1, &error));
    ASSERT_NE(site, nullptr) << Utf8(error);
    CString shown;
    CString browseLabel;
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        auto* ok = SheetButton(sheet, CWebSiteWizardSheet::kOK);
        ASSERT_TRUE(PumpUntil([&] { return ok->IsShown() && ok->IsEnabled(); }));
        sheet->ShowWizardPage(SpiderRuleCfg::WIZKEY_ATTACH);
        wxWindow* page = sheet->FindPage(SpiderRuleCfg::WIZKEY_ATTACH);
        ASSERT_NE(page, nullptr);
        auto* box = Tagged<wxTextCtrl>(page, SpiderRuleCfg::CWebSiteAttExtrPage::kFolderPath);
        ASSERT_NE(box, nullptr);
        shown = FromWx(box->GetValue());
        // The browse button said wx's own English "Browse" whatever the language.
        auto* browse = Tagged<wxButton>(page, SpiderRuleCfg::CWebSiteAttExtrPage::kBrowseFolder);
        ASSERT_NE(browse, nullptr);
        browseLabel = FromWx(browse->GetLabel());
        ASSERT_TRUE(PumpUntil([&] { return ok->IsEnabled(); }));
        Click(sheet, CWebSiteWizardSheet::kOK);
    });
    const int answer = wxHost.RunSiteWizard(site.get(), nullptr, 0, 1, 1,
                                            L"SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME", L"", 0, 0);
    EXPECT_EQ(Utf8(shown), "spider");
    EXPECT_EQ(browseLabel, SpiderUi::PageText(L"EXTRACTATTCFG", L"BROWSE", L"浏览..."));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(site->GetAttFileSaveMode(), 0);
    EXPECT_EQ(Utf8(site->GetAttFileSaveFolder()), "spider");
}

TEST_P(SiteWizardWindowTest, AnEditAnotherUserOutranAtOKKeepsTheWizardOpenWithWhatWasTyped) {
    // The wizard edits a site 修改站点 read; another user saves the site meanwhile. OK is refused
    // with a box and the wizard stays open with the typed name, nothing stored (before, it closed
    // and what was typed was lost); Cancel then ends it. Without the other user's save, OK saves and
    // closes.
    const CString changed = L"站点在读取后已被其他用户修改，本次修改未保存，请重新打开站点再修改";
    const struct {
        const char* name;
        bool otherUserSaves;
    } cases[] = {{"the other user saved meanwhile", true}, {"nobody else saved", false}};
    int number = 0;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const CString code = CString(L"edited") + COXStringHelper::toString(++number);
        const int id = SaveNewSite(code, pages.WUrl("/news/" + std::to_string(number)), 50);
        ASSERT_GT(id, 0);
        const CString stored =
            L"SELECT SITENAME FROM SYSSPIDERSITE WHERE SITEID=" + COXStringHelper::toString(id);
        boxes.texts.clear();
        bool keptOpen = false;
        CString shownName;
        DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
            auto* ok = SheetButton(sheet, CWebSiteWizardSheet::kOK);
            ASSERT_TRUE(PumpUntil([&] { return ok->IsShown() && ok->IsEnabled(); }));
            auto* name = Tagged<wxTextCtrl>(sheet->FindPage(0), CWebSiteInfoWizPage::kName);
            ASSERT_NE(name, nullptr);
            name->SetValue(L"Typed name");
            PumpPending();
            if (one.otherUserSaves)
                Exec(L"UPDATE SYSSPIDERSITE SET SITENAME='Other user''s name' WHERE SITEID=" +
                     COXStringHelper::toString(id));
            Click(sheet, CWebSiteWizardSheet::kOK);
            PumpPending();
            keptOpen = ShownSheet() == sheet && sheet->IsModal();
            if (keptOpen) {
                shownName = FromWx(name->GetValue());
                Click(sheet, CWebSiteWizardSheet::kCancel);
            }
        });
        const CString context =
            L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><ARGS/><INPUTPARAMS>"
            L"<PAM_SITEID>" +
            COXStringHelper::toString(id) +
            L"</PAM_SITEID><PAM_SITEATPOS>1</PAM_SITEATPOS><PAM_RESPOSITION>1</PAM_RESPOSITION>"
            L"<PAM_LISTTABLESQL>SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME</PAM_LISTTABLESQL>"
            L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>";
        const CString answer = GetSpiderModExp()->ActInvoke(L"CallModifySpiderSite", context);
        if (one.otherUserSaves) {
            EXPECT_TRUE(keptOpen);
            EXPECT_EQ(shownName, L"Typed name");
            ASSERT_FALSE(boxes.texts.empty());
            EXPECT_EQ(boxes.texts.back(), changed);
            EXPECT_EQ(Scalar(stored), L"Other user's name");
        } else {
            EXPECT_FALSE(keptOpen);
            EXPECT_TRUE(boxes.texts.empty()) << Utf8(boxes.texts.front());
            EXPECT_EQ(Scalar(stored), L"Typed name");
        }
        EXPECT_EQ(answer, L"") << Utf8(answer);
    }
}

TEST_P(SiteWizardWindowTest, ANewSheetDropsTheFieldRulesBeforeOK) {
    // Leaving the first page with another record sheet removes the site's field rules; OK then
    // stores every page again and must not reach a freed rule (the asan preset runs this).
    metadata.AddTemplate(TemplateRow(51, L"RES_BLOG", L"博客", L"BLOG"), DictRow(L"BLOG", L"BLOGID"),
                         {Field(1, L"BLOGID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                          Field(2, L"SUBJECT", 0, 100, {{L"SPIDERFLAG", L"1"}})},
                         1);
    SiteRulePtr site = MakeSite(L"fresh", pages.WUrl("/news/"), 50,
                                {{L"ExtractAttFileParam", L"pdf"}, {L"AttFileSaveMode", L"1"}});
    site->SetSiteName(L"fresh");
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
        Click(sheet, CWebSiteWizardSheet::kNext);
        ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_SITEURLS);
        for (int key : {9, 10, 11, 12, 14}) {
            ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
            Click(sheet, CWebSiteWizardSheet::kNext);
            EXPECT_EQ(sheet->GetCurrentKey(), key);
        }
        EXPECT_GT(site->GetSiteFields().GetSize(), 0);
        ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy(); }));  // the test page came on arrival
        for (int i = 0; i < 6 && sheet->GetCurrentKey() != 0; ++i)
            Click(sheet, CWebSiteWizardSheet::kBack);
        ASSERT_EQ(sheet->GetCurrentKey(), 0);
        auto* sheets = Tagged<wxChoice>(sheet->FindPage(0), CWebSiteInfoWizPage::kSheet);
        ASSERT_EQ(sheets->GetCount(), 2u);
        sheets->SetSelection(1);
        PumpPending();
        Click(sheet, CWebSiteWizardSheet::kNext);
        EXPECT_EQ(site->GetSYSRESID(), 51);
        EXPECT_EQ(site->GetSiteFields().GetSize(), 0);
        for (int i = 0; i < 20 && sheet->GetCurrentKey() != SpiderRuleCfg::WIZKEY_END; ++i) {
            ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
            Click(sheet, CWebSiteWizardSheet::kNext);
        }
        ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_END);
        Click(sheet, CWebSiteWizardSheet::kNext);
    });
    EXPECT_EQ(
        wxHost.RunSiteWizard(site.get(), nullptr, 0, 1, 1,
                             L"SELECT 50 AS PAM_RECORDID, 'News' AS PAM_SHOWNAME UNION ALL SELECT 51, 'Blog'",
                             L"", 0, 0),
        1);
    ASSERT_EQ(site->GetSiteFields().GetSize(), 1);
    EXPECT_EQ(site->GetSiteFields()[0]->GetFieldName(), L"SUBJECT");
}

// 访问测试 of a members' page ticks 该网站需要登录 with a notice; a later test of a page to gather
// takes that tick back. Once the user had gone on to set the log-on up and come back, or toggled
// the box, the later test still unticked it and the site was saved without its log-on.
TEST_P(SiteWizardWindowTest, AnAccessTestTakesBackOnlyALogonTheUserHasNotTakenUp) {
    pages.Handle("members", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/login");
    });
    pages.Handle("login", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<html><body><form method='post'><input name='user'>"
            "<input type=\"password\" name='pass'></form></body></html>",
            "text/html; charset=utf-8");
    });
    enum Between { kNothing, kLogonPage, kBoxToggled };
    const struct {
        const char* name;
        Between between;
        bool ticked;
        const char* news;  // a site of its own each: the same address and sheet is refused
    } rows[] = {
        {"nothing between the tests", kNothing, false, "/news/1"},
        {"the log-on set up on its page, then back", kLogonPage, true, "/news/2"},
        {"the box unticked and ticked again", kBoxToggled, true, "/news/3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool noticeTicked = false;
        bool tickedAfter = !row.ticked;
        DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
            auto* page = sheet->FindPage(0);
            auto* address = Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kAddress);
            auto* login = Tagged<wxCheckBox>(page, CWebSiteInfoWizPage::kLogin);
            ASSERT_TRUE(address && login);
            Tagged<wxTextCtrl>(page, CWebSiteInfoWizPage::kName)->SetValue(L"members");
            auto test = [&](const std::string& path) {
                address->SetValue(ToWx(pages.WUrl(path)));
                PumpPending();
                const size_t shown = boxes.texts.size();
                Click(page, CWebSiteInfoWizPage::kTest);
                ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && boxes.texts.size() > shown; }));
            };
            test("/members");
            if (HasFatalFailure())
                return;
            noticeTicked = login->GetValue();
            auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
            // The log-on page: its data and success mark typed (the browser it opens is cancelled).
            auto setUpLogon = [&] {
                wxWindow* logon = sheet->FindPage(SpiderRuleCfg::WIZKEY_LOGON);
                auto* data = Tagged<wxTextCtrl>(logon, SpiderRuleCfg::CWebSiteChkCodePage::kLoginData);
                auto* mark = Tagged<wxTextCtrl>(logon, SpiderRuleCfg::CWebSiteChkCodePage::kOKFlag);
                ASSERT_TRUE(data && mark);
                data->SetValue(L"user=a&pass=b");
                mark->SetValue(L"Sign out");
                PumpPending();
            };
            if (row.between == kLogonPage) {
                ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
                Click(sheet, CWebSiteWizardSheet::kNext);
                ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_LOGON);
                setUpLogon();
                Click(sheet, CWebSiteWizardSheet::kBack);
                ASSERT_EQ(sheet->GetCurrentKey(), 0);
            }
            if (row.between == kBoxToggled) {
                for (bool value : {false, true}) {
                    login->SetValue(value);
                    wxCommandEvent toggled(wxEVT_CHECKBOX, login->GetId());
                    toggled.SetEventObject(login);
                    toggled.SetInt(value ? 1 : 0);
                    login->ProcessWindowEvent(toggled);
                    PumpPending();
                }
            }
            test(row.news);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(boxes.texts.back(), L"访问目标站点的指定采集地址测试成功");
            tickedAfter = login->GetValue();
            for (int step = 0; step < 30 && sheet->GetCurrentKey() != SpiderRuleCfg::WIZKEY_END; ++step) {
                if (sheet->GetCurrentKey() == SpiderRuleCfg::WIZKEY_LOGON && row.between != kLogonPage)
                    setUpLogon();
                ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy() && next->IsEnabled(); }))
                    << sheet->GetCurrentKey();
                Click(sheet, CWebSiteWizardSheet::kNext);
            }
            ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_END);
            ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
            Click(sheet, CWebSiteWizardSheet::kNext);
        });
        CancelBrowsers browsers;
        const CString answer = AddSite();
        EXPECT_TRUE(noticeTicked);
        EXPECT_EQ(tickedAfter, row.ticked);
        SiteRulePtr rule(dynamic_cast<IOXSpiderSite*>(app.CreateRuntimeObj(6001)));
        ASSERT_TRUE(rule && rule->LoadFromXML(answer)) << Utf8(answer);
        CString error;
        SiteRulePtr stored(Facade()->ReadSpiderSiteInfo(rule->GetSiteID(), 1, &error));
        ASSERT_NE(stored, nullptr) << Utf8(error);
        EXPECT_EQ(stored->GetSiteURL(), pages.WUrl(row.news));
        EXPECT_EQ(stored->GetNeedLogin(), row.ticked ? 1 : 0);
        if (row.between == kLogonPage) {
            EXPECT_EQ(stored->GetSiteLoginURL(), pages.WUrl("/login"));
            EXPECT_EQ(stored->GetSiteLoginData(), L"user=a&pass=b");
            EXPECT_EQ(stored->GetLogonOKFlag(), L"Sign out");
        }
    }
}

TEST_P(SiteWizardWindowTest, AMicroBlogSiteTestsItsFieldsOnTheStartAddress) {
    SiteRulePtr site = MicroBlogSite(pages.WUrl("/news/"));
    std::vector<int> visited;
    CString tested;
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        StepToFieldPage(sheet, &visited);
        if (HasFatalFailure())
            return;
        tested = FromWx(
            Tagged<wxTextCtrl>(sheet->FindPage(SpiderRuleCfg::WIZKEY_FIELD), CWebSiteFldExtrPage::kTestURL)
                ->GetValue());
        ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy(); }));  // the test page came on arrival
        Click(sheet, CWebSiteWizardSheet::kCancel);
    });
    EXPECT_EQ(RunWizard(site.get()), 0);
    EXPECT_EQ(visited, (std::vector<int>{0, 10, 11, 12}));
    EXPECT_EQ(tested, pages.WUrl("/news/"));
    EXPECT_EQ(pages.Count("/news/"), 1);
}

TEST_P(SiteWizardWindowTest, TheFieldPageFetchesItsTestPageOnceByItself) {
    SiteRulePtr site = MicroBlogSite(pages.WUrl("/article/blog"));
    auto marks = [&](const wchar_t* name, int type, const wchar_t* start, const wchar_t* end) {
        ISpiderSiteField* rule = site->AddSiteField(name, type, 50);
        ASSERT_NE(rule, nullptr);
        rule->SetExtractFieldMethod(2);
        rule->SetExtractParam1(start);
        rule->SetExtractParam2(end);
    };
    marks(L"TITLE", 0, L"<h1>", L"</h1>");
    marks(L"BODY", 4, L"<p>", L"</p>");
    articles.Set(false);  // the test page waits at the server until the wizard is seen busy
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        StepToFieldPage(sheet);
        if (HasFatalFailure())
            return;
        auto* field = dynamic_cast<CWebSiteFldExtrPage*>(sheet->FindPage(SpiderRuleCfg::WIZKEY_FIELD));
        ASSERT_NE(field, nullptr);
        auto* result = Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kResult);
        ASSERT_TRUE(PumpUntil([&] { return pages.Count("/article/blog") == 1; }));
        // While it runs the page cannot be left.
        EXPECT_TRUE(sheet->IsBusy());
        sheet->OnPrevStep();
        sheet->OnNextStep();
        sheet->OnFinish();
        sheet->OnCancel();
        EXPECT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_FIELD);
        EXPECT_TRUE(sheet->IsModal());
        articles.Set(true);
        ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy(); }));
        EXPECT_EQ(FromWx(result->GetValue()), L"Title of /article/blog");
        EXPECT_EQ(FromWx(Tagged<wxStaticText>(field, CWebSiteFldExtrPage::kCaption)->GetLabel()),
                  L"测试结果=>字段值:1个");

        // The next field is tested on the page held, without a second request.
        Click(sheet, CWebSiteWizardSheet::kNext);
        EXPECT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_FIELD);
        EXPECT_FALSE(sheet->IsBusy());
        EXPECT_TRUE(result->GetValue().IsEmpty());  // the title's value went with the title
        Click(field, CWebSiteFldExtrPage::kTest);
        EXPECT_EQ(FromWx(result->GetValue()), L"Body");
        // Past the last field and back: the page is still held.
        auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
        for (int i = 0; i < 3 && sheet->GetCurrentKey() != SpiderRuleCfg::WIZKEY_TRIM; ++i) {
            ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
            Click(sheet, CWebSiteWizardSheet::kNext);
        }
        ASSERT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_TRIM);
        Click(sheet, CWebSiteWizardSheet::kBack);
        EXPECT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_FIELD);
        EXPECT_FALSE(sheet->IsBusy());
        EXPECT_EQ(pages.Count("/article/blog"), 1);

        // The wizard ends while a fetch runs: the page is gone before its answer comes.
        articles.Set(false);
        Click(field, CWebSiteFldExtrPage::kFetch);
        ASSERT_TRUE(PumpUntil([&] { return pages.Count("/article/blog") == 2; }));
        articles.Set(true);
    });
    EXPECT_EQ(RunWizard(site.get()), 0);
    PumpPending();  // the late answer and idle event find no window
}

// A test page that failed to load left the value of the page before in the result area, as if
// the rule had found it on the new address; the page now says the fetch failed, with the
// server's status line, and shows no value.
TEST_P(SiteWizardWindowTest, AFailedTestPageSaysSoAndShowsNoOldValue) {
    SiteRulePtr site = MicroBlogSite(pages.WUrl("/article/blog"));
    ISpiderSiteField* rule = site->AddSiteField(L"TITLE", 0, 50);
    ASSERT_NE(rule, nullptr);
    rule->SetExtractFieldMethod(2);
    rule->SetExtractParam1(L"<h1>");
    rule->SetExtractParam2(L"</h1>");
    pages.Handle("gone", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html><body><h1>Not here</h1></body></html>", "text/html");
    });
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        StepToFieldPage(sheet);
        if (HasFatalFailure())
            return;
        wxWindow* field = sheet->FindPage(SpiderRuleCfg::WIZKEY_FIELD);
        auto* result = Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kResult);
        auto* caption = Tagged<wxStaticText>(field, CWebSiteFldExtrPage::kCaption);
        ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy(); }));
        ASSERT_EQ(FromWx(result->GetValue()), L"Title of /article/blog");

        Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kTestURL)->SetValue(ToWx(pages.WUrl("/gone/1")));
        Click(field, CWebSiteFldExtrPage::kFetch);
        ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy(); }));
        EXPECT_GE(pages.Count("/gone/1"), 1);
        EXPECT_EQ(FromWx(result->GetValue()), L"测试页面获取失败\r\nHTTP/1.1 404 Not Found");
        EXPECT_EQ(FromWx(caption->GetLabel()), L"测试结果=>字段值:0个");
        EXPECT_FALSE(Tagged<wxButton>(field, CWebSiteFldExtrPage::kTest)->IsEnabled());
        Screenshot(field, L"field-page-failed-fetch.png");
        Click(sheet, CWebSiteWizardSheet::kCancel);
    });
    EXPECT_EQ(RunWizard(site.get()), 0);
}

TEST_P(SiteWizardWindowTest, AFailedFetchOnArrivalLeavesTheFieldPageUsable) {
    int port = 0;
    {
        CrawlTestServer closed;
        port = closed.Port();
    }
    CString url;
    url.Format(L"http://127.0.0.1:%d/blog", port);
    SiteRulePtr site = MicroBlogSite(url);
    DriveWhenShown([&](CWebSiteWizardSheet* sheet) {
        StepToFieldPage(sheet);
        if (HasFatalFailure())
            return;
        wxWindow* field = sheet->FindPage(SpiderRuleCfg::WIZKEY_FIELD);
        EXPECT_TRUE(sheet->IsBusy());  // fetching since it came on screen
        ASSERT_TRUE(PumpUntil([&] { return !sheet->IsBusy(); }));
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_TRUE(Tagged<wxButton>(field, CWebSiteFldExtrPage::kFetch)->IsEnabled());
        EXPECT_TRUE(Tagged<wxButton>(field, CWebSiteFldExtrPage::kNextLink)->IsEnabled());
        EXPECT_FALSE(Tagged<wxButton>(field, CWebSiteFldExtrPage::kTest)->IsEnabled());  // nothing held
        // No answer came: the failure alone, without a status line.
        EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(field, CWebSiteFldExtrPage::kResult)->GetValue()),
                  L"测试页面获取失败");
        auto* next = SheetButton(sheet, CWebSiteWizardSheet::kNext);
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled(); }));
        // The next field does not try again by itself.
        Click(sheet, CWebSiteWizardSheet::kNext);
        EXPECT_EQ(sheet->GetCurrentKey(), SpiderRuleCfg::WIZKEY_FIELD);
        EXPECT_FALSE(sheet->IsBusy());
        Click(sheet, CWebSiteWizardSheet::kCancel);
    });
    EXPECT_EQ(RunWizard(site.get()), 0);
}

ORVO_SPIDER_APP_SUITE(SiteWizardWindowTest);

}  // namespace

// The gathering panels and the site address panel as real windows under Xvfb: made by the
// module's actions through the wx host, fed by messages posted from worker threads as the
// crawler and the downloader post them, driven by their commands and value messages.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/wx/OXWxAppUtilityUi.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvComClient/metadata/SysAct.h"
#include "OvComClient/metadata/SysActInst.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvSpiderMod/OvSpiderModExp.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"
#include "OvSpiderMod/ui/common/InPlaceValue.h"
#include "OvSpiderMod/ui/common/Opener.h"
#include "OvSpiderMod/ui/panels/OvSpiderPanels.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteURLItemDlg.h"
#include "SpiderModTestSupport.h"
#include "SpiderWindowsTestSupport.h"
#include "common/FakeClientServices.h"
#include "common/WxTestSupport.h"

using namespace SpiderLogList;

namespace {

class SpiderPanelsTest : public SpiderModTest {
protected:
    void SetUp() override {
        // The skip returns from SetUp here, and gtest still calls TearDown afterwards, so TearDown
        // has to repeat the same check.
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        SpiderModTest::SetUp();
        InstallGuiThreadRunner();          // as the wx application does: windows answer on the GUI thread
        COXAppUtility::SetUi(&utilityUi);  // the module's icons
        app.SetGuiHost(&wxHost);
        app.RegisterRuntimeObj(1020, RUNTIME_CLASS(CSysActInstContext));
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        AddActInst(11, L"Panels");
        // The opener is process-wide, so the one in place is kept and put back in TearDown. While
        // this one is installed, open requests land in opener.opened, where the tests can count
        // them.
        previousOpener = SpiderUi::InstallOpener(&opener);
        frame = new wxFrame(nullptr, wxID_ANY, "gathering panels", wxPoint(0, 0), wxSize(1000, 720));
        host = new HostPanel(frame);
        frame->Show();
        // Wait until the frame is really on screen, because tests compare panel sizes with the
        // host's client area and take screenshots.
        PumpUntil([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override {
        if (!WxTestHasDisplay())
            return;  // skipped before anything was set up
        // A test may have destroyed the frame itself and set the pointer to null; then there is
        // nothing left to destroy here.
        if (frame)
            frame->Destroy();
        frame = nullptr;
        // Top-level windows go at idle time; none may stay on screen for the next test.
        PumpUntil([] {
            wxTheApp->ProcessIdle();
            return wxTopLevelWindows.IsEmpty();
        });
        SpiderUi::InstallOpener(previousOpener);
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", nullptr);
        app.SetGuiHost(nullptr);
        UninstallGuiThreadRunner();
        COXAppUtility::SetUi(nullptr);
        SpiderModTest::TearDown();
        // The fixture gives up its own references last, after the windows and the services that
        // could still reach these objects through the metadata are gone.
        for (CSysActInst* actInst : actInsts)
            actInst->Release();
        for (CSysAct* act : acts)
            act->Release();
    }
    // Makes an act instance from property rows, as if loaded from storage, and enters it in the
    // metadata under its id. The raw pointers are also kept in acts and actInsts so that TearDown
    // can release them.
    void AddActInst(int id, const wchar_t* instName) {
        auto* act = new CSysAct;
        COXObject actRow = Row({{L"SysActID", L"1"}});
        act->InitProps(&actRow);
        acts.push_back(act);
        auto* actInst = new CSysActInst;
        CString idText = COXStringHelper::toString(id);
        COXObject row = Row(
            {{L"ActInsID", idText}, {L"SysActID", L"1"}, {L"Instname", instName}, {L"ParamStr", L"<ROOT/>"}});
        actInst->InitProps(&row);
        actInst->SetSysAct(act);
        actInsts.push_back(actInst);
        metadata.actInsts[id] = actInst;
    }
    // The caller context of act instance 11 (0: none) with the in-place values and more.
    CString ContextXml(wxWindow* inside, const wchar_t* rect, int actInstId = 11,
                       std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> more = {}) {
        COXObject bag;
        bag.SetValue(L"PAM_CREATEFLAG", L"64");
        bag.SetValue(L"PAM_INPLACEWND", HandleToText(GetWindowHandle(inside)));
        // Without a rectangle the key is left out altogether, and the panel is then expected to
        // fill the host's client area.
        if (rect)
            bag.SetValue(L"PAM_INPLACERECT", rect);
        // Extra values go in last, after the standard ones, so a test can add panel-specific keys
        // or set a standard key again.
        for (const auto& [key, value] : more)
            bag.SetValue(key, value);
        return app.BuildCurrentContext(&bag, actInstId ? metadata.GetSysActInst(actInstId) : nullptr, nullptr,
                                       nullptr);
    }
    template <class Panel>
    Panel* PanelOf(const CString& handleText) {
        // The result is null both when the text names no window and when the window is of another
        // class, so callers check the pointer before using it.
        return dynamic_cast<Panel*>(GetHandleWindow(HandleFromText(handleText)));
    }

    SaveAnswerHost wxHost;
    COXWxAppUtilityUi utilityUi;
    FakeMetadataObject metadata;
    RecordingOpener opener;
    SpiderUi::IOpener* previousOpener = nullptr;
    wxFrame* frame = nullptr;
    HostPanel* host = nullptr;
    std::vector<CSysAct*> acts;
    std::vector<CSysActInst*> actInsts;
};

// Builds the heap-allocated bag that travels as the LPARAM of a site event; for site 1 the code is
// "S1". The caller passes it on with the message and doesn't delete it.
COXObject* SiteBag(int siteId, const wchar_t* name) {
    auto* bag = new COXObject;
    bag->SetValue(L"PAM_SPIDERSITE_SITEID", COXStringHelper::toString(siteId));
    bag->SetValue(L"PAM_SPIDERSITE_SITECODE", CString(L"S") + COXStringHelper::toString(siteId));
    bag->SetValue(L"PAM_SPIDERSITE_SITENAME", name);
    return bag;
}

// Packs a download-log WPARAM: the code in the low 16 bits, the attachment id above it. The id is
// widened before the shift, since 70000 << 16 is 4587520000 and would not fit in 32 bits.
WPARAM Code(long long id, int code) {
    return (static_cast<WPARAM>(id) << 16) | static_cast<WPARAM>(code);
}

// Builds the attachment copy that goes with code 10, with fields derived from the id: 70000 gives
// "appdat/att/70000.pdf" and "R70000". The cast to ISpiderAttachment must come before the
// reinterpret_cast, because an LPARAM carries only an address and the interface part of an object
// need not start where the object does.
LPARAM Queued(int attId, const CString& url) {
    auto* copy = new SpiderObjects::CSpiderAttachment;
    copy->SetAttID(attId);
    copy->SetFileURL(url);
    copy->SetSavePath(L"appdat/att/" + COXStringHelper::toString(attId) + L".pdf");
    copy->SetSheetTitle(L"新闻");
    copy->SetRecordCode(L"R" + COXStringHelper::toString(attId));
    return reinterpret_cast<LPARAM>(static_cast<ISpiderAttachment*>(copy));
}

}  // namespace

TEST_F(SpiderPanelsTest, ActionsMakeVisibleChildPanelsOfEveryKind) {
    COvSpiderModExp* actions = GetSpiderModExp();
    // One row per action: which member function to call and the rectangle to ask for, where null
    // means none is given.
    struct Case {
        const char* name;
        CString (COvSpiderModExp::*action)(const wchar_t*);
        const wchar_t* rect;
    };
    const std::vector<Case> cases = {
        {"task list", &COvSpiderModExp::CallCreateSpiderTaskList, L"10,10,300,200"},
        {"URL log", &COvSpiderModExp::CallCreateSpiderLogList, nullptr},
        {"download log", &COvSpiderModExp::CallCreateDownloaderLogList, L"10,10,300,200"},
        {"URL picker", &COvSpiderModExp::CallCreateSelectURLList, L"10,10,300,200"},
        {"site address panel", &COvSpiderModExp::CallCreateWebSiteItemPanel, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The context text is a temporary that lives until the end of this full expression, so the
        // pointer the action receives stays valid for the whole call.
        const CString answer = (actions->*c.action)(ContextXml(host, c.rect));
        wxWindow* panel = GetHandleWindow(HandleFromText(answer));
        ASSERT_NE(panel, nullptr) << answer.ToUtf8().GetString();
        EXPECT_EQ(panel->GetParent(), host);
        EXPECT_TRUE(panel->IsShown());
        // The rectangle text holds left, top, right and bottom, not a size: "10,10,300,200" gives
        // a width of 300 - 10 = 290 and a height of 200 - 10 = 190.
        if (c.rect)
            EXPECT_EQ(panel->GetRect(), wxRect(10, 10, 290, 190));
        else
            EXPECT_EQ(panel->GetSize(), host->GetClientSize());
        // Each panel goes before the next is made, so the host ends up with no children and the
        // count after the loop can show that the refused request left none behind.
        panel->Destroy();
        PumpPending();
    }
    // A context naming no act instance the metadata knows makes no list.
    EXPECT_TRUE(actions->CallCreateSpiderTaskList(ContextXml(host, nullptr, 0)).IsEmpty());
    EXPECT_EQ(host->GetChildren().GetCount(), 0u);
}

TEST_F(SpiderPanelsTest, PostedMessagesFillThePanelsAndTheyGoCleanly) {
    COvSpiderModExp* actions = GetSpiderModExp();
    auto* tasks =
        PanelOf<COvSpiderTaskPanel>(actions->CallCreateSpiderTaskList(ContextXml(host, L"0,0,1000,200")));
    auto* urls =
        PanelOf<COvSpiderLogPanel>(actions->CallCreateSpiderLogList(ContextXml(host, L"0,200,1000,460")));
    auto* downloads = PanelOf<COvDownloaderPanel>(
        actions->CallCreateDownloaderLogList(ContextXml(host, L"0,460,1000,720")));
    ASSERT_TRUE(tasks && urls && downloads);
    EXPECT_TRUE(tasks->IsRegistered() && urls->IsRegistered() && downloads->IsRegistered());
    // The getter returns the handle of the registered panel; workers find their target through it
    // without knowing the window object.
    EXPECT_EQ(GetSpiderTaskList(), tasks->GetSafeHwnd());
    // A second list of a kind is not taken.
    auto* second =
        PanelOf<COvSpiderLogPanel>(actions->CallCreateSpiderLogList(ContextXml(host, L"0,0,10,10")));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->IsRegistered());
    // The refused panel goes away while the first stays registered; the 100 rows expected below
    // would not arrive if this cleared the first one's registration.
    second->Destroy();

    // Four workers post as the crawler and the downloader do.
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop variable changes and ends while
        // the workers are still running.
        workers.emplace_back([t] {
            for (int i = 0; i < 25; ++i) {
                auto* info = new SPIDERURLLOGINFO;
                info->strURL.Format(L"http://127.0.0.1/article/%d-%d.html", t, i);
                info->strTitle.Format(L"文章 %d-%d", t, i);
                // Rows with i = 0, 7, 14 and 21 count as failures, so every worker mixes 4 failed
                // rows with 21 successful ones.
                info->strText = i % 7 ? L"成功" : L"页面无法访问";
                info->nLevel = 1 + i % 3;
                info->nSuccess = i % 7 ? 1 : 0;
                PostSpiderMessage(GetSpiderLogList(), WM_SPIDER_URLLOG, 0, info);
            }
        });
    }
    // The GUI thread doesn't pump while it waits here. That works because posting only queues the
    // message; a worker that waited for the panel's answer would hang at this point.
    for (std::thread& worker : workers)
        worker.join();
    PostMessage(GetSpiderTaskList(), WM_SPIDER_SITEEVENT, 0,
                reinterpret_cast<LPARAM>(SiteBag(1, L"新闻站点")), ReleaseSpiderMessage);
    PostMessage(GetSpiderTaskList(), WM_SPIDER_SITEEVENT, 0,
                reinterpret_cast<LPARAM>(SiteBag(2, L"博客站点")), ReleaseSpiderMessage);
    // Event 1 for site 1 changes the state of the row that is already there. It adds no row, so
    // the task count awaited below stays at 2.
    PostMessage(GetSpiderTaskList(), WM_SPIDER_SITEEVENT, 1, reinterpret_cast<LPARAM>(SiteBag(1, L"")),
                ReleaseSpiderMessage);
    // Kept in a local because the test posts to this handle once more after the panel is gone,
    // when the getter returns null.
    const HWND log = GetDownloaderList();
    // These ids lie above 65535 on purpose: cut to 16 bits, 70000 would become 4464, and the later
    // messages would no longer find their row.
    for (int id : {70000, 70001, 70002}) {
        // Code 10 leaves the id part of the WPARAM at 0, since the attachment in the LPARAM
        // carries its own id. The codes that follow name the row through the WPARAM.
        PostMessage(log, WM_SPIDER_DOWNLOADLOG, Code(0, 10),
                    Queued(id, L"http://127.0.0.1/files/" + COXStringHelper::toString(id) + L".pdf"),
                    ReleaseDownloadLogPayload);
        PostMessage(log, WM_SPIDER_DOWNLOADLOG, Code(id, 11), 0, ReleaseDownloadLogPayload);
    }
    // Here the LPARAM is a plain number, while codes 10, 16 and 17 carry heap objects. The same
    // release function is given for all of them, so the code in the WPARAM is what tells it
    // whether there is anything to free.
    PostMessage(log, WM_SPIDER_DOWNLOADLOG, Code(70000, 12), 2 * 1048576, ReleaseDownloadLogPayload);
    PostMessage(log, WM_SPIDER_DOWNLOADLOG, Code(70000, 13), 45, ReleaseDownloadLogPayload);
    PostMessage(log, WM_SPIDER_DOWNLOADLOG, Code(70001, 16),
                reinterpret_cast<LPARAM>(new CString(L"连接被拒绝")), ReleaseDownloadLogPayload);
    PostMessage(log, WM_SPIDER_DOWNLOADLOG, Code(0, 17),
                reinterpret_cast<LPARAM>(new CString(L"下载成功:1 下载失败:1")), ReleaseDownloadLogPayload);

    // The caption comes from the last message posted to the download panel, so waiting for it
    // covers the earlier download messages as well as the row counts of the other two lists.
    ASSERT_TRUE(PumpUntil([&] {
        return urls->GetModel().GetRowCount() == 100 && tasks->GetModel().GetRowCount() == 2 &&
               downloads->GetCaptionText() == L"下载成功:1 下载失败:1";
    }));
    // The views follow within one coalesced update.
    tasks->FlushView();
    urls->FlushView();
    downloads->FlushView();
    auto* urlList = dynamic_cast<wxListCtrl*>(urls->GetListWindow());
    EXPECT_EQ(urlList->GetItemCount(), 100);
    EXPECT_LT(urls->GetView().GetUpdateCount(), 100);  // not one redraw per message
    // Row 0 is site 1, the one that received the second event.
    EXPECT_EQ(tasks->GetModel().GetState(0), CTaskListModel::kRunning);
    EXPECT_EQ(downloads->GetModel().FindRow(70000), 0);
    // The 2 * 1048576 bytes sent with code 12 are shown in units of 1048576 with two decimals.
    EXPECT_EQ(downloads->GetModel().GetCell(0, 4), L"2.00 M");
    auto* downloadView = dynamic_cast<wxDataViewCtrl*>(downloads->GetListWindow());
    ASSERT_NE(downloadView, nullptr);
    // The data view has its rows behind a virtual model, so the row count and the progress cell
    // are read there, as the control itself would read them.
    auto* downloadRows = dynamic_cast<wxDataViewVirtualListModel*>(downloadView->GetModel());
    EXPECT_EQ(downloadRows->GetCount(), 3u);
    wxVariant bar;
    downloadRows->GetValueByRow(bar, 0, 5);
    EXPECT_EQ(bar.GetString(), wxString::FromUTF8("45\t完成:45.00%"));  // a bar at 45 with its text
    // Row 1 is 70001, which got code 16 with an error text.
    EXPECT_EQ(downloads->GetModel().GetImage(1), CDownloadLogModel::kFailed);
    Screenshot(host, L"gathering-panels.png");

    // Saved as text: one line per row, every cell followed by a tab, CR LF between lines; only the
    // file just written is opened. xls without the Excel class and other extensions write nothing.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvo-spider-panels";
    std::filesystem::create_directories(folder);
    struct SaveCase {
        const char* name;
        const char* asked;
        const char* written;  // null: nothing written
    };
    for (const SaveCase& c : std::vector<SaveCase>{{"no extension", "log", "log.txt"},
                                                   {"xls without the Excel class", "log.xls", nullptr},
                                                   {"other extension", "log.sh", nullptr}}) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the checks below see only what this save opened.
        opener.opened.clear();
        // A file left by an interrupted run would otherwise look like output in the cases that
        // must write nothing.
        std::filesystem::remove(folder / c.asked);
        // The host gives this path as the answer to the save question, so no dialog has to be
        // operated.
        wxHost.answer = CString::FromUtf8((folder / c.asked).string().c_str());
        // SendMessage returns only after the command has run, so the file and the opener can be
        // checked at once without pumping.
        SendMessage(urls->GetSafeHwnd(), CWnd::kCommandMessage, COvSpiderLogPanel::kSaveLog, 0);
        if (!c.written) {
            EXPECT_FALSE(std::filesystem::exists(folder / c.asked));
            EXPECT_TRUE(opener.opened.empty());
            continue;
        }
        const std::filesystem::path written = folder / c.written;
        std::ifstream in(written, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CStringArray expected;
        // The expected text is rebuilt from the model rather than written out, because the order
        // of the rows depends on how the four workers interleaved.
        for (int row = 0; row < urls->GetModel().GetRowCount(); ++row) {
            CString line;
            for (int col = 0; col < CURLLogModel::kColumnCount; ++col)
                line += urls->GetModel().GetCell(row, col) + L"\t";
            expected.Add(line);
        }
        std::string joined;
        // The separator goes before every line except the first, so the file must not end with CR
        // LF.
        for (INT_PTR i = 0; i < expected.GetSize(); ++i)
            joined += std::string(i ? "\r\n" : "") + WideToAnsi(expected[i].GetString());
        EXPECT_EQ(bytes, joined);
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened[0], CString::FromUtf8(written.string().c_str()));
    }
    std::filesystem::remove_all(folder);
    opener.opened.clear();

    // The browse command opens the first selected row's address through the opener.
    urlList->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    urlList->SetItemState(5, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    SendMessage(urls->GetSafeHwnd(), CWnd::kCommandMessage, COvSpiderLogPanel::kBrowse, 0);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], urls->GetModel().GetCell(3, 1));

    // Gone panels unregister; a message posted afterwards is dropped and freed by its sender.
    frame->Destroy();
    // Set to null so that TearDown doesn't destroy the frame a second time.
    frame = nullptr;
    PumpPending();
    EXPECT_EQ(GetSpiderTaskList(), nullptr);
    EXPECT_EQ(GetSpiderLogList(), nullptr);
    EXPECT_EQ(GetDownloaderList(), nullptr);
    EXPECT_EQ(PostSpiderMessage(log, WM_SPIDER_URLLOG, 0, new SPIDERURLLOGINFO), 0);
}

TEST_F(SpiderPanelsTest, PickerTicksFiltersAndAnswersItsValue) {
    // Addresses and titles arrive as two comma-separated lists matched by position, which gives
    // three rows here.
    const CString answer = GetSpiderModExp()->CallCreateSelectURLList(
        ContextXml(host, nullptr, 11,
                   {{L"PAM_TOSELECTURLADDR", L"http://a/news/1,http://a/blog/2,http://a/about"},
                    {L"PAM_TOSELECTURLTITLE", L"新闻,博客,关于"},
                    {L"PAM_TOSELECTURLACTION", L"1"}}));
    auto* picker = PanelOf<COvSelectURLPanel>(answer);
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->GetModel().GetRowCount(), 3);
    EXPECT_FALSE(picker->GetModel().IsChecked(0));

    // The empty keyword between the commas must be ignored: an empty string is contained in any
    // text and would tick the "about" row too. The titles hold neither word, so rows 0 and 1 match
    // by their addresses.
    picker->GetKeywordBox()->SetValue("news,,blog");
    // The Enter event is built and handed to the box directly, so the test depends on neither
    // keyboard focus nor a window manager.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, picker->GetKeywordBox()->GetId());
    enter.SetEventObject(picker->GetKeywordBox());
    picker->GetKeywordBox()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_TRUE(picker->GetModel().IsChecked(0));
    EXPECT_TRUE(picker->GetModel().IsChecked(1));
    EXPECT_FALSE(picker->GetModel().IsChecked(2));
    // The entered text is remembered as one history entry, not one per keyword.
    EXPECT_EQ(picker->GetKeywordBox()->GetCount(), 1u);
    picker->FlushView();
    auto* list = dynamic_cast<wxListCtrl*>(picker->GetListWindow());
    EXPECT_TRUE(list->IsItemChecked(0));
    EXPECT_FALSE(list->IsItemChecked(2));
    Screenshot(picker, L"url-picker.png");

    CString value;
    // The panel writes its answer into the CString behind the LPARAM. A local is enough because
    // the call is synchronous.
    EXPECT_EQ(
        SendMessage(picker->GetSafeHwnd(), SpiderUi::kGetValueMessage, 0, reinterpret_cast<LPARAM>(&value)),
        0);
    EXPECT_NE(value.Find(L"http://a/news/1"), -1);
    EXPECT_EQ(value.Find(L"http://a/about"), -1);

    SendMessage(picker->GetSafeHwnd(), CWnd::kCommandMessage, COvSelectURLPanel::kUnselectAll, 0);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(picker->GetModel().IsChecked(row)) << row;
    // Unselecting first matters: only from an all-clear list does a tick on row 2 prove that this
    // command set it.
    SendMessage(picker->GetSafeHwnd(), CWnd::kCommandMessage, COvSelectURLPanel::kSelectAll, 0);
    EXPECT_TRUE(picker->GetModel().IsChecked(2));
}

TEST_F(SpiderPanelsTest, SiteAddressPanelFetchesOnAWorkerAndFilters) {
    httplib::Server server;
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<html><head><title>Loopback News</title></head><body>"
            "<a href='/article/1.html'>One</a><a href='/news/2.html'>Two</a><a href='/about.html'>About</a>"
            "</body></html>",
            "text/html; charset=utf-8");
    });
    // Binding before the thread starts makes the port known for the address below, and letting the
    // system choose it avoids clashes with other processes.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // With a proxy set in the environment, the request to the loopback server could be sent there
    // instead.
    UnsetProxyEnvironment();

    const CString base = CString(L"http://127.0.0.1:") + COXStringHelper::toString(port) + L"/";
    const CString answer = GetSpiderModExp()->CallCreateWebSiteItemPanel(
        ContextXml(host, nullptr, 11, {{L"PAM_INITWEBSITEURL", base}, {L"PAM_SHOWSPIDERDEPTH", L"1"}}));
    auto* panel = dynamic_cast<SpiderRuleCfg::CWebSiteURLItemDlg*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(panel, nullptr);
    panel->OnFetch();
    // Nothing has been pumped since OnFetch, so the button is checked while the fetch still counts
    // as running.
    EXPECT_FALSE(panel->FindControl(SpiderRuleCfg::CWebSiteURLItemDlg::kFetch)->IsEnabled());
    EXPECT_TRUE(PumpUntil([&] { return !panel->IsFetching(); }));
    // The site name is taken from the page's title element, and the three links become the three
    // rows.
    EXPECT_EQ(panel->GetModel().m_strName, L"Loopback News");
    ASSERT_EQ(panel->GetModel().GetRowCount(), 3);

    auto* include =
        dynamic_cast<wxTextCtrl*>(panel->FindControl(SpiderRuleCfg::CWebSiteURLItemDlg::kInclude));
    include->SetValue("article,news");
    SendMessage(panel->GetSafeHwnd(), CWnd::kCommandMessage, SpiderRuleCfg::CWebSiteURLItemDlg::kApply, 0);
    // The include words match "/article/1.html" and "/news/2.html" but not "/about.html". The
    // rejected row is marked and stays in the list.
    EXPECT_TRUE(panel->GetModel().GetRow(2).bRejected);
    EXPECT_NE(panel->GetModel().GetRow(2).strURL.Find(L"about"), -1);
    Screenshot(panel, L"site-address-panel.png");

    CString value;
    SendMessage(panel->GetSafeHwnd(), SpiderUi::kGetValueMessage, 0, reinterpret_cast<LPARAM>(&value));
    EXPECT_NE(value.Find(L"<PAM_SITERULE>article,news</PAM_SITERULE>"), -1) << value.ToUtf8().GetString();
    EXPECT_NE(value.Find(L"<PAM_SPIDERDEPTH>1</PAM_SPIDERDEPTH>"), -1);
    // A null value clears the address and the fetched rows, while the include words survive, as
    // the last check shows.
    SendMessage(panel->GetSafeHwnd(), SpiderUi::kSetValueMessage, 0, 0);
    EXPECT_EQ(panel->GetModel().GetRowCount(), 0);
    EXPECT_TRUE(panel->GetModel().m_strAddress.IsEmpty());
    EXPECT_EQ(panel->GetModel().m_strInclude, L"article,news");

    // stop() makes listen_after_bind return; without it the join would wait forever.
    server.stop();
    serving.join();
}

namespace {

// Atomic because copies are made on the workers and may be freed there or on the GUI thread.
std::atomic<int> g_made{0};
std::atomic<int> g_freed{0};

// Counts its own lifetimes. The base destructor is virtual, so deleting a copy through a base
// pointer still reaches the counter.
class CountedAttachment : public SpiderObjects::CSpiderAttachment {
public:
    CountedAttachment() { ++g_made; }
    ~CountedAttachment() override { ++g_freed; }
};

}  // namespace

// Four threads post the downloader's queued-attachment message while the panel goes halfway:
// every copy is freed once, by the panel or, once it is gone, by the sender (ASan sees the rest).
TEST_F(SpiderPanelsTest, PayloadsToAPanelDestroyedHalfwayAreFreedOnce) {
    auto* downloads = PanelOf<COvDownloaderPanel>(
        GetSpiderModExp()->CallCreateDownloaderLogList(ContextXml(host, nullptr)));
    ASSERT_NE(downloads, nullptr);
    const HWND handle = downloads->GetSafeHwnd();
    // Reset here because globals outlive a test and would carry counts over when it is repeated in
    // one process.
    g_made = 0;
    g_freed = 0;
    std::atomic<int> posted{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 2500; ++i) {
                auto* copy = new CountedAttachment;
                // Each worker has its own id range: worker 3 uses 300000 to 302499, so no two
                // copies share an id.
                copy->SetAttID(t * 100000 + i);
                const LPARAM payload = reinterpret_cast<LPARAM>(static_cast<ISpiderAttachment*>(copy));
                // A zero result means the message was not queued and the sender still owns the
                // copy. It is then released with the same message, WPARAM and payload that the
                // queue would have used.
                if (!PostMessage(handle, WM_SPIDER_DOWNLOADLOG, Code(i, 10), payload,
                                 ReleaseDownloadLogPayload))
                    ReleaseDownloadLogPayload(WM_SPIDER_DOWNLOADLOG, Code(i, 10), payload);
                // Counted whether or not the post succeeded, so the total always reaches 4 * 2500
                // = 10000 and the wait below can end even if few rows arrive.
                ++posted;
            }
        });
    }
    ASSERT_TRUE(PumpUntil([&] { return downloads->GetModel().GetRowCount() >= 1000 || posted == 10000; }));
    // The workers are not joined first, so posts may run into the panel's destruction, which is
    // the situation under test.
    downloads->Destroy();
    for (std::thread& worker : workers)
        worker.join();
    // With the workers joined, g_made no longer changes; pumping lets copies that were still
    // queued be freed before the totals are compared.
    EXPECT_TRUE(PumpUntil([] { return g_freed == g_made; }));
    EXPECT_EQ(g_made, 10000);
    EXPECT_EQ(g_freed, 10000);
    EXPECT_EQ(GetDownloaderList(), nullptr);
}

// "PAM_HIDEMINITOOLBAR" hides the tool bar of the task list and the URL log only; the task list's
// 9504 removes finished rows and keeps waiting and running ones.
TEST_F(SpiderPanelsTest, HiddenToolBarsAndRemovingFinishedTasks) {
    COvSpiderModExp* actions = GetSpiderModExp();
    struct Case {
        const char* name;
        CString (COvSpiderModExp::*action)(const wchar_t*);
        bool toolBarShown;
    };
    for (const Case& c :
         std::vector<Case>{{"task list", &COvSpiderModExp::CallCreateSpiderTaskList, false},
                           {"URL log", &COvSpiderModExp::CallCreateSpiderLogList, false},
                           {"download log", &COvSpiderModExp::CallCreateDownloaderLogList, true},
                           {"URL picker", &COvSpiderModExp::CallCreateSelectURLList, true}}) {
        SCOPED_TRACE(c.name);
        // COvLogPanel is the common base of the four list panels, so one loop can ask each of them
        // for its tool bar.
        auto* panel = PanelOf<COvLogPanel>(
            (actions->*c.action)(ContextXml(host, nullptr, 11, {{L"PAM_HIDEMINITOOLBAR", L"1"}})));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetToolBar() != nullptr, c.toolBarShown);
        panel->Destroy();
        PumpPending();
    }

    // A tool bar click runs its command once (here: one save question, cancelled).
    auto* urls = PanelOf<COvSpiderLogPanel>(actions->CallCreateSpiderLogList(ContextXml(host, nullptr)));
    ASSERT_TRUE(urls && urls->GetToolBar());
    // An empty path stands for a cancelled save question.
    wxHost.answer.Empty();
    // The tool's id is the command id itself, so the click can be imitated by an event carrying
    // kSaveLog.
    wxCommandEvent click(wxEVT_TOOL, COvSpiderLogPanel::kSaveLog);
    click.SetEventObject(urls->GetToolBar());
    urls->GetToolBar()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(wxHost.asked, 1);
    urls->Destroy();
    PumpPending();

    auto* tasks = PanelOf<COvSpiderTaskPanel>(actions->CallCreateSpiderTaskList(ContextXml(host, nullptr)));
    ASSERT_NE(tasks, nullptr);
    for (int site = 1; site <= 3; ++site)
        SendMessage(tasks->GetSafeHwnd(), WM_SPIDER_SITEEVENT, 0,
                    reinterpret_cast<LPARAM>(SiteBag(site, L"s")));
    // After these events site 1 is waiting, site 2 is running and site 3 has ended, one row for
    // each state that the remove command has to tell apart.
    SendMessage(tasks->GetSafeHwnd(), WM_SPIDER_SITEEVENT, 1, reinterpret_cast<LPARAM>(SiteBag(2, L"")));
    COXObject* end = SiteBag(3, L"");
    end->SetValue(L"PAM_SPIDERSITE_RESULT", L"1");
    end->SetValue(L"PAM_SPIDERSITE_CHANGECOUNT", L"20");
    SendMessage(tasks->GetSafeHwnd(), WM_SPIDER_SITEEVENT, 2, reinterpret_cast<LPARAM>(end));
    ASSERT_EQ(tasks->GetModel().GetRowCount(), 3);
    // The change count from the end event shows up in column 5 of site 3's row.
    EXPECT_EQ(tasks->GetModel().GetCell(2, 5), L"20");
    // Only site 3 has finished, so the 3 rows become 2, first in the model and, after the flush,
    // in the list control.
    SendMessage(tasks->GetSafeHwnd(), CWnd::kCommandMessage, COvSpiderTaskPanel::kRemoveFinished, 0);
    tasks->FlushView();
    EXPECT_EQ(tasks->GetModel().GetRowCount(), 2);
    EXPECT_EQ(dynamic_cast<wxListCtrl*>(tasks->GetListWindow())->GetItemCount(), 2);
}

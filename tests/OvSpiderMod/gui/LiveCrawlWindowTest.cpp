// The gathering panels during real runs under Xvfb: the crawler of the spider application world
// gathers a loopback site of a list page and twenty articles, each with a picture, while the task
// list, the URL log and the download log made by the module's actions receive what it posts;
// and stored attachments are downloaded again through the action and the download log's command.
// The loopback server holds the articles and the files behind gates, so each state is seen while
// it lasts; every wait is on a condition, bounded against hangs only.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include "CrawlTestServer.h"
#include "OrvoAppLib/wx/OXWxAppUtilityUi.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvSpiderMod/OvSpiderModExp.h"
#include "OvSpiderMod/SpiderRecordWorld.h"
#include "OvSpiderMod/ui/panels/OvSpiderPanels.h"
#include "SpiderWindowsTestSupport.h"

using namespace SpiderLogList;

namespace {

constexpr int kArticles = 20;
// Article 13 itself is still gathered and stored. Only its picture fails, so a full run ends with
// 20 records, 19 downloads that succeed and 1 that fails, which is what ExpectedCaption(kArticles
// - 1, 1) stands for.
constexpr int kMissingPicture = 13;  // its picture answers 404
constexpr int kPanelsActInst = 11;

// A picture of 100,000 bytes.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100000 - 8, '\x7f');

// The bytes served for an attachment's path.
std::string Attachment(const std::string& path) {
    // The path is part of the bytes, so the two attachments differ and a file saved under the
    // other's name fails the comparison. For "/files/late.pdf" the body is 9 + 15 + 1 + 60000 =
    // 60025 bytes.
    std::string body = "%PDF-1.4 " + path + " ";
    return body + std::string(60000, 'a');
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    // A file that can't be opened gives an empty string, not an error, so a missing file shows up
    // as a mismatch in the caller's comparison.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fixture that puts the real panels in place of the base world's lists. SetUp lends its own
// members to global hooks and TearDown takes them back. Each test installs its page handlers,
// calls MakePanels, then starts work and moves it along by opening the gates.
class LiveCrawlWindowTest : public SpiderRecordWorld {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        SpiderRecordWorld::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function only, so it has
        // to be asked for here before the rest relies on the world.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The crawler world's recording lists give way to the panels.
        SetSpiderTaskList(nullptr);
        SetSpiderLogList(nullptr);
        SetDownloaderList(nullptr);
        InstallGuiThreadRunner();
        COXAppUtility::SetUi(&utilityUi);
        app.SetGuiHost(&wxHost);
        app.RegisterRuntimeObj(1020, RUNTIME_CLASS(CSysActInstContext));
        panelsInst.id = kPanelsActInst;
        // The map holds the address of a fixture member, so TearDown must erase the entry before
        // the fixture is gone.
        metadata.actInsts[kPanelsActInst] = &panelsInst;
        previousOpener = SpiderUi::InstallOpener(&opener);
        frame = new wxFrame(nullptr, wxID_ANY, "gathering", wxPoint(0, 0), wxSize(1000, 720));
        host = new HostPanel(frame);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
        // The totals are taken as a baseline, since the downloader may already have counted files
        // before this test. ExpectedCaption adds the test's own numbers to them.
        successesBefore = GetWebDownloader()->GetSuccessCount();
        failuresBefore = GetWebDownloader()->GetFailureCount();
    }
    void TearDown() override {
        if (!WxTestHasDisplay())
            return;  // skipped before the world was set up
        // Both gates open first: a test that stopped early may have left server handlers waiting
        // at them, and these must finish before the world is taken down.
        articleGate.Set(true);
        fileGate.Set(true);
        if (frame) {
            frame->Destroy();
            frame = nullptr;
            // Destroy only marks a top-level window for deletion, and wxWidgets deletes it during
            // idle processing. The loop therefore runs idle work until no top-level window is
            // left, while the host, opener and runner the panels may use are still installed.
            PumpUntil([] {
                wxTheApp->ProcessIdle();
                return wxTopLevelWindows.IsEmpty();
            });
        }
        SpiderUi::InstallOpener(previousOpener);
        metadata.actInsts.erase(kPanelsActInst);
        app.SetGuiHost(nullptr);
        UninstallGuiThreadRunner();
        COXAppUtility::SetUi(nullptr);
        SpiderRecordWorld::TearDown();
    }

    // The caller context of the panels' act instance with the in-place values and more.
    CString ContextXml(const wchar_t* rect, const Params& more = {}) {
        // The panel actions find their parent through the handle passed as text here. A null rect
        // leaves the rectangle out, as the re-download call does because it makes no panel.
        COXObject bag;
        bag.SetValue(L"PAM_CREATEFLAG", L"64");
        bag.SetValue(L"PAM_INPLACEWND", HandleToText(GetWindowHandle(host)));
        if (rect)
            bag.SetValue(L"PAM_INPLACERECT", rect);
        for (const auto& [key, value] : more)
            bag.SetValue(key, value);
        return app.BuildCurrentContext(&bag, &panelsInst, nullptr, nullptr);
    }
    // Answers the body: its first 40 % at once, the rest once the file gate opens, so a download
    // shows its bar part way while the gate is shut.
    void ServeHeldFile(httplib::Response& response, std::string body, const char* type) {
        // The server calls the provider after this function has returned, so the lambda shares
        // ownership of the bytes. A reference to the local body would dangle.
        auto shared = std::make_shared<std::string>(std::move(body));
        response.set_content_provider(shared->size(), type,
                                      [this, shared](size_t offset, size_t, httplib::DataSink& sink) {
                                          // The provider is called again until the whole size is
                                          // sent. For the picture, part is 100000 * 2 / 5 = 40000:
                                          // the call at offset 0 writes 40000 bytes, the call at
                                          // offset 40000 waits at the gate and then writes the
                                          // other 60000.
                                          const size_t part = shared->size() * 2 / 5;
                                          if (offset < part)
                                              return sink.write(shared->data(), part);
                                          fileGate.Wait();
                                          return sink.write(shared->data() + offset, shared->size() - offset);
                                      });
    }
    int RowsWithBar() const {
        // Reads the model, not the widget, so no flush is needed before it. MakePanels must have
        // run, as downloads is null until then.
        int count = 0;
        for (int row = 0; row < downloads->GetModel().GetRowCount(); ++row)
            count += downloads->GetModel().GetProgress(row) > 0 ? 1 : 0;
        return count;
    }
    template <class Panel>
    Panel* PanelOf(const CString& handleText) {
        // A handle that belongs to a window of another class gives null through the cast, which
        // MakePanels turns into a failure.
        return dynamic_cast<Panel*>(GetHandleWindow(HandleFromText(handleText)));
    }
    // The three panels of a gathering client, stacked in the host window.
    void MakePanels() {
        // The rectangles are left, top, right, bottom: heights of 170, 280 and 270 fill the
        // frame's 720 without overlapping.
        COvSpiderModExp* actions = GetSpiderModExp();
        tasks = PanelOf<COvSpiderTaskPanel>(actions->CallCreateSpiderTaskList(ContextXml(L"0,0,1000,170")));
        urls = PanelOf<COvSpiderLogPanel>(actions->CallCreateSpiderLogList(ContextXml(L"0,170,1000,450")));
        downloads =
            PanelOf<COvDownloaderPanel>(actions->CallCreateDownloaderLogList(ContextXml(L"0,450,1000,720")));
        // These assertions leave only this helper, so each test checks HasFatalFailure after
        // calling it and before it touches the panel pointers.
        ASSERT_TRUE(tasks && urls && downloads);
        ASSERT_TRUE(tasks->IsRegistered() && urls->IsRegistered() && downloads->IsRegistered());
        EXPECT_EQ(GetWebDownloader()->GetDownloadLogWindow(), downloads->GetSafeHwnd());
    }
    // Called before a test reads the list widgets or takes a screenshot, so that they show what
    // the models already hold. Checks on the models themselves do without it.
    void FlushViews() {
        for (COvLogPanel* panel : {static_cast<COvLogPanel*>(tasks), static_cast<COvLogPanel*>(urls),
                                   static_cast<COvLogPanel*>(downloads)})
            if (panel)
                panel->FlushView();
    }
    int DownloadRowsWith(int image) const {
        int count = 0;
        for (int row = 0; row < downloads->GetModel().GetRowCount(); ++row)
            count += downloads->GetModel().GetImage(row) == image ? 1 : 0;
        return count;
    }
    CString ExpectedCaption(int successes, int failures) const {
        // With 5 successes and 2 failures before the test, ExpectedCaption(19, 1) expects the
        // totals 24 and 3.
        return CString(
            FormatText(L"下载成功:%d 下载失败:%d", successesBefore + successes, failuresBefore + failures)
                .c_str());
    }
    // Saves the panel's log as text through its save command and checks the file against the
    // rows the model holds: every cell followed by a tab, CR LF between lines, ANSI bytes.
    template <class Panel>
    void ExpectSavedAsText(Panel* panel, int saveCommand, int columns, const char* fileName) {
        SCOPED_TRACE(fileName);
        const std::filesystem::path path = m_folder.path() / fileName;
        // The host's answer stands in for the user's choice of a file, and the same path must then
        // reach the opener.
        wxHost.answer = CString::FromUtf8(path.string().c_str());
        // Cleared because a test saves more than one log, and the check below expects exactly one
        // opened file for this save.
        opener.opened.clear();
        // SendMessage returns after the command was handled, so the file can be read straight away
        // without pumping events.
        SendMessage(panel->GetSafeHwnd(), CWnd::kCommandMessage, saveCommand, 0);
        std::string expected;
        for (int row = 0; row < panel->GetModel().GetRowCount(); ++row) {
            CString line;
            for (int col = 0; col < columns; ++col)
                line += panel->GetModel().GetCell(row, col) + L"\t";
            // The line break goes before each row but the first. Two rows of cells a, b and c, d
            // give a, tab, b, tab, CR LF, c, tab, d, tab, with no break at the end.
            expected += std::string(row ? "\r\n" : "") + WideToAnsi(line.GetString());
        }
        // Without this, an empty log and a file that was never written would compare as equal.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(ReadFileBytes(path), expected);
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened[0], wxHost.answer);
    }

    SaveAnswerHost wxHost;
    COXWxAppUtilityUi utilityUi;
    NamedActInst panelsInst;
    RecordingOpener opener;
    SpiderUi::IOpener* previousOpener = nullptr;
    wxFrame* frame = nullptr;
    HostPanel* host = nullptr;
    // The three panels are null until MakePanels fills them. They are windows inside the host, so
    // the fixture never deletes them itself.
    COvSpiderTaskPanel* tasks = nullptr;
    COvSpiderLogPanel* urls = nullptr;
    COvDownloaderPanel* downloads = nullptr;
    RequestGate articleGate{false}, fileGate{false};  // requests wait until the test opens them
    // Atomic because the server's handler threads read it while the test thread changes it.
    std::atomic<bool> lateMissing{true};
    int successesBefore = 0, failuresBefore = 0;
};

TEST_P(LiveCrawlWindowTest, PanelsFollowARealRunOfTheCrawler) {
    pages.Pages("list", [](const std::string&) {
        std::string html = "<html><body>";
        for (int n = 1; n <= kArticles; ++n)
            html += "<a href='/article/" + std::to_string(n) + "'>Article " + std::to_string(n) + "</a> ";
        return html + "</body></html>";
    });
    pages.Handle("article", [this](const httplib::Request& request, httplib::Response& response) {
        // The wait comes before any answer, so the URL log stays at the list page alone until the
        // test opens the gate.
        articleGate.Wait();
        // "/article/" has 9 characters, so "/article/13" leaves "13", which names both the text
        // and the picture of the page.
        const std::string n = CrawlTestServer::PathOf(request).substr(9);
        response.set_content("<html><body><h1 class=\"title\">Loopback article " + n +
                                 "</h1><p><img class=\"lead\" src=\"/files/" + n +
                                 ".png\"></p><div class=\"body\">Body of article " + n +
                                 ".</div></body></html>",
                             "text/html; charset=utf-8");
    });
    pages.Handle("files", [this](const httplib::Request& request, httplib::Response& response) {
        if (CrawlTestServer::PathOf(request) == "/files/" + std::to_string(kMissingPicture) + ".png") {
            // The 404 is held back like the other files, so no failure is counted before the test
            // has seen the log with all twenty pictures.
            fileGate.Wait();
            response.status = 404;
        } else {
            ServeHeldFile(response, kPicture, "image/png");
        }
    });
    const std::filesystem::path attFolder = m_folder.path() / "att";
    SiteRulePtr rule = MakeSite(L"live1", pages.WUrl("/list/1"), 50,
                                {{L"UnmatchURLFilterAction", L"1"},
                                 {L"AttFileSaveMode", L"0"},
                                 {L"AttFileSaveFolder", CString::FromUtf8(attFolder.string().c_str())}});
    ASSERT_NE(rule, nullptr);
    // Links containing "article" get action 2 and have their fields extracted. The list page
    // matches no filter, so it falls under UnmatchURLFilterAction 1 and is only followed for its
    // links.
    AddURLFilter(rule.get(), L"0", L"article", L"2");
    AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
    AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>");
    // The value lies between the two marks: for article 7 it is "/files/7.png". The two settings
    // below make that address an attachment to download.
    ISpiderSiteField* picture = AddField(rule.get(), L"PICURL", L"<img class=\"lead\" src=\"", L"\"");
    picture->SetExtractFieldAtt(1);
    picture->SetFieldValueIsAtt(1);
    // The rule is given away here, so settings made through the picture pointer have to come
    // before this call.
    const int site = Save(std::move(rule));
    ASSERT_GT(site, 0);
    // The panels must exist before the run starts, or the first rows would be posted with no list
    // to receive them.
    MakePanels();
    if (HasFatalFailure())
        return;

    // The articles held: the task is running and the URL log has the list page.
    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(PumpUntil([&] {
        return tasks->GetModel().GetRowCount() == 1 &&
               tasks->GetModel().GetState(0) == CTaskListModel::kRunning &&
               urls->GetModel().GetRowCount() == 1;
    })) << "tasks "
        << tasks->GetModel().GetRowCount() << ", URL rows " << urls->GetModel().GetRowCount();
    FlushViews();
    auto* taskList = dynamic_cast<wxListCtrl*>(tasks->GetListWindow());
    ASSERT_NE(taskList, nullptr);
    EXPECT_EQ(taskList->GetItemCount(), 1);
    EXPECT_EQ(taskList->GetItemText(0, 0), "live1");
    EXPECT_EQ(tasks->GetModel().GetImage(0), 1);
    EXPECT_FALSE(tasks->GetModel().GetCell(0, 3).IsEmpty());
    // Column 4 stays empty while the task runs and is filled once it has ended, as the later check
    // shows.
    EXPECT_TRUE(tasks->GetModel().GetCell(0, 4).IsEmpty());
    EXPECT_EQ(urls->GetModel().GetCell(0, 1), pages.WUrl("/list/1"));

    // The files held: a row per page, and a row per picture waiting or downloading.
    articleGate.Set(true);
    ASSERT_TRUE(PumpUntil([&] {
        // 21 URL rows are the list page and twenty articles. Asking for a row with a bar as well
        // proves that the held 40 % of a picture has reached the log.
        return urls->GetModel().GetRowCount() == kArticles + 1 &&
               downloads->GetModel().GetRowCount() == kArticles &&
               DownloadRowsWith(CDownloadLogModel::kDownloading) > 0 && RowsWithBar() > 0;
    })) << "URL rows "
        << urls->GetModel().GetRowCount() << ", downloads " << downloads->GetModel().GetRowCount();
    FlushViews();
    auto* urlList = dynamic_cast<wxListCtrl*>(urls->GetListWindow());
    ASSERT_NE(urlList, nullptr);
    EXPECT_EQ(urlList->GetItemCount(), kArticles + 1);
    auto* downloadView = dynamic_cast<wxDataViewCtrl*>(downloads->GetListWindow());
    ASSERT_NE(downloadView, nullptr);
    EXPECT_EQ(dynamic_cast<wxDataViewVirtualListModel*>(downloadView->GetModel())->GetCount(),
              static_cast<unsigned>(kArticles));
    // Downloads may be logged in a varying order, so the addresses are compared as a set. Twenty
    // rows containing all twenty expected addresses also leave no room for a duplicate.
    std::set<CString> pictures;
    for (int row = 0; row < kArticles; ++row) {
        pictures.insert(downloads->GetModel().GetCell(row, 0));
        EXPECT_EQ(downloads->GetModel().GetCell(row, 2), L"新闻") << row;
        EXPECT_FALSE(downloads->GetModel().GetCell(row, 1).IsEmpty()) << row;
    }
    for (int n = 1; n <= kArticles; ++n)
        EXPECT_EQ(pictures.count(pages.WUrl("/files/" + std::to_string(n) + ".png")), 1u) << n;
    Screenshot(host, L"gathering-live.png");

    // Let the files go: the task ends with its count, the pictures leave the log but the missing
    // one, and the caption carries the downloader's totals.
    fileGate.Set(true);
    const CString missing = pages.WUrl("/files/" + std::to_string(kMissingPicture) + ".png");
    ASSERT_TRUE(PumpUntil([&] {
        // The lock is taken anew for each evaluation of the condition and released in between, so
        // the crawler's hooks can record while events are pumped. The row count is tested before
        // row 0 is read.
        std::lock_guard<std::mutex> lock(HookRecorder::Get().mutex);
        return HookRecorder::Get().runsDone >= 1 &&
               tasks->GetModel().GetState(0) == CTaskListModel::kSucceeded &&
               downloads->GetModel().GetRowCount() == 1 &&
               downloads->GetModel().GetImage(0) == CDownloadLogModel::kFailed &&
               downloads->GetModel().GetCaption() == ExpectedCaption(kArticles - 1, 1);
    })) << "downloads "
        << downloads->GetModel().GetRowCount() << ", caption "
        << downloads->GetModel().GetCaption().ToUtf8().GetString();
    // The records are counted only after the crawler's threads have ended.
    spider->WaitForSpiderThreads();
    FlushViews();
    EXPECT_EQ(NewsCount(), kArticles);
    EXPECT_EQ(tasks->GetModel().GetImage(0), 2);
    EXPECT_EQ(tasks->GetModel().GetCell(0, 5), COXStringHelper::toString(kArticles));
    EXPECT_FALSE(tasks->GetModel().GetCell(0, 4).IsEmpty());
    EXPECT_EQ(taskList->GetItemText(0, 5), wxString::Format("%d", kArticles));

    std::set<CString> logged;
    for (int row = 0; row < urls->GetModel().GetRowCount(); ++row) {
        logged.insert(urls->GetModel().GetCell(row, 1));
        EXPECT_EQ(urls->GetModel().GetImage(row), 0) << row;
    }
    EXPECT_EQ(logged.count(pages.WUrl("/list/1")), 1u);
    for (int n = 1; n <= kArticles; ++n)
        EXPECT_EQ(logged.count(pages.WUrl("/article/" + std::to_string(n))), 1u) << n;

    EXPECT_EQ(downloads->GetModel().GetCell(0, 0), missing);
    EXPECT_FALSE(downloads->GetModel().GetCell(0, 5).IsEmpty());
    EXPECT_EQ(downloads->GetCaptionText(), ExpectedCaption(kArticles - 1, 1));
    EXPECT_EQ(dynamic_cast<wxDataViewVirtualListModel*>(downloadView->GetModel())->GetCount(), 1u);
    // The first and last articles are samples of pictures that were served in full, past the point
    // where the gate held them.
    for (int n : {1, kArticles})
        EXPECT_EQ(ReadFileBytes(attFolder / (std::to_string(n) + ".png")), kPicture) << n;

    Screenshot(host, L"gathering-done.png");

    ExpectSavedAsText(urls, COvSpiderLogPanel::kSaveLog, CURLLogModel::kColumnCount, "urls.txt");
    ExpectSavedAsText(tasks, COvSpiderTaskPanel::kSaveLog, CTaskListModel::kColumnCount, "tasks.txt");
}

// Stored attachments (ids above 65535) queued by the action show in the log while they download;
// a failed one stays, and the log's own re-download command fetches it again into the same row.
TEST_P(LiveCrawlWindowTest, StoredAttachmentsAreDownloadedAgain) {
    pages.Handle("files", [this](const httplib::Request& request, httplib::Response& response) {
        // The late file waits and then answers 404 while lateMissing is set; once it is cleared,
        // the same address serves the file. The early file is served from the start.
        if (CrawlTestServer::PathOf(request) == "/files/late.pdf" && lateMissing) {
            fileGate.Wait();
            response.status = 404;
        } else {
            ServeHeldFile(response, Attachment(CrawlTestServer::PathOf(request)), "application/pdf");
        }
    });
    Exec(
        L"CREATE TABLE SYSATTACHMENT (ATTID INT PRIMARY KEY, RECORDID INT, SHEETID INT, ATTNAME "
        L"VARCHAR(100), "
        L"FILENAME VARCHAR(100), SAVEPATH VARCHAR(250), FILEURL VARCHAR(250), ATTTYPE INT, REFERERURL "
        L"VARCHAR(250))");
    metadata.AddTemplate(
        TemplateRow(74, L"RES_SYSATTACHMENT", L"附件", L"SYSATTACHMENT"), DictRow(L"SYSATTACHMENT", L"ATTID"),
        {Field(1, L"ATTID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"RECORDID", 2, 0),
         Field(3, L"SHEETID", 2, 0), Field(4, L"ATTNAME", 0, 100), Field(5, L"FILENAME", 0, 100),
         Field(6, L"SAVEPATH", 0, 250), Field(7, L"FILEURL", 0, 250), Field(8, L"ATTTYPE", 2, 0),
         Field(9, L"REFERERURL", 0, 250)},
        0);
    // Sheet 50 names RECCODE as its code field, which is how the log's column 3 comes to show
    // "R-7" for record 7.
    metadata.AddTemplate(TemplateRow(50, L"RES_NEWS", L"新闻", L"NEWS"),
                         DictRow(L"NEWS", L"NEWSID", L"", {{L"CodeFieldName", L"RECCODE"}}),
                         {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TITLE", 0, 100),
                          Field(6, L"RECCODE", 0, 40)},
                         0);
    // Comes after both templates are in place, so the services work from the new definitions.
    ResetServiceCaches();
    Exec(L"INSERT INTO NEWS (NEWSID, TITLE, RECCODE) VALUES (7, 't', 'R-7')");
    // In the format, %S takes the narrow file names and %s the wide address. Row 70001 gets the
    // save path apptmp/again/early.pdf, which is checked under the test folder below.
    for (const auto& [id, name] : {std::pair{70001, "early.pdf"}, std::pair{70002, "late.pdf"}})
        Exec(
            CString(FormatText(L"INSERT INTO SYSATTACHMENT (ATTID, RECORDID, SHEETID, ATTNAME, FILENAME, "
                               L"SAVEPATH, FILEURL) VALUES (%d, 7, 50, '%S', '%S', 'apptmp/again/%S', '%s')",
                               id, name, name, name, pages.WUrl(std::string("/files/") + name))));
    MakePanels();
    if (HasFatalFailure())
        return;
    const CDownloadLogModel& log = downloads->GetModel();

    EXPECT_EQ(GetSpiderModExp()->CallRedownloadAttFile(
                  ContextXml(nullptr, {{L"PAM_READATTIDMETHOD", L"0"}, {L"PAM_ATTFILEIDS", L"70001,70002"}})),
              L"");
    // Only the early file can show a bar here, since the late one waits before sending any bytes.
    ASSERT_TRUE(PumpUntil([&] { return log.GetRowCount() == 2 && RowsWithBar() > 0; })) << log.GetRowCount();
    for (const auto& [id, name] : {std::pair{70001, "early.pdf"}, std::pair{70002, "late.pdf"}}) {
        SCOPED_TRACE(name);
        const int row = log.FindRow(id);
        ASSERT_GE(row, 0);
        EXPECT_EQ(log.GetCell(row, 0), pages.WUrl(std::string("/files/") + name));
        EXPECT_EQ(log.GetCell(row, 2), L"新闻");
        EXPECT_EQ(log.GetCell(row, 3), L"R-7");
    }
    FlushViews();
    Screenshot(host, L"redownload.png");

    fileGate.Set(true);
    // The early file leaves the log on success, so the failed one moves to row 0. Waiting for the
    // idle downloader as well keeps the second download apart from the first.
    ASSERT_TRUE(PumpUntil([&] {
        return log.GetRowCount() == 1 && log.FindRow(70002) == 0 &&
               log.GetImage(0) == CDownloadLogModel::kFailed && GetWebDownloader()->IsIdle();
    })) << log.GetRowCount();
    EXPECT_EQ(ReadFileBytes(m_folder.path() / "apptmp/again/early.pdf"), Attachment("/files/early.pdf"));

    // The failed row again, through the log's command: the same row goes back to queued.
    lateMissing = false;
    // The gate is shut again before the command. Otherwise the file could finish and its row
    // vanish before the wait below sees it in a state other than failed.
    fileGate.Set(false);
    downloads->SelectRows({0});
    SendMessage(downloads->GetSafeHwnd(), CWnd::kCommandMessage, COvDownloaderPanel::kRedownload, 0);
    ASSERT_TRUE(
        PumpUntil([&] { return log.GetRowCount() == 1 && log.GetImage(0) != CDownloadLogModel::kFailed; }));
    EXPECT_EQ(log.FindRow(70002), 0);
    fileGate.Set(true);
    ASSERT_TRUE(PumpUntil([&] { return log.GetRowCount() == 0 && GetWebDownloader()->IsIdle(); }))
        << log.GetRowCount();
    EXPECT_EQ(ReadFileBytes(m_folder.path() / "apptmp/again/late.pdf"), Attachment("/files/late.pdf"));
}

}  // namespace

ORVO_SPIDER_APP_SUITE(LiveCrawlWindowTest);

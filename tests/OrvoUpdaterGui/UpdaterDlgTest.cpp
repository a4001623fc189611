// The update dialog under the display of DISPLAY, against the loopback HTTPS server.
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/taskbar.h>

#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoUpdater/UpdaterApp.h"
#include "OrvoUpdater/UpdaterTestSupport.h"
#include "OrvoUpdater/ui/UpdaterDlg.h"
#include "WxTestSupport.h"

namespace {

using namespace updater_test;

// Runs the real dialog against the loopback server, with its two message boxes replaced by
// recorders so that no modal box stops a test.
class UpdaterDlgTest : public WxTest {
protected:
    void SetUp() override {
        WxTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before a server is started. TearDown then finds dialog and server null.
        if (IsSkipped())
            return;
        // The certificate is a member built with the fixture, so ORVO_UPDATE_CAFILE is already set
        // when the server starts.
        server = std::make_unique<UpdateFileServer>(trusted.get());
        folder.WriteScriptApp();
    }
    void TearDown() override {
        if (dialog) {
            // wxWidgets deletes a top-level window later, from its event loop. Pumping here lets
            // that happen while the updater the dialog was built on still exists.
            dialog->Destroy();
            PumpPending();
        }
        server.reset();
    }
    // The dialog on an updater whose command line names the entries.
    void Open(const std::vector<std::string>& entries) {
        // The updater is filled completely before the dialog is built on it, and the dialog
        // receives its boxes before Initialise.
        app = std::make_unique<CUpdaterApp>(folder.path());
        std::string command =
            "APPTITLE=OrvoSpider 升级向导\r\nAPPNAME=OrvoSpider.exe\r\nVERSIONINFO=当前版本:1.0 "
            "最新版本:2.0\r\n";
        for (const std::string& entry : entries)
            command += "UPDATEFILE=" + entry + "\r\n";
        app->LoadDownloadedList();
        app->ParseCommandLine(command);
        app->ApplyDefaults();
        dialog = new CUpdaterDlg(*app);
        dialog->SetQuestionBox([this](const wxString& question) {
            questions.push_back(question);
            // Answers Yes, so a complete download goes on to replace the files.
            return true;
        });
        dialog->SetMessageBox([this](const wxString& message) { messages.push_back(message); });
        ASSERT_TRUE(dialog->Initialise());
        dialog->Show();
        PumpPending();
    }
    template <typename T>
    T* Control(int id) {
        // Null when no window has this id or when it is of another type.
        return dynamic_cast<T*>(dialog->FindWindow(id));
    }
    // Handles the click inside the call instead of queueing it, so its effects can be checked
    // straight after.
    void Click(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog->FindWindow(id));
        dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    }
    // The closing semicolon keeps an empty destination as a field: size 1kb and version 2.0
    // without a destination end the entry in ;1kb;2.0;; with four fields.
    std::string Entry(const std::string& path, const std::string& size, const std::string& version,
                      const std::string& dest = "") {
        return server->Url(path) + ";" + size + ";" + version + ";" + dest + ";";
    }
    static void Screenshot(wxWindow* window, const char* name) {
        const char* target = std::getenv("ORVO_SCREENSHOT_DIR");
        if (!target || !*target)
            return;
        // Pending events and the repaint come first, so that the picture shows the current state.
        PumpPending();
        window->Update();
        std::wstring path = wxString::FromUTF8((std::string(target) + "/" + name).c_str()).ToStdWstring();
        EXPECT_TRUE(SaveWindowPng(window, path.c_str()));
    }

    AppFolder folder;
    TrustedCertificate trusted;
    std::unique_ptr<UpdateFileServer> server;
    std::unique_ptr<CUpdaterApp> app;
    // Not a smart pointer, as the window is released through Destroy.
    CUpdaterDlg* dialog = nullptr;
    std::vector<wxString> questions, messages;
};

TEST_F(UpdaterDlgTest, ListsTheFilesStillToDownload) {
    folder.PutCopy("done.so", "", "x");
    Write(folder.Update() / "downloadfiles.txt", "done.so;2.0;;");
    // Two of four entries remain: done.so is recorded in this version with its copy, and no;fields
    // has too few fields.
    Open({Entry("/files/a.so", "1kb", "2.0"), Entry("/files/done.so", "1", "2.0"), "no;fields",
          Entry("/files/b.so", "2mb", "2.1", "plugins")});
    auto* list = Control<wxListCtrl>(IDC_UPDATE_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    const char* cells[2][3] = {{"a.so", "1kb", "2.0"}, {"b.so", "2mb", "2.1"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(list->GetItemText(row, column).utf8_string(), cells[row][column])
                << row << "," << column;
        EXPECT_FALSE(list->IsItemChecked(row));
    }
    EXPECT_EQ(list->GetColumnWidth(0), 140);
    EXPECT_EQ(list->GetColumnWidth(1), 80);
    EXPECT_EQ(list->GetColumnWidth(2), 80);
    EXPECT_EQ(list->GetBackgroundColour(), wxColour(255, 255, 224));
    EXPECT_EQ(list->GetTextColour(), wxColour(0, 51, 0));
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "OrvoSpider 升级向导");
    EXPECT_EQ(Control<wxButton>(wxID_OK)->GetLabel().utf8_string(), "开始");
    EXPECT_EQ(Control<wxButton>(wxID_CANCEL)->GetLabel().utf8_string(), "取消");
    // The range counts the rows to download, not the entries given.
    EXPECT_EQ(Control<wxGauge>(IDC_UPDATE_FILESBAR)->GetRange(), 2);
}

TEST_F(UpdaterDlgTest, StartDownloadsTicksTheRowsAndYesReplacesTheFiles) {
    server->Put("a.so", std::string(200000, 'a'));
    server->Put("b.so", "b bytes");
    // Only a.so exists beforehand, so it is the one with old bytes to find in backup; the plugins
    // folder has to be created by the update.
    Write(folder / "a.so", "old a");
    Open({Entry("/files/a.so", "200000", "2.0"), Entry("/files/b.so", "7", "2.0", "plugins")});
    Click(wxID_OK);
    EXPECT_FALSE(Control<wxButton>(wxID_OK)->IsEnabled());
    EXPECT_EQ(Control<wxButton>(wxID_CANCEL)->GetLabel().utf8_string(), "终止");
    // Pumping keeps the dialog's events running during the download. A closed dialog is destroyed
    // only in TearDown, so its controls can still be read below.
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsClosed(); }));
    auto* list = Control<wxListCtrl>(IDC_UPDATE_LIST);
    EXPECT_TRUE(list->IsItemChecked(0));
    EXPECT_TRUE(list->IsItemChecked(1));
    EXPECT_EQ(Control<wxGauge>(IDC_UPDATE_FILESBAR)->GetValue(), 2);
    EXPECT_EQ(Control<wxGauge>(IDC_UPDATE_FILEBAR)->GetValue(), 100);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].utf8_string(), "软件升级文件更新成功，现在升级吗？");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Read(folder / "a.so"), std::string(200000, 'a'));
    EXPECT_EQ(Read(folder / "plugins" / "b.so"), "b bytes");
    EXPECT_EQ(Read(folder / "backup" / "a.so"), "old a");
    EXPECT_EQ(folder.Started(1), 1);
}

TEST_F(UpdaterDlgTest, StopDuringASlowDownloadClosesAndRecordsNothingOfIt) {
    server->Put("fast.so", "fast");
    server->Put("big.so", std::string(1024 * 1024, 'b'));
    Open({Entry("/files/fast.so", "4", "2.0"), Entry("/slow/big.so", "1mb", "2.0")});
    Click(wxID_OK);
    // 20 blocks are 20 KB of 1024 KB, about 2 percent. The whole file would need 1024 pauses of 50
    // ms, over 51 seconds, so the stop falls in the middle of it.
    ASSERT_TRUE(PumpUntil(
        [&] { return server->SlowBlocks() >= 20 && Control<wxGauge>(IDC_UPDATE_FILEBAR)->GetValue() > 0; }));
    Screenshot(dialog, "updater-download.png");
    int atStop = server->SlowBlocks();
    Click(wxID_CANCEL);
    EXPECT_TRUE(dialog->IsClosed());
    // Closed within five seconds: the server, pausing 50 ms after each block, sent fewer blocks.
    EXPECT_LT(server->SlowBlocks() - atStop, 100);
    EXPECT_TRUE(messages.empty());
    // The file finished before the stop stays recorded, while the interrupted one leaves neither a
    // copy nor a .part file.
    EXPECT_EQ(Read(folder.Update() / "downloadfiles.txt"), "fast.so;2.0;;");
    EXPECT_FALSE(fs::exists(folder.Update() / "big.so"));
    EXPECT_FALSE(fs::exists(folder.Update() / "big.so.part"));
    EXPECT_EQ(folder.Started(), 0);
}

TEST_F(UpdaterDlgTest, WithoutANotificationAreaMinimisingDoesNotHide) {
    // With a notification area the dialog may behave differently, so the test applies only without
    // one.
    if (wxTaskBarIcon::IsAvailable())
        GTEST_SKIP() << "this display has a notification area";
    Open({Entry("/files/a.so", "1", "2.0")});
    EXPECT_FALSE(dialog->HasTrayIcon());
    dialog->Iconize(true);
    // The event is also delivered by hand, so that the handler runs even if the display has no
    // window manager to report the change.
    wxIconizeEvent iconize(dialog->GetId(), true);
    iconize.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(iconize);
    PumpPending();
    // Hidden without a tray icon, the window would leave the user nothing to bring it back with.
    EXPECT_TRUE(dialog->IsShown());
}

}  // namespace

// The update dialog: the files to download with their sizes and versions, a bar for the files
// and one for the current file, Start and Cancel/Stop; the notification icon while it runs.
// A thin binding over CUpdaterDlgModel; the download runs on a worker thread whose events come
// back as wxThreadEvents. Lives on the GUI thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/dialog.h>

#include "OrvoUpdater/UpdateDownloader.h"
#include "OrvoUpdater/UpdaterDlgModel.h"

class CUpdaterApp;
class CUpdaterTrayIcon;
class wxButton;
class wxGauge;
class wxListCtrl;
class wxStaticText;
class wxIconizeEvent;
class wxThreadEvent;

enum {
    IDC_UPDATE_FILESBAR = 1904,
    IDC_UPDATE_FILEBAR = 1905,
    IDC_UPDATE_LIST = 1906,
    IDC_UPDATE_VERSIONINFO = 1907,
    ID_UPDATE_TRAYSHOW = 32771,
    ID_UPDATE_TRAYSTOP = 32772,
};

class CUpdaterDlg : public wxDialog {
public:
    explicit CUpdaterDlg(CUpdaterApp& app);
    ~CUpdaterDlg() override;

    // Fills the list and adds the notification icon; false when there is nothing to download,
    // and the dialog is then closed as OK.
    bool Initialise();
    // The first button: the download starts on its worker thread.
    void OnStartUpdate();
    // The second button, Escape, the close box and the icon's "退出升级": stops the worker
    // (waiting at most five seconds, else the program ends) and closes the dialog as OK.
    void OnStopUpdate();

    // The boxes the end of the download asks and tells through (tests answer them).
    void SetQuestionBox(std::function<bool(const wxString&)> ask) { m_ask = std::move(ask); }
    void SetMessageBox(std::function<void(const wxString&)> tell) { m_tell = std::move(tell); }

    bool IsClosed() const { return m_closed; }
    bool HasTrayIcon() const { return m_tray != nullptr; }
    CUpdaterDlgModel& Model() { return m_model; }
    CUpdateDownloader& Downloader() { return *m_downloader; }

    void ShowFromTray();

private:
    void OnWorkerEvent(wxThreadEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void CloseAsOk();
    // Waits for the worker up to the bound; false when it still runs.
    bool WaitForWorker(std::chrono::milliseconds bound);

    CUpdaterApp& m_app;
    CUpdaterDlgModel m_model;
    std::unique_ptr<CUpdateDownloader> m_downloader;
    std::thread m_worker;
    std::mutex m_workerLock;
    std::condition_variable m_workerEnded;
    bool m_workerDone = false;  // GUARDED_BY(m_workerLock)
    bool m_closed = false;
    std::unique_ptr<CUpdaterTrayIcon> m_tray;
    std::function<bool(const wxString&)> m_ask;
    std::function<void(const wxString&)> m_tell;

    wxStaticText* m_versionInfo = nullptr;
    wxListCtrl* m_list = nullptr;
    wxGauge* m_filesBar = nullptr;
    wxGauge* m_fileBar = nullptr;
    wxButton* m_start = nullptr;
    wxButton* m_stop = nullptr;
};

// Runs the dialog modally in a wx application of its own; without a display it logs that and
// answers 1, applying nothing.
int RunUpdaterDialog(CUpdaterApp& app);

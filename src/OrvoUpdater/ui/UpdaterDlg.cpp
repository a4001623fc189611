/*
 * Shows the update dialog, runs the download on a worker thread and tells the user the outcome.
 * The model decides texts, states and bar positions; the dialog owns the widgets, the thread and
 * the modal loop. Events of the downloader are queued and handled in OnWorkerEvent, so widgets
 * change only on the dialog's thread. An empty list, a stop and a finished download all lead to
 * CloseAsOk, after which m_closed makes late events and repeated stops do nothing. Initialise has
 * to run before ShowModal.
 */
#include "OrvoUpdater/ui/UpdaterDlg.h"

#include <cstdlib>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/taskbar.h>

#include "OrvoUpdater/UpdaterApp.h"
#include "OrvoUpdater/ui/UpdaterArt.h"

namespace {

wxString FromUtf8(const std::string& text) {
    // Text that is not valid UTF-8 comes out as an empty string.
    return wxString::FromUTF8(text.c_str());
}

}  // namespace

// The notification icon: "升级界面" shows the dialog, "退出升级" stops as the second button.
class CUpdaterTrayIcon : public wxTaskBarIcon {
public:
    // Holds a plain reference, so the dialog must outlive the icon; it owns the icon through
    // m_tray.
    explicit CUpdaterTrayIcon(CUpdaterDlg& dialog) : m_dialog(dialog) {
        Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) { m_dialog.ShowFromTray(); });
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { m_dialog.ShowFromTray(); }, ID_UPDATE_TRAYSHOW);
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { m_dialog.OnStopUpdate(); }, ID_UPDATE_TRAYSTOP);
    }

protected:
    wxMenu* CreatePopupMenu() override {
        // wxTaskBarIcon deletes the menu after showing it, so a new one is made each time.
        auto* menu = new wxMenu;
        menu->Append(ID_UPDATE_TRAYSHOW, wxString::FromUTF8("升级界面"));
        menu->Append(ID_UPDATE_TRAYSTOP, wxString::FromUTF8("退出升级"));
        return menu;
    }

private:
    CUpdaterDlg& m_dialog;
};

// The controls are created with the dialog as parent, which deletes them; the members pointing to
// them own nothing. The rows, the range of the files' bar and the notification icon follow in
// Initialise.
CUpdaterDlg::CUpdaterDlg(CUpdaterApp& app)
    : wxDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      m_app(app),
      m_model(app),
      m_downloader(std::make_unique<CUpdateDownloader>(app)) {
    wxIconBundle icons;
    icons.AddIcon(MakeUpdaterIcon(32));
    icons.AddIcon(MakeUpdaterIcon(16));
    SetIcons(icons);
    SetTitle(FromUtf8(m_model.Caption()));

    auto* picture = new wxStaticBitmap(this, wxID_ANY, MakeUpdaterPicture(FromDIP(wxSize(134, 252))));
    m_versionInfo = new wxStaticText(this, IDC_UPDATE_VERSIONINFO, FromUtf8(app.GetValue("VERSIONINFO")));
    m_list = new wxListCtrl(this, IDC_UPDATE_LIST, wxDefaultPosition, FromDIP(wxSize(330, 180)),
                            wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL);
    m_list->EnableCheckBoxes(true);
    m_list->SetBackgroundColour(wxColour(255, 255, 224));
    m_list->SetTextColour(wxColour(0, 51, 0));
    m_list->AppendColumn(FromUtf8(app.GetValue("FILENAME")), wxLIST_FORMAT_LEFT, 140);
    m_list->AppendColumn(FromUtf8(app.GetValue("FILESIZE")), wxLIST_FORMAT_LEFT, 80);
    m_list->AppendColumn(FromUtf8(app.GetValue("FILEVERSION")), wxLIST_FORMAT_LEFT, 80);
    m_filesBar = new wxGauge(this, IDC_UPDATE_FILESBAR, 1);
    m_fileBar = new wxGauge(this, IDC_UPDATE_FILEBAR, 100);
    m_start = new wxButton(this, wxID_OK, FromUtf8(m_model.StartText()));
    m_stop = new wxButton(this, wxID_CANCEL, FromUtf8(m_model.StopText()));
    m_start->SetDefault();

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(m_versionInfo, 0, wxEXPAND | wxBOTTOM, FromDIP(6));
    right->Add(m_list, 1, wxEXPAND | wxBOTTOM, FromDIP(6));
    right->Add(m_filesBar, 0, wxEXPAND | wxBOTTOM, FromDIP(4));
    right->Add(m_fileBar, 0, wxEXPAND);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(picture, 0, wxRIGHT, FromDIP(8));
    top->Add(right, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_start, 0, wxRIGHT, FromDIP(6));
    buttons->Add(m_stop, 0);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND | wxALL, FromDIP(8));
    all->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    all->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(all);
    CentreOnScreen();

    m_ask = [this](const wxString& question) {
        return wxMessageDialog(this, question, GetTitle(), wxYES_NO | wxICON_INFORMATION).ShowModal() ==
               wxID_YES;
    };
    m_tell = [this](const wxString& message) {
        wxMessageDialog(this, message, GetTitle(), wxYES_NO | wxICON_NONE).ShowModal();
    };
    // The standard identifiers tie Enter and Escape to the two buttons. The handlers do not call
    // Skip, so wxDialog's own handling does not end the dialog behind the model's back.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnStartUpdate(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnStopUpdate(); }, wxID_CANCEL);
    // The close box acts as the second button; the default handling does not run.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnStopUpdate(); });
    Bind(wxEVT_THREAD, &CUpdaterDlg::OnWorkerEvent, this);
    Bind(wxEVT_ICONIZE, &CUpdaterDlg::OnIconize, this);
    m_downloader->SetEventCallback([this](int kind, int row, int value) {
        auto* event = new wxThreadEvent(wxEVT_THREAD, kind);
        event->SetInt(row);
        event->SetExtraLong(value);
        // wxQueueEvent may be called from another thread and takes ownership of the event. The
        // kind travels as the event's id, the row as its int and the value as its extra long.
        wxQueueEvent(this, event);
    });
}

// The worker uses members of this object, and destroying a std::thread that is still joinable
// terminates the program, so it is stopped and joined first. After OnStopUpdate or a finished
// download it is already joined and this part is skipped.
CUpdaterDlg::~CUpdaterDlg() {
    m_downloader->Stop();
    if (m_worker.joinable()) {
        if (!WaitForWorker(std::chrono::seconds(5)))
            std::quick_exit(1);
        m_worker.join();
    }
    if (m_tray)
        m_tray->RemoveIcon();
}

// Answers false when there is nothing to download. CloseAsOk then finds no modal loop to end, and
// the caller skips ShowModal.
bool CUpdaterDlg::Initialise() {
    if (!m_model.FillUpdateList()) {
        CloseAsOk();
        return false;
    }
    for (const CUpdaterDlgModel::Row& row : m_model.Rows()) {
        // Rows go in at the end in the model's order, so one row number in a worker event fits
        // both the list and the model.
        long item = m_list->InsertItem(m_list->GetItemCount(), FromUtf8(row.name));
        m_list->SetItem(item, 1, FromUtf8(row.size));
        m_list->SetItem(item, 2, FromUtf8(row.version));
    }
    m_filesBar->SetRange(static_cast<int>(m_model.Rows().size()));
    if (wxTaskBarIcon::IsAvailable()) {
        m_tray = std::make_unique<CUpdaterTrayIcon>(*this);
        // Without a working icon m_tray goes back to null, which OnIconize reads as a reason to
        // leave the window on the task bar.
        if (!m_tray->SetIcon(MakeUpdaterIcon(16), FromUtf8(m_model.TipText())))
            m_tray.reset();
    }
    return true;
}

void CUpdaterDlg::OnStartUpdate() {
    // Assigning to a thread that is still joinable would terminate the program, so a second start
    // is turned away here as well.
    if (!m_model.StartEnabled() || m_worker.joinable())
        return;
    m_model.OnStart();
    m_start->Disable();
    m_stop->SetLabel(FromUtf8(m_model.StopText()));
    std::vector<std::string> rows = m_model.RowEntries();
    // The entries are captured by value, since the local vector is gone when this method returns.
    // The object itself has to stay until the worker is joined.
    m_worker = std::thread([this, rows] {
        m_downloader->DownloadUpdateFiles(rows);
        // Set under the lock, so WaitForWorker cannot miss the change between testing the flag and
        // going to sleep.
        std::lock_guard<std::mutex> guard(m_workerLock);
        m_workerDone = true;
        m_workerEnded.notify_all();
    });
}

// std::thread::join has no time limit, so the wait is on the flag. True means that the worker is
// past its download and join will return shortly; false means that the bound ran out.
bool CUpdaterDlg::WaitForWorker(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> guard(m_workerLock);
    return m_workerEnded.wait_for(guard, bound, [this] { return m_workerDone; });
}

// Serves the second button, the close box and the notification menu, before, during or after the
// download. Before a start there is no worker and the dialog just closes.
void CUpdaterDlg::OnStopUpdate() {
    if (m_closed)
        return;
    m_downloader->Stop();
    if (m_worker.joinable()) {
        // libcurl asks the stop flag at least once a second; a worker still busy after five
        // seconds is not waited for: the program ends.
        if (!WaitForWorker(std::chrono::seconds(5))) {
            m_app.Log().Error("The download did not stop within five seconds; the updater ends");
            std::quick_exit(1);
        }
        m_worker.join();
    }
    CloseAsOk();
}

void CUpdaterDlg::OnWorkerEvent(wxThreadEvent& event) {
    // Events queued before a stop can still arrive after it; they are dropped.
    if (m_closed)
        return;
    int row = event.GetInt();
    int value = static_cast<int>(event.GetExtraLong());
    switch (event.GetId()) {
        case kUpdateFileProgress:
            // The bar shows the model's answer, not the raw percentage, so a late smaller value
            // does not move it back.
            m_fileBar->SetValue(m_model.OnFileProgress(value));
            break;
        case kUpdateFileDone:
            m_model.OnFileDone(row);
            if (row >= 0 && row < m_list->GetItemCount()) {
                m_list->CheckItem(row, true);
                m_list->EnsureVisible(row);
            }
            m_filesBar->SetValue(m_model.FilesBarPosition());
            break;
        case kUpdateFinished:
            m_stop->Disable();
            // The worker sent this event shortly before its end. Joining it first means that the
            // download has returned before LastFailure is read and the files are applied.
            if (m_worker.joinable())
                m_worker.join();
            m_model.OnFinished(
                value, [this](const std::string& question) { return m_ask(FromUtf8(question)); },
                [this, value](const std::string& message) {
                    // A failed download says which file failed and why under the message.
                    const std::string& why = m_downloader->LastFailure();
                    // With value 1 the download succeeded and the message is about applying, so no
                    // download failure is added.
                    m_tell(FromUtf8(value == 0 && !why.empty() ? message + "\n\n" + why : message));
                });
            CloseAsOk();
            break;
        default:
            break;
    }
}

void CUpdaterDlg::OnIconize(wxIconizeEvent& event) {
    // Hidden only when the notification icon can bring it back.
    if (event.IsIconized() && m_tray)
        Hide();
    event.Skip();
}

void CUpdaterDlg::ShowFromTray() {
    // An iconized window is restored first, since showing it alone would leave it minimized.
    if (IsIconized())
        Iconize(false);
    Show();
    Raise();
}

// The single way to close. m_closed is set before anything else, so a nested call returns at once,
// and the icon goes now instead of waiting for the destructor.
void CUpdaterDlg::CloseAsOk() {
    if (m_closed)
        return;
    m_closed = true;
    m_model.OnClosed();
    if (m_tray) {
        m_tray->RemoveIcon();
    }
    // EndModal is allowed only inside ShowModal; when Initialise finds no rows, hiding is enough.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}

namespace {

// The wx application of the updater: it only carries the dialog's event loop.
class CUpdaterWxApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

// Brings wx up for one dialog and takes it down again. The answer is 1 only when wx cannot start;
// otherwise it is 0, whatever the user chose or the download gave.
int RunUpdaterDialog(CUpdaterApp& app) {
    static char name[] = "OrvoRenew";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    // Set before wxEntryStart, which would otherwise create an application object of its own. wx
    // owns it and deletes it in wxEntryCleanup.
    wxApp::SetInstance(new CUpdaterWxApp);
    if (!wxEntryStart(argc, argv)) {
        app.Log().Error("No display: the update dialog cannot be shown; nothing is downloaded or applied");
        return 1;
    }
    wxTheApp->CallOnInit();
    {
        // The inner block destroys the dialog, and with it the worker and the icon, while wx is
        // still running. No main loop is started, because ShowModal runs its own.
        CUpdaterDlg dialog(app);
        if (dialog.Initialise())
            dialog.ShowModal();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}

/*
 * Answers the application's requests for windows: message boxes, choosers, logon, progress, menus
 * and the main frame. The dialog methods copy their text arguments, run the window in a lambda
 * through RunOnGuiThreadAndWait, and return what it left in locals. CreateMainFrame stores the
 * handle that dialogs without an owner argument take as parent and OpenChildFrame as its frame. A
 * worker's progress is posted without waiting, under a token, while RunProgressWindow moves the
 * work to a thread and keeps the GUI thread pulsing. Web and spider windows come from objects
 * registered with the application.
 */
#include "OrvoAppLib/wx/OXWxGuiHost.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <thread>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/generic/dragimgg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "OrvoAppLib/IOXSpiderWindows.h"
#include "OrvoAppLib/IOXWebDialogs.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXMenuBuilder.h"
#include "OrvoAppLib/wx/ModalCancel.h"
#include "OrvoAppLib/wx/OXChildFrame.h"
#include "OrvoAppLib/wx/OXLogonDialog.h"
#include "OrvoAppLib/wx/OXLookStyle.h"
#include "OrvoAppLib/wx/OXMDIFrameWnd.h"
#include "OrvoAppLib/wx/OXNewPasswordDialog.h"
#include "OrvoAppLib/wx/OXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXBoxCaption.h"
#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxImageList.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

// Buttons and icon are translated independently: MB_YESNO | MB_ICONWARNING gives wxYES_NO |
// wxICON_WARNING. A button set not listed here becomes a plain OK box, and an unlisted icon value
// adds no icon.
long BoxStyle(unsigned int style) {
    long wxStyle = 0;
    switch (style & MB_TYPEMASK) {
        case 1:  // OK and Cancel
            wxStyle = wxOK | wxCANCEL;
            break;
        case MB_YESNOCANCEL:
            wxStyle = wxYES_NO | wxCANCEL;
            break;
        case MB_YESNO:
            wxStyle = wxYES_NO;
            break;
        default:
            wxStyle = wxOK;
            break;
    }
    switch (style & 0xF0) {
        case MB_ICONERROR:
            wxStyle |= wxICON_ERROR;
            break;
        case MB_ICONQUESTION:
            wxStyle |= wxICON_QUESTION;
            break;
        case MB_ICONWARNING:
            wxStyle |= wxICON_WARNING;
            break;
        case MB_ICONINFORMATION:
            wxStyle |= wxICON_INFORMATION;
            break;
        default:
            break;
    }
    return wxStyle;
}

// For OK boxes, Yes/No boxes and those with Cancel, this is the button whose answer
// CancelledAnswer gives too, so the two switches have to stay in step.
int EscapeId(unsigned int style) {
    switch (style & MB_TYPEMASK) {
        case MB_OK:
            return wxID_OK;
        case MB_YESNO:
            return wxID_NO;
        default:
            return wxID_CANCEL;
    }
}

// OK, Yes and No are translated one to one. Cancel and whatever else ends the dialog go to
// CancelledAnswer, so a Yes/No box closed without a button answers IDNO.
int BoxAnswer(int wxAnswer, unsigned int style) {
    switch (wxAnswer) {
        case wxID_OK:
            return IDOK;
        case wxID_YES:
            return IDYES;
        case wxID_NO:
            return IDNO;
        default:
            return COXWxGuiHost::CancelledAnswer(style);
    }
}

// Whether the file of that path is to be replaced: a Yes/No question over the chooser, Escape No.
bool AskReplace(wxWindow* parent, const CString& path) {
    // The text is used as a format, so a translation has to keep the one %s that takes the path.
    CString format =
        GetLanguageText(L"ID_APPMAINFRAME_REPLACEFILE", L"文件“%s”已存在。要替换它吗？", L"APPMAINFRAME");
    CString text;
    text.Format(format, path.GetString());
    auto* top = dynamic_cast<wxTopLevelWindow*>(parent);
    wxGenericMessageDialog box(parent, ToWx(text), top ? top->GetTitle() : wxString(),
                               BoxStyle(MB_YESNO | MB_ICONQUESTION));
    box.SetEscapeId(EscapeId(MB_YESNO));
    return BoxAnswer(ShowModalCancellable(box, nullptr), MB_YESNO) == IDYES;
}

}  // namespace

COXWxGuiHost::COXWxGuiHost() = default;

// m_drag still holds an image here if no EndObjectDrag followed a started drag.
COXWxGuiHost::~COXWxGuiHost() {
    delete m_drag;
}

// The acquire here matches the release in SetMainWindow, so a worker that reads a new handle also
// sees what was written before it was stored.
HWND COXWxGuiHost::GetMainWindow() {
    return m_mainWindow.load(std::memory_order_acquire);
}

void COXWxGuiHost::SetMainWindow(HWND window) {
    m_mainWindow.store(window, std::memory_order_release);
}

HWND COXWxGuiHost::OpenChildFrame(const wchar_t* caption, int actInsId, const wchar_t* pageKey,
                                  const std::function<HWND(HWND host)>& make) {
    // The cast fails for a null window as for one of another kind, so until a main frame is stored
    // no page opens and make is not run.
    auto* frame = dynamic_cast<wxAuiMDIParentFrame*>(GetHandleWindow(GetMainWindow()));
    if (!frame)
        return nullptr;
    return COXChildFrame::OpenHosted(frame, CString(caption ? caption : L""), actInsId,
                                     CString(pageKey ? pageKey : L""), make);
}

int COXWxGuiHost::IsWindow(HWND window) {
    return GetHandleWindow(window) ? 1 : 0;
}

// The answer for a box that is closed, cancelled or not shown at all: Cancel where the box has it,
// else No, else OK. Case 1 is OK and Cancel, as in BoxStyle.
int COXWxGuiHost::CancelledAnswer(unsigned int style) {
    switch (style & MB_TYPEMASK) {
        case 1:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

int COXWxGuiHost::MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int style) {
    // Stands ahead of the cancel check, so it is also called for a box that is cancelled before it
    // opens.
    OXCountBoxShown(style, text);
    // Preset, so that leaving the lambda early still returns an answer that fits the style, such
    // as IDNO for a Yes/No box.
    int answer = CancelledAnswer(style);
    CString shownText(text ? text : L"");
    CString shownCaption(caption ? caption : L"");
    // A box asked without a caption is titled as the language package's boxes are ("<title> - 提示"),
    // by its icon; without a package, with the program's name.
    if (shownCaption.IsEmpty()) {
        if (ILanguagePackage* language = GetLanguagePackage())
            shownCaption = OXBoxCaption(*language, style);
        else if (IOXWinApp* app = GetAppInterface())
            shownCaption = app->GetAppFileName();
    }
    RunOnGuiThreadAndWait([&] {
        // A worker's question may have waited for the GUI thread. Checking here, just before the
        // box is built, keeps a cancelled question from opening; the choosers and the logon
        // dialogs below start the same way.
        if (GuiWaitCancelled(nullptr))
            return;
        // The last fallback, for when neither the language package nor the application interface
        // gave a caption.
        if (shownCaption.IsEmpty() && wxTheApp)
            shownCaption = FromWx(wxTheApp->GetAppDisplayName());
        // The generic box is a real wx dialog, so it can be closed as cancelled and driven by tests.
        wxGenericMessageDialog box(GetHandleWindow(owner), ToWx(shownText), ToWx(shownCaption),
                                   BoxStyle(style));
        // Escape is no or cancel: without a cancel button wx takes it for the affirmative button.
        box.SetEscapeId(EscapeId(style));
        answer = BoxAnswer(ShowModalCancellable(box, nullptr), style);
    });
    return answer;
}

// Drags the first image of the list, with x and y as the hot spot inside it. Without a wx image
// list, an image or a top window no new drag starts, and EndObjectDrag may still follow. The list
// is not deleted here.
void COXWxGuiHost::BeginObjectDrag(CImageList* images, int x, int y) {
    RunOnGuiThreadAndWait([&] {
        auto* list = dynamic_cast<CWxImageList*>(images);
        if (!list || list->GetImageCount() < 1)
            return;
        delete m_drag;
        m_drag = new wxGenericDragImage(list->GetWxList().GetBitmap(0));
        wxWindow* window = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        // The true lets the image move over the whole screen instead of being clipped to the
        // window. After a failure m_drag is reset, so EndObjectDrag does not end a drag that never
        // began.
        if (!window || !m_drag->BeginDrag(wxPoint(x, y), window, true)) {
            delete m_drag;
            m_drag = nullptr;
            return;
        }
        m_drag->Show();
    });
}

// Takes ownership of images, which is deleted whether or not a drag was running; the caller passes
// a heap object and must not use it afterwards.
void COXWxGuiHost::EndObjectDrag(CImageList* images) {
    RunOnGuiThreadAndWait([&] {
        if (m_drag) {
            m_drag->Hide();
            m_drag->EndDrag();
            delete m_drag;
            m_drag = nullptr;
        }
    });
    delete images;
}

// Strips the closing bars of a Windows filter, which are no part of the wx form: "Text|*.txt||"
// becomes "Text|*.txt". A null or empty filter, or one of bars alone, becomes "*".
CString COXWxGuiHost::ToWxFilter(const wchar_t* filter) {
    CString text(filter ? filter : L"");
    while (text.GetLength() > 0 && text[text.GetLength() - 1] == L'|')
        text = text.Left(text.GetLength() - 1);
    if (text.IsEmpty())
        return CString(L"*");
    return text;
}

// Adds the chosen filter's extension to a name typed without one. With "Text|*.txt|All|*.*" and
// index 0, "/tmp/a" becomes "/tmp/a.txt"; with index 1 it stays, since "*.*" names no extension.
CString COXWxGuiHost::WithFilterExtension(const CString& path, const CString& filter, int index) {
    // The dot is looked for in the last path part alone, so "/my.dir/a" still gets an extension,
    // while "a.b" and ".profile" count as having one. Without a slash the index is -1 and the
    // whole path is searched.
    const int slash = path.ReverseFind(L'/');
    if (path.IsEmpty() || path.Mid(slash + 1).Find(L'.') >= 0 || index < 0)
        return path;
    // "text|pattern|text|pattern": the chosen pattern's first "*.ext" that is no wildcard.
    CStringArray parts;
    COXStringHelper::SplitEx(filter, L"|", parts);
    // Texts and patterns alternate, so filter 1 has its pattern in part 3 and needs at least four
    // parts.
    if (2 * index + 1 >= parts.GetCount())
        return path;
    CStringArray patterns;
    COXStringHelper::Split(parts[2 * index + 1], L";", patterns);
    for (int i = 0; i < patterns.GetCount(); ++i) {
        CString pattern = patterns[i];
        pattern.Trim();
        // The first usable pattern wins: "*.htm;*.html" adds ".htm". The length test drops a bare
        // "*.", and a further wildcard, as in "*.t?t", is refused because it would end up in the
        // file name.
        if (pattern.GetLength() > 2 && pattern.Left(2) == L"*." && pattern.Find(L'*', 1) < 0 &&
            pattern.Find(L'?') < 0)
            return path + pattern.Mid(1);
    }
    return path;
}

wxString COXWxGuiHost::StartFolder() const {
    // The remembered folder may have been removed since it was kept, so it is checked on each use.
    if (!m_lastFolder.empty() && wxDirExists(m_lastFolder))
        return m_lastFolder;
    wxString documents = wxStandardPaths::Get().GetDocumentsDir();
    return wxDirExists(documents) ? documents : wxGetHomeDir();
}

// The choosers share this one folder. They read and write it inside their GUI-thread lambdas, so
// it needs no lock.
void COXWxGuiHost::KeepFolderOf(const wxString& path, bool isFolder) {
    if (path.empty())
        return;
    m_lastFolder = isFolder ? path : wxFileName(path).GetPath();
}

// An empty result means that nothing was chosen; there is no separate status as in
// ChooseFileToSave.
CString COXWxGuiHost::ChooseFileToOpen(HWND owner, const wchar_t* caption, const wchar_t* filter) {
    CString chosen;
    CString shownCaption(caption ? caption : L"");
    CString wildcard = ToWxFilter(filter);
    RunOnGuiThreadAndWait([&] {
        if (GuiWaitCancelled(nullptr))
            return;
        wxFileDialog dialog(GetHandleWindow(owner), ToWx(shownCaption), StartFolder(), wxEmptyString,
                            ToWx(wildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (ShowModalCancellable(dialog, nullptr) == wxID_OK) {
            chosen = FromWx(dialog.GetPath());
            KeepFolderOf(dialog.GetPath(), false);
        }
    });
    return chosen;
}

int COXWxGuiHost::ChooseColour(HWND owner, COLORREF& colour) {
    int chosen = 0;
    RunOnGuiThreadAndWait([&] {
        if (GuiWaitCancelled(nullptr))
            return;
        wxColourData data;
        // A COLORREF keeps red in its lowest byte: 0x00FF8000 is red 0, green 128, blue 255. The
        // picked colour is packed back in the same order, and a cancel leaves the caller's value
        // alone.
        data.SetColour(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
        wxColourDialog dialog(GetHandleWindow(owner), &data);
        if (ShowModalCancellable(dialog, nullptr) != wxID_OK)
            return;
        wxColour picked = dialog.GetColourData().GetColour();
        colour = static_cast<COLORREF>(picked.Red() | (picked.Green() << 8) | (picked.Blue() << 16));
        chosen = 1;
    });
    return chosen;
}

CString COXWxGuiHost::ChooseFolder(HWND owner, const wchar_t* title) {
    CString chosen;
    CString shownTitle(title ? title : L"");
    RunOnGuiThreadAndWait([&] {
        if (GuiWaitCancelled(nullptr))
            return;
        wxDirDialog dialog(GetHandleWindow(owner), ToWx(shownTitle), StartFolder(),
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (ShowModalCancellable(dialog, nullptr) == wxID_OK) {
            chosen = FromWx(dialog.GetPath());
            // The path is itself the folder to remember; treated as a file, it would leave its
            // parent as the next start folder.
            KeepFolderOf(dialog.GetPath(), true);
        }
    });
    return chosen;
}

// Returns 1 with the password filled, or 0 with the caller's value untouched.
int COXWxGuiHost::AskNewPassword(const wchar_t* logonName, CString& password) {
    int given = 0;
    CString name(logonName ? logonName : L"");
    RunOnGuiThreadAndWait([&] {
        if (GuiWaitCancelled(nullptr))
            return;
        COXNewPasswordDialog dialog(GetHandleWindow(m_mainWindow.load()), name);
        if (ShowModalCancellable(dialog, nullptr) == wxID_OK) {
            password = dialog.GetPassword();
            given = 1;
        }
    });
    return given;
}

// A cancelled logon answers -1, not 0, and leaves both strings as they were; 1 means that both
// were filled from the dialog.
int COXWxGuiHost::AnswerLogon(CString& logonName, CString& password) {
    int given = -1;
    RunOnGuiThreadAndWait([&] {
        if (GuiWaitCancelled(nullptr))
            return;
        COXLogonDialog dialog(GetHandleWindow(m_mainWindow.load()), logonName);
        if (ShowModalCancellable(dialog, nullptr) == wxID_OK) {
            logonName = dialog.GetLogonName();
            password = dialog.GetPassword();
            given = 1;
        }
    });
    return given;
}

int COXWxGuiHost::ChooseFileToSave(const wchar_t* title, const wchar_t* filter, const wchar_t* defaultName,
                                   CString& path) {
    int chosen = 0;
    CString shownTitle(title ? title : L"");
    CString name(defaultName ? defaultName : L"");
    CString wildcard = ToWxFilter(filter);
    RunOnGuiThreadAndWait([&] {
        if (GuiWaitCancelled(nullptr))
            return;
        wxFileDialog dialog(GetHandleWindow(m_mainWindow.load()), ToWx(shownTitle), StartFolder(), ToWx(name),
                            ToWx(wildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        // Shows the same chooser again until a name is accepted or the user cancels, which leaves
        // path untouched. Typing "a" under "*.txt" gives "a.txt"; if that file exists and the user
        // answers No, the next turn begins.
        while (ShowModalCancellable(dialog, nullptr) == wxID_OK) {
            KeepFolderOf(dialog.GetPath(), false);
            CString named = WithFilterExtension(FromWx(dialog.GetPath()), wildcard, dialog.GetFilterIndex());
            // The chooser asked about the name typed; a file of the name with the extension added
            // is asked about here, and No goes back to the chooser.
            if (named != FromWx(dialog.GetPath()) && wxFileExists(ToWx(named)) &&
                !AskReplace(GetHandleWindow(m_mainWindow.load()), named)) {
                // With the extended name in the chooser, the next OK returns a name that has its
                // extension, and the chooser's own overwrite prompt covers it.
                dialog.SetPath(ToWx(named));
                continue;
            }
            path = named;
            chosen = path.IsEmpty() ? 0 : 1;
            break;
        }
    });
    return chosen;
}

// A progress window's state, shared by the worker and the GUI thread.
struct COXWxGuiHost::Progress {
    // Title and total are set before the state is shared and stay unchanged, so they are read
    // without the lock.
    CString title;
    int total = 0;
    std::atomic<bool> cancelled{false};
    std::mutex lock;
    int done = 0;                                    // guarded by lock
    CString text;                                    // guarded by lock
    // True while an update is queued, so a fast worker cannot fill the GUI queue.
    bool updatePosted = false;                       // guarded by lock
    // Set by EndProgress, so that a lambda still queued creates or updates no window.
    bool ended = false;                              // guarded by lock
    std::chrono::steady_clock::time_point lastPost;  // guarded by lock
    wxProgressDialog* dialog = nullptr;              // GUI thread only
};

// Returns a token at once, while the window is created later on the GUI thread. A total below 1
// becomes 1 to give the dialog a range; 0 is returned when nothing could be posted.
int COXWxGuiHost::BeginProgress(const wchar_t* title, int total) {
    auto progress = std::make_shared<Progress>();
    progress->title = title ? title : L"";
    progress->total = total > 0 ? total : 1;
    int token;
    {
        // m_progressLock guards the token counter and the map, while each Progress has its own
        // lock. The two are not held together, so they cannot block each other.
        std::lock_guard<std::mutex> hold(m_progressLock);
        token = ++m_lastProgressToken;
        m_progress[token] = progress;
    }
    // No parent: a job's progress never disables the window the user works in.
    bool posted = PostToGuiThread([progress] {
        {
            std::lock_guard<std::mutex> hold(progress->lock);
            // A short job may have ended before this runs; a window created now could stay open,
            // since the lambda that destroys it may already have run.
            if (progress->ended)
                return;
        }
        progress->dialog = new wxProgressDialog(ToWx(progress->title), wxT(" "), progress->total, nullptr,
                                                wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME);
    });
    if (!posted) {
        std::lock_guard<std::mutex> hold(m_progressLock);
        m_progress.erase(token);
        return 0;
    }
    return token;
}

// Stores the newest state and returns FALSE once a cancel was seen. The cancel is noticed in a
// posted update, so it may show only in a later step. An unknown or ended token, such as the 0 of
// a failed BeginProgress, answers TRUE and the job runs on.
BOOL COXWxGuiHost::StepProgress(int token, int done, const wchar_t* text) {
    std::shared_ptr<Progress> progress;
    {
        std::lock_guard<std::mutex> hold(m_progressLock);
        auto it = m_progress.find(token);
        if (it == m_progress.end())
            return TRUE;
        progress = it->second;
    }
    {
        std::lock_guard<std::mutex> hold(progress->lock);
        progress->done = done;
        progress->text = text ? text : L"";
    }
    PostProgressUpdate(progress);
    return progress->cancelled.load() ? FALSE : TRUE;
}

void COXWxGuiHost::PostProgressUpdate(const std::shared_ptr<Progress>& progress) {
    {
        std::lock_guard<std::mutex> hold(progress->lock);
        auto now = std::chrono::steady_clock::now();
        // Posts at most every 50 ms and not while an update is queued. With steps at 0, 20 and 60
        // ms, the first posts, the second is only stored, and the third posts if the first has run
        // by then.
        if (progress->updatePosted || now - progress->lastPost < std::chrono::milliseconds(50))
            return;
        progress->updatePosted = true;
        progress->lastPost = now;
    }
    bool posted = PostToGuiThread([progress] {
        int done;
        CString text;
        {
            std::lock_guard<std::mutex> hold(progress->lock);
            // The values are copied and the lock released before the dialog is updated, because
            // Update can process window events and the worker needs the lock for its next step.
            progress->updatePosted = false;
            if (progress->ended)
                return;
            done = progress->done;
            text = progress->text;
        }
        if (!progress->dialog)
            return;
        // Keeps the value in the dialog's range: with a total of 10, -1 shows as 0 and 15 as 10.
        int value = done < 0 ? 0 : done > progress->total ? progress->total : done;
        if (!progress->dialog->Update(value, text.IsEmpty() ? wxString(wxT(" ")) : ToWx(text)))
            progress->cancelled.store(true);
    });
    // Left set, updatePosted would make each later step return early, and the window would stop
    // moving.
    if (!posted) {
        std::lock_guard<std::mutex> hold(progress->lock);
        progress->updatePosted = false;
    }
}

// Removing the token first makes a second call or a late step find nothing. The posted lambda
// holds its own reference, so the state outlives the map entry until the window is destroyed on
// the GUI thread.
void COXWxGuiHost::EndProgress(int token) {
    std::shared_ptr<Progress> progress;
    {
        std::lock_guard<std::mutex> hold(m_progressLock);
        auto it = m_progress.find(token);
        if (it == m_progress.end())
            return;
        progress = it->second;
        m_progress.erase(it);
    }
    {
        std::lock_guard<std::mutex> hold(progress->lock);
        progress->ended = true;
    }
    PostToGuiThread([progress] {
        if (progress->dialog)
            progress->dialog->Destroy();
        progress->dialog = nullptr;
    });
}

void COXWxGuiHost::RunWithProgress(const wchar_t* title,
                                   const std::function<void(const ProgressSay& say)>& work) {
    // The adapter drops the stop function, and the window gets no cancel button.
    RunProgressWindow(title, false, [&work](const ProgressSay& say, const ProgressStop&) { work(say); });
}

void COXWxGuiHost::RunStoppableWithProgress(
    const wchar_t* title, const std::function<void(const ProgressSay& say, const ProgressStop& stop)>& work) {
    RunProgressWindow(title, true, work);
}

// Returns when the work has ended and passes its exception on. On the GUI thread the work moves to
// a new thread, so it must not touch windows directly.
void COXWxGuiHost::RunProgressWindow(
    const wchar_t* title, bool stoppable,
    const std::function<void(const ProgressSay& say, const ProgressStop& stop)>& work) {
    // Off the GUI thread, or without a wx application, the base class runs the work, and its stop
    // function answers false throughout.
    if (!IsGuiThread() || !wxTheApp) {
        IGuiHost::RunWithProgress(title,
                                  [&work](const ProgressSay& say) { work(say, [] { return false; }); });
        return;
    }
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        CString text;       // guarded by lock
        bool done = false;  // guarded by lock
        std::atomic<bool> stop{false};
        // Written by the worker before it ends and read after the join, so it needs no lock.
        std::exception_ptr failure;
    };
    auto shared = std::make_shared<Shared>();
    // The work is captured by reference, which holds because this method joins the thread before
    // it returns.
    std::thread worker([shared, &work] {
        try {
            work(
                [shared](const CString& text) {
                    std::lock_guard<std::mutex> hold(shared->lock);
                    shared->text = text;
                },
                [shared] { return shared->stop.load(); });
        } catch (...) {
            // An exception leaving a thread function would end the program, so it is kept for the
            // calling thread. The code after the catch still sets done, without which the loop
            // below would not end.
            shared->failure = std::current_exception();
        }
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->done = true;
        shared->changed.notify_all();
    });
    {
        // Modal to every window: the user's clicks wait for the work as the GUI thread does.
        int style = wxPD_APP_MODAL | wxPD_ELAPSED_TIME;
        if (stoppable)
            style |= wxPD_CAN_ABORT;
        wxProgressDialog dialog(ToWx(CString(title ? title : L"")), wxT(" "), 100,
                                GetHandleWindow(m_mainWindow.load()), style);
        std::unique_lock<std::mutex> hold(shared->lock);
        // The lock is held to read done and text but released around Pulse, which can process
        // window events and would otherwise hold up the worker's next message.
        while (!shared->done) {
            const CString text = shared->text;
            hold.unlock();
            // Pulse answers false after a cancel. That is only a request: the loop goes on until
            // the work returns, so work that ignores stop runs to its end.
            if (!dialog.Pulse(text.IsEmpty() ? wxString(wxT(" ")) : ToWx(text)))
                shared->stop = true;
            hold.lock();
            // Wakes at once when the work ends, otherwise after 100 ms, to move the bar and pick
            // up a new text.
            shared->changed.wait_for(hold, std::chrono::milliseconds(100), [&] { return shared->done; });
        }
    }
    // The dialog went out of scope with the block above, so a rethrown failure reaches the caller
    // with no modal window left open.
    worker.join();
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

namespace {

// The web dialogs' object, or null with one WARN line.
IOXWebDialogs* WebDialogs(const wchar_t* operation) {
    IOXWinApp* app = GetAppInterface();
    // A registered object of another type counts as missing, through the cast.
    auto* dialogs = app ? dynamic_cast<IOXWebDialogs*>(app->QueryInterface(L"GUID_OVWEBDIALOGS")) : nullptr;
    if (!dialogs)
        g_AppLogger.LogWarn(L"%s: no web dialogs are registered", operation);
    return dialogs;
}

// Null with one WARN line naming the operation; the calling method then returns its preset 0 or
// null.
IOXSpiderWindows* SpiderWindows(const wchar_t* operation) {
    IOXWinApp* app = GetAppInterface();
    auto* windows =
        app ? dynamic_cast<IOXSpiderWindows*>(app->QueryInterface(L"GUID_OVSPIDERWINDOWS")) : nullptr;
    if (!windows)
        g_AppLogger.LogWarn(L"%s: no spider windows are registered.", operation);
    return windows;
}

// A menu needs a window to open over, so an owner without a window falls back to the top window.
// Null remains when there is neither.
wxWindow* OwnerOrTop(HWND owner) {
    wxWindow* window = GetHandleWindow(owner);
    if (!window && wxTheApp)
        window = wxTheApp->GetTopWindow();
    return window;
}

// Walks the whole tree and relabels the listed kinds, whose label is fixed text. Other controls,
// such as text fields, keep their content, but their children are still visited.
void TranslateChildren(wxWindow* parent, const std::function<CString(int, const CString&)>& translate) {
    for (wxWindow* child : parent->GetChildren()) {
        if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxAnyButton*>(child) ||
            dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxRadioButton*>(child) ||
            dynamic_cast<wxStaticBox*>(child))
            child->SetLabel(ToWx(translate(child->GetId(), FromWx(child->GetLabel()))));
        TranslateChildren(child, translate);
    }
}

}  // namespace

HWND COXWxGuiHost::CreateSpiderPanel(int kind, HWND host, const CRect* rect, const wchar_t* contextXml) {
    HWND panel = nullptr;
    const CString xml(contextXml ? contextXml : L"");
    // Keeps a missing rectangle apart from an empty one, so the panel's creator still receives
    // null for the first.
    const bool hasRect = rect != nullptr;
    const CRect area = rect ? *rect : CRect();
    RunOnGuiThreadAndWait([&] {
        if (IOXSpiderWindows* windows = SpiderWindows(L"CreateSpiderPanel"))
            panel = windows->CreateSpiderPanel(kind, host, hasRect ? &area : nullptr, xml);
    });
    return panel;
}

int COXWxGuiHost::RunSiteWizard(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode, int resPos,
                                int sqlPos, const wchar_t* listTableSql, const wchar_t* listItemSql,
                                int presetSheetId, int presetItemId) {
    int answer = 0;
    const CString tableSql(listTableSql ? listTableSql : L"");
    const CString itemSql(listItemSql ? listItemSql : L"");
    RunOnGuiThreadAndWait([&] {
        if (IOXSpiderWindows* windows = SpiderWindows(L"RunSiteWizard"))
            answer = windows->RunSiteWizard(site, templ, mode, resPos, sqlPos, tableSql, itemSql,
                                            presetSheetId, presetItemId);
    });
    return answer;
}

int COXWxGuiHost::RunSiteWizardSaving(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode,
                                      int resPos, int sqlPos, const wchar_t* listTableSql,
                                      const wchar_t* listItemSql, int presetSheetId, int presetItemId,
                                      const std::function<int(CString& error)>& save, CString* error) {
    // Without registered spider windows the answer stays 0, save is not called and error is not
    // filled.
    int answer = 0;
    const CString tableSql(listTableSql ? listTableSql : L"");
    const CString itemSql(listItemSql ? listItemSql : L"");
    RunOnGuiThreadAndWait([&] {
        if (IOXSpiderWindows* windows = SpiderWindows(L"RunSiteWizardSaving"))
            answer = windows->RunSiteWizardSaving(site, templ, mode, resPos, sqlPos, tableSql, itemSql,
                                                  presetSheetId, presetItemId, save, error);
    });
    return answer;
}

int COXWxGuiHost::SelectForumBoards(COXRecordSet* rows) {
    int answer = 0;
    RunOnGuiThreadAndWait([&] {
        if (IOXSpiderWindows* windows = SpiderWindows(L"SelectForumBoards"))
            answer = windows->SelectForumBoards(rows);
    });
    return answer;
}

int COXWxGuiHost::RunExtractTestDialog() {
    int answer = 0;
    RunOnGuiThreadAndWait([&] {
        if (IOXSpiderWindows* windows = SpiderWindows(L"RunExtractTestDialog"))
            answer = windows->RunExtractTestDialog();
    });
    return answer;
}

int COXWxGuiHost::ConfirmManualLogon(const wchar_t* address) {
    int answer = 0;
    CString text(address ? address : L"");
    RunOnGuiThreadAndWait([&] {
        if (IOXWebDialogs* dialogs = WebDialogs(L"ConfirmManualLogon"))
            answer = dialogs->ConfirmManualLogon(text);
    });
    return answer;
}

int COXWxGuiHost::AskCheckCode(const wchar_t* imageAddress, const wchar_t* imageFile,
                               const wchar_t* requestHeaders, const wchar_t* postData, CString& code) {
    int answer = 0;
    CString texts[4] = {imageAddress ? imageAddress : L"", imageFile ? imageFile : L"",
                        requestHeaders ? requestHeaders : L"", postData ? postData : L""};
    // Collected in a local, so that an answer of 0 leaves the caller's code as it was;
    // AskSiteCheckCode and RunBrowserDialog do the same with theirs.
    CString typed;
    RunOnGuiThreadAndWait([&] {
        if (IOXWebDialogs* dialogs = WebDialogs(L"AskCheckCode"))
            answer = dialogs->AskCheckCode(texts[0], texts[1], texts[2], texts[3], typed);
    });
    if (answer)
        code = typed;
    return answer;
}

int COXWxGuiHost::AskSiteCheckCode(IOXSpiderSite* site, const wchar_t* imageAddress,
                                   const wchar_t* requestHeaders, CString& code) {
    int answer = 0;
    CString texts[2] = {imageAddress ? imageAddress : L"", requestHeaders ? requestHeaders : L""};
    CString typed;
    RunOnGuiThreadAndWait([&] {
        if (IOXWebDialogs* dialogs = WebDialogs(L"AskSiteCheckCode"))
            answer = dialogs->AskSiteCheckCode(site, texts[0], texts[1], typed);
    });
    if (answer)
        code = typed;
    return answer;
}

int COXWxGuiHost::RunBrowserDialog(const wchar_t* address, const wchar_t* script, CString& result) {
    int answer = 0;
    CString texts[2] = {address ? address : L"", script ? script : L""};
    CString shown;
    RunOnGuiThreadAndWait([&] {
        if (IOXWebDialogs* dialogs = WebDialogs(L"RunBrowserDialog"))
            answer = dialogs->RunBrowserDialog(texts[0], texts[1], shown);
    });
    if (answer)
        result = shown;
    return answer;
}

int COXWxGuiHost::RunAutoLogonDialog(const wchar_t* address, const wchar_t* userField,
                                     const wchar_t* passwordField, const wchar_t* form, const wchar_t* user,
                                     const wchar_t* password, int seconds) {
    int answer = 0;
    // The lambda passes these by index, so their order here has to match the parameters of the
    // dialog object's method.
    CString texts[6] = {
        address ? address : L"", userField ? userField : L"", passwordField ? passwordField : L"",
        form ? form : L"",       user ? user : L"",           password ? password : L""};
    RunOnGuiThreadAndWait([&] {
        if (IOXWebDialogs* dialogs = WebDialogs(L"RunAutoLogonDialog"))
            answer = dialogs->RunAutoLogonDialog(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                                 seconds);
    });
    return answer;
}

int COXWxGuiHost::CreateMainFrame(COXAppBase* app, UINT resourceId) {
    int created = 0;
    RunOnGuiThreadAndWait([&] {
        auto* frame = new COXMDIFrameWnd(app);
        if (!frame->CreateFrame(resourceId)) {
            g_AppLogger.LogError(L"The main frame could not be created");
            frame->CloseFrame();
            return;
        }
        // The top window and the stored handle are set before Show, so code that runs while the
        // frame appears already finds it through GetMainWindow. After a failed creation neither is
        // changed.
        if (wxTheApp)
            wxTheApp->SetTopWindow(frame);
        SetMainWindow(frame->GetWindowHandle());
        frame->Show();
        frame->Maximize();
        frame->Raise();
        created = 1;
    });
    return created;
}

// 0 means that nothing was chosen or that there was no window to open the menu over.
UINT COXWxGuiHost::TrackPopupMenu(const COXMenuItem& menu, CPoint screenPoint, HWND owner) {
    UINT chosen = 0;
    RunOnGuiThreadAndWait([&] {
        wxWindow* window = OwnerOrTop(owner);
        if (window)
            chosen = COXMDIFrameWnd::TrackMenu(window, menu, wxPoint(screenPoint.x, screenPoint.y));
    });
    return chosen;
}

UINT COXWxGuiHost::TrackMenuHandle(HMENU menu, CPoint screenPoint, HWND owner) {
    UINT chosen = 0;
    RunOnGuiThreadAndWait([&] {
        wxMenu* shown = GetHandleMenu(menu);
        wxWindow* window = OwnerOrTop(owner);
        if (!shown || !window)
            return;
        // The point arrives in screen coordinates, while wx expects those of the window.
        int id = window->GetPopupMenuSelectionFromUser(
            *shown, window->ScreenToClient(wxPoint(screenPoint.x, screenPoint.y)));
        // wxID_NONE, a menu closed without a choice, becomes the same 0 that a missing menu or
        // window gives.
        chosen = id == wxID_NONE ? 0 : static_cast<UINT>(id);
    });
    return chosen;
}

// Replaces the Chinese that StartAppObject sets for the start with the language the parameters now
// give. Nothing changes if the application interface is no COXAppBase.
void COXWxGuiHost::LanguagePackageLoaded() {
    if (auto* app = dynamic_cast<COXAppBase*>(GetAppInterface()))
        COXWinApp::ApplyToolkitLanguage(COXWinApp::IsChineseInterface(*app));
}

void COXWxGuiHost::ApplyLookStyle(int style) {
    RunOnGuiThreadAndWait([&] {
        // With no main frame stored yet, the style is still applied, just without windows to pass
        // along.
        if (auto* frame = dynamic_cast<COXMDIFrameWnd*>(GetHandleWindow(GetMainWindow())))
            frame->ApplyLook(style);
        else
            COXLookStyle::Apply(style, nullptr, nullptr);
    });
}

void COXWxGuiHost::TranslateWindow(
    HWND window, const std::function<CString(int controlId, const CString& text)>& translate) {
    // Calling an empty std::function throws, so it is turned away before the switch to the GUI
    // thread.
    if (!translate)
        return;
    RunOnGuiThreadAndWait([&] {
        wxWindow* shown = GetHandleWindow(window);
        if (!shown)
            return;
        // A top-level window's title is translated under control id 0, ahead of the controls
        // inside it.
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(shown))
            top->SetTitle(ToWx(translate(0, FromWx(top->GetTitle()))));
        TranslateChildren(shown, translate);
    });
}

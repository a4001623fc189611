// COXWxGuiHost: the GUI host that draws: message boxes, file and folder questions, the drag
// image, progress windows and popup menus with wx; the web and spider windows through the
// objects registered for them.
//
// Thread safety: every operation may be called from any thread. A question from a worker runs on
// the GUI thread through RunOnGuiThreadAndWait and answers cancelled (IDCANCEL for a box with
// Cancel, else IDNO or IDOK; empty text; 0) when its wait is cancelled at exit; a box already on
// screen then closes as cancelled.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include <wx/string.h>

#include "OrvoAppLib/IGuiHost.h"

class wxGenericDragImage;
class wxWindow;

class COXWxGuiHost : public IGuiHost {
public:
    COXWxGuiHost();
    ~COXWxGuiHost() override;

    // The main window set by the frame that became it; null before.
    HWND GetMainWindow() override;
    void SetMainWindow(HWND window);
    int IsWindow(HWND window) override;
    int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int style) override;
    void BeginObjectDrag(CImageList* images, int x, int y) override;
    void EndObjectDrag(CImageList* images) override;
    CString ChooseFileToOpen(HWND owner, const wchar_t* caption, const wchar_t* filter) override;
    CString ChooseFolder(HWND owner, const wchar_t* title) override;
    int ChooseColour(HWND owner, COLORREF& colour) override;
    // A wxFileDialog that asks before overwriting.
    int ChooseFileToSave(const wchar_t* title, const wchar_t* filter, const wchar_t* defaultName,
                         CString& path) override;
    // One progress window (wxProgressDialog with Cancel) per token. The worker never waits: its
    // steps are posted to the GUI thread, at most about 20 a second, and a Cancel pressed there
    // is answered by its next step.
    int BeginProgress(const wchar_t* title, int total) override;
    BOOL StepProgress(int token, int done, const wchar_t* text) override;
    void EndProgress(int token) override;
    // On the GUI thread: the work on a worker, an application-modal wxProgressDialog pulsed with
    // the work's last text until it ends.
    void RunWithProgress(const wchar_t* title,
                         const std::function<void(const ProgressSay& say)>& work) override;
    void RunStoppableWithProgress(
        const wchar_t* title,
        const std::function<void(const ProgressSay& say, const ProgressStop& stop)>& work) override;
    // The site-rule windows: handed on the GUI thread to the object registered as
    // "GUID_OVWEBDIALOGS" (IOXWebDialogs); without one 0 and one WARN line.
    int ConfirmManualLogon(const wchar_t* address) override;
    int AskCheckCode(const wchar_t* imageAddress, const wchar_t* imageFile, const wchar_t* requestHeaders,
                     const wchar_t* postData, CString& code) override;
    int AskSiteCheckCode(IOXSpiderSite* site, const wchar_t* imageAddress, const wchar_t* requestHeaders,
                         CString& code) override;
    int RunBrowserDialog(const wchar_t* address, const wchar_t* script, CString& result) override;
    int RunAutoLogonDialog(const wchar_t* address, const wchar_t* userField, const wchar_t* passwordField,
                           const wchar_t* form, const wchar_t* user, const wchar_t* password,
                           int seconds) override;
    // COXNewPasswordDialog on the GUI thread, over the main window when there is one.
    int AskNewPassword(const wchar_t* logonName, CString& password) override;
    // COXLogonDialog on the GUI thread, over the main window when there is one; -1 when cancelled.
    int AnswerLogon(CString& logonName, CString& password) override;
    // A spider panel: handed on the GUI thread to the object registered as "GUID_OVSPIDERWINDOWS"
    // (IOXSpiderWindows); without one null and one WARN line.
    HWND CreateSpiderPanel(int kind, HWND host, const CRect* rect, const wchar_t* contextXml) override;
    // The site wizard of the registered spider windows, run on the GUI thread; 0 without them.
    int RunSiteWizard(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode, int resPos,
                      int sqlPos, const wchar_t* listTableSql, const wchar_t* listItemSql, int presetSheetId,
                      int presetItemId) override;
    // The saving site wizard of the registered spider windows, on the GUI thread; 0 without them.
    int RunSiteWizardSaving(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode, int resPos,
                            int sqlPos, const wchar_t* listTableSql, const wchar_t* listItemSql,
                            int presetSheetId, int presetItemId,
                            const std::function<int(CString& error)>& save, CString* error) override;
    // The board picker of the registered spider windows, run on the GUI thread; 0 without them.
    int SelectForumBoards(COXRecordSet* rows) override;
    // The value extraction test of the registered spider windows, run on the GUI thread; 0 without
    // them.
    int RunExtractTestDialog() override;
    // The main frame (COXMDIFrameWnd), made, shown maximised and set as the main window.
    int CreateMainFrame(COXAppBase* app, UINT resourceId) override;
    // A tab of the main window when it is an MDI frame (COXChildFrame::OpenHosted); else null.
    HWND OpenChildFrame(const wchar_t* caption, int actInsId, const wchar_t* pageKey,
                        const std::function<HWND(HWND host)>& make) override;
    UINT TrackPopupMenu(const COXMenuItem& menu, CPoint screenPoint, HWND owner) override;
    UINT TrackMenuHandle(HMENU menu, CPoint screenPoint, HWND owner) override;
    void ApplyLookStyle(int style) override;
    void LanguagePackageLoaded() override;
    void TranslateWindow(
        HWND window, const std::function<CString(int controlId, const CString& text)>& translate) override;

    // The wx form of a Windows file filter ("Text|*.txt|All|*.*||"): the empty pieces at its end
    // dropped; an empty filter gives every file.
    static CString ToWxFilter(const wchar_t* filter);
    // The path with the extension of the filter's chosen pattern ("*.xlsx") added when its file
    // name has none; the path as it is otherwise.
    static CString WithFilterExtension(const CString& path, const CString& filter, int index);
    // The answer of a box of the style when its wait is cancelled.
    static int CancelledAnswer(unsigned int style);

    struct Progress;

    // The folder a file or folder question opens in: the last one chosen, else the user's
    // documents. Never the program's own folder, whose open databases the file chooser would read
    // (and the process's locks on them would go with that read). GUI thread only.
    wxString StartFolder() const;

private:
    // The window of RunWithProgress, with the stop button when stoppable.
    void RunProgressWindow(const wchar_t* title, bool stoppable,
                           const std::function<void(const ProgressSay& say, const ProgressStop& stop)>& work);
    void PostProgressUpdate(const std::shared_ptr<Progress>& progress);
    void KeepFolderOf(const wxString& path, bool isFolder);

    std::atomic<HWND> m_mainWindow{nullptr};
    std::mutex m_progressLock;
    std::map<int, std::shared_ptr<Progress>> m_progress;  // guarded by m_progressLock
    int m_lastProgressToken = 0;                          // guarded by m_progressLock
    wxGenericDragImage* m_drag = nullptr;                 // GUI thread only
    wxString m_lastFolder;                                // GUI thread only
};

// IGuiHost: what the headless application core asks of the screen. The headless host
// (COXHeadlessGuiHost) logs and answers from its settings; the wx host draws. Operations added
// later carry the headless answer as their default body, so existing hosts keep building.
// Thread safety: a host is called from any thread; it hops to the GUI thread where it must.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include <functional>

#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CImageList;
class COXAppBase;
class COXRecordSet;
class IOXSpiderSite;
struct COXMenuItem;
namespace SpiderObjects {
class COXBBSTempl;
}  // namespace SpiderObjects

class IGuiHost {
public:
    // Kinds of CreateSpiderPanel.
    enum SpiderPanelKind {
        kSpiderLogPanel = 0,
        kSpiderTaskPanel = 1,
        kDownloaderPanel = 2,
        kSelectURLPanel = 3,
        kSiteLinkItemPanel = 4,
        kForumBoardItemPanel = 5
    };

    virtual ~IGuiHost();

    // The main window, or null while there is none.
    virtual HWND GetMainWindow() = 0;
    // Nonzero while the handle names a live window.
    virtual int IsWindow(HWND window) = 0;
    // Shows a message box (MB_* style bits) and answers the button chosen (IDOK, IDYES, IDNO).
    virtual int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int style) = 0;
    // Begins the image-list drag of an object: image 0 at the hotspot (x, y), entered over the
    // desktop. Headless: nothing.
    virtual void BeginObjectDrag(CImageList* images, int x, int y) { (void)images, (void)x, (void)y; }
    // Leaves and ends the drag, then deletes the list (null: nothing). Headless: only the deletion.
    virtual void EndObjectDrag(CImageList* images);
    // Asks the user for a file to open (filter as the file dialogs take it); the path, or empty
    // text when cancelled. Headless: empty text.
    virtual CString ChooseFileToOpen(HWND owner, const wchar_t* caption, const wchar_t* filter) {
        (void)owner, (void)caption, (void)filter;
        return CString();
    }
    // Asks the user for a folder; its path, or empty text when cancelled. Headless: empty text.
    virtual CString ChooseFolder(HWND owner, const wchar_t* title) {
        (void)owner, (void)title;
        return CString();
    }
    // Shows the address in a browser window for a manual log-on; 1 when the user closed it with
    // OK. Headless: 0.
    virtual int ConfirmManualLogon(const wchar_t* address) {
        (void)address;
        return 0;
    }
    // Shows a check-code picture (its address, or a local file) and asks for the code; 1 with the
    // typed code when confirmed. Empty texts where the caller has none. Headless: 0.
    virtual int AskCheckCode(const wchar_t* imageAddress, const wchar_t* imageFile,
                             const wchar_t* requestHeaders, const wchar_t* postData, CString& code) {
        (void)imageAddress, (void)imageFile, (void)requestHeaders, (void)postData, (void)code;
        return 0;
    }
    // The same for a log-on of the site: the picture is downloaded as the site reads its pages
    // (its proxies, its header lines), "换一张" too; the site lives while the question is open.
    virtual int AskSiteCheckCode(IOXSpiderSite* site, const wchar_t* imageAddress,
                                 const wchar_t* requestHeaders, CString& code) {
        (void)site;
        return AskCheckCode(imageAddress, L"", requestHeaders, L"", code);
    }
    // Opens the address in a browser dialog that runs the script; 1 with the dialog's result
    // text, 0 when cancelled. Headless: 0.
    virtual int RunBrowserDialog(const wchar_t* address, const wchar_t* script, CString& result) {
        (void)address, (void)script, (void)result;
        return 0;
    }
    // Opens the address and fills and sends its log-on form within seconds; 1 when done, 0 when
    // cancelled. Headless: 0.
    virtual int RunAutoLogonDialog(const wchar_t* address, const wchar_t* userField,
                                   const wchar_t* passwordField, const wchar_t* form, const wchar_t* user,
                                   const wchar_t* password, int seconds) {
        (void)address, (void)userField, (void)passwordField, (void)form, (void)user, (void)password,
            (void)seconds;
        return 0;
    }
    // Asks the user where to save a file (filter in the "text|pattern|" form, the name offered
    // first); 1 with the chosen path, or 0 when cancelled. Headless: 0.
    virtual int ChooseFileToSave(const wchar_t* title, const wchar_t* filter, const wchar_t* defaultName,
                                 CString& path) {
        (void)title, (void)filter, (void)defaultName, (void)path;
        return 0;
    }
    // Creates the main frame window of the application from the resource id and links its
    // handler to the application (COXAppBase::AttachMainFrame): 1 when it was created, 0 when its
    // creation failed, -1 when the host has no windows. Headless: -1.
    virtual int CreateMainFrame(COXAppBase* app, UINT resourceId) {
        (void)app, (void)resourceId;
        return -1;
    }
    // Shows the menu tree at the screen point for the owner and waits for the choice; the chosen
    // command id, 0 when nothing was chosen. Headless: 0.
    virtual UINT TrackPopupMenu(const COXMenuItem& menu, CPoint screenPoint, HWND owner) {
        (void)menu, (void)screenPoint, (void)owner;
        return 0;
    }
    // The same for a menu built by the caller. Headless: 0.
    virtual UINT TrackMenuHandle(HMENU menu, CPoint screenPoint, HWND owner) {
        (void)menu, (void)screenPoint, (void)owner;
        return 0;
    }
    // Applies the look style (0-12; any other value is drawn as 0) to every window. Headless:
    // nothing.
    virtual void ApplyLookStyle(int style) { (void)style; }
    // The language package is read, so the interface language is known: the toolkit's own texts
    // (stock buttons, file dialogs) follow it from the next window on. Headless: nothing.
    virtual void LanguagePackageLoaded() {}
    // Passes the window's title (control id 0) and the texts of its static, button, check-box,
    // radio-button and box children (their control ids) through translate and sets the answers.
    // Headless: nothing.
    virtual void TranslateWindow(
        HWND window, const std::function<CString(int controlId, const CString& text)>& translate) {
        (void)window, (void)translate;
    }

    // ---- The spider module's windows.
    // Runs the site wizard modally on the site (and the forum template, may be null); 1 when it
    // ended with OK and changed them. Headless: 0.
    virtual int RunSiteWizard(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode, int resPos,
                              int sqlPos, const wchar_t* listTableSql, const wchar_t* listItemSql,
                              int presetSheetId, int presetItemId) {
        (void)site, (void)templ, (void)mode, (void)resPos, (void)sqlPos, (void)listTableSql,
            (void)listItemSql, (void)presetSheetId, (void)presetItemId;
        return 0;
    }
    // The site wizard that stores the site before it closes: OK (or 完成) calls save, and a save
    // refused (0, with its reason) is said while the wizard stays open with what was typed. 1 once
    // saved; 0 when cancelled, or (without a wizard window) when save refused, its reason in
    // *error. By default RunSiteWizard, then save.
    virtual int RunSiteWizardSaving(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode,
                                    int resPos, int sqlPos, const wchar_t* listTableSql,
                                    const wchar_t* listItemSql, int presetSheetId, int presetItemId,
                                    const std::function<int(CString& error)>& save, CString* error) {
        if (RunSiteWizard(site, templ, mode, resPos, sqlPos, listTableSql, listItemSql, presetSheetId,
                          presetItemId) != 1)
            return 0;
        CString refusal;
        if (save && !save(refusal)) {
            if (error)
                *error = refusal;
            return 0;
        }
        return 1;
    }
    // Lets the user tick forum boards; 1 on OK, with "SELECTED" set in the chosen rows.
    // Headless: 0.
    virtual int SelectForumBoards(COXRecordSet* rows) {
        (void)rows;
        return 0;
    }
    // A spider panel of the kind (SpiderPanelKind) as a visible child of the host window, in the
    // rectangle (null: the host's client area), handed the caller-context document; its handle,
    // null when none was made. Headless: null.
    virtual HWND CreateSpiderPanel(int kind, HWND host, const CRect* rect, const wchar_t* contextXml) {
        (void)kind, (void)host, (void)rect, (void)contextXml;
        return nullptr;
    }
    // Runs the extraction test dialog modally; its answer, 0 when cancelled. Headless: 0.
    virtual int RunExtractTestDialog() { return 0; }

    // The colour dialog starting at colour: 1 with the colour chosen, 0 cancelled. Headless: 0.
    virtual int ChooseColour(HWND owner, COLORREF& colour) {
        (void)owner, (void)colour;
        return 0;
    }

    // ---- Progress of a worker, callable from any thread; the worker never touches a window.
    // Opens a progress window with the title and a range of total steps; a token, 0 when no
    // window was opened. Default: 0.
    virtual int BeginProgress(const wchar_t* title, int total) {
        (void)title, (void)total;
        return 0;
    }
    // Shows done of the range and the text; FALSE once the user has cancelled. Default: TRUE.
    virtual BOOL StepProgress(int token, int done, const wchar_t* text) {
        (void)token, (void)done, (void)text;
        return TRUE;
    }
    // Closes the window of the token. Default: nothing.
    virtual void EndProgress(int token) { (void)token; }
    // What a long piece of work says it is doing now, through RunWithProgress.
    using ProgressSay = std::function<void(const CString& text)>;
    // Runs work that the calling thread waits for while a window with the title shows the last
    // text the work said. Called on the GUI thread, the work runs on a worker meanwhile, and the
    // window, modal to the whole application, moves and is drawn until it ends: the work must not
    // wait for the GUI thread. Elsewhere the work runs on the calling thread. Default: the work on
    // the calling thread, its texts unsaid.
    virtual void RunWithProgress(const wchar_t* title,
                                 const std::function<void(const ProgressSay& say)>& work) {
        (void)title;
        work([](const CString&) {});
    }
    // Whether the user asked a long piece of work to stop, through RunStoppableWithProgress.
    using ProgressStop = std::function<bool()>;
    // RunWithProgress whose window has a button to stop: stop answers true once it was pressed,
    // and the work ends early on its own. Default: RunWithProgress, never stopped.
    virtual void RunStoppableWithProgress(
        const wchar_t* title,
        const std::function<void(const ProgressSay& say, const ProgressStop& stop)>& work) {
        RunWithProgress(title, [&work](const ProgressSay& say) { work(say, [] { return false; }); });
    }
    // Asks for the first password of the user (a dialog with two masked fields that must match);
    // 1 with it in password, 0 when cancelled. Headless: ORVO_ADMIN_PASSWORD, read once and
    // removed from the environment (0 without it).
    virtual int AskNewPassword(const wchar_t* logonName, CString& password) {
        (void)logonName, (void)password;
        return 0;
    }
    // The logon act's name and password when the host answers them itself (1), else 0 and the
    // act asks; -1 when the user cancelled the host's own logon dialog. Headless: ORVO_LOGON_NAME
    // and ORVO_LOGON_PASSWORD, read once and removed from the environment; neither is logged.
    virtual int AnswerLogon(CString& logonName, CString& password) {
        (void)logonName, (void)password;
        return 0;
    }

    // ---- Child frames (tabs) of the main frame; GUI thread only.
    // Opens a tab of the main frame with the caption for the act instance and makes the caller's
    // window in it: make gets the tab's host window and answers the window it made there as a
    // child of the host (null: it failed, and the tab is closed). The tab then keeps that window
    // at its client size and passes it messages 0x1400-0x23FF and commands. While a tab of the
    // act instance (id above 0) with the same page key is open (one act instance opens a page per
    // sheet, say), that tab is activated and its window answered; make is not called. Null when
    // there is no main frame. Headless: null, make not called.
    virtual HWND OpenChildFrame(const wchar_t* caption, int actInsId, const wchar_t* pageKey,
                                const std::function<HWND(HWND host)>& make) {
        (void)caption, (void)actInsId, (void)pageKey, (void)make;
        return nullptr;
    }
};

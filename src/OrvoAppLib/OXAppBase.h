// COXAppBase: the application object without any window. It holds the three parameter stores,
// the five registries, the application's folder, name, version and build date, and reaches the
// screen only through a GUI host (IGuiHost): the one set with SetGuiHost, else a process-wide
// headless host.
//
// Construction stores the object in gOXWinApp, so GetAppInterface() answers it at once;
// destruction releases the database accessors it holds and clears gOXWinApp and the common
// library's accessor caches where they still point at this object or its accessors.
//
// Background tasks run on threads of their own, which the object records: WaitForXLongTasks
// waits for them, and ExitInstance and the destructor call it. A class that overrides
// DoHandleXLongTask calls WaitForXLongTasks in its own destructor.
//
// Thread safety: created and destroyed on one thread; every operation may be called from any
// thread, but the main-frame link and the drag belong to the GUI thread, apart from
// ShowPopupMesage and PostMDIMainFrameHandle, which only post to the frame. The user store, the
// run-time store (taken in that order when both are needed), the system store, the registries
// and the act-instance windows each have a lock of their own. The bags handed out by the
// Get...Params operations are not guarded.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoAppLib/OXDraggingContext.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"

class CHttpClient;
class COXMainFrameHandler;
class IDataAccessor;
class ISQLClient;
struct DBCONNINFO;

class COXAppBase : public IOXWinApp {
public:
    COXAppBase();
    ~COXAppBase() override;
    COXAppBase(const COXAppBase&) = delete;
    COXAppBase& operator=(const COXAppBase&) = delete;

    // Parameters.
    void SetAppUserParam(const wchar_t* name, const wchar_t* value) override;
    CString GetAppUserParam(const wchar_t* name, const wchar_t* defaultValue) override;
    COXObject* GetAppUserParams() override;
    CString GetAppSysParam(const wchar_t* name, const wchar_t* defaultValue) override;
    COXObject* GetAppSysParams() override;
    int LoadAppConfigParam() override;
    int WriteAppConfigParam() override;
    CString GetAppRunTimeParam(const wchar_t* name) override;
    void SetAppRunTimeParam(const wchar_t* name, const wchar_t* value) override;
    COXObject* GetAppRunTimeParams() override;

    // Registries.
    CObject* QueryInterface(const wchar_t* name) override;
    int RegisterInterface(const wchar_t* name, CObject* object) override;
    // The names of the registered objects (as their registry keys), in no particular order.
    void GetInterfaceNames(CStringArray& names);
    int RegisterDLLResource(const wchar_t* moduleName, AFX_EXTENSION_MODULE* module) override;
    AFX_EXTENSION_MODULE* QueryDLLResource(const wchar_t* moduleName) override;
    int RegisterRuntimeObj(int classId, CRuntimeClass* runtimeClass) override;
    CObject* CreateRuntimeObj(int classId) override;
    void RegisterGlobalWnd(HWND window, const wchar_t* name) override;
    int GetGlobalWnd(CArray<HWND>& windows, const wchar_t* name) override;
    void RegisterActInstWnd(int actInstId, HWND window) override;
    void UnRegisterActInstWnd(int actInstId, HWND window) override;
    int GetActInstWnd(int actInstId, CArray<HWND>& windows) override;

    // Acts and background tasks.
    CString ActInvoke(int actInstId, const wchar_t* contextXml) override;
    int AssignNewXLongTask(UINT type, const wchar_t* text1, const wchar_t* text2) override;
    void SetSysInfoContext(CString& name, CStringArray& texts) override;
    int HandleActInstIDs(const wchar_t* actInstIds, COXObject* args, ISysActInstContext* caller,
                         const wchar_t* contextName) override;
    CString BuildCurrentContext(COXObject* args, ISysActInst* actInst, ISysActInstContext* caller,
                                const wchar_t* contextName) override;

    // Windows. With a main frame attached: its view's window (null without a view); without one,
    // the GUI host's main window.
    HWND GetMainWindow() override;
    CWinApp* GetGlobalWinApp() override;
    void PostMDIMainFrameHandle(const wchar_t* actInstIds, COXObject* args) override;
    CFrameWnd* CreateFrameDirect(HINSTANCE module, UINT resourceId, CRuntimeClass* frameClass,
                                 const wchar_t* contextXml) override;
    CWnd* CreateFrameDockBar(HINSTANCE module, CRuntimeClass* barClass, const wchar_t* caption,
                             DWORD dockStyle, CRect* rect, const wchar_t* text) override;
    int RegisterDocument(const wchar_t* name, HINSTANCE module, CMultiDocTemplate* docTemplate,
                         UINT flags) override;
    CView* NewDocument(const wchar_t* name, const wchar_t* text) override;
    void ShowXPopupMenu(int menuId, MENUCONTEXT& context, CPoint point, HWND owner) override;
    void ShowXPopupMenu(HMENU menu, CPoint point, HWND owner) override;
    void ShowPopupMesage(const wchar_t* text) override;
    void ChangeAppLookStyle(int style) override;
    int IsDraggingTarget(int contextId) override;
    int IsDraggingObject(int contextId, CWnd* window) override;
    int StartObjectDragging(_tagOBJDRAGGINGCONTEXT& context) override;
    int EndObjectDragging() override;
    CImageList* GetDraggingImages() override;
    _tagOBJDRAGGINGCONTEXT* GetDraggingContext() override;

    // The application itself.
    CString GetAppUpdateURL() override;
    CString GetAppFilePath() override;
    CString GetAppFileName() override;
    CString GetAppVersion() override;
    CString GetAppBuildDate() override;
    IGuiHost* GetGuiHost() override;

    // The user parameter read as an integer: defaultValue (as decimal text) is the default of the
    // text form; text that is no number reads 0.
    virtual int GetAppUserParam(const wchar_t* name, int defaultValue);
    // The connection record of the configuration or user-data database from the run-time
    // parameters "Cfg..." or "User..."; 1 when it is usable.
    virtual int GetConfigDBConnInfo(DBCONNINFO& info);
    virtual int GetUserDataConnInfo(DBCONNINFO& info);
    // Create, register ("GUID_APPCFGACCESSOR", "GUID_USERDATAACCESSOR") and connect the accessors.
    // An unusable user-data record connects nothing and answers 1.
    virtual int ConnectAppConfigDB();
    virtual int ConnectAppUserDatDB();
    // The folders applog, appdat and update, and the run-time parameters of the two databases.
    virtual int InitAppFilePath();
    // Empties and opens the application and SQL logs in applog.
    virtual int StartAppAmLogFile();
    // The log levels from "APPLOGLEVEL" and "SQLLOGLEVEL" (outside 1-3: off).
    virtual int ResetAppAmLogLevel();
    // The tables and version rows of the user-data database, and its upgrade scripts.
    virtual int InitAppUserData();
    virtual int LoadLanguagePackage();
    // 1.
    virtual int SaveLanguagePackage();
    // The system parameters from SYSAPPPARAM; 0 without an SQL client or when the read fails.
    virtual int LoadSysConfigParam();
    // 1 when "ENABLEUPDATE" (default "1") is true and "update/toupdatefiles.txt" of the
    // application folder holds a line: downloaded files wait to be applied.
    virtual int CheckAppIsUpdated();
    // Loads the module list's libraries and calls their "InitApplicationModule".
    virtual int InitApplicationModule();
    // Loads the modules of SYSAPPMODULE not loaded yet (names compared without letter case).
    virtual int InitApplicationExtModule();
    // "OnAfterAppLoadAllModule" and "ApplicationExiting" of every loaded module; 1.
    virtual int InitAfterAppLoadAllModule();
    virtual int ExitApplicationModule();
    virtual void ApplicationExcerptionExit(const wchar_t* text1, const wchar_t* text2);
    // The plain context of an act instance: its own context, "CTX_WinApp", params as arguments.
    virtual CString BuildCurrentContext(COXObject* params, ISysActInst* actInst);

    // Start-up and exit without windows: 1 when every step passed; ExitInstance answers 0.
    virtual int InitInstance();
    virtual int ExitInstance();
    // 1 when another application object holds the lock of this application folder and name;
    // the lock is held until this object is destroyed. InitInstance asks it first of all.
    virtual int IsHasSameAppInstance();
    // Whether a start of this process was refused because another instance runs on its folder.
    static bool WasSecondStartRefused();
    // Whether the user of this process cancelled the logon: the start ends, which is no failure.
    static bool WasLogonCancelled();
    // Asks for the program to start again once it has exited (a language change); the request is
    // process-wide, so it outlives the application object. Thread-safe. With logonAgain (a log-off)
    // the new start asks who logs on, even where one user would be logged on without asking.
    static void RequestRestart(bool logonAgain = false);
    static bool IsRestartRequested();
    static bool IsLogonAgainRequested();
    // Starts the program again in this process with the same arguments and application folder:
    // called after the application object is gone (its lock released, its databases closed).
    // Every descriptor above stderr is closed on the way; a log-off's restart passes
    // ORVO_LOGON_AGAIN=1 to the new start. Answers only when the exec failed: errno.
    static int RestartProgram(char* const argv[]);
    // The workspace step of start-up: the user's look style ("APPSKINSTYLE", else the system's,
    // stored as the user's) applied; 1.
    virtual int InitBCGPWorkSpaceParam();

    // ---- Background tasks, splash and logon acts (OXAppBaseTasks.cpp).
    // The thread procedure of a task: runs the record's task and deletes the record; 0.
    static UINT HandleXLongTask(LPVOID record);
    // The body of a task: type 1 the update check, type 3 the splash act, others nothing; 1.
    virtual int DoHandleXLongTask(UINT type, const wchar_t* text1, const wchar_t* text2);
    // Waits for every task thread started so far (a task calling it waits for the others).
    void WaitForXLongTasks();
    // With "SHOWSPLASHWND" true and "APPSPLASHWND" above 0, the splash act as task 3; 1.
    virtual int ShowAppSplashWnd();
    // Runs the splash act "APPSPLASHWND" with the application's context; 1.
    virtual int DoShowAppSplashWnd(const wchar_t* text);
    // First, enabled users without a password get one (COXFirstStartPassword; refused or
    // cancelled: 0 with a box), and with "AppDBConnMthd" 0 and exactly one enabled user in
    // SYSUSER that user is logged on through IPowerClient::LogonLocalUser (1, or 0 when refused),
    // unless the start follows a log-off (ORVO_LOGON_AGAIN set, removed once read).
    // Else the logon act "LOGONDIALOG" when "SHOWLOGONDIALOG" is true: its "PAM_RESULT", 0 for an
    // empty or error answer, and 0 when the act instance cannot be found; 1 without a logon. A
    // host that answers the logon (IGuiHost::AnswerLogon) hands the act "PAM_LOGONNAME" and
    // "PAM_LOGONPSWD"; its logon dialog cancelled: 0, and WasLogonCancelled answers true.
    virtual int ShowAppLogonDialog();

    // ---- Update check and updater launch (OXAppBaseUpdate.cpp).
    // The update check of a task: fetches the update document over HTTPS and starts the updater
    // for the entries kept; 1 when the updater started. paramsXml is a bag with "PAM_NOTIFYMSG".
    virtual int DoCheckAppVersionUpdated(const wchar_t* paramsXml);
    // Starts "OrvoRenew" of the application folder in a session of its own with the command text
    // as its one argument; 1 when it started, never waited for.
    virtual int DoAutoUpdateFile(const wchar_t* commandText);

    // ---- Main frame and dragging (OXAppBaseFrame.cpp).
    // Asks the GUI host for the main frame (it attaches its own handler); when the host has no
    // windows (-1), creates a main-frame handler without a view, owned by the application, and
    // attaches it. 1, 0 when the host's frame failed.
    virtual int CreateMDIMainFrame(UINT resourceId);
    // Attaches a frame made elsewhere (not owned); null detaches. A frame created by
    // CreateMDIMainFrame is destroyed when another one is attached.
    void AttachMainFrame(COXMainFrameHandler* frame);
    // The attached frame, or null.
    COXMainFrameHandler* GetMainFrame();
    // Called by QuitMainApp before the frame closes; does nothing.
    virtual void BeforeQuitAppalition();
    // What QuitMainApp's question adds about work going on (what exiting does to it); empty here.
    virtual CString GetExitWorkNote();
    // A copy of the run-time parameters taken under their lock.
    COXObject CopyRunTimeParams();
    // A copy of the system parameters, and a system parameter set, under their lock.
    COXObject CopySysParams();
    void SetAppSysParam(const wchar_t* name, const wchar_t* value);

    // The class-library application part that GetGlobalWinApp answers (the wx application's);
    // null: none. Not owned.
    void SetGlobalWinApp(CWinApp* winApp);
    // The current look style; -1 until ChangeAppLookStyle first applies one.
    int GetLookStyle() const { return m_nLookStyle.load(); }

    // Uses host from now on; null returns to the headless host. Not owned; it must outlive its use.
    void SetGuiHost(IGuiHost* host);
    // The names of the module libraries in load order; the program fills it before start-up.
    CStringArray& GetModuleList();

protected:
    CString m_strAppPath;
    CString m_strAppName;
    CString m_strBuildDate;
    CString m_strBuildTime;
    CString m_strConfigDBPath;
    // Released by the destructor.
    IDataAccessor* m_pConfigAccessor = nullptr;
    IDataAccessor* m_pUserDataAccessor = nullptr;
    CStringArray m_moduleList;
    CWinApp* m_pWinApp = nullptr;

    // Nonzero: IsHasSameAppInstance tests the lock.
    int m_bCheckSameInstance = 1;
    // Whether an ini-kept parameter's row takes the value in use (the parameter page shows the
    // rows); off where the rows are the settings themselves (the communication server).
    bool m_storeParamsInUse = true;

private:
    friend class COXConfigCheck;  // loads act modules as act invocation does
    // Makes or updates the configuration database from the shipped scripts ("config/cfgdb" in the
    // application folder; none: nothing); 0 with the reason.
    int SeedConfigDatabase(CString& error);
    // Fills info from the run-time parameters named prefix + field; 1 when usable.
    int FillConnInfo(const wchar_t* prefix, DBCONNINFO& info);
    // Creates, registers and connects an accessor; log: write the config database's lines.
    int ConnectAccessor(IDataAccessor*& accessor, const wchar_t* name, bool config);
    // Runs the scripts of "INITUSERDATA" on the user-data database; 0 at the first that fails.
    int RunUserDataScripts(ISQLClient& client);
    // Loads a module library by its listed name (inside the application folder); null when it
    // does not load, with the loader's text in reason (may be null).
    void* LoadModuleLibrary(const CString& name, CString* reason);
    // LoadModuleLibrary for start-up: a library that does not load gets the error line (and
    // the loader's text as a debug line).
    void* LoadStartupModule(const CString& name);
    // The refusal of an act instance's permission ("ID_HASNOPOWER_RUNACTINST"), and its box.
    static CString RefusalText(const CString& instName);
    void ShowPowerRefusal(const CString& instName);
    // Calls export of the loaded module name; 0 when it threw.
    int CallLoadedModule(const CString& name, const char* exportName, bool withApp);
    // Fetches the update document (empty page when the download fails); 0 when exit has begun.
    int FetchUpdateDocument(const CString& address, CString& page);
    // The updater's command text: title, name, versions, the file lines, then the captions.
    CString BuildUpdateCommand(const CString& newVersion, const CStringArray& fileLines);
    // Shows the text of the language id as a popup when notify is set.
    void NotifyUpdateText(int notify, const wchar_t* id, const wchar_t* defaultText);
    // Joins the task threads that have finished.
    void JoinFinishedTasks();
    // Marks the start of exit and stops the downloads of running update checks, so that waiting
    // for the tasks does not wait for a slow server.
    void BeginExit();
    // The DES key of "DATAENCRYPT" values.
    CString DataEncryptKey();
    // The window of a registry entry's decimal text.
    static HWND WindowFromText(const CString& text);

    CMutex m_userLock ACQUIRED_BEFORE(m_runTimeLock);
    COXObject m_userParams GUARDED_BY(m_userLock);
    CMutex m_sysLock;
    COXObject m_sysParams GUARDED_BY(m_sysLock);
    CMutex m_runTimeLock;
    COXObject m_runTimeParams GUARDED_BY(m_runTimeLock);
    CCriticalSection m_versionLock;
    CString m_strVersion GUARDED_BY(m_versionLock);

    CCriticalSection m_registryLock;
    std::unordered_map<CString, CObject*> m_interfaces GUARDED_BY(m_registryLock);
    std::unordered_map<CString, AFX_EXTENSION_MODULE*> m_dllResources GUARDED_BY(m_registryLock);
    std::map<int, CRuntimeClass*> m_runtimeClasses GUARDED_BY(m_registryLock);
    std::map<CString, CString> m_globalWindows GUARDED_BY(m_registryLock);

    CMutex m_actInstWndLock;
    std::map<int, std::vector<HWND>> m_actInstWindows GUARDED_BY(m_actInstWndLock);

    std::atomic<IGuiHost*> m_pGuiHost{nullptr};

    struct TaskThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    CMutex m_taskLock;
    std::list<TaskThread> m_tasks GUARDED_BY(m_taskLock);
    // Set when exit has begun: no task starts afterwards.
    std::atomic<bool> m_bExiting{false};
    // The HTTP clients of the update checks now running.
    std::set<CHttpClient*> m_updateClients GUARDED_BY(m_taskLock);

    // Held while the frame is attached, detached or posted to.
    CMutex m_frameLock;
    COXMainFrameHandler* m_pFrame GUARDED_BY(m_frameLock) = nullptr;
    std::unique_ptr<COXMainFrameHandler> m_ownedFrame;
    // The current look style, -1 at first.
    std::atomic<int> m_nLookStyle{-1};
    // The drag in progress (GUI thread).
    _tagOBJDRAGGINGCONTEXT m_dragContext;
    // The single-instance lock file; -1 while none is held.
    int m_lockFd = -1;
};

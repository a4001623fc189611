// IOXWinApp: the application interface, implemented by the application object. Modules reach it
// through GetAppInterface() of the common library and never see the application class itself.
//
// Parameters: three bags (system, user and run-time) whose keys the application upper-cases. The
// user and run-time stores are locked by the application; the bags handed out by the Get...Params
// operations are not, and belong to the application.
// Registries: service objects by name, module records by module name, classes by id, named
// windows and the windows of act instances. Registered objects are not owned by the application.
// Windows travel as HWND; the GUI host (IGuiHost) decides what a live window is.
// Operations that need the screen answer neutrally (nothing, null, 0) in the headless core.
// No exception leaves an operation.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/Resource.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CObject;
class COXObject;
class IGuiHost;
class ISysActInst;
class ISysActInstContext;
// Defined by the GUI layer.
class CWinApp;
class CFrameWnd;
class CWnd;
class CView;
class CMultiDocTemplate;
class CImageList;
struct MENUCONTEXT;
struct _tagOBJDRAGGINGCONTEXT;

class IOXWinApp {
public:
    virtual ~IOXWinApp();

    // Stores the user parameter, then sets the run-time parameter of the same name to the value.
    virtual void SetAppUserParam(const wchar_t* name, const wchar_t* value) = 0;
    // The stored user parameter; a missing one is stored with defaultValue, which is returned.
    virtual CString GetAppUserParam(const wchar_t* name, const wchar_t* defaultValue) = 0;
    // The user store itself.
    virtual COXObject* GetAppUserParams() = 0;
    // The stored system parameter; a missing one is stored with defaultValue, which is returned.
    virtual CString GetAppSysParam(const wchar_t* name, const wchar_t* defaultValue) = 0;
    // The system store itself.
    virtual COXObject* GetAppSysParams() = 0;
    // Loads the user parameters from the configuration database and the ini file; 1 on success.
    virtual int LoadAppConfigParam() = 0;
    // Rewrites the application's ini file from the user parameters; 1 on success.
    virtual int WriteAppConfigParam() = 0;
    // The run-time parameter; a missing one is inserted with empty text, which is returned.
    virtual CString GetAppRunTimeParam(const wchar_t* name) = 0;
    // Inserts or overwrites the run-time parameter.
    virtual void SetAppRunTimeParam(const wchar_t* name, const wchar_t* value) = 0;
    // The run-time store itself.
    virtual COXObject* GetAppRunTimeParams() = 0;
    // The object registered under the upper-cased name, or null. Not owned by the caller.
    virtual CObject* QueryInterface(const wchar_t* name) = 0;
    // Stores or replaces the object under the upper-cased name; returns 1. Not owned.
    virtual int RegisterInterface(const wchar_t* name, CObject* object) = 0;
    // The same pair for module records.
    virtual int RegisterDLLResource(const wchar_t* moduleName, AFX_EXTENSION_MODULE* module) = 0;
    virtual AFX_EXTENSION_MODULE* QueryDLLResource(const wchar_t* moduleName) = 0;
    // Stores or replaces the class of the id; returns 1. The record is not owned.
    virtual int RegisterRuntimeObj(int classId, CRuntimeClass* runtimeClass) = 0;
    // A new object of the id's class, owned by the caller; null for an unregistered id and when
    // the creation throws.
    virtual CObject* CreateRuntimeObj(int classId) = 0;
    // Runs one act instance; its answer text, empty on every failure.
    virtual CString ActInvoke(int actInstId, const wchar_t* contextXml) = 0;
    // Runs a background task on a thread of its own; nonzero when it was started.
    virtual int AssignNewXLongTask(UINT type, const wchar_t* text1, const wchar_t* text2) = 0;
    // A diagnostic hook; does nothing.
    virtual void SetSysInfoContext(CString& name, CStringArray& texts) = 0;
    // Stores or replaces the named window (the name is kept as given).
    virtual void RegisterGlobalWnd(HWND window, const wchar_t* name) = 0;
    // Drops the entries whose window is gone, then appends the window of the entry of exactly
    // that name, or every window for an empty name; answers the list's size afterwards.
    virtual int GetGlobalWnd(CArray<HWND>& windows, const wchar_t* name) = 0;
    // Adds the window to the act instance's list unless it is there already.
    virtual void RegisterActInstWnd(int actInstId, HWND window) = 0;
    // Removes the window from the act instance's list; unknown pairs change nothing.
    virtual void UnRegisterActInstWnd(int actInstId, HWND window) = 0;
    // Appends the act instance's windows in registration order; answers the list's size afterwards.
    virtual int GetActInstWnd(int actInstId, CArray<HWND>& windows) = 0;
    // The main window, or null while there is none.
    virtual HWND GetMainWindow() = 0;
    // The class-library application part; null in the headless core.
    virtual CWinApp* GetGlobalWinApp() = 0;
    // Has the main frame run the listed act instances on the GUI thread with a copy of args.
    virtual void PostMDIMainFrameHandle(const wchar_t* actInstIds, COXObject* args) = 0;
    // Runs the comma list of act instances; 1.
    virtual int HandleActInstIDs(const wchar_t* actInstIds, COXObject* args, ISysActInstContext* caller,
                                 const wchar_t* contextName) = 0;
    // The context document of a call; empty when no context can be made.
    virtual CString BuildCurrentContext(COXObject* args, ISysActInst* actInst, ISysActInstContext* caller,
                                        const wchar_t* contextName) = 0;
    virtual CFrameWnd* CreateFrameDirect(HINSTANCE module, UINT resourceId, CRuntimeClass* frameClass,
                                         const wchar_t* contextXml) = 0;
    virtual CWnd* CreateFrameDockBar(HINSTANCE module, CRuntimeClass* barClass, const wchar_t* caption,
                                     DWORD dockStyle, CRect* rect, const wchar_t* text) = 0;
    // Document templates are not kept: 0.
    virtual int RegisterDocument(const wchar_t* name, HINSTANCE module, CMultiDocTemplate* docTemplate,
                                 UINT flags) = 0;
    // Null.
    virtual CView* NewDocument(const wchar_t* name, const wchar_t* text) = 0;
    // A popup menu built from the menu's metadata, shown at the point.
    virtual void ShowXPopupMenu(int menuId, MENUCONTEXT& context, CPoint point, HWND owner) = 0;
    // Tracks a ready menu at the point.
    virtual void ShowXPopupMenu(HMENU menu, CPoint point, HWND owner) = 0;
    virtual void ShowPopupMesage(const wchar_t* text) = 0;
    virtual void ChangeAppLookStyle(int style) = 0;
    // The system parameter "APPUPDATEURL", empty by default.
    virtual CString GetAppUpdateURL() = 0;
    // The application folder, without a trailing '/'.
    virtual CString GetAppFilePath() = 0;
    // The application name: the program's file title.
    virtual CString GetAppFileName() = 0;
    // The system parameter "APPVERSION", read while the cached version is empty.
    virtual CString GetAppVersion() = 0;
    // The framework library's compile date as "%Y-%m-%d".
    virtual CString GetAppBuildDate() = 0;
    virtual int IsDraggingTarget(int contextId) = 0;
    virtual int IsDraggingObject(int contextId, CWnd* window) = 0;
    virtual int StartObjectDragging(_tagOBJDRAGGINGCONTEXT& context) = 0;
    virtual int EndObjectDragging() = 0;
    virtual CImageList* GetDraggingImages() = 0;
    virtual _tagOBJDRAGGINGCONTEXT* GetDraggingContext() = 0;
    // The host that shows windows and boxes; never null.
    virtual IGuiHost* GetGuiHost() = 0;
};

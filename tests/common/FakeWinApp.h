// A test double of the application object: its parameter stores and name registry, with the
// application's rules (keys upper-cased, missing user and system parameters stored with the
// default, run-time parameters read with operator[]). Every other operation answers neutrally.
// Set it as gOXWinApp for a test and reset gOXWinApp to null afterwards.
#pragma once

#include <unordered_map>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"

// A host without windows that answers every box with IDOK.
class NullGuiHost : public IGuiHost {
public:
    HWND GetMainWindow() override { return nullptr; }
    int IsWindow(HWND) override { return 0; }
    // The style is ignored, so a Yes/No box gets IDOK (1) as well, which is neither IDYES (6) nor
    // IDNO (7). Code that compares the answer with IDYES therefore takes its other branch.
    int MessageBox(HWND, const wchar_t*, const wchar_t*, unsigned int) override { return IDOK; }
};

// Keeps its state in public members, so a test can fill the bags and the registry before the code
// under test runs and inspect them afterwards without going through the interface. Nothing here
// takes a lock; use from several threads needs ordering by the test.
class FakeWinApp : public IOXWinApp {
public:
    void SetAppUserParam(const wchar_t* name, const wchar_t* value) override {
        // A user parameter lands in two bags: after setting "A" to "1", both the user bag and the
        // run-time bag hold "1". The reverse does not hold, since SetAppRunTimeParam leaves the
        // user bag alone.
        user.SetAt(name, value);
        SetAppRunTimeParam(name, value);
    }
    CString GetAppUserParam(const wchar_t* name, const wchar_t* defaultValue) override {
        // A default stored by this read goes into the user bag only; unlike SetAppUserParam, it is
        // not copied to the run-time bag.
        return StoredOrDefault(user, name, defaultValue);
    }
    // Hands out the live bag, not a copy. Writing through the pointer skips the run-time copy that
    // SetAppUserParam makes, and the pointer is valid only as long as this object.
    COXObject* GetAppUserParams() override { return &user; }
    CString GetAppSysParam(const wchar_t* name, const wchar_t* defaultValue) override {
        return StoredOrDefault(sys, name, defaultValue);
    }
    // There is no setter for single system parameters, so a test presets them through this pointer
    // or the sys member.
    COXObject* GetAppSysParams() override { return &sys; }
    int LoadAppConfigParam() override { return 0; }
    int WriteAppConfigParam() override { return 0; }
    // Takes no default and bypasses StoredOrDefault, so what a missing name gives is decided by
    // the bag's operator[] alone.
    CString GetAppRunTimeParam(const wchar_t* name) override { return runTime[name]; }
    void SetAppRunTimeParam(const wchar_t* name, const wchar_t* value) override {
        runTime.SetAt(name, value);
    }
    COXObject* GetAppRunTimeParams() override { return &runTime; }
    CObject* QueryInterface(const wchar_t* name) override {
        // The name goes through MakeKey here and in RegisterInterface, so both sides agree on the
        // key whatever case the caller used. Using find keeps a failed query from adding an empty
        // entry to the registry.
        auto it = registry.find(COXObject::MakeKey(name));
        return it == registry.end() ? nullptr : it->second;
    }
    int RegisterInterface(const wchar_t* name, CObject* object) override {
        // A second registration under the same key replaces the first and still answers 1. Only
        // the pointer is kept: the registry never deletes the object, so whoever registered it
        // must keep it alive while it can be queried.
        registry[COXObject::MakeKey(name)] = object;
        return 1;
    }
    int RegisterDLLResource(const wchar_t*, AFX_EXTENSION_MODULE*) override { return 0; }
    AFX_EXTENSION_MODULE* QueryDLLResource(const wchar_t*) override { return nullptr; }
    int RegisterRuntimeObj(int, CRuntimeClass*) override { return 0; }
    CObject* CreateRuntimeObj(int) override { return nullptr; }
    CString ActInvoke(int, const wchar_t*) override { return CString(); }
    int AssignNewXLongTask(UINT, const wchar_t*, const wchar_t*) override { return 0; }
    void SetSysInfoContext(CString&, CStringArray&) override {}
    void RegisterGlobalWnd(HWND, const wchar_t*) override {}
    int GetGlobalWnd(CArray<HWND>& windows, const wchar_t*) override {
        // The array is left as it came and its own size is answered: an empty one gives 0, one
        // that already holds two handles gives 2. GetActInstWnd does the same.
        return static_cast<int>(windows.GetSize());
    }
    void RegisterActInstWnd(int, HWND) override {}
    void UnRegisterActInstWnd(int, HWND) override {}
    int GetActInstWnd(int, CArray<HWND>& windows) override { return static_cast<int>(windows.GetSize()); }
    HWND GetMainWindow() override { return nullptr; }
    CWinApp* GetGlobalWinApp() override { return nullptr; }
    void PostMDIMainFrameHandle(const wchar_t*, COXObject*) override {}
    int HandleActInstIDs(const wchar_t*, COXObject*, ISysActInstContext*, const wchar_t*) override {
        return 0;
    }
    CString BuildCurrentContext(COXObject*, ISysActInst*, ISysActInstContext*, const wchar_t*) override {
        return CString();
    }
    CFrameWnd* CreateFrameDirect(HINSTANCE, UINT, CRuntimeClass*, const wchar_t*) override { return nullptr; }
    CWnd* CreateFrameDockBar(HINSTANCE, CRuntimeClass*, const wchar_t*, DWORD, CRect*,
                             const wchar_t*) override {
        return nullptr;
    }
    int RegisterDocument(const wchar_t*, HINSTANCE, CMultiDocTemplate*, UINT) override { return 0; }
    CView* NewDocument(const wchar_t*, const wchar_t*) override { return nullptr; }
    void ShowXPopupMenu(int, MENUCONTEXT&, CPoint, HWND) override {}
    void ShowXPopupMenu(HMENU, CPoint, HWND) override {}
    void ShowPopupMesage(const wchar_t*) override {}
    void ChangeAppLookStyle(int) override {}
    CString GetAppUpdateURL() override { return CString(); }
    CString GetAppFilePath() override { return CString(); }
    CString GetAppFileName() override { return CString(); }
    CString GetAppVersion() override { return CString(); }
    CString GetAppBuildDate() override { return CString(); }
    int IsDraggingTarget(int) override { return 0; }
    int IsDraggingObject(int, CWnd*) override { return 0; }
    int StartObjectDragging(_tagOBJDRAGGINGCONTEXT&) override { return 0; }
    int EndObjectDragging() override { return 0; }
    CImageList* GetDraggingImages() override { return nullptr; }
    _tagOBJDRAGGINGCONTEXT* GetDraggingContext() override { return nullptr; }
    // Never null, so callers can show boxes without a check; the host lives inside this object and
    // ends with it.
    IGuiHost* GetGuiHost() override { return &guiHost; }

    COXObject user;
    COXObject sys;
    COXObject runTime;
    // Keys are MakeKey results, so a test that reads the map directly must make its key the same
    // way.
    std::unordered_map<CString, CObject*> registry;
    NullGuiHost guiHost;

private:
    // Shared by the user and system getters; the bag comes by reference because a miss changes it.
    // The first default wins: on an empty bag, asking for "Depth" with default "3" stores and
    // returns "3", and asking again with default "5" still returns "3".
    static CString StoredOrDefault(COXObject& bag, const wchar_t* name, const wchar_t* defaultValue) {
        CString value;
        if (bag.Lookup(name, value))
            return value;
        bag.SetAt(name, defaultValue);
        return defaultValue;
    }
};

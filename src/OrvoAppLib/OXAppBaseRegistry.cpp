// The five registries of the application object.
#include <cwchar>
#include <utility>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"

// Keeps the lookup tables of the application object: interfaces, extension modules, runtime
// classes and global windows under m_registryLock, and the windows of each act instance under
// m_actInstWndLock. Registering a known key again replaces its entry, while act instance windows
// collect in a list without duplicates. Interface and module names pass through MakeKey both when
// stored and when sought, so the two sides agree. Pointers are stored as given, and nothing here
// deletes them. Host calls and object creation run with the lock released.
CObject* COXAppBase::QueryInterface(const wchar_t* name) {
    ScopedLock<CCriticalSection> lock(m_registryLock);
    auto it = m_interfaces.find(COXObject::MakeKey(name));
    return it == m_interfaces.end() ? nullptr : it->second;
}

int COXAppBase::RegisterInterface(const wchar_t* name, CObject* object) {
    ScopedLock<CCriticalSection> lock(m_registryLock);
    m_interfaces[COXObject::MakeKey(name)] = object;
    return 1;
}

void COXAppBase::GetInterfaceNames(CStringArray& names) {
    ScopedLock<CCriticalSection> lock(m_registryLock);
    for (const auto& entry : m_interfaces) {
        // A name registered with null stays in the map but is not listed, as QueryInterface
        // answers null for it anyway.
        if (entry.second)
            names.Add(entry.first);
    }
}

int COXAppBase::RegisterDLLResource(const wchar_t* moduleName, AFX_EXTENSION_MODULE* module) {
    ScopedLock<CCriticalSection> lock(m_registryLock);
    m_dllResources[COXObject::MakeKey(moduleName)] = module;
    return 1;
}

AFX_EXTENSION_MODULE* COXAppBase::QueryDLLResource(const wchar_t* moduleName) {
    ScopedLock<CCriticalSection> lock(m_registryLock);
    auto it = m_dllResources.find(COXObject::MakeKey(moduleName));
    return it == m_dllResources.end() ? nullptr : it->second;
}

int COXAppBase::RegisterRuntimeObj(int classId, CRuntimeClass* runtimeClass) {
    ScopedLock<CCriticalSection> lock(m_registryLock);
    m_runtimeClasses[classId] = runtimeClass;
    return 1;
}

CObject* COXAppBase::CreateRuntimeObj(int classId) {
    CRuntimeClass* runtimeClass = nullptr;
    {
        ScopedLock<CCriticalSection> lock(m_registryLock);
        auto it = m_runtimeClasses.find(classId);
        if (it != m_runtimeClasses.end())
            runtimeClass = it->second;
    }
    // An unknown id and an id registered with a null class both end here, without a log line.
    if (!runtimeClass)
        return nullptr;
    // The creation runs without the lock: a constructor may use the registries itself.
    try {
        return runtimeClass->CreateObject();
    } catch (...) {
        g_AppLogger.LogError(L"Create object of class id %d failed", classId);
        return nullptr;
    }
}

// Reverses the decimal text made by RegisterGlobalWnd: "4660" becomes the handle 0x1234. Text that
// does not start with a number gives a null handle.
HWND COXAppBase::WindowFromText(const CString& text) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(text.GetString(), nullptr, 10)));
}

void COXAppBase::RegisterGlobalWnd(HWND window, const wchar_t* name) {
    CString text;
    text.Format(L"%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    ScopedLock<CCriticalSection> lock(m_registryLock);
    // A null name is stored under the empty key. GetGlobalWnd reads an empty name as "all
    // windows", so such an entry is returned only as part of the full list.
    m_globalWindows[CString(name ? name : L"")] = text;
}

int COXAppBase::GetGlobalWnd(CArray<HWND>& windows, const wchar_t* name) {
    // Liveness is asked of the host without the lock (a host may wait for the GUI thread); an
    // entry is dropped only when it still names the window found dead.
    std::vector<std::pair<CString, CString>> entries;
    {
        ScopedLock<CCriticalSection> lock(m_registryLock);
        entries.assign(m_globalWindows.begin(), m_globalWindows.end());
    }
    IGuiHost* host = GetGuiHost();
    std::vector<std::pair<CString, CString>> dead;
    for (const auto& entry : entries) {
        if (!host->IsWindow(WindowFromText(entry.second)))
            dead.push_back(entry);
    }
    CString wanted(name ? name : L"");
    ScopedLock<CCriticalSection> lock(m_registryLock);
    for (const auto& entry : dead) {
        // If a name was found dead with "100" but has been registered again as "200" in the
        // meantime, the texts differ and the new entry stays.
        auto it = m_globalWindows.find(entry.first);
        if (it != m_globalWindows.end() && it->second == entry.second)
            m_globalWindows.erase(it);
    }
    if (wanted.IsEmpty()) {
        for (const auto& entry : m_globalWindows)
            windows.Add(WindowFromText(entry.second));
    } else {
        auto it = m_globalWindows.find(wanted);
        if (it != m_globalWindows.end())
            windows.Add(WindowFromText(it->second));
    }
    // The count covers what the caller's array already held: two old entries and one found window
    // give 3.
    return static_cast<int>(windows.GetSize());
}

void COXAppBase::RegisterActInstWnd(int actInstId, HWND window) {
    ScopedLock<CMutex> lock(m_actInstWndLock);
    std::vector<HWND>& list = m_actInstWindows[actInstId];
    for (HWND known : list) {
        if (known == window)
            return;
    }
    list.push_back(window);
}

void COXAppBase::UnRegisterActInstWnd(int actInstId, HWND window) {
    ScopedLock<CMutex> lock(m_actInstWndLock);
    auto it = m_actInstWindows.find(actInstId);
    if (it == m_actInstWindows.end())
        return;
    // An emptied list stays in the map; GetActInstWnd then adds nothing for that id.
    std::erase(it->second, window);
}

// Unlike GetGlobalWnd, this does not ask whether the windows still exist; an entry stays until
// UnRegisterActInstWnd removes it.
int COXAppBase::GetActInstWnd(int actInstId, CArray<HWND>& windows) {
    ScopedLock<CMutex> lock(m_actInstWndLock);
    auto it = m_actInstWindows.find(actInstId);
    if (it != m_actInstWindows.end()) {
        for (HWND window : it->second)
            windows.Add(window);
    }
    return static_cast<int>(windows.GetSize());
}

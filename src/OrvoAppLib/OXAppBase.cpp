/*
 * Holds the window-free part of the application object: three parameter stores, each behind its
 * own lock, and the facts fixed at construction, such as folder, name and build date. The
 * constructor publishes the object through gOXWinApp, and the destructor takes it back once
 * background tasks have ended and the frame is detached. Reads that name a default go through one
 * helper that also writes, so a lookup can change a store. Callers always get a GUI host, because
 * a shared headless one stands in while none is set.
 */
#include "OrvoAppLib/OXAppBase.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "OrvoAppLib/OXHeadlessGuiHost.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/IDataAccessor.h"

namespace {

// "Mmm dd yyyy" of __DATE__ as "%Y-%m-%d", by a fixed month table (no locale).
CString BuildDateFromCompiler(const char* date) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        if (std::char_traits<char>::compare(date, months[i], 3) == 0)
            month = i + 1;
    }
    // __DATE__ pads a one-digit day with a space: "Mar  5 2024" has a blank at index 4, so the day
    // is 0 * 10 + 5 and the result "2024-03-05".
    int day = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
    int year = std::atoi(date + 7);
    CString text;
    text.Format(L"%04d-%02d-%02d", year, month, day);
    return text;
}

// The headless host every application uses until one is set.
COXHeadlessGuiHost& ProcessHeadlessHost() {
    static COXHeadlessGuiHost host;
    return host;
}

// Clears cache when it still holds accessor.
void ForgetCachedAccessor(std::atomic<IDataAccessor*>& cache, IDataAccessor* accessor) {
    // A failed exchange overwrites its expected value, so a local copy takes that. A cache already
    // pointing at another accessor stays as it is.
    IDataAccessor* expected = accessor;
    cache.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

// The caches are cleared before Release, so they no longer offer the accessor while it goes away.
// Null is ignored, and the caller's pointer ends null.
void ReleaseAccessor(IDataAccessor*& accessor) {
    if (!accessor)
        return;
    ForgetCachedAccessor(gConfigAccessor, accessor);
    ForgetCachedAccessor(gUserDataAccessor, accessor);
    try {
        accessor->Release();
    } catch (...) {
        // The accessor is gone either way; nothing else to undo.
    }
    accessor = nullptr;
}

CString TextOf(const wchar_t* text) {
    return CString(text ? text : L"");
}

// The value of name in params; a missing one is stored as defaultValue first.
CString ValueOrAdd(COXObject& params, const wchar_t* name, const wchar_t* defaultValue) {
    CString value;
    if (params.Lookup(name, value))
        return value;
    value = TextOf(defaultValue);
    params.SetAt(name, value);
    return value;
}

}  // namespace

COXAppBase::COXAppBase()
    : m_strAppPath(GetAppFolder()),
      m_strAppName(PathRemoveExtension(PathFileName(GetProgramPath()))),
      m_strBuildDate(BuildDateFromCompiler(__DATE__)),
      m_strBuildTime(CString::FromUtf8(__TIME__)) {
    // Stored last, with release order, so a thread that loads the pointer with acquire order sees
    // the members set above.
    gOXWinApp.store(this, std::memory_order_release);
}

COXAppBase::~COXAppBase() {
    // Exit is marked before the wait, so no new task starts and running downloads stop. The tasks
    // must end first because they use the members torn down below.
    BeginExit();
    WaitForXLongTasks();
    EndObjectDragging();
    if (COXMainFrameHandler* frame = GetMainFrame())
        frame->ForgetApplication();
    AttachMainFrame(nullptr);
    m_ownedFrame.reset();
    IOXWinApp* self = this;
    gOXWinApp.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    ReleaseAccessor(m_pConfigAccessor);
    ReleaseAccessor(m_pUserDataAccessor);
    // Closed after the accessors are released, so another instance can't take the lock while this
    // one still holds its databases.
    if (m_lockFd >= 0)
        close(m_lockFd);
}

// ---- Parameters ----

void COXAppBase::SetAppUserParam(const wchar_t* name, const wchar_t* value) {
    // Kept during the nested run-time write, so two concurrent setters leave both stores with the
    // same value. Taking the two locks in the opposite order elsewhere could deadlock.
    ScopedLock<CMutex> lock(m_userLock);
    m_userParams.SetAt(name, TextOf(value));
    SetAppRunTimeParam(name, value);
}

CString COXAppBase::GetAppUserParam(const wchar_t* name, const wchar_t* defaultValue) {
    ScopedLock<CMutex> lock(m_userLock);
    // The first default sticks: asking for a missing name with "5" stores it, and a later call
    // with "7" still gets "5".
    return ValueOrAdd(m_userParams, name, defaultValue);
}

int COXAppBase::GetAppUserParam(const wchar_t* name, int defaultValue) {
    CString text;
    text.Format(L"%d", defaultValue);
    return COXStringHelper::ParseINT(GetAppUserParam(name, text.GetString()));
}

COXObject* COXAppBase::GetAppUserParams() {
    return &m_userParams;
}

CString COXAppBase::GetAppSysParam(const wchar_t* name, const wchar_t* defaultValue) {
    ScopedLock<CMutex> lock(m_sysLock);
    return ValueOrAdd(m_sysParams, name, defaultValue);
}

COXObject* COXAppBase::GetAppSysParams() {
    return &m_sysParams;
}

CString COXAppBase::GetAppRunTimeParam(const wchar_t* name) {
    ScopedLock<CMutex> lock(m_runTimeLock);
    // The index operator inserts a missing name, so even this read needs the lock.
    return m_runTimeParams[name];
}

void COXAppBase::SetAppRunTimeParam(const wchar_t* name, const wchar_t* value) {
    ScopedLock<CMutex> lock(m_runTimeLock);
    m_runTimeParams.SetAt(name, TextOf(value));
}

COXObject* COXAppBase::GetAppRunTimeParams() {
    return &m_runTimeParams;
}

COXObject COXAppBase::CopyRunTimeParams() {
    ScopedLock<CMutex> lock(m_runTimeLock);
    // The copy is made before the lock's destructor runs.
    return m_runTimeParams;
}

// ---- Acts and tasks ----

void COXAppBase::SetSysInfoContext(CString&, CStringArray&) {}

// ---- Windows ----

CWinApp* COXAppBase::GetGlobalWinApp() {
    return m_pWinApp;
}

void COXAppBase::SetGlobalWinApp(CWinApp* winApp) {
    m_pWinApp = winApp;
}

int COXAppBase::RegisterDocument(const wchar_t*, HINSTANCE, CMultiDocTemplate*, UINT) {
    return 0;
}

CView* COXAppBase::NewDocument(const wchar_t*, const wchar_t*) {
    return nullptr;
}

// ---- The application itself ----

CString COXAppBase::GetAppUpdateURL() {
    return GetAppSysParam(L"APPUPDATEURL", L"");
}

CString COXAppBase::GetAppFilePath() {
    return m_strAppPath;
}

CString COXAppBase::GetAppFileName() {
    return m_strAppName;
}

CString COXAppBase::GetAppVersion() {
    ScopedLock<CCriticalSection> lock(m_versionLock);
    // An empty version isn't final: each call asks again until "APPVERSION" has text. From then on
    // the cached text is returned, and later changes to the parameter go unnoticed.
    if (m_strVersion.IsEmpty())
        m_strVersion = GetAppSysParam(L"APPVERSION", L"");
    return m_strVersion;
}

CString COXAppBase::GetAppBuildDate() {
    return m_strBuildDate;
}

IGuiHost* COXAppBase::GetGuiHost() {
    // Loaded once into a local, so a SetGuiHost(nullptr) on another thread between test and return
    // can't make the answer null.
    IGuiHost* host = m_pGuiHost.load(std::memory_order_acquire);
    return host ? host : &ProcessHeadlessHost();
}

void COXAppBase::SetGuiHost(IGuiHost* host) {
    m_pGuiHost.store(host, std::memory_order_release);
}

CStringArray& COXAppBase::GetModuleList() {
    return m_moduleList;
}

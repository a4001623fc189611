/*
 * Keeps the state that the spider module's parts share and finds the objects they work with.
 * Language texts and module parameters live in one store under one lock, while the client, the
 * server and the list windows are separate atomics read without it. Switches and pauses ask the
 * application's run-time parameters first; a switch then falls back to the module's store, a pause
 * to the user's parameters. The client and server getters return a set or kept pointer first and
 * look further only when there is none.
 */
#include "OvSpiderMod/engine/SpiderModServices.h"

#include <atomic>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/siterule/WebSpiderObject.h"
#include "OvSpiderSvr/ISpiderServer.h"

namespace {

// One lock guards both maps, so a parameter read can wait for a text lookup and the other way
// round.
struct ModuleStore {
    CCriticalSection lock;
    COXObject languageTexts GUARDED_BY(lock);
    COXObject params GUARDED_BY(lock);
};

ModuleStore& Store() {
    // The language lets one thread run this initialiser while others wait, so two first callers
    // get the same store.
    static ModuleStore* store = new ModuleStore;  // outlives every module thread
    return *store;
}

std::atomic<ISpiderClient*> g_spiderClient{nullptr};
std::atomic<ISpiderServer*> g_spiderServer{nullptr};
std::atomic<HWND> g_taskList{nullptr};
std::atomic<HWND> g_logList{nullptr};
std::atomic<HWND> g_downloaderList{nullptr};

int RegisterList(std::atomic<HWND>& slot, HWND window) {
    if (!window) {
        slot.store(nullptr);
        return 1;
    }
    HWND none = nullptr;
    // The exchange succeeds only while the slot is null, so of two threads registering at once one
    // gets 1 and the other 0. Registering the handle that is already there gives 0 too; a change
    // of window needs a clearing call with 0 first.
    return slot.compare_exchange_strong(none, window) ? 1 : 0;
}

}  // namespace

CString LookupLanguageText(CString id, CString defaultText, CString section) {
    ModuleStore& store = Store();
    {
        // The block ends the lock before the package is asked, so other lookups and parameter
        // calls do not wait for it.
        ScopedLock<CCriticalSection> guard(store.lock);
        CString cached;
        // An empty stored text counts as missing, so an id whose text came back empty is asked for
        // again on the next call.
        if (store.languageTexts.Lookup(id, cached) && !cached.IsEmpty())
            return cached;
    }
    ILanguagePackage* package = GetLanguagePackage();
    if (!package)
        return defaultText;
    CString text = package->GetLanguageString(id, defaultText, section);
    ScopedLock<CCriticalSection> guard(store.lock);
    // Of two first lookups that both asked the package, the first stored answer stays.
    CString cached;
    if (store.languageTexts.Lookup(id, cached) && !cached.IsEmpty())
        return cached;
    store.languageTexts.SetAt(id, text);
    return text;
}

CString GetSpiderModParam(CString name) {
    ModuleStore& store = Store();
    ScopedLock<CCriticalSection> guard(store.lock);
    CString value;
    store.params.Lookup(name, value);
    return value;
}

void SetSpiderModParam(CString name, CString value) {
    // A parameter without a name is dropped silently.
    if (name.IsEmpty())
        return;
    ModuleStore& store = Store();
    ScopedLock<CCriticalSection> guard(store.lock);
    store.params.SetAt(name, value);
}

int GetSpiderModFlag(CString name) {
    if (IOXWinApp* app = GetAppInterface()) {
        if (COXObject* runtime = app->GetAppRunTimeParams()) {
            CString value;
            // A name held at run time decides even when its text is empty; the module parameter is
            // not read then.
            if (runtime->Lookup(name, value))
                return COXStringHelper::ParseINT(value);
        }
    }
    return COXStringHelper::ParseINT(GetSpiderModParam(name));
}

int ReadSpiderPauseParam(IOXWinApp* app, const wchar_t* name, int defaultValue) {
    if (!app)
        return defaultValue;
    CString text;
    COXObject* runtime = app->GetAppRunTimeParams();
    // The default goes along as text, and whatever comes back passes the same checks as a run-time
    // value.
    if (!runtime || !runtime->Lookup(name, text))
        text = app->GetAppUserParam(name, CString(FormatText(L"%d", defaultValue)));
    text.Trim();
    // Five digits are enough for 60000 and keep the number far inside int. Longer text is refused
    // by length alone, so "000500" gives the default.
    if (text.IsEmpty() || text.GetLength() > 5)
        return defaultValue;
    // Signs, points and inner spaces are refused, so "-1" and "1.5" give the default instead of a
    // partly read number.
    for (wchar_t c : text.view())
        if (c < L'0' || c > L'9')
            return defaultValue;
    int value = COXStringHelper::ParseINT(text);
    // "60000" is kept, while "60001" gives defaultValue and is not cut down to the bound.
    return value <= kMaxSpiderPause ? value : defaultValue;
}

ISpiderClient* GetSpiderClient() {
    // Loaded once, so the pointer tested is the pointer returned even when SetSpiderClient runs in
    // between.
    if (ISpiderClient* client = g_spiderClient.load())
        return client;
    return GetModuleSpider();
}

void SetSpiderClient(ISpiderClient* client) {
    g_spiderClient.store(client);
}

ISpiderObject* GetWebSpiderObject() {
    static SpiderObjects::CWebSpiderObject* facade = new SpiderObjects::CWebSpiderObject;  // used until exit
    return facade;
}

ISpiderServer* GetSpiderServer() {
    if (ISpiderServer* server = g_spiderServer.load())
        return server;
    IOXWinApp* app = GetAppInterface();
    // An object of another type under that name makes the cast null. Null is not stored, so the
    // next call asks again.
    auto* server = app ? dynamic_cast<ISpiderServer*>(app->QueryInterface(L"GUID_OVSPIDERSERVER")) : nullptr;
    if (server)
        g_spiderServer.store(server);
    return server;
}

void SetSpiderServer(ISpiderServer* server) {
    g_spiderServer.store(server);
}

HWND GetSpiderTaskList() {
    return g_taskList.load();
}

HWND GetSpiderLogList() {
    return g_logList.load();
}

HWND GetDownloaderList() {
    return g_downloaderList.load();
}

int SetSpiderTaskList(HWND window) {
    return RegisterList(g_taskList, window);
}

int SetSpiderLogList(HWND window) {
    return RegisterList(g_logList, window);
}

int SetDownloaderList(HWND window) {
    return RegisterList(g_downloaderList, window);
}

/*
 * Finds the application object and its registered services on demand and remembers them in atomic
 * pointers. A service getter passes its cache and registry name to FindService, which tries the
 * cache, then asks the application, and keeps the result through StoreFirst. The application
 * object is found in a similar way, with the main program's exported function as its source.
 * Parameter functions cache nothing: each call goes through GetAppInterface to the application, or
 * falls back to the caller's default when there is none.
 */
#include "OrvoCmnDll/foundation/OXAppServices.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Object.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvComClient/services/IIceComClient.h"
#include "OvComClient/services/IIceComServer.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/IFileTransServer.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/ISQLServer.h"
#include "OvDatXchMod/IDataExchange.h"

#include <dlfcn.h>

// These pointers are constant-initialised, so they are already null before any static object's
// constructor runs and a getter called that early reads a valid cache.
std::atomic<IOXWinApp*> gOXWinApp{nullptr};

std::atomic<IComClientObject*> gComObjManager{nullptr};
std::atomic<ISQLBuilder*> gSQLBuilder{nullptr};
std::atomic<ISQLClient*> gSQLClient{nullptr};
std::atomic<IIceComClient*> gIceComClient{nullptr};
std::atomic<IIceComServer*> gIceComServer{nullptr};
std::atomic<ISQLServer*> gSQLServer{nullptr};
std::atomic<IPowerClient*> gPowerClient{nullptr};
std::atomic<IPowerServer*> gPowerServer{nullptr};
std::atomic<IGuiClientObject*> gGuiClientObject{nullptr};
std::atomic<IDataExchange*> gDataExchange{nullptr};
std::atomic<IDataAccessor*> gConfigAccessor{nullptr};
std::atomic<IDataAccessor*> gUserDataAccessor{nullptr};
std::atomic<IFileTransClient*> gFileTransClient{nullptr};
std::atomic<IFileTransServer*> gFileTransServer{nullptr};
std::atomic<ILanguagePackage*> gLanguagePackage{nullptr};

namespace {

std::atomic<int> g_resourceId{0x1000};

// The main program's "GetWinAppInterface", or null. Its exports do not change while the process
// runs, so the lookup is made once; the handle to the program is never closed.
GetWinAppInterfaceFunc FindExportedAppFunction() {
    // A function-local static is initialised once, with other threads waiting for it. A null
    // result is kept too, so a program without the export is not searched again.
    static const GetWinAppInterfaceFunc function = []() -> GetWinAppInterfaceFunc {
        // A null file name asks for the main program itself, not for a library.
        void* program = dlopen(nullptr, RTLD_NOW);
        if (!program)
            return nullptr;
        return reinterpret_cast<GetWinAppInterfaceFunc>(dlsym(program, "GetWinAppInterface"));
    }();
    return function;
}

// Stores value in an empty cache; answers what the cache holds afterwards, so that a pointer once
// cached is never replaced.
template <class T>
T* StoreFirst(std::atomic<T*>& cache, T* value) {
    // On failure the exchange writes the pointer it found into expected. If two threads race and
    // the first stores p, the second gets p back and drops its own value. The strong form matters:
    // a weak one may fail spuriously, and this would then return null.
    T* expected = nullptr;
    if (cache.compare_exchange_strong(expected, value, std::memory_order_acq_rel))
        return value;
    return expected;
}

template <class Interface>
Interface* FindService(std::atomic<Interface*>& cache, const wchar_t* name) {
    // Acquire pairs with the release in StoreFirst, so a thread that sees the pointer also sees
    // the writes made before it was stored.
    if (Interface* cached = cache.load(std::memory_order_acquire))
        return cached;
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return nullptr;
    // A cast of null gives null, so an unregistered name and an object of another type end in the
    // same branch. The cast needs the complete interface type, which is why this source includes
    // the interface headers that its own header only forward-declares.
    Interface* found = dynamic_cast<Interface*>(app->QueryInterface(name));
    if (!found)
        return nullptr;
    return StoreFirst(cache, found);
}

// Empty text gives defaultValue, other text its decimal value.
int TextOrDefault(const CString& text, int defaultValue) {
    // Only empty text selects the default; a stored "0" is a value and gives 0.
    if (text.IsEmpty())
        return defaultValue;
    return COXStringHelper::ParseINT(text);
}

}  // namespace

IOXWinApp* GetAppInterface() {
    if (IOXWinApp* app = gOXWinApp.load(std::memory_order_acquire))
        return app;
    GetWinAppInterfaceFunc function = FindExportedAppFunction();
    if (!function)
        return nullptr;
    // Only the lookup of the function is remembered, not a null answer from it, so a program that
    // has no application object yet is asked again at the next call.
    IOXWinApp* app = function();
    if (!app)
        return nullptr;
    // If gOXWinApp was set while function() ran, for instance by the application's constructor,
    // that pointer stays and is the one returned.
    return StoreFirst(gOXWinApp, app);
}

IComClientObject* GetClientObject() {
    return FindService(gComObjManager, L"GUID_OVAPPCOMMODULE");
}
ISQLBuilder* GetSQLBuilder() {
    return FindService(gSQLBuilder, L"GUID_WHATSQLBUILDER");
}
ISQLClient* GetSQLClient() {
    return FindService(gSQLClient, L"GUID_OVAPPSQLCLIENT");
}
IIceComClient* GetICEClient() {
    return FindService(gIceComClient, L"GUID_OVICECOMCLIENT");
}
IIceComServer* GetICEServer() {
    return FindService(gIceComServer, L"GUID_OVICECOMSERVER");
}
ISQLServer* GetSQLServer() {
    return FindService(gSQLServer, L"GUID_OVAPPSQLSERVER");
}
IPowerClient* GetPowerClient() {
    return FindService(gPowerClient, L"GUID_SYSPOWERCLIENT");
}
IPowerServer* GetPowerServer() {
    return FindService(gPowerServer, L"GUID_SYSPOWERSERVER");
}
IGuiClientObject* GetGuiClient() {
    return FindService(gGuiClientObject, L"GUID_OVAPPGUIMODULE");
}
IDataExchange* GetDataExchange() {
    return FindService(gDataExchange, L"GUID_OVDATAEXCHANGE");
}
// This getter and GetUserDataAccessor share one interface type, so the cast cannot tell their
// objects apart; only the name and the separate cache do. Swapping either would still compile.
IDataAccessor* GetConfigAccessor() {
    return FindService(gConfigAccessor, L"GUID_APPCFGACCESSOR");
}
IDataAccessor* GetUserDataAccessor() {
    return FindService(gUserDataAccessor, L"GUID_USERDATAACCESSOR");
}
IFileTransClient* GetFileTransClient() {
    return FindService(gFileTransClient, L"GUID_FILETRANSCLIENT");
}
IFileTransServer* GetFileTransServer() {
    return FindService(gFileTransServer, L"GUID_FILETRANSSERVER");
}
ILanguagePackage* GetLanguagePackage() {
    return FindService(gLanguagePackage, L"GUID_LANGUAGEPACKAGE");
}

CString GetLanguageText(const wchar_t* id, const wchar_t* defaultText, const wchar_t* section) {
    ILanguagePackage* language = GetLanguagePackage();
    return language ? language->GetLanguageString(id, defaultText, section) : CString(defaultText);
}

CString GetAppUserParam(const CString& name, const wchar_t* defaultValue) {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetAppUserParam(name, defaultValue) : CString(defaultValue);
}

int GetAppUserParam(const CString& name, int defaultValue) {
    IOXWinApp* app = GetAppInterface();
    // Asking with empty text keeps the caller's number out of the store: with nothing stored, a
    // call with default 5 gives 5 and a later one with 7 gives 7.
    return app ? TextOrDefault(app->GetAppUserParam(name, L""), defaultValue) : defaultValue;
}

void SetAppUserParam(const CString& name, const wchar_t* value) {
    if (IOXWinApp* app = GetAppInterface())
        app->SetAppUserParam(name, value);
}

void SetAppUserParam(const CString& name, int value) {
    CString text;
    text.Format(L"%d", value);
    // GetString gives a wchar_t pointer, which selects the text overload, so both setters store
    // through one path.
    SetAppUserParam(name, text.GetString());
}

CString GetAppSysParam(const CString& name, const wchar_t* defaultValue) {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetAppSysParam(name, defaultValue) : CString(defaultValue);
}

int GetAppSysParam(const CString& name, int defaultValue) {
    IOXWinApp* app = GetAppInterface();
    return app ? TextOrDefault(app->GetAppSysParam(name, L""), defaultValue) : defaultValue;
}

CString GetRunTimeParam(const CString& name, const wchar_t* defaultValue) {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetAppRunTimeParam(name) : CString(defaultValue);
}

int GetRunTimeParam(const CString& name, int defaultValue) {
    IOXWinApp* app = GetAppInterface();
    // Unlike the text getter, this one also applies defaultValue to a missing parameter, because
    // its empty text goes through TextOrDefault.
    return app ? TextOrDefault(app->GetAppRunTimeParam(name), defaultValue) : defaultValue;
}

void SetRunTimeParam(const CString& name, const wchar_t* value) {
    if (IOXWinApp* app = GetAppInterface())
        app->SetAppRunTimeParam(name, value);
}

int GetGlobalResourceID() {
    // fetch_add returns the value before the addition, hence the + 1: 0x1000 is 4096, so the first
    // id is 4097. Atomicity alone keeps ids distinct, so relaxed order is enough.
    return g_resourceId.fetch_add(1, std::memory_order_relaxed) + 1;
}

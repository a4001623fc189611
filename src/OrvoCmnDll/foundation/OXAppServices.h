// The application object, its registered services and its parameters, as every module reaches
// them. All functions work when no application object exists: getters answer null, accessors
// their default, setters do nothing. They raise no error of their own.
//
// Thread safety: every function may be called from any thread. The caches are atomic; two threads
// may both query the registry, and the first pointer stored is kept. The parameter stores are
// locked by the application object.
#pragma once

#include "OrvoPlatform/core/String.h"

#include <atomic>

class IOXWinApp;
class IComClientObject;
class ISQLBuilder;
class ISQLClient;
class IIceComClient;
class IIceComServer;
class ISQLServer;
class IPowerClient;
class IPowerServer;
class IGuiClientObject;
class IDataExchange;
class IDataAccessor;
class IFileTransClient;
class IFileTransServer;
class ILanguagePackage;

// The function a main program may export as extern "C" "GetWinAppInterface" (the program must be
// linked with -rdynamic for the library to see it).
using GetWinAppInterfaceFunc = IOXWinApp* (*)();

// The application object: set by its constructor, or by GetAppInterface's fallback lookup.
extern std::atomic<IOXWinApp*> gOXWinApp;

// Service caches, each written only by its getter and never cleared by the library (tests reset
// them). A cache holds the first non-null object its getter found.
extern std::atomic<IComClientObject*> gComObjManager;
extern std::atomic<ISQLBuilder*> gSQLBuilder;
extern std::atomic<ISQLClient*> gSQLClient;
extern std::atomic<IIceComClient*> gIceComClient;
extern std::atomic<IIceComServer*> gIceComServer;
extern std::atomic<ISQLServer*> gSQLServer;
extern std::atomic<IPowerClient*> gPowerClient;
extern std::atomic<IPowerServer*> gPowerServer;
extern std::atomic<IGuiClientObject*> gGuiClientObject;
extern std::atomic<IDataExchange*> gDataExchange;
extern std::atomic<IDataAccessor*> gConfigAccessor;
extern std::atomic<IDataAccessor*> gUserDataAccessor;
extern std::atomic<IFileTransClient*> gFileTransClient;
extern std::atomic<IFileTransServer*> gFileTransServer;
extern std::atomic<ILanguagePackage*> gLanguagePackage;

// gOXWinApp when set; otherwise the result of the main program's exported "GetWinAppInterface",
// stored in gOXWinApp when not null; null when there is neither. Not owned by the caller.
IOXWinApp* GetAppInterface();

// Service getters: the cached object when set; otherwise the object registered with the
// application under the getter's name, converted to the interface with dynamic_cast. A registered
// object of another type counts as absent. Only a non-null result is cached, so a getter that
// found nothing asks again on its next call. Null without an application object. The objects are
// owned by the modules that registered them and live as long as the process.
IComClientObject* GetClientObject();     // "GUID_OVAPPCOMMODULE"
ISQLBuilder* GetSQLBuilder();            // "GUID_WHATSQLBUILDER"
ISQLClient* GetSQLClient();              // "GUID_OVAPPSQLCLIENT"
IIceComClient* GetICEClient();           // "GUID_OVICECOMCLIENT"
IIceComServer* GetICEServer();           // "GUID_OVICECOMSERVER"
ISQLServer* GetSQLServer();              // "GUID_OVAPPSQLSERVER"
IPowerClient* GetPowerClient();          // "GUID_SYSPOWERCLIENT"
IPowerServer* GetPowerServer();          // "GUID_SYSPOWERSERVER"
IGuiClientObject* GetGuiClient();        // "GUID_OVAPPGUIMODULE"
IDataExchange* GetDataExchange();        // "GUID_OVDATAEXCHANGE"
IDataAccessor* GetConfigAccessor();      // "GUID_APPCFGACCESSOR", the configuration database
IDataAccessor* GetUserDataAccessor();    // "GUID_USERDATAACCESSOR", the user-data database
IFileTransClient* GetFileTransClient();  // "GUID_FILETRANSCLIENT"
IFileTransServer* GetFileTransServer();  // "GUID_FILETRANSSERVER"
ILanguagePackage* GetLanguagePackage();  // "GUID_LANGUAGEPACKAGE"

// Parameter accessors. Names go to the application unchanged (it upper-cases them).
// The integer getters read empty text as their default and other text as a decimal number
// (saturating at the int range). The integer user and system getters ask the application with
// empty text as the default, so a missing parameter is stored with empty text.

// The stored user parameter; a missing one is stored with defaultValue. defaultValue without an
// application object.
CString GetAppUserParam(const CString& name, const wchar_t* defaultValue);
int GetAppUserParam(const CString& name, int defaultValue);
// Stores the user parameter (the application mirrors it into the run-time parameters).
void SetAppUserParam(const CString& name, const wchar_t* value);
void SetAppUserParam(const CString& name, int value);  // as "%d"
// The stored system parameter; a missing one is stored with defaultValue. defaultValue without an
// application object.
CString GetAppSysParam(const CString& name, const wchar_t* defaultValue);
int GetAppSysParam(const CString& name, int defaultValue);
// The run-time parameter, empty text when missing; defaultValue is used only without an
// application object.
CString GetRunTimeParam(const CString& name, const wchar_t* defaultValue);
int GetRunTimeParam(const CString& name, int defaultValue);
void SetRunTimeParam(const CString& name, const wchar_t* value);

// A new id for a command or control made at run time: 4097 at the first call in the process, then
// one more at each call. Distinct across threads.
int GetGlobalResourceID();

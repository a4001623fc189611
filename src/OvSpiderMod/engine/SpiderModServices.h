// Module services of the spider module: language texts, the module parameters and switches, and
// the crawler. They work without an application object (empty text, 0 or the default text).
//
// Thread safety: every function may run on any thread; the language cache and the parameter store
// have locks of their own, the crawler pointer is atomic.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXWinApp;
class ISearchEngine;
class ISpiderClient;
class ISpiderObject;
class ISpiderServer;

// The language package's text of id (first asked with defaultText and section), cached by id for
// the life of the process (of two first lookups at once, the first stored answer stays for both);
// defaultText without a package (not cached then).
CString LookupLanguageText(CString id, CString defaultText, CString section);

// The module parameter of that name (without case); empty when missing.
CString GetSpiderModParam(CString name);
void SetSpiderModParam(CString name, CString value);
// The application's run-time parameter when it holds the name, else the module parameter, read as
// an integer (0 when missing). Never adds a run-time parameter.
int GetSpiderModFlag(CString name);

// The bound of a pause parameter (ms).
constexpr int kMaxSpiderPause = 60000;
// A pause parameter in ms: app's run-time parameter of that name when it holds one, else its user
// parameter; text that is not a plain number from 0 to kMaxSpiderPause, or no app, gives
// defaultValue.
int ReadSpiderPauseParam(IOXWinApp* app, const wchar_t* name, int defaultValue);

// The module's crawler, unless SetSpiderClient set another client (which then wins; null gives
// the crawler back).
ISpiderClient* GetSpiderClient();
void SetSpiderClient(ISpiderClient* client);

// The module's persistence facade (one static CWebSpiderObject for the life of the process).
ISpiderObject* GetWebSpiderObject();
// The gathering server registered under "GUID_OVSPIDERSERVER", looked up until found and then
// kept; null while it is not loaded.
ISpiderServer* GetSpiderServer();
// Replaces the kept server (null: look it up again on the next call).
void SetSpiderServer(ISpiderServer* server);

// The module's search engine ("GUID_OVSEARCHENGINE"); lives as long as the process.
ISearchEngine* GetSearchEngine();

// The list windows the crawler reports to: task list, gathered-URL log list, download log list.
// Set takes a non-zero handle only when none is registered (1), else refuses it (0); 0 clears
// (1). Readers take no lock.
HWND GetSpiderTaskList();
HWND GetSpiderLogList();
HWND GetDownloaderList();
int SetSpiderTaskList(HWND window);
int SetSpiderLogList(HWND window);
int SetDownloaderList(HWND window);

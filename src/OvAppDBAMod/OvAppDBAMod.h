// The database-access module's exports, the contract every module library keeps with start-up
// (found by name with dlsym), and the module's text lookup.
#pragma once

#include "OrvoPlatform/core/String.h"

class IOXWinApp;

extern "C" {
// Registers the module's creatable classes with the application: 1038 COXDataAccessor
// (IDataAccessor), 1040 CAdoExcelFile (IAdoExcelFile), 1039 COXCsvFile (IAdoCvsFile), then 1037
// COXDBConnection (IDbConnection). 1, or 0 with nothing registered for a null application.
int InitApplicationModule(IOXWinApp* app, int reserved);
// Nothing to do: 1.
int OnAfterAppLoadAllModule(IOXWinApp* app, int reserved);
// Nothing to do: 1.
int ApplicationExiting();
}

// The user text of the id in the language package's section "APPDBAMODULE", kept per id for the
// life of the module; an empty text is asked for again at the next call. defaultText while no
// language package is registered. Thread-safe.
CString GetAppDBModuleText(const wchar_t* id, const wchar_t* defaultText);

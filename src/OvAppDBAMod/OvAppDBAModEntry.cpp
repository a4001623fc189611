// The module's exports, its class records and its text cache.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OrvoPlatform/core/Sync.h"
#include "OvAppDBAMod/AccessJetEngine.h"
#include "OvAppDBAMod/AdoExcelFile.h"
#include "OvAppDBAMod/OXCsvFile.h"
#include "OvAppDBAMod/OXDBConnection.h"
#include "OvAppDBAMod/OXDataAccessor.h"
#include "OvAppDBAMod/OvAppDBAMod.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

// Gives the class record below a way to build the object; whoever calls it receives a new object
// it must delete.
CObject* CreateDBConnection() {
    return new COXDBConnection;
}

CRuntimeClass g_dbConnectionClass{"COXDBConnection", &CreateDBConnection};

CObject* CreateAccessJetEngine() {
    return new CAccessJetEngine;
}

CRuntimeClass g_accessJetEngineClass{"CAccessJetEngine", &CreateAccessJetEngine};

COXModuleTrace g_moduleTrace(L"OvAppDBAMod");

CCriticalSection g_textLock;
// Text id to text, filled by GetAppDBModuleText as ids are asked for. An entry holding an empty
// text counts as missing.
COXObject g_texts GUARDED_BY(g_textLock);

}  // namespace

// An exception from a registration ends here as 0, so none leaves the extern "C" function. Classes
// registered before the exception are not withdrawn.
extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (!app)
        return 0;
    try {
        app->RegisterRuntimeObj(1038, RUNTIME_CLASS(COXDataAccessor));
        app->RegisterRuntimeObj(1040, RUNTIME_CLASS(CAdoExcelFile));
        app->RegisterRuntimeObj(1039, RUNTIME_CLASS(COXCsvFile));
        app->RegisterRuntimeObj(1037, &g_dbConnectionClass);
        app->RegisterRuntimeObj(1041, &g_accessJetEngineClass);
    } catch (...) {
        return 0;
    }
    return 1;
}

extern "C" int OnAfterAppLoadAllModule(IOXWinApp*, int) {
    return 1;
}

extern "C" int ApplicationExiting() {
    return 1;
}

// Looks in the cache, then asks the package, then stores the answer. Two threads missing the same
// id may both ask, and the later answer stays. Default texts returned without a package or after
// an exception are not stored, so a later call can still get the translated text.
CString GetAppDBModuleText(const wchar_t* id, const wchar_t* defaultText) {
    {
        ScopedLock<CCriticalSection> lock(g_textLock);
        CString cached;
        if (g_texts.Lookup(id, cached) && !cached.IsEmpty())
            return cached;
    }
    ILanguagePackage* package = GetLanguagePackage();
    if (!package)
        return CString(defaultText ? defaultText : L"");
    // The package is asked without the lock: it takes locks of its own.
    CString text;
    try {
        text = package->GetLanguageString(id, defaultText, L"APPDBAMODULE");
    } catch (...) {
        return CString(defaultText ? defaultText : L"");
    }
    ScopedLock<CCriticalSection> lock(g_textLock);
    g_texts.SetAt(id, text);
    return text;
}

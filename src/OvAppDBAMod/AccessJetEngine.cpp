// CAccessJetEngine: no Jet engine on this platform.
#include "OvAppDBAMod/AccessJetEngine.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OvAppDBAMod/OvAppDBAMod.h"

void CAccessJetEngine::Release() {
    try {
        delete this;
    } catch (...) {
        // Nothing to report.
    }
}

int CAccessJetEngine::CreateDatabase(const wchar_t*, CString* error) {
    CString text = GetAppDBModuleText(L"ID_DBAMOD_NOJETCREATE",
                                      L"Creating Access database files is not available on this platform");
    if (error)
        *error = text;
    g_AppLogger.LogError(L"Create Access database file failed,Error:%s", text);
    return 0;
}

int CAccessJetEngine::CompactDatabase(const wchar_t*, const wchar_t*, CString* error) {
    CString text = GetAppDBModuleText(L"ID_DBAMOD_NOJETCOMPACT",
                                      L"Compacting Access database files is not available on this platform");
    if (error)
        *error = text;
    g_AppLogger.LogError(L"Compact Access database file failed,Error:%s", text);
    return 0;
}

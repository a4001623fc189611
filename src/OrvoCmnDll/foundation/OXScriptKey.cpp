/*
 * Looks the script key up among the system parameters with a built-in default, which also replaces
 * an empty result.
 */
#include "OrvoCmnDll/foundation/OXScriptKey.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"

namespace {

const wchar_t kDefaultScriptKey[] = L"plorvensahtuwib";

}  // namespace

CString GetAppScriptEncryptKey() {
    CString key = GetAppSysParam(CString(L"APPSCRIPTENCRYPTKEY"), kDefaultScriptKey);
    return key.IsEmpty() ? CString(kDefaultScriptKey) : key;
}

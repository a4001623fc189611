// The spider module's script host.
#include "OvSpiderMod/engine/script/OvScriptParser.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/services/ScriptBinding.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/script/OvScriptFunctions.h"

namespace SpiderKParser {

namespace {

// Runs one script call and turns every failure into an answer the caller can show: errors are
// caught at the two entry methods, logged and wrapped as an XML error document by a shared helper.
// The constructor adds the spider's functions to the Lua state first, since a run needs them in
// place. A stored script is decrypted and called with three texts; a script file is read as it is
// and called with one bag in XML form.
CString ErrorDocument(const CString& message) {
    g_AppLogger.LogError(L"%s", message);
    return COXXMLReturnError(0, message).GetDoc();
}

// Has the form lua_cpcall asks for, so that a Lua error during registration ends in its return
// code; 0 means no results on the stack.
int RegisterSpiderFunctions(lua_State* L) {
    RegisterSpiderScriptGlobals(L);
    return 0;
}

}  // namespace

COvScriptParser::COvScriptParser() {
    // While the base constructor runs, a virtual call reaches the base's own version, so the
    // spider's functions have to be added here.
    COvScriptParser::RegisterScriptFunctions();
}

COvScriptParser::~COvScriptParser() = default;

void COvScriptParser::RegisterScriptFunctions() {
    lua_tinker::COXScriptParser::RegisterScriptFunctions();
    // Not 0 means a Lua error partway; the state is closed so that no script meets a half-filled
    // set of functions.
    if (m_pLuaState && lua_cpcall(m_pLuaState, RegisterSpiderFunctions, nullptr) != 0)
        CloseScriptState();
}

CString COvScriptParser::RunScript(const wchar_t* script, const wchar_t* function, const wchar_t* first,
                                   const wchar_t* second, const wchar_t* third) {
    try {
        CString text(script ? script : L"");
        // Tested before decrypting, so that an empty script gives an empty answer and not an error
        // document.
        if (text.IsEmpty())
            return CString();
        const CString arguments[] = {first ? first : L"", second ? second : L"", third ? third : L""};
        if (!DecryptStoredScript(text))
            return ErrorDocument(L"Run script error: unknown error.");
        return CallScript(text, function, arguments, 3);
    } catch (const std::exception& error) {
        return ErrorDocument(CString(L"Run script error: ") + CString::FromUtf8(error.what()));
    } catch (...) {
        return ErrorDocument(L"Run script error: unknown error.");
    }
}

CString COvScriptParser::RunScriptFile(const wchar_t* path, const wchar_t* function, const wchar_t* params) {
    try {
        const CString file(path ? path : L"");
        std::error_code ec;
        // With the error code, exists does not throw; a path that cannot be examined counts as
        // absent.
        if (file.IsEmpty() || !std::filesystem::exists(ToFsPath(file), ec))
            return CString();
        CString script;
        if (!COXAppUtility::ReadFromFile(file, script)) {
            CString text =
                LookupLanguageText(L"ID_COMCLIENT_SCRIPTISEMPTY", L"执行脚本内容为空", L"APPCOMCLIENT");
            return COXXMLReturnError(0, text).GetDoc();
        }
        COXObject bag;
        COXStringHelper::ParseProperty(params ? params : L"", &bag, 0);
        // Set after params is read, so that the real path wins over an entry of that name.
        bag.SetAt(L"PAM_SCRIPTFILEPATH", file);
        return ExecuteScript(script, function, bag.ToXML());
    } catch (const std::exception& error) {
        return ErrorDocument(CString(L"Run script error: ") + CString::FromUtf8(error.what()));
    } catch (...) {
        return ErrorDocument(L"Run script error: unknown error.");
    }
}

}  // namespace SpiderKParser

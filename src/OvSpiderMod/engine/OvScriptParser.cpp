// The spider module's script host.
#include "OvSpiderMod/engine/OvScriptParser.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"

namespace SpiderKParser {

namespace {

// Logs the failure and wraps the same message in an error document, so a failed run reaches the
// caller as text and not as an exception.
CString UnknownError() {
    g_AppLogger.LogError(L"Run script error: unknown error.");
    return COXXMLReturnError(0, L"Run script error: unknown error.").GetDoc();
}

}  // namespace

CString COvScriptParser::RunScript(const wchar_t* script, const wchar_t* function, const wchar_t* first,
                                   const wchar_t* second, const wchar_t* third) {
    try {
        CString text(script ? script : L"");
        if (text.IsEmpty())
            return CString();
        // Null texts become empty strings, so CallScript is handed three arguments whichever of
        // them the caller left out.
        const CString arguments[] = {first ? first : L"", second ? second : L"", third ? third : L""};
        // Decrypts in place; CallScript must come after it, since it runs the same text.
        if (!DecryptStoredScript(text))
            return UnknownError();
        return CallScript(text, function, arguments, 3);
    } catch (...) {
        return UnknownError();
    }
}

}  // namespace SpiderKParser

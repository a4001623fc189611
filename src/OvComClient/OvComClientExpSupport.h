// The helpers the action object's source files share: the request's context, language texts,
// answer documents, error boxes and the binding of an act instance's own statement.
#pragma once

#include <memory>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace comclient_exp {

inline const wchar_t kSection[] = L"APPCOMCLIENT";
inline const wchar_t kContextName[] = L"CTX_COMCLIENT";

struct ContextRelease {
    void operator()(ISysActInstContext* context) const { context->Release(); }
};
using ContextPtr = std::unique_ptr<ISysActInstContext, ContextRelease>;

// A context read from the request; null when none can be made or the request does not load.
inline ContextPtr ReadContext(const wchar_t* xml) {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(1020) : nullptr;
    auto* context = dynamic_cast<ISysActInstContext*>(object);
    if (!context) {
        delete object;
        return nullptr;
    }
    ContextPtr owned(context);
    if (!context->InitFromXML(xml))
        return nullptr;
    return owned;
}

inline CString LanguageText(const wchar_t* id, const wchar_t* defaultText) {
    return GetLanguageText(id, defaultText, kSection);
}

inline CString ErrorDocument(const CString& text) {
    return COXXMLReturnError(0, text.GetString()).GetDoc();
}

// A result document with one value.
inline CString ResultDocument(const wchar_t* name, const CString& value) {
    COXXMLResult result;
    result.AddRootParam(name, value);
    return result.GetDoc();
}

inline void ShowError(HWND parent, const CString& text) {
    if (ILanguagePackage* language = GetLanguagePackage())
        language->ShowErrorBox(parent, L"%s", text);
    else
        g_AppLogger.LogError(L"%s", text);
}

// A property document's inner part, read into the bag.
inline void ParseInner(const CString& inner, COXObject& bag) {
    if (!inner.IsEmpty())
        COXStringHelper::ParseProperty(CString(L"<ROOT>" + inner + L"</ROOT>"), &bag, 0);
}

// When the statement of the parameter name is the act instance's own input parameter and holds
// macros, sql becomes that statement with "?" for each macro and values their values (found as
// the context finds macro values), to be bound. Otherwise sql and values stay as they are.
inline void BindOwnStatement(ISysActInstContext& context, const wchar_t* name, CString& sql,
                             CStringArray& values) {
    auto* own = dynamic_cast<CSysActInstContext*>(&context);
    ISysActInst* actInst = context.GetActInst();
    CString inputSql;
    if (!own || !actInst || !context.GetInputParams()->Lookup(name, inputSql))
        return;
    COXObject params;
    actInst->GetParams(&params);
    CString raw = params.GetValue(name);
    CStringArray names;
    CSysActInstContext::CollectMacroNames(raw, names);
    if (names.GetSize() == 0)
        return;
    COXObject found;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString value;
        if (own->FindMacroValue(names[i], value))
            found.SetAt(names[i].GetString(), value.GetString());
    }
    COXStringHelper::ReplaceSQLParam(raw, values, &found, CString());
    sql = raw;
}

}  // namespace comclient_exp

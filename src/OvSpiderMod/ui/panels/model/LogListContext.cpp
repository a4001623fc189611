/*
 * Holds the act context a gathering list was opened with and runs the acts configured for its
 * events. Init has to succeed first, since it supplies the act instance that names the context and
 * the caller context that built documents include. For an event, each listed id is looked up in
 * the metadata, gets a context document of its own, and is then passed to the invoker or, without
 * one, to the application.
 */
#include "OvSpiderMod/ui/panels/model/LogListContext.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"

namespace SpiderLogList {
namespace {

// Answers null without an application, or when the created object is of another kind; that object
// is deleted here. The caller owns the result and has to call Release on it.
ISysActInstContext* NewContext() {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(1020) : nullptr;
    auto* context = dynamic_cast<ISysActInstContext*>(object);
    if (!context)
        delete object;
    return context;
}

}  // namespace

CLogListContext::~CLogListContext() {
    if (m_context)
        m_context->Release();
}

BOOL CLogListContext::Init(const wchar_t* contextXml) {
    // Init may be called again: the former context is released first, and the act instance is
    // cleared so that a failure below leaves no stale one behind.
    if (m_context) {
        m_context->Release();
        m_context = nullptr;
    }
    m_actInst = nullptr;
    m_context = NewContext();
    if (!m_context || !m_context->InitFromXML(contextXml ? contextXml : L""))
        return FALSE;
    // The context's instance is used only for its id; the one kept is the metadata's, which is not
    // released here.
    ISysActInst* named = m_context->GetActInst();
    IComClientObject* metadata = GetClientObject();
    m_actInst = metadata && named ? metadata->GetSysActInst(named->GetActInsID()) : nullptr;
    return m_actInst != nullptr;
}

HWND CLogListContext::GetTopWnd() const {
    return m_context ? m_context->GetTopWnd() : nullptr;
}

CString CLogListContext::GetContextName() const {
    const CString name = m_actInst ? m_actInst->GetInstname() : CString();
    if (name.IsEmpty())
        return L"CTX_SpiderListCtrl";
    return CString(FormatText(L"CTX_ListCtrl_%s", name));
}

CString CLogListContext::BuildCurrentContext(const COXObject& params, ISysActInst* actInst) const {
    ISysActInstContext* context = NewContext();
    if (!context)
        return CString();
    CString document;
    try {
        // Puts the list's own context among the callers, so the invoked act can reach back to
        // where the list was opened.
        if (m_context)
            context->AddCallerContexts(m_context, 0);
        context->SetActInst(actInst);
        context->SetContextName(GetContextName());
        context->SetParentWnd(m_window);
        context->SetTopWnd(GetTopWnd());
        context->SetCurWnd(m_window);
        COXObject actParams;
        if (actInst)
            actInst->GetParams(&actParams);
        POSITION position = actParams.GetStartPosition();
        while (position) {
            CString name, value;
            actParams.GetNextAssoc(position, name, value);
            CStringArray macros;
            COXStringHelper::ExtractStringBlock(value, L"@", L"@", macros, CString());
            // A parameter "id=@NAME@" with NAME as 7 in the bag becomes "id=7". Replace handles
            // every occurrence at once, so a macro listed twice finds nothing left the second
            // time.
            for (INT_PTR i = 0; i < macros.GetSize(); ++i)
                value.Replace(L"@" + macros[i] + L"@", params.GetValue(macros[i]));
            context->SetArg(name, value);
        }
        position = params.GetStartPosition();
        while (position) {
            CString name, value;
            params.GetNextAssoc(position, name, value);
            context->SetArg(name, value);
        }
        context->BuildCallerContextsXML(document);
    } catch (const std::exception& error) {
        g_AppLogger.LogWarn(L"A list's act context could not be built: %S", error.what());
        // A partly built document is discarded; execution then falls through to the Release below,
        // as it does after success.
        document.Empty();
    }
    context->Release();
    return document;
}

void CLogListContext::RunEventActions(const CString& ids, const COXObject& params) const {
    if (ids.IsEmpty())
        return;
    CStringArray pieces;
    COXStringHelper::Split(ids, L",", pieces);
    IComClientObject* metadata = GetClientObject();
    if (!metadata)
        return;
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        const int id = COXStringHelper::ParseINT(pieces[i]);
        ISysActInst* actInst = metadata->GetSysActInst(id);
        if (!actInst)
            continue;
        // Built anew for each id, because the arguments come from that act instance's own
        // parameters.
        const CString xml = BuildCurrentContext(params, actInst);
        if (m_invoker) {
            m_invoker(id, xml);
        } else if (IOXWinApp* app = GetAppInterface()) {
            app->ActInvoke(id, xml);
        }
    }
}

}  // namespace SpiderLogList

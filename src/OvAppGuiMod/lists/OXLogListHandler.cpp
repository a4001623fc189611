/*
 * Handles the log list window's one action, which runs a comma list of act instances with values
 * taken from the action's parameter XML. CreateOnce makes the handler and loads its context text;
 * after that the base class reaches CallHandleMultiActInsIDs through the action set in the
 * constructor. That context also supplies the cached page variables which CalculateParamValue puts
 * into text.
 */
#include "OvAppGuiMod/lists/OXLogListHandler.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace XLogListCtrl {

COXLogListHandler::COXLogListHandler() : COXHandlerBase(30) {
    SetAction(0, L"CallHandleMultiActInsIDs",
              [this](const wchar_t* paramsXml) { return CallHandleMultiActInsIDs(paramsXml); });
}

BOOL COXLogListHandler::CreateLogListHandler(HWND list, const CString& paramsXml) {
    if (paramsXml.IsEmpty())
        return FALSE;
    SetHandlerWnd(list);
    if (!SetContextText(paramsXml))
        return FALSE;
    m_popupMenuBarId = m_context->GetIntParam(L"PAM_POPUPMENUBARID", 1);
    m_gridId = m_context->GetIntParam(L"DBGRIDID", 1);
    return TRUE;
}

COXLogListHandler* COXLogListHandler::CreateOnce(std::unique_ptr<COXLogListHandler>& slot, HWND list,
                                                 const CString& paramsXml) {
    // An occupied slot ignores the new window and text, so the context of the first call stays in
    // force.
    if (!slot) {
        slot = std::make_unique<COXLogListHandler>();
        slot->CreateLogListHandler(list, paramsXml);
    }
    return slot.get();
}

BOOL COXLogListHandler::HandleLogListActInsIDs(const CString& ids, COXObject* values) {
    return HandleActInstIDs(ids, values);
}

CString COXLogListHandler::CallHandleMultiActInsIDs(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(paramsXml))
        return CString();
    CString ids = context->GetParam(L"PAM_ACTINSTIDS", 1);
    COXObject values;
    // The parameter may hold several sibling elements, and XML allows one root, so the text is
    // wrapped in ROOT before it is parsed.
    CString valueXml = context->GetParam(L"PAM_ACTINSPARAMS", 1);
    if (!valueXml.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + valueXml + L"</ROOT>", &values, 1);
    CString caseExpr = context->GetParam(L"PAM_HANDLECASEEXPR", 1);
    if (!caseExpr.IsEmpty()) {
        static const wchar_t* const kCaseLists[] = {L"PAM_ACTINSTIDSB", L"PAM_ACTINSTIDSC",
                                                    L"PAM_ACTINSTIDSD"};
        // The expression sees the parsed values. A result of 2 reads kCaseLists[1], the
        // PAM_ACTINSTIDSC list; 0 or 4 keeps the PAM_ACTINSTIDS list read above.
        int choice = COXStringHelper::CalcExpressValue(caseExpr, &values);
        if (choice >= 1 && choice <= 3)
            ids = context->GetParam(kCaseLists[choice - 1], 1);
    }
    HandleLogListActInsIDs(ids, &values);
    return CString();
}

int COXLogListHandler::CalculateParamValue(CString& text) {
    // Without a context this stays empty, so the markers found are replaced with empty text.
    COXObject cached;
    if (m_context)
        m_context->GetMPageCachedVar(&cached, 1);
    CStringArray names;
    COXStringHelper::ExtractStringBlock(text, L"@", L"@", names, CString());
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString value;
        cached.Lookup(names[i], value);
        text.Replace(L"@" + names[i] + L"@", value);
    }
    return 1;
}

void COXLogListHandler::HandleWndEvent(IOXWndEvent* event, COXObject* params) {
    (void)params;
    COXHandlerBase::HandleWndEvent(event, nullptr);
}

}  // namespace XLogListCtrl

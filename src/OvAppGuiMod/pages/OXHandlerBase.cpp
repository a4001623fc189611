/*
 * Runs act instances for a window through a table of named actions, and builds the XML context
 * each act receives. Ids from menus and control events go through HandleActInstIDs, which builds a
 * context, runs the act here or through the application, and lets JudgeAnswer decide whether the
 * next id runs. Act messages are claimed once per window before their action runs. Callbacks hold
 * a cookie instead of a pointer and find the handler in a locked table of live handlers, so one
 * that comes after destruction finds nothing. SetContextText must succeed before the handler has
 * an act instance of its own.
 */
#include "OvAppGuiMod/pages/OXHandlerBase.h"

#include <mutex>
#include <unordered_map>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/IOXWndEvent.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysMenuNode.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"

namespace {

// Guards the table and the cookie counter. It is released before a looked-up handler is used, so
// it does not keep that handler alive.
std::mutex g_liveLock;
std::unordered_map<uintptr_t, COXHandlerBase*> g_live;
// Incremented before use, so the first cookie is 1 and 0 can stand for no handler.
uintptr_t g_nextCookie = 0;

// Handle and receiver name together make the key: handle 0x1A2B with "MPAGETABVIEW-12" gives
// "6699-MPAGETABVIEW-12". One window can thus hold separate flags for different names.
CString ReceiverKey(HWND window, const wchar_t* windowName) {
    CString key;
    key.Format(L"%d-%s", static_cast<int>(reinterpret_cast<intptr_t>(window)), windowName ? windowName : L"");
    return key;
}

}  // namespace

void SetContextMsgReceiverFlag(ACTMSGCONTEXT* message, HWND window, const wchar_t* windowName, BOOL flag) {
    if (message)
        message->mapFlags.SetAt(ReceiverKey(window, windowName), flag ? L"1" : L"0");
}

// A flag that was never set and one set to "0" both read as FALSE.
BOOL IsContextMsgReceiverFlag(ACTMSGCONTEXT* message, HWND window, const wchar_t* windowName) {
    if (!message)
        return FALSE;
    CString value;
    if (!message->mapFlags.Lookup(ReceiverKey(window, windowName), value))
        return FALSE;
    return COXStringHelper::ParseINT(value) > 0;
}

// A null act instance or a PowerID of 0 or less needs no right. A failed check is sorted in order:
// server gave no answer, right could not be read, right refused. Only the last can reach the user
// as a box; all of them return FALSE.
BOOL IsActInstPermitted(ISysActInst* actInst) {
    if (!actInst || actInst->GetPowerID() <= 0)
        return TRUE;
    IPowerClient* power = GetPowerClient();
    IOXWinApp* app = GetAppInterface();
    // Taken before the check, so a changed count afterwards tells a call that got no answer from a
    // real refusal.
    const int unanswered = OXRemoteUnansweredCalls();
    if (power && power->CheckPower(actInst->GetPowerID(), app ? app->GetAppRunTimeParams() : nullptr))
        return TRUE;
    if (OXRemoteUnansweredCalls() != unanswered || OXRemoteServerAway()) {
        // The right could not be asked: no box on every action (the timers' too), a log line.
        g_AppLogger.LogWarn(L"[%s]: %s", actInst->GetInstname().GetString(),
                            OXRemoteNoAnswerText().GetString());
        return FALSE;
    }
    if (const CString unread = power ? power->GetCheckError() : CString(); !unread.IsEmpty()) {
        // Nor a right that could not be read (the database away): it is not refused.
        g_AppLogger.LogWarn(L"[%s]: the right cannot be read, not run: %s",
                            actInst->GetInstname().GetString(), unread.GetString());
        return FALSE;
    }
    CString format =
        GetLanguageText(L"ID_HASNOPOWER_RUNACTINST", L"您没有权限使用 [%s] 功能", L"APPPOWCLIENT");
    CString text(FormatText(format.GetString(), actInst->GetInstname()));
    if (OXUnattendedRun()) {
        // A timer's act: nobody asked, and a box would come back with every tick.
        OXLogUnattendedRefusal(actInst->GetActInsID(), text);
        return FALSE;
    }
    if (ILanguagePackage* language = GetLanguagePackage())
        language->ShowErrorBox(nullptr, L"%s", text);
    g_AppLogger.LogWarn(L"%s", text.GetString());
    return FALSE;
}

// The caller owns the result and must Release it. An object of another type is deleted here, and
// null is returned.
ISysActInstContext* CreateActInstContext() {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(1020) : nullptr;
    auto* context = dynamic_cast<ISysActInstContext*>(object);
    if (!context)
        delete object;
    return context;
}

ActionParams::ActionParams(const wchar_t* xml) : context(CreateActInstContext()) {
    ok = context && context->InitFromXML(xml ? xml : L"");
}

// The text may hold several elements side by side, so a root is put around them:
// "<A>1</A><B>2</B>" becomes one document. Empty text leaves the bag as it was.
void ParseElements(const CString& elements, COXObject& bag) {
    if (!elements.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + elements + L"</ROOT>", &bag, 1);
}

CString PickCaseActList(ISysActInstContext& context, COXObject* values) {
    CString expression = context.GetParam(L"PAM_HANDLECASEEXPR", 1);
    if (!expression.IsEmpty()) {
        static const wchar_t* const kCaseLists[] = {L"PAM_ACTINSTIDSB", L"PAM_ACTINSTIDSC",
                                                    L"PAM_ACTINSTIDSD"};
        // The choice counts from 1: 2 reads kCaseLists[1], "PAM_ACTINSTIDSC". A result such as 0
        // or 4 falls through to "PAM_ACTINSTIDS", but a chosen list that is empty is returned
        // empty.
        int choice = COXStringHelper::CalcExpressValue(expression, values);
        if (choice >= 1 && choice <= 3)
            return context.GetParam(kCaseLists[choice - 1], 1);
    }
    return context.GetParam(L"PAM_ACTINSTIDS", 1);
}

// The table size is fixed here; SetAction ignores an index outside it.
COXHandlerBase::COXHandlerBase(int tableSize)
    : m_actions(static_cast<size_t>(tableSize)), m_actionNames(static_cast<size_t>(tableSize)) {
    std::lock_guard<std::mutex> guard(g_liveLock);
    m_cookie = ++g_nextCookie;
    g_live[m_cookie] = this;
}

COXHandlerBase::~COXHandlerBase() {
    {
        // Taken out of the table before the context is released, so a callback arriving from then
        // on gets null from FromCookie.
        std::lock_guard<std::mutex> guard(g_liveLock);
        g_live.erase(m_cookie);
    }
    if (m_context)
        m_context->Release();
}

COXHandlerBase* COXHandlerBase::FromCookie(uintptr_t cookie) {
    std::lock_guard<std::mutex> guard(g_liveLock);
    auto found = g_live.find(cookie);
    return found == g_live.end() ? nullptr : found->second;
}

void COXHandlerBase::SetAction(int index, const wchar_t* name, Action action) {
    if (index < 0 || index >= static_cast<int>(m_actions.size()))
        return;
    m_actions[index] = std::move(action);
    m_actionNames[index] = name;
    CString text;
    text.Format(L"%d", index);
    // Names map to an index kept as text. Setting a name again at another index moves it there.
    m_names.SetAt(name, text);
}

void COXHandlerBase::GetActionNames(CStringArray& names) const {
    for (size_t i = 0; i < m_actions.size(); ++i) {
        CString index;
        // A name set again at another index answers only there.
        if (m_actions[i] && m_names.Lookup(m_actionNames[i], index) &&
            COXStringHelper::ParseINT(index) == static_cast<int>(i))
            names.Add(m_actionNames[i]);
    }
}

bool COXHandlerBase::HasAction(const wchar_t* name) const {
    CString index;
    if (!name || !m_names.Lookup(name, index) || index.IsEmpty())
        return false;
    int entry = COXStringHelper::ParseINT(index);
    return entry >= 0 && entry < static_cast<int>(m_actions.size()) && m_actions[entry];
}

// An unknown name gives an empty answer, which JudgeAnswer counts as success, so callers test
// HasAction first. An exception does not leave this method: it becomes an error document that
// JudgeAnswer turns into -1.
CString COXHandlerBase::ActInvoke(const wchar_t* name, const wchar_t* paramsXml) {
    if (!HasAction(name))
        return CString();
    CString index;
    m_names.Lookup(name, index);
    try {
        return m_actions[COXStringHelper::ParseINT(index)](paramsXml ? paramsXml : L"");
    } catch (...) {
        CString text = CurrentExceptionText();
        g_AppLogger.LogError(L"Action %s failed:%s", name, text.GetString());
        return COXXMLReturnError(0, text).GetDoc();
    }
}

int COXHandlerBase::SetContextText(const CString& contextXml) {
    m_contextText = contextXml;
    // The old context goes before the new text is tried. After a failure the handler has no
    // context, GetActInstID gives 0 and dealer queries are left alone.
    if (m_context) {
        m_context->Release();
        m_context = nullptr;
    }
    ISysActInstContext* context = CreateActInstContext();
    if (!context)
        return 0;
    if (!context->InitFromXML(contextXml)) {
        context->Release();
        return 0;
    }
    m_context = context;
    return 1;
}

ISysActInst* COXHandlerBase::GetActInst() const {
    return m_context ? m_context->GetActInst() : nullptr;
}

int COXHandlerBase::GetActInstID() const {
    ISysActInst* actInst = GetActInst();
    return actInst ? actInst->GetActInsID() : 0;
}

// Gives 1 to go on, 0 to stop without a message and -1 for a failure, with errorText filled only
// for -1. An empty answer counts as 1.
int COXHandlerBase::JudgeAnswer(const CString& answer, CString& errorText) {
    if (answer.IsEmpty())
        return 1;
    COXXMLReturnError verdict(answer);
    if (!verdict.IsSuccessed()) {
        errorText = verdict.GetErrorString();
        return -1;
    }
    COXMarkup xml(answer);
    // PAM_RESULT is looked for among the root's children. An answer without it, or one that is not
    // readable as XML here, lets the list go on.
    if (xml.FindElem() && xml.IntoElem() && xml.FindElem(L"PAM_RESULT") &&
        !COXStringHelper::ParseBOOL(xml.GetData().GetString()))
        return 0;
    return 1;
}

void COXHandlerBase::ShowErrorText(const CString& text) {
    if (ILanguagePackage* language = GetLanguagePackage())
        language->ShowErrorBox(m_window, L"%s", text.GetString());
    else
        g_AppLogger.LogError(L"%s", text.GetString());
}

// Runs the comma list in order and stops at the first act that fails or answers a false
// PAM_RESULT. FALSE also for an empty list; ids that are not positive or not known are skipped, so
// a list of only such ids gives TRUE.
BOOL COXHandlerBase::HandleActInstIDs(const CString& ids, COXObject* values) {
    if (ids.IsEmpty())
        return FALSE;
    IComClientObject* metadata = GetClientObject();
    IOXWinApp* app = GetAppInterface();
    CStringArray texts;
    COXStringHelper::Split(ids, L",", texts);
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
        CString text = texts[i];
        text.Trim();
        int id = COXStringHelper::ParseINT(text);
        if (id <= 0 || !metadata)
            continue;
        ISysActInst* actInst = metadata->GetSysActInst(id);
        if (!actInst)
            continue;
        // Each act gets a fresh copy, so what one build changes in the values does not reach the
        // next act or the caller.
        COXObject copy;
        if (values)
            copy = *values;
        CString answer;
        // Must exist before the act runs, since it is asked afterwards whether the act already
        // showed this error.
        const COXErrorBoxWatch boxes;
        try {
            CString context = BuildCurrentContext(&copy, actInst);
            ISysAct* act = actInst->GetSysAct();
            CString entry = act ? act->GetFunName() : CString();
            // An action of this handler is preferred, and its right is checked here; other acts go
            // to the application by id. A refused right leaves the answer empty, which counts as
            // success, so the next id still runs.
            if (!entry.IsEmpty() && HasAction(entry))
                answer = IsActInstPermitted(actInst) ? ActInvoke(entry, context) : CString();
            else if (app)
                answer = app->ActInvoke(id, context);
        } catch (...) {
            answer = COXXMLReturnError(0, CurrentExceptionText()).GetDoc();
        }
        CString errorText;
        int verdict = JudgeAnswer(answer, errorText);
        if (verdict < 0) {
            // An act that said its failure in a box of its own is not said twice.
            if (!boxes.Said(errorText.GetString()))
                ShowErrorText(errorText);
            return FALSE;
        }
        if (verdict == 0)
            return FALSE;
    }
    return TRUE;
}

// Builds the context text for an act. Arguments are written in rising priority: standard values,
// the act instance's own parameters, the page's cached variables, then the caller's values. A key
// present in all four ends with the caller's value, so the order of the loops matters.
CString COXHandlerBase::BuildCurrentContext(COXObject* values, ISysActInst* actInst) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context)
        return CString();
    // Puts the handler's own context among the callers. Without one, the new context has no caller
    // and no top window.
    if (m_context)
        context->AddCallerContexts(m_context, 0);
    context->SetActInst(actInst);
    context->SetContextName(GetContextName());
    context->SetParentWnd(m_window);
    context->SetCurWnd(m_window);
    context->SetTopWnd(m_context ? m_context->GetTopWnd() : nullptr);
    COXObject standard;
    GetStandardValues(standard);
    POSITION pos = standard.GetStartPosition();
    while (pos) {
        CString key, value;
        standard.GetNextAssoc(pos, key, value);
        context->SetArg(key, value);
    }
    if (actInst) {
        COXObject params;
        actInst->GetParams(&params);
        COXObject* presets = GetPresetValueBag();
        pos = params.GetStartPosition();
        while (pos) {
            CString key, value;
            params.GetNextAssoc(pos, key, value);
            // Extra values win over the standard ones, then the preset values; an unknown macro
            // stays with its two "@".
            COXStringHelper::ReplaceParam(value, values, CString(), &standard, presets);
            context->SetArg(key, value);
        }
    }
    if (m_context) {
        COXObject cached;
        m_context->GetMPageCachedVar(&cached, 1);
        pos = cached.GetStartPosition();
        while (pos) {
            CString key, value;
            cached.GetNextAssoc(pos, key, value);
            context->SetArg(key, value);
        }
    }
    if (values) {
        pos = values->GetStartPosition();
        while (pos) {
            CString key, value;
            values->GetNextAssoc(pos, key, value);
            context->SetArg(key, value);
        }
    }
    // Both callbacks get the cookie and not this, because they may be called when the handler no
    // longer exists.
    context->AddMacroCallback(&COXHandlerBase::MacroCallback, m_cookie);
    context->SetBuildCtxCallback(&COXHandlerBase::BuildContextCallback, m_cookie);
    // The context object is released on return; only this text reaches the act.
    CString xml;
    context->BuildCallerContextsXML(xml);
    return xml;
}

int COXHandlerBase::CalculateParamValue(CString& text) {
    COXObject standard;
    GetStandardValues(standard);
    // Standard values are searched first, then the presets, the same order BuildCurrentContext
    // uses after the caller's values.
    COXStringHelper::ReplaceParam(text, &standard, CString(), GetPresetValueBag());
    return 1;
}

// Static entry for others to build a context by act instance id. Empty text when the handler is
// gone, the metadata is not there or the id is unknown.
CString COXHandlerBase::BuildContextCallback(COXObject* values, int actInstId, uintptr_t cookie) {
    COXHandlerBase* handler = FromCookie(cookie);
    IComClientObject* metadata = GetClientObject();
    if (!handler || !metadata)
        return CString();
    ISysActInst* actInst = metadata->GetSysActInst(actInstId);
    return actInst ? handler->BuildCurrentContext(values, actInst) : CString();
}

int COXHandlerBase::MacroCallback(CString& name, CString& text, uintptr_t cookie) {
    (void)name;
    COXHandlerBase* handler = FromCookie(cookie);
    if (!handler)
        return 0;
    // Exceptions are logged and kept from the calling context. The result is still 1; 0 means only
    // that the handler no longer exists.
    try {
        handler->CalculateParamValue(text);
    } catch (...) {
        g_AppLogger.LogError(L"CalculateParamValue failed:%s", CurrentExceptionText().GetString());
    }
    return 1;
}

BOOL COXHandlerBase::HandleCommandEvent(int commandId) {
    if (commandId <= 0)
        return FALSE;
    ISysMenuNode* node = nullptr;
    if (!m_menuContext.mapCmdToNode.Lookup(static_cast<UINT>(commandId), node) || !node)
        return FALSE;
    // The acts' result is dropped on purpose of the return value: TRUE says the command belongs to
    // this menu, even when an act failed.
    HandleActInstIDs(node->GetActInsIDs(), nullptr);
    return TRUE;
}

// FALSE means the command is not in this menu, and enabled is then left unchanged. A known command
// is enabled unless its node has enable control with an expression that gives something other than
// 1.
BOOL COXHandlerBase::OnCmdMsgEnable(int commandId, BOOL& enabled) {
    ISysMenuNode* node = nullptr;
    if (commandId <= 0 || !m_menuContext.mapCmdToNode.Lookup(static_cast<UINT>(commandId), node) || !node)
        return FALSE;
    enabled = TRUE;
    if (node->GetEnableControl() && !node->GetEnableExpress().IsEmpty()) {
        IOXWinApp* app = GetAppInterface();
        enabled = COXStringHelper::CalcBOOLExpress(node->GetEnableExpress(),
                                                   app ? app->GetAppRunTimeParams() : nullptr) == 1;
    }
    return TRUE;
}

// Returns a context the caller must release, or null when the message is not for this window, is
// unreadable or was already taken by it.
ISysActInstContext* COXHandlerBase::ClaimActMessage(ACTMSGCONTEXT* message, HWND window) {
    if (!message || message->nDelivery != 0 || message->strContext.IsEmpty())
        return nullptr;
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(message->strContext))
        return nullptr;
    ISysActInst* actInst = context->GetActInst();
    if (!actInst || !actInst->GetSysAct() || actInst->GetActInsID() < 1)
        return nullptr;
    CString windowName;
    // The name format must take exactly one integer: "MPAGETABVIEW-%d" with act instance 12 gives
    // "MPAGETABVIEW-12".
    windowName.Format(GetWindowNameFormat(), actInst->GetActInsID());
    if (IsContextMsgReceiverFlag(message, window, windowName))
        return nullptr;
    // Flagged before the act runs, so the same message coming back to this window during the act
    // is not run twice.
    SetContextMsgReceiverFlag(message, window, windowName, TRUE);
    return context.release();
}

LRESULT COXHandlerBase::HandleActContextMessage(ACTMSGCONTEXT* message, HWND window) {
    try {
        ReleaseObjectPtr<ISysActInstContext> context(ClaimActMessage(message, window));
        if (!context)
            return 0;
        ISysActInst* actInst = context->GetActInst();
        ISysAct* act = actInst->GetSysAct();
        // A message without a matching action or right still returns 1, since it was claimed;
        // strAnswer then keeps its earlier value.
        if (HasAction(act->GetFunName()) && IsActInstPermitted(actInst))
            message->strAnswer = ActInvoke(act->GetFunName(), message->strContext);
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Act message failed:%s", CurrentExceptionText().GetString());
        return 0;
    }
}

// The result is 0 on every path; the answer is in the query. The first handler whose own act
// instance is the dealer's destination takes it, and bHandled keeps later ones out.
LRESULT COXHandlerBase::HandleDealerQuery(DEALERMSGCONTEXT* query, HWND window) {
    if (!query || query->bHandled || !query->pDealer)
        return 0;
    int own = GetActInstID();
    if (own <= 0 || query->pDealer->GetDstActInsID() != own)
        return 0;
    query->bHandled = 1;
    query->hWnd = window;
    // Cookie and builder belong together: the asker passes this cookie to the builder to get a
    // context from this handler.
    query->nCookie = m_cookie;
    query->pfnBuilder = &COXHandlerBase::BuildContextCallback;
    return 0;
}

void COXHandlerBase::HandleWndEvent(IOXWndEvent* event, COXObject* params) {
    if (!event)
        return;
    IOXWndControl* control = event->GetWndControl();
    if (!control)
        return;
    // The control keeps the act list in a property named after the event, and the event's
    // parameters become the caller's values for each act.
    CString ids = control->GetPropertyValue(event->GetEventName());
    if (!ids.IsEmpty())
        HandleActInstIDs(ids, params);
}

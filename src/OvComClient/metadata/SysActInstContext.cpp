// The act instance context: parameters, macros, the caller-contexts document and the messages.
#include "OvComClient/metadata/SysActInstContext.h"

#include <algorithm>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/OXXmlName.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"

// Holds the state of one act call, writes it with its chain of callers as a CALLERCONTEXTS
// document, and reads such a document back. m_callers is one flat list, nearest caller first; the
// writer, the reader, the macro lookup and the message methods all depend on that order. Writing a
// context also expands the macros of its act instance's parameters and adds missing ones to
// m_inputs, so it is not a pure read. The message methods walk the current windows along the same
// chain and read the answers from records passed by address. CallActInst ties this together: it
// joins a temporary context to this one, writes the document and hands the text to the
// application.
IMPLEMENT_DYNCREATE(CSysActInstContext, CObject)

namespace {

const wchar_t kMultiPage[] = L"CTX_MutiPage";

// A null window is written as "0", so the window elements are present in the document even when no
// window was set.
CString WindowText(HWND window) {
    return CString(FormatText(L"%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window))));
}

HWND WindowFromText(const CString& text) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(COXStringHelper::ParseLONGLONG(text.GetString())));
}

// Serves as a report key for a dealer and as the way to pass an address through a string array in
// DispatchActMessage; the text is good only while the object lives.
CString PointerText(const void* pointer) {
    return CString(
        FormatText(L"%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer))));
}

// Writes one child per pair of the bag with a non-empty name, in the order of the names, so that a
// document read and written again is the same text.
void AddBag(COXMarkup& xml, const wchar_t* element, const COXObject& bag, bool dropAt) {
    std::vector<std::pair<CString, CString>> pairs;
    POSITION pos = bag.GetStartPosition();
    while (pos) {
        CString name, value;
        bag.GetNextAssoc(pos, name, value);
        // Removes the sign anywhere in the name, so "@ID@" is written as "ID", and a name made of
        // signs alone becomes empty and is skipped below.
        if (dropAt)
            name.Remove(L'@');
        if (!name.IsEmpty())
            pairs.emplace_back(name, value);
    }
    // Sorting comes after the signs are removed, so the order is that of the names as written.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    xml.AddElem(element);
    xml.IntoElem();
    for (const auto& [name, value] : pairs)
        xml.AddElem(KeyToTagName(name), value);
    xml.OutOfElem();
}

// Reads the children of the current element into the bag: text, or the markup of a child that
// holds elements.
void ReadBag(COXMarkup& xml, COXObject& bag) {
    // IntoElem and the closing OutOfElem must stay paired: the caller goes on searching for
    // siblings from the element it stood on. The bag is not emptied first, so pairs already in it
    // stay unless a child has the same key.
    xml.IntoElem();
    while (xml.FindElem()) {
        CString value;
        if (xml.FindChildElem()) {
            value = xml.GetSubDoc();
            value.TrimRight();
        } else {
            value = xml.GetData();
        }
        CString key = TagNameToKey(xml.GetTagName());
        if (!key.IsEmpty())
            bag.SetAt(key.GetString(), value.GetString());
    }
    xml.OutOfElem();
}

}  // namespace

CSysActInstContext::~CSysActInstContext() {
    // m_callers mixes owned and borrowed contexts, and m_borrowed marks the ones to leave alone.
    // Releasing a borrowed one here would end an object that its real owner still uses.
    for (ISysActInstContext* caller : m_callers) {
        if (m_borrowed.count(caller))
            continue;
        // A destructor must not let an exception out, as that would end the process. Catching
        // inside the loop also lets the remaining callers be released.
        try {
            caller->Release();
        } catch (...) {
        }
    }
}

// ---- Arguments and parameters ----

void CSysActInstContext::SetArg(const wchar_t* name, const wchar_t* value) {
    // A null value is stored as empty text, so the name still counts as present in later lookups;
    // a null or empty name is ignored.
    if (name && *name)
        m_args.SetAt(name, value ? value : L"");
}

CString CSysActInstContext::GetArg(const wchar_t* name) {
    if (!name || !*name)
        return CString();
    return m_args[name];
}

void CSysActInstContext::CopyArgs(COXObject* bag) {
    if (bag)
        *bag = m_args;
}

CString CSysActInstContext::GetInputParam(const wchar_t* name) {
    if (!name || !*name)
        return CString();
    return m_inputs[name];
}

void CSysActInstContext::CopyInputParams(COXObject* bag) {
    if (bag)
        *bag = m_inputs;
}

// The result tells whether the name is present, not whether its value has text. A null name or bag
// gives 0 and leaves value untouched.
int CSysActInstContext::LookupValue(const wchar_t* name, COXObject* bag, CString& value) {
    if (!name || !bag)
        return 0;
    return bag->Lookup(name, value) ? 1 : 0;
}

CString CSysActInstContext::GetParam(const wchar_t* name, int inputFirst) {
    CString value;
    COXObject* first = inputFirst ? &m_inputs : &m_args;
    COXObject* second = inputFirst ? &m_args : &m_inputs;
    // The second bag is asked only when the first lacks the name, so an empty value in the first
    // hides a filled one in the second. With inputFirst set, an input ID of "" wins over an
    // argument ID of "5".
    if (LookupValue(name, first, value) || LookupValue(name, second, value))
        return value;
    return CString();
}

int CSysActInstContext::GetIntParam(const wchar_t* name, int inputFirst) {
    // A name found in neither bag reaches the parser as empty text, here and in the two getters
    // below.
    return COXStringHelper::ParseINT(GetParam(name, inputFirst).GetString());
}

LONGLONG CSysActInstContext::GetInt64Param(const wchar_t* name, int inputFirst) {
    return COXStringHelper::ParseLONGLONG(GetParam(name, inputFirst).GetString());
}

double CSysActInstContext::GetFloatParam(const wchar_t* name, int inputFirst) {
    return COXStringHelper::ParseDOUBLE(GetParam(name, inputFirst).GetString());
}

int CSysActInstContext::ActInstID() {
    // The -1 goes into ACTINSTID when no act instance is set; ReadContext accepts only ids above
    // 0, so it reads back as no instance.
    return m_actInst ? m_actInst->GetActInsID() : -1;
}

// ---- Callbacks and macros ----

void CSysActInstContext::AddMacroCallback(MACROCALLBACK callback, uintptr_t cookie) {
    // Function and cookie together identify an entry: the same function with another cookie is
    // added, while an exact repeat would run twice in each expansion. Callbacks run in the order
    // they were added.
    for (const MACROCALLBACKITEM& item : m_callbacks) {
        if (item.pfnCallback == callback && item.nCookie == cookie)
            return;
    }
    m_callbacks.push_back(MACROCALLBACKITEM{callback, cookie});
}

void CSysActInstContext::SetBuildCtxCallback(ACTCTXBUILDER builder, uintptr_t cookie) {
    // The three fields change together. An id of 0 clears the function and cookie too, so the
    // document and DispatchActMessage agree on whether there is a builder.
    m_builderId = RegisterActCtxBuilder(builder, cookie);
    m_builder = m_builderId ? builder : nullptr;
    m_builderCookie = m_builderId ? cookie : 0;
}

void CSysActInstContext::CollectMacroNames(const CString& text, CStringArray& names) {
    int length = text.GetLength();
    int pos = text.Find(L'@');
    // A macro needs two signs with at least one character between them, hence the steps of 2. In
    // "@A@ and @B@" the first pair is at 0 and 2 and gives "A", the next at 8 and 10 gives "B". In
    // "@@A@" the second sign belongs to the name, which is "@A". An unpaired sign ends the scan.
    while (pos >= 0 && pos + 2 < length) {
        int close = text.Find(L'@', pos + 2);
        if (close < 0)
            break;
        names.Add(text.Mid(pos + 1, close - pos - 1));
        pos = text.Find(L'@', close + 1);
    }
}

bool CSysActInstContext::FindMacroValue(const CString& name, CString& value) {
    if (m_args.Lookup(name.GetString(), value) || m_inputs.Lookup(name.GetString(), value))
        return true;
    std::vector<int> walked;
    // The nearest caller is at the front of the list, so walking backwards starts at the
    // outermost.
    for (auto it = m_callers.rbegin(); it != m_callers.rend(); ++it) {
        ISysActInst* actInst = (*it)->GetActInst();
        if (!actInst)
            continue;
        int id = actInst->GetActInsID();
        // When an act instance occurs more than once, its outermost context alone is asked. With
        // ids 7, 9, 7 from nearest to outermost, the last 7 is asked, then 9, and the first 7 is
        // passed over even if it holds the name.
        if (std::find(walked.begin(), walked.end(), id) != walked.end())
            continue;
        walked.push_back(id);
        COXObject* args = (*it)->GetArgs();
        COXObject* inputs = (*it)->GetInputParams();
        if ((args && args->Lookup(name.GetString(), value)) ||
            (inputs && inputs->Lookup(name.GetString(), value)))
            return true;
    }
    return false;
}

int CSysActInstContext::ExpandMacros(const wchar_t* name, CString& text) {
    if (!name || !*name)
        return 1;
    CString callbackName(name);
    // Callbacks come first and may rewrite the text, so the names are collected from what they
    // leave behind.
    for (const MACROCALLBACKITEM& item : m_callbacks) {
        if (item.pfnCallback)
            item.pfnCallback(callbackName, text, item.nCookie);
    }
    CStringArray names;
    CollectMacroNames(text, names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString value;
        // A name without a value stays in the text as "@name@". The list of names was fixed before
        // the loop, so a new name brought in by a value is not looked up for itself.
        if (FindMacroValue(names[i], value))
            text.Replace(CString(FormatText(L"@%s@", names[i])).GetString(), value.GetString());
    }
    return 1;
}

// ---- The document ----

CString CSysActInstContext::BuildCallerContextXML(CString& xml) {
    COXMarkup doc;
    doc.AddElem(L"CALLERCONTEXT");
    doc.IntoElem();
    doc.AddElem(L"CONTEXTNAME", m_name);
    doc.AddElem(L"TOPWND", WindowText(m_top));
    doc.AddElem(L"PARENTWND", WindowText(m_parent));
    doc.AddElem(L"CURWND", WindowText(m_cur));
    doc.AddElem(L"ACTINSTID", ActInstID());
    AddBag(doc, L"ARGS", m_args, true);
    // INPUTPARAMS is written from the act instance's own parameters after expansion, not from
    // m_inputs; without an act instance the element has no children.
    COXObject expanded;
    if (m_actInst) {
        COXObject params;
        m_actInst->GetParams(&params);
        POSITION pos = params.GetStartPosition();
        while (pos) {
            CString name, value;
            params.GetNextAssoc(pos, name, value);
            if (name.IsEmpty())
                continue;
            // A parameter with macros that the builder of this context expanded already (with
            // the values it was handed, say the row just deleted) keeps that value: the macro
            // callbacks know only the window's current row.
            // Once none of its own macros is left, the builder's value is whole: a macro value
            // that holds "@name@" text itself (a search engine's query template) is no macro.
            CString built;
            bool whole = false;
            if (value.Find(L'@') >= 0 && m_args.Lookup(name.GetString(), built)) {
                CStringArray own;
                CollectMacroNames(value, own);
                whole = true;
                for (INT_PTR i = 0; i < own.GetSize() && whole; ++i)
                    whole = built.Find(CString(FormatText(L"@%s@", own[i])).GetString()) < 0;
                // From here the builder's text replaces the raw one, even when not whole. For the
                // parameter text "@ID@", a built "5" is kept as it is, while a built "@ID@" still
                // holds its macro and goes through ExpandMacros.
                value = built;
            }
            if (!whole)
                ExpandMacros(name.GetString(), value);
            expanded.SetAt(name.GetString(), value.GetString());
            CString known;
            // Only missing names are added, so an input read from a document keeps its value here
            // even if the one written differs. Since ExpandMacros also searches m_inputs, a
            // parameter added now can serve as a macro for those handled after it.
            if (!m_inputs.Lookup(name.GetString(), known))
                m_inputs.SetAt(name.GetString(), value.GetString());
        }
    }
    AddBag(doc, L"INPUTPARAMS", expanded, false);
    if (m_builderId) {
        doc.AddElem(L"BUILDCTXCALLBACK");
        doc.IntoElem();
        doc.AddElem(L"BUILDCTXCALLBACKFUNC", m_builderId);
        // Both elements carry the same id, and ReadContext takes the builder only when the two
        // agree.
        doc.AddElem(L"BUILDCTXCALLBACKCOOKIE", m_builderId);
        doc.OutOfElem();
    }
    xml = doc.GetDoc();
    return xml;
}

CString CSysActInstContext::BuildCallerContextsXML(CString& xml) {
    // The root is put together as text because each context builds a document of its own. Callers
    // are asked for their single element, not their whole chain: m_callers already includes the
    // callers' callers, which would otherwise appear twice.
    CString text(L"<CALLERCONTEXTS>");
    CString element;
    text += BuildCallerContextXML(element);
    for (ISysActInstContext* caller : m_callers)
        text += caller->BuildCallerContextXML(element);
    text += L"</CALLERCONTEXTS>";
    xml = text;
    return xml;
}

void CSysActInstContext::ReadContext(COXMarkup& xml) {
    // The parser must stand on a CALLERCONTEXT element and is back on it at the end, which lets
    // InitFromXML move on to the next one. Children may come in any order, and unknown tags are
    // skipped.
    xml.IntoElem();
    while (xml.FindElem()) {
        CString tag = xml.GetTagName();
        if (tag == L"CONTEXTNAME") {
            m_name = xml.GetData();
        } else if (tag == L"TOPWND") {
            m_top = WindowFromText(xml.GetData());
        } else if (tag == L"PARENTWND") {
            m_parent = WindowFromText(xml.GetData());
        } else if (tag == L"CURWND") {
            m_cur = WindowFromText(xml.GetData());
        } else if (tag == L"ACTINSTID") {
            int id = COXStringHelper::ParseINT(xml.GetData().GetString());
            if (id > 0) {
                IComClientObject* metadata = GetClientObject();
                m_actInst = metadata ? metadata->GetSysActInst(id) : nullptr;
            }
        } else if (tag == L"ARGS") {
            ReadBag(xml, m_args);
        } else if (tag == L"INPUTPARAMS") {
            ReadBag(xml, m_inputs);
        } else if (tag == L"BUILDCTXCALLBACK") {
            COXObject ids;
            ReadBag(xml, ids);
            int id = COXStringHelper::ParseINT(ids.GetValue(L"BUILDCTXCALLBACKFUNC").GetString());
            int cookieId = COXStringHelper::ParseINT(ids.GetValue(L"BUILDCTXCALLBACKCOOKIE").GetString());
            ACTCTXBUILDER builder = nullptr;
            uintptr_t cookie = 0;
            // If the ids differ, are not positive or are not in the table, the builder fields keep
            // what they held before.
            if (id > 0 && id == cookieId && LookupActCtxBuilder(id, builder, cookie)) {
                m_builderId = id;
                m_builder = builder;
                m_builderCookie = cookie;
            }
        }
    }
    xml.OutOfElem();
}

int CSysActInstContext::InitFromXML(const wchar_t* text) {
    if (!text || !*text)
        return 0;
    COXMarkup xml;
    // Text that does not parse or has another root gives 0 before anything in this context has
    // changed. A root without contexts still gives 1.
    if (!xml.SetDoc(text) || !xml.FindElem(L"CALLERCONTEXTS"))
        return 0;
    xml.IntoElem();
    bool first = true;
    while (xml.FindElem(L"CALLERCONTEXT")) {
        // Mirrors the writer: the first element describes this context, and the others become its
        // callers in document order, nearest first.
        if (first) {
            ReadContext(xml);
            first = false;
            continue;
        }
        auto* caller = new CSysActInstContext;
        // The caller is listed before it is read, so the destructor releases it even if reading
        // throws. It is not entered in m_borrowed and is therefore owned.
        m_callers.push_back(caller);
        caller->ReadContext(xml);
    }
    return 1;
}

void CSysActInstContext::AddCallerContexts(ISysActInstContext* caller, int owned) {
    // The cast is needed to reach the caller's own m_callers. Joining a context to itself is
    // refused, since it would then be its own caller.
    auto* other = dynamic_cast<CSysActInstContext*>(caller);
    if (!other || other == this)
        return;
    std::vector<ISysActInstContext*> joined;
    joined.push_back(other);
    joined.insert(joined.end(), other->m_callers.begin(), other->m_callers.end());
    // Only the caller itself can be owned; its callers are borrowed, so they must outlive this
    // context. Joining B, which has caller D, to a context with caller C gives B, D, C, and with
    // owned set only D is marked borrowed.
    for (ISysActInstContext* context : joined) {
        if (context != other || !owned)
            m_borrowed.insert(context);
    }
    m_callers.insert(m_callers.begin(), joined.begin(), joined.end());
}

// ---- Messages ----

template <class Pred>
void CSysActInstContext::SendAlongChain(UINT msg, WPARAM wParam, LPARAM lParam, Pred keepGoing,
                                        bool multiPageOnly) {
    std::vector<HWND> sent;
    // The first send does not ask keepGoing. With multiPageOnly, a current window of a context
    // with another name gets nothing, and the loop below passes over that window for the callers
    // too.
    if (m_cur && (!multiPageOnly || m_name == kMultiPage)) {
        SendMessage(m_cur, msg, wParam, lParam);
        sent.push_back(m_cur);
    }
    for (ISysActInstContext* caller : m_callers) {
        if (!keepGoing())
            return;
        HWND window = caller->GetCurWnd();
        if (!window || window == m_cur || std::find(sent.begin(), sent.end(), window) != sent.end())
            continue;
        if (multiPageOnly && caller->GetContextName() != kMultiPage)
            continue;
        sent.push_back(window);
        SendMessage(window, msg, wParam, lParam);
    }
}

int CSysActInstContext::SendDealerMessage(ISysActDealer* dealer, ACTMSGCONTEXT* message,
                                          DEALERMSGCONTEXT* query) {
    if (!query)
        return 0;
    // The answer fields are reset so that a record used before cannot count as handled. The window
    // that handles the query fills them in and ends the walk.
    query->pDealer = dealer;
    query->pMsg = message;
    query->hWnd = nullptr;
    query->bHandled = 0;
    query->nCookie = 0;
    query->pfnBuilder = nullptr;
    SendAlongChain(
        WM_DEALERQUERY, 0, reinterpret_cast<LPARAM>(query), [&] { return !query->bHandled; }, false);
    return query->bHandled ? 1 : 0;
}

int CSysActInstContext::SendContextNotify(int code, int value1, int value2) {
    CTXNOTIFYCONTEXT notify;
    notify.nCode = code;
    notify.nValue1 = value1;
    notify.nValue2 = value2;
    // The record lives on the stack, which works because SendMessage returns only after the
    // handler has run. The first window that sets bHandled stops the walk.
    SendAlongChain(
        WM_CONTEXTNOTIFY, 0, reinterpret_cast<LPARAM>(&notify), [&] { return !notify.bHandled; }, false);
    return notify.bHandled ? 1 : 0;
}

int CSysActInstContext::DispatchActMessage(ACTMSGCONTEXT* message) {
    if (!message)
        return 0;
    // The message first goes to the windows of the whole chain, with no early stop. This happens
    // even if the source act instance is then not found and the result is 0.
    SendAlongChain(
        WM_ACTCONTEXTMSG, 0, reinterpret_cast<LPARAM>(message), [] { return true; }, false);
    CMapStringToString report;
    IComClientObject* metadata = GetClientObject();
    ISysActInst* source = metadata ? metadata->GetSysActInst(message->nSrcActInstID) : nullptr;
    if (!source)
        return 0;
    CArray<ISysActDealer*> dealers;
    source->GetDealersOfMsg(message->nMsgID, dealers);
    for (INT_PTR i = 0; i < dealers.GetSize(); ++i) {
        ISysActDealer* dealer = dealers[i];
        CString dealerKey = PointerText(dealer);
        CString targets = dealer->GetDealactinsidstr();
        if (targets.IsEmpty()) {
            report.SetAt(dealerKey, L"INSTEMPTY");
            continue;
        }
        DEALERMSGCONTEXT query;
        if (!SendDealerMessage(dealer, message, &query)) {
            report.SetAt(dealerKey, L"UNFINDHANDLEWND");
            continue;
        }
        // A window answered but named no target window; the report then keeps the condition text
        // from the answer.
        if (!query.hWnd) {
            report.SetAt(dealerKey, CString(L"EXPRESSNOT:") + query.strCondition);
            continue;
        }
        message->mapFlags.RemoveKey(L"__REFRUSH_MPAGE_FLAG__");
        CUIntArray ids;
        // The target list is comma-separated: "12,15" gives two deliveries through the same
        // window. An id without an act instance is skipped and leaves no entry in the report.
        COXStringHelper::Split(targets, L",", ids);
        for (INT_PTR t = 0; t < ids.GetSize(); ++t) {
            int targetId = static_cast<int>(ids[t]);
            ISysActInst* target = metadata->GetSysActInst(targetId);
            if (!target)
                continue;
            // The builder of this context goes before the one the answering window offered.
            if (m_builder)
                message->strContext = m_builder(message->pValues, targetId, m_builderCookie);
            else if (query.pfnBuilder)
                message->strContext = query.pfnBuilder(message->pValues, targetId, query.nCookie);
            CString targetKey(FormatText(L"%s_%d", dealerKey, targetId));
            if (message->strContext.IsEmpty()) {
                report.SetAt(targetKey, L"INVALIDXML");
            } else if (COXStringHelper::ParseINT(target->GetProp(L"EXECMODE").GetString()) == 2) {
                if (IOXWinApp* app = GetAppInterface())
                    app->ActInvoke(targetId, message->strContext.GetString());
            } else {
                // The same record serves all targets and belongs to the caller, so its code is
                // changed only for the send and then put back.
                int code = message->nCode;
                message->nCode = ACTMSG_DEALERTARGET;
                message->nDelivery = 0;
                SendMessage(query.hWnd, WM_ACTCONTEXTMSG, 0, reinterpret_cast<LPARAM>(message));
                report.SetAt(targetKey, CString(L"SUCCEED:") + message->strContext);
                message->nCode = code;
            }
            // Emptied after each target, so that a document made for one cannot be delivered to
            // the next.
            message->strContext.Empty();
        }
    }
    // The application gets the addresses of the message and the report as text. The report is a
    // local, so its address holds only until this method returns.
    if (IOXWinApp* app = GetAppInterface()) {
        CString name(L"SysMsgDealer");
        CStringArray texts;
        texts.Add(PointerText(message));
        texts.Add(PointerText(&report));
        app->SetSysInfoContext(name, texts);
    }
    return 1;
}

int CSysActInstContext::GetMPageCachedVar(COXObject* vars, int kind) {
    if (!vars)
        return 0;
    // Kind 1 returns the count of the first window that has values, and kind 2 gathers from all
    // the windows asked and returns 1. If the first window has none and the second has three, kind
    // 1 returns 3. A result of 1 can also mean that nothing was found.
    if (kind != 1 && kind != 2)
        return 1;
    MPAGEVARCONTEXT pair;
    pair.nActInstID = ActInstID();
    pair.nType = kind;
    COXObject scratch;
    std::vector<HWND> sent;
    auto ask = [&](HWND window) -> int {
        // Clearing before each window makes the count that of this window alone; leftovers would
        // end a kind 1 search too early.
        scratch.ClearAll();
        sent.push_back(window);
        SendMessage(window, WM_MPAGECACHEDVAR, reinterpret_cast<WPARAM>(&pair),
                    reinterpret_cast<LPARAM>(&scratch));
        int count = static_cast<int>(scratch.GetCount());
        if (count > 0)
            vars->Append(scratch);
        return count;
    };
    if (m_name == kMultiPage && m_cur) {
        int count = ask(m_cur);
        if (count > 0 && kind == 1)
            return count;
    }
    for (ISysActInstContext* caller : m_callers) {
        HWND window = caller->GetCurWnd();
        if (caller->GetContextName() != kMultiPage || !window || window == m_cur ||
            std::find(sent.begin(), sent.end(), window) != sent.end())
            continue;
        int count = ask(window);
        if (count > 0 && kind == 1)
            return count;
    }
    return 1;
}

int CSysActInstContext::SetMPageCacheCtrlVars(int value, const wchar_t* name, const wchar_t* text) {
    COXObject vars;
    // Without a name the bag goes out empty and only the number is passed on.
    if (name && *name)
        vars.SetAt(name, text ? text : L"");
    MPAGECTRLVARCONTEXT record;
    record.nValue = value;
    record.pVars = &vars;
    record.nActInstID = ActInstID();
    // The same message stores and reads: wParam is 2 here and 1 in GetMPageCacheCtrlVars.
    SendAlongChain(
        WM_MPAGECACHECTRLVARS, 2, reinterpret_cast<LPARAM>(&record), [&] { return !record.bHandled; }, true);
    return record.bHandled ? 1 : 0;
}

int CSysActInstContext::GetMPageCacheCtrlVars(COXObject* vars) {
    COXObject scratch;
    MPAGECTRLVARCONTEXT record;
    record.pVars = &scratch;
    record.nActInstID = ActInstID();
    SendAlongChain(
        WM_MPAGECACHECTRLVARS, 1, reinterpret_cast<LPARAM>(&record),
        [&] {
            if (record.bHandled)
                return false;
            // Pairs left by a window that did not claim the query are dropped before the next one
            // is asked, so the result comes from the handling window alone.
            scratch.ClearAll();
            return true;
        },
        true);
    if (!record.bHandled)
        return 0;
    // A null vars asks for the count only. A result of 0 means either that no window answered or
    // that the one that did had no pairs.
    if (vars)
        vars->Append(scratch);
    return static_cast<int>(scratch.GetCount());
}

CString CSysActInstContext::GetMPageCacheCtrlVar(CString& value, const wchar_t* name) {
    COXObject vars;
    GetMPageCacheCtrlVars(&vars);
    value = vars.GetValue(name);
    return value;
}

CString CSysActInstContext::CallActInst(CString& answer, const wchar_t* contextName, int actInstId, HWND,
                                        CMapStringToString* args, CArray<MACROCALLBACKITEM>* callbacks) {
    // Emptied first, so each early return below hands back an empty answer and not the caller's
    // old text.
    answer.Empty();
    if (!contextName || !*contextName || actInstId <= 0)
        return answer;
    IComClientObject* metadata = GetClientObject();
    IOXWinApp* app = GetAppInterface();
    ISysActInst* actInst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    if (!actInst || !app)
        return answer;
    auto* context = new CSysActInstContext;
    // Joined as borrowed, so releasing the temporary context below leaves this one and its callers
    // alive.
    context->AddCallerContexts(this, 0);
    context->SetContextName(contextName);
    context->SetActInst(actInst);
    if (args) {
        POSITION pos = args->GetStartPosition();
        while (pos) {
            CString name, value;
            args->GetNextAssoc(pos, name, value);
            context->SetArg(name.GetString(), value.GetString());
        }
    }
    if (callbacks) {
        for (INT_PTR i = 0; i < callbacks->GetSize(); ++i)
            context->AddMacroCallback((*callbacks)[i].pfnCallback, (*callbacks)[i].nCookie);
    }
    CString xml;
    // The act instance, arguments and callbacks must be set by now, because expansion happens
    // while the document is built.
    context->BuildCallerContextsXML(xml);
    // The text carries all that the call needs, so the context can end before the act is started.
    context->Release();
    answer = app->ActInvoke(actInst->GetActInsID(), xml.GetString());
    return answer;
}

// COXMainFrameHandler: act-instance chains, their contexts and macro expansion.
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXBagPairs.h"
#include "OrvoAppLib/OXContextDocument.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"

namespace {

// The macro names of text ("@NAME@").
CStringArray MacroNames(const CString& text) {
    CStringArray names;
    COXStringHelper::ExtractStringBlock(text, L"@", L"@", names, CString());
    return names;
}

// The value of a macro name from bags in turn, then the run-time parameters: a "RUNTIME." name
// takes the run-time parameter without "RUNTIME." (empty when absent). False when found nowhere.
bool FindMacroValue(const CString& name, std::initializer_list<const COXObject*> bags,
                    const COXObject& runTime, CString& value) {
    // The first bag that holds the name wins, even when its value there is empty; null bags are
    // skipped, so callers may pass a null args.
    for (const COXObject* bag : bags) {
        if (bag && bag->Lookup(name.GetString(), value))
            return true;
    }
    // Reached only when no bag holds the name, so a bag may override a "RUNTIME." name. Such a
    // name answers true even without a parameter, and its macro is therefore removed from the
    // text, where another unknown name would stay as written.
    CString key = COXObject::MakeKey(name.GetString());
    if (key.Find(L"RUNTIME.") >= 0) {
        key.Replace(L"RUNTIME.", L"");
        value = runTime.GetValue(key.GetString());
        return true;
    }
    return runTime.Lookup(name.GetString(), value) != 0;
}

// Replaces every macro of text whose value is found; the others stay.
void ExpandMacros(CString& text, std::initializer_list<const COXObject*> bags, const COXObject& runTime) {
    // The names are collected once, before anything is replaced. With A holding "@B@" and B
    // holding "2", "@A@-@B@" becomes "@B@-@B@" and then "2-2"; a macro that a value brings in and
    // the original text did not name stays unexpanded.
    CStringArray names = MacroNames(text);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString value;
        if (FindMacroValue(names[i], bags, runTime, value))
            text.Replace(CString(FormatText(L"@%s@", names[i])).GetString(), value.GetString());
    }
}

}  // namespace

// Runs the acts in list order and stops at the first that fails or refuses. Answers 1 when the
// list was gone through, and 0 for an empty list or a stop. The context is built anew for each
// act, so values an earlier act put into m_contextValues reach the later ones.
int COXMainFrameHandler::HanlderActInstIDs(const wchar_t* ids, COXObject* args) {
    CString list(ids ? ids : L"");
    if (list.IsEmpty())
        return 0;
    CUIntArray numbers;
    COXStringHelper::Split(list, L",", numbers);
    IComClientObject* metadata = GetClientObject();
    IOXWinApp* app = Registry();
    for (INT_PTR i = 0; i < numbers.GetSize(); ++i) {
        int id = static_cast<int>(numbers[i]);
        // An id that cannot be resolved is passed over and does not break the chain.
        if (id <= 0 || !metadata || !app)
            continue;
        ISysActInst* actInst = metadata->GetSysActInst(id);
        if (!actInst)
            continue;
        CString context = BuildCurrentContext(args, actInst);
        // Must exist before the act runs, because it is asked afterwards whether the act's error
        // text was already shown.
        const COXErrorBoxWatch boxes;
        CString answer = app->ActInvoke(id, context.GetString());
        // An empty answer counts as success and the chain goes on.
        if (answer.IsEmpty())
            continue;
        COXXMLReturnError error(answer.GetString());
        if (!error.IsSuccessed()) {
            // An act that said its failure in a box of its own is not said twice.
            if (const CString text(error.GetErrorString()); !boxes.Said(text.GetString()))
                ShowChainError(text);
            return 0;
        }
        // A successful answer can still end the chain: PAM_RESULT "0", as MessageQuestionBox
        // writes for a No, stops it without an error box.
        COXMarkup xml(answer);
        if (xml.FindElem() && xml.IntoElem() && xml.FindElem(L"PAM_RESULT") &&
            !COXStringHelper::ParseBOOL(xml.GetData().GetString()))
            return 0;
    }
    return 1;
}

void COXMainFrameHandler::ShowChainError(const CString& text) {
    View().MessageBox(IOXFrameView::kErrorBox, text.GetString());
}

// Sets the act's own parameters first, then args, then the frame's context values. Answers empty
// text without an act or context, or when something throws while the context is filled.
// ContextDocument releases the context, so it must not be touched afterwards.
CString COXMainFrameHandler::BuildCurrentContext(COXObject* args, ISysActInst* actInst) {
    ISysActInstContext* context = actInst ? actInst->NewContext(0) : nullptr;
    if (!context)
        return CString();
    return ContextDocument(context, [&] {
        context->SetActInst(actInst);
        context->SetContextName(ChainContextName());
        context->SetParentWnd(nullptr);
        HWND window = View().GetWindowHandle();
        context->SetTopWnd(window);
        context->SetCurWnd(window);
        COXObject runTime = RunTimeParams();
        COXObject params;
        actInst->GetParams(&params);
        ForEachPair(params, [&](const CString& name, CString value) {
            // args is searched before the frame's values: with ID 5 in args and 7 in
            // m_contextValues, "@ID@" becomes 5.
            ExpandMacros(value, {args, &m_contextValues}, runTime);
            context->SetArg(name.GetString(), value.GetString());
        });
        if (args)
            SetContextArgs(context, *args);
        SetContextArgs(context, m_contextValues);
        // The cookie must be this frame's own pointer, since CalculateChildAnayFun casts it back
        // without a way to check it.
        context->AddMacroCallback(&COXMainFrameHandler::CalculateChildAnayFun,
                                  reinterpret_cast<uintptr_t>(this));
    });
}

// No caller arguments are available here, so macros are looked up in the frame's values and the
// run-time parameters; unknown ones stay in the text.
int COXMainFrameHandler::CalculateParamValue(CString& text) {
    COXObject runTime = RunTimeParams();
    ExpandMacros(text, {&m_contextValues}, runTime);
    return 1;
}

int COXMainFrameHandler::CalculateChildAnayFun(CString&, CString& text, uintptr_t cookie) {
    auto* frame = reinterpret_cast<COXMainFrameHandler*>(cookie);
    if (!frame)
        return 0;
    // Keeps an exception from travelling out into the context that called back.
    try {
        frame->CalculateParamValue(text);
    } catch (...) {
        // The text stays as it was.
    }
    return 1;
}

CString COXMainFrameHandler::BuildCurrentContextCallBack(COXObject* args, int actInstId, uintptr_t cookie) {
    auto* frame = reinterpret_cast<COXMainFrameHandler*>(cookie);
    if (!frame)
        return CString();
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    return frame->BuildCurrentContext(args, actInst);
}

// Unlike HanlderActInstIDs, the acts' answers are not looked at, so a failing act does not hold up
// those after it. Answers 1 whenever the list is not empty, even if none of its ids could be
// resolved.
int COXMainFrameHandler::DoAfterInitAppActInsts() {
    IOXWinApp* app = Registry();
    CString list = app ? app->GetAppSysParam(L"InitActInstIDs", L"") : CString();
    if (list.IsEmpty())
        return 0;
    CUIntArray ids;
    COXStringHelper::Split(list, L",", ids);
    IComClientObject* metadata = GetClientObject();
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        int id = static_cast<int>(ids[i]);
        ISysActInst* actInst = metadata && id > 0 ? metadata->GetSysActInst(id) : nullptr;
        if (!actInst)
            continue;
        COXObject args;
        CString context = BuildCurrentContext(&args, actInst);
        app->ActInvoke(id, context.GetString());
    }
    return 1;
}

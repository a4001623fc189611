// COXAppBase: act invocation and the contexts of act calls.
#include <dlfcn.h>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXBagPairs.h"
#include "OrvoAppLib/OXContextDocument.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"

namespace {

// An act function exported with C linkage: the context document in, the answer through the
// pointer.
using ActFunction = void (*)(const wchar_t* contextXml, CString* answer);

// The acts running on this thread: the outermost one is an action of its own, the others are its
// steps.
thread_local int tActDepth = 0;

// The constructor and destructor pair up, so the count drops again on each way out of ActInvoke,
// an early return or an exception included.
struct ActDepth {
    ActDepth() { ++tActDepth; }
    ~ActDepth() { --tActDepth; }
    // A copy would lower the count in its destructor without having raised it, so copying is ruled
    // out.
    ActDepth(const ActDepth&) = delete;
    ActDepth& operator=(const ActDepth&) = delete;
};

}  // namespace

// The instance name fills the [%s] of the language text. The box and the unattended log both take
// their words from here, so they read alike.
CString COXAppBase::RefusalText(const CString& instName) {
    CString format =
        GetLanguageText(L"ID_HASNOPOWER_RUNACTINST", L"您没有权限使用 [%s] 功能", L"APPPOWCLIENT");
    return FormatText(format.GetString(), instName);
}

void COXAppBase::ShowPowerRefusal(const CString& instName) {
    CString text(RefusalText(instName));
    if (ILanguagePackage* language = GetLanguagePackage())
        language->ShowErrorBox(nullptr, L"%s", text);
    else
        GetGuiHost()->MessageBox(GetMainWindow(), text.GetString(), m_strAppName.GetString(),
                                 MB_OK | MB_ICONERROR);
}

// Finds the act behind the instance, checks the right to it, then runs it either as an exported
// library function or through a registered interface. Each failure on the way yields an empty
// string, so a caller cannot tell a refused or failed act from one that answered with empty text.
CString COXAppBase::ActInvoke(int actInstId, const wchar_t* contextXml) {
    try {
        IComClientObject* metadata = GetClientObject();
        ISysActInst* actInst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
        if (!actInst) {
            g_AppLogger.LogError(L"Cannot Find Act instance ID=%d", actInstId);
            return CString();
        }
        ISysAct* act = actInst->GetSysAct();
        if (!act) {
            g_AppLogger.LogError(L"Cannot Find Act Object of instance ID=%d", actInstId);
            return CString();
        }
        // Rights are read anew for each action: another program on the same database may have
        // changed them since the last one.
        IPowerClient* power = GetPowerClient();
        // The test must come before the guard below raises the count. If act A starts act B, A
        // sees 0 and drops the remembered rights, while B sees 1 and works with the rights read
        // for A.
        if (tActDepth == 0 && power)
            power->ForgetPowers();
        // Lives until the function returns, so the act's own code runs with the raised count and
        // acts it starts on this thread count as steps.
        const ActDepth depth;
        int powerId = actInst->GetPowerID();
        // An instance whose power id is 0 or less runs without any check of rights.
        if (powerId > 0) {
            // Without a permission client the right cannot be checked, so the act is refused.
            const int unanswered = OXRemoteUnansweredCalls();
            if (!power || !power->CheckPower(powerId, GetAppRunTimeParams())) {
                // A server that did not answer refused nothing: the outage is said by the
                // transport, not as a missing right in a box that stops the user's work.
                const CString unread = power ? power->GetCheckError() : CString();
                // The count is compared with the one taken before CheckPower: 3 before and 4 after
                // means that a call went unanswered meanwhile. The order of the branches matters,
                // since only a refusal that is neither an outage nor an unreadable right may reach
                // the user as a missing right.
                if (OXRemoteUnansweredCalls() != unanswered || OXRemoteServerAway())
                    g_AppLogger.LogWarn(L"[%s]: %s", actInst->GetInstname().GetString(),
                                        OXRemoteNoAnswerText().GetString());
                else if (!unread.IsEmpty())
                    // Nor did a right that could not be read (the database away).
                    g_AppLogger.LogWarn(L"[%s]: the right cannot be read, not run: %s",
                                        actInst->GetInstname().GetString(), unread.GetString());
                else if (OXUnattendedRun())
                    // A timer's act: nobody asked, and a box would come back with every tick.
                    OXLogUnattendedRefusal(actInstId, RefusalText(actInst->GetInstname()));
                else
                    ShowPowerRefusal(actInst->GetInstname());
                return CString();
            }
        }
        // A null context becomes empty text, so the act receives a valid pointer in either case.
        CString context(contextXml ? contextXml : L"");
        CString function = act->GetFunName();
        CString interfaceName = act->GetInterfaceName();
        // The interface name picks the route: when it is empty, the function is looked up in the
        // act's library; otherwise the function name is passed to the object registered under that
        // name.
        if (interfaceName.IsEmpty()) {
            void* library = LoadModuleLibrary(act->GetDLLName(), nullptr);
            if (!library)
                return CString();
            // The cast checks nothing, so the exported function must have exactly the ActFunction
            // signature and be findable under its plain, unmangled name.
            auto call = reinterpret_cast<ActFunction>(dlsym(library, function.ToAnsi().GetString()));
            if (!call) {
                g_AppLogger.LogError(L"Cannot find the function name:%s", function);
                return CString();
            }
            CString answer;
            call(context.GetString(), &answer);
            return answer;
        }
        // The result is null both when nothing is found under the name and when the object found
        // does not implement IActInvokeBase; both end in the same log line.
        auto* callee = dynamic_cast<IActInvokeBase*>(QueryInterface(interfaceName.GetString()));
        if (!callee) {
            g_AppLogger.LogError(L"Cannot find the interface,name is %s", interfaceName);
            return CString();
        }
        return callee->ActInvoke(function.GetString(), context.GetString());
    } catch (...) {
        // By now the depth guard has been unwound, so the next act on this thread counts from the
        // right level. An outer act sees only the empty answer of the step that threw.
        g_AppLogger.LogError(L"Act instance ID=%d failed with an exception", actInstId);
        return CString();
    }
}

// Runs the listed instances one after another in list order: "12,0,15" runs 12, passes over 0 and
// runs 15. The answers are dropped, and the result is 1 whatever became of the single acts.
int COXAppBase::HandleActInstIDs(const wchar_t* actInstIds, COXObject* args, ISysActInstContext* caller,
                                 const wchar_t* contextName) {
    CUIntArray ids;
    COXStringHelper::Split(CString(actInstIds ? actInstIds : L""), L",", ids);
    IComClientObject* metadata = GetClientObject();
    IOXWinApp* app = GetAppInterface();
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        int id = static_cast<int>(ids.GetAt(i));
        if (id <= 0 || !metadata || !app)
            continue;
        ISysActInst* actInst = metadata->GetSysActInst(id);
        if (!actInst)
            continue;
        // Built anew for each id, because the parameters differ per instance and an act that ran
        // before may have changed the caller's variables.
        CString context = BuildCurrentContext(args, actInst, caller, contextName);
        app->ActInvoke(id, context.GetString());
    }
    return 1;
}

CString COXAppBase::BuildCurrentContext(COXObject* args, ISysActInst* actInst, ISysActInstContext* caller,
                                        const wchar_t* contextName) {
    CObject* object = CreateRuntimeObj(1020);
    auto* context = dynamic_cast<ISysActInstContext*>(object);
    if (!context) {
        // The object may exist and yet be of another type, so it is freed here; deleting null does
        // nothing.
        delete object;
        return CString();
    }
    return ContextDocument(context, [&] {
        // The new act's parent is the window the caller currently works in, not the caller's own
        // parent. Without a caller the main window takes all three roles.
        if (caller) {
            context->AddCallerContexts(caller, 0);
            context->SetParentWnd(caller->GetCurWnd());
            context->SetTopWnd(caller->GetTopWnd());
            context->SetCurWnd(caller->GetCurWnd());
        } else if (HWND main = GetMainWindow()) {
            context->SetTopWnd(main);
            context->SetCurWnd(main);
            context->SetParentWnd(main);
        }
        context->SetActInst(actInst);
        context->SetContextName(contextName && *contextName ? contextName : L"CTX_WinApp");
        COXObject callerVars;
        if (caller)
            caller->GetMPageCachedVar(&callerVars, 1);
        COXObject params;
        if (actInst)
            actInst->GetParams(&params);
        // Fills @NAME@ marks in the instance's parameters: with DIR=/tmp in args, "@DIR@/a.txt"
        // becomes "/tmp/a.txt". A name found nowhere keeps its mark. The value comes in as a copy,
        // so params itself stays unchanged.
        ForEachPair(params, [&](const CString& name, CString value) {
            CStringArray macros;
            COXStringHelper::ExtractStringBlock(value, L"@", L"@", macros, CString());
            for (INT_PTR i = 0; i < macros.GetSize(); ++i) {
                CString found;
                // args is asked first, so it wins over a caller variable of the same name.
                if ((args && args->Lookup(macros[i].GetString(), found)) ||
                    callerVars.Lookup(macros[i].GetString(), found))
                    value.Replace(CString(FormatText(L"@%s@", macros[i])).GetString(), found.GetString());
            }
            context->SetArg(name.GetString(), value.GetString());
        });
        // Written after the instance's own parameters, and args after these, which keeps the same
        // precedence as in the macro lookup wherever a later write replaces an earlier one.
        SetContextArgs(context, callerVars);
        if (args)
            SetContextArgs(context, *args);
    });
}

// The variant without a caller: the instance makes its own context, and params go in as they are,
// with no macros filled. A null instance gives an empty document.
CString COXAppBase::BuildCurrentContext(COXObject* params, ISysActInst* actInst) {
    ISysActInstContext* context = actInst ? actInst->NewContext(0) : nullptr;
    if (!context)
        return CString();
    return ContextDocument(context, [&] {
        context->SetActInst(actInst);
        context->SetContextName(L"CTX_WinApp");
        context->SetParentWnd(nullptr);
        if (params)
            SetContextArgs(context, *params);
    });
}

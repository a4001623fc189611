// ISysActInstContext: the context of one act call: its name, windows, act instance, arguments,
// input parameters and its chain of callers (nearest first), written as a "CALLERCONTEXTS"
// document; it expands macros, and routes the act's messages to windows and dealers. Made by class
// id 1020; the creator ends it with Release. Operations in their fixed order, each with a neutral
// body, so a test double overrides what it needs. Also the message numbers and the records that
// travel with them (by pointer, on the sender's stack).
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include <cstdint>

#include "OrvoCmnDll/foundation/OXActCtxBuilders.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
class ISysActInst;
class ISysActDealer;

// The window messages of acts.
inline constexpr UINT WM_ACTCONTEXTMSG = 0x140C;       // lParam: ACTMSGCONTEXT*
inline constexpr UINT ACTMSG_DEALERTARGET = 0x141D;    // the record's code during a dealer delivery
inline constexpr UINT WM_MPAGECACHEDVAR = 0x1414;      // wParam: MPAGEVARCONTEXT*, lParam: COXObject*
inline constexpr UINT WM_DEALERQUERY = 0x1416;         // lParam: DEALERMSGCONTEXT*
inline constexpr UINT WM_CONTEXTNOTIFY = 0x1417;       // lParam: CTXNOTIFYCONTEXT*
inline constexpr UINT WM_MPAGECACHECTRLVARS = 0x1418;  // wParam 1 read, 2 write; lParam: MPAGECTRLVARCONTEXT*

// A macro callback of a context: the parameter's name, the text being expanded (may be rewritten)
// and the cookie given with it; the result is ignored.
typedef int (*MACROCALLBACK)(CString& name, CString& text, uintptr_t cookie);

struct MACROCALLBACKITEM {
    MACROCALLBACK pfnCallback = nullptr;
    uintptr_t nCookie = 0;
};

// An act message: what a module sends to the windows of its context and the dealers' targets.
struct ACTMSGCONTEXT {
    int nCode = 0;
    int nMsgID = 0;
    int nReserved1 = 0;
    COXObject* pValues = nullptr;
    int nReserved2 = 0;
    CString strContext;  // the invocation document of the current dealer target
    CString strAnswer;
    HWND hSender = nullptr;
    int nSrcActInstID = 0;
    int nReserved3 = 0;
    int nReserved4 = 0;
    CString strExtra;
    int nDelivery = 0;
    CMapStringToString mapFlags;
    CArray<ISysActDealer*> arrDealers;
    CArray<HWND> arrWnds;
    CStringArray arrStrings;
};

// A dealer query: a window whose act instance is the dealer's DstActInsID claims it (bHandled 1,
// hWnd its handle) and may leave a builder with its cookie, which the dispatch calls directly.
struct DEALERMSGCONTEXT {
    ISysActDealer* pDealer = nullptr;
    ACTMSGCONTEXT* pMsg = nullptr;
    HWND hWnd = nullptr;
    CString strCondition;
    int bHandled = 0;
    CMapStringToString mapMarks;
    uintptr_t nCookie = 0;
    ACTCTXBUILDER pfnBuilder = nullptr;
};

struct CTXNOTIFYCONTEXT {
    int nCode = 0;
    int nValue1 = 0;
    int nValue2 = 0;
    int bHandled = 0;
    CMapStringToString mapMarks;
};

struct MPAGEVARCONTEXT {
    int nActInstID = 0;
    int nType = 0;
};

struct MPAGECTRLVARCONTEXT {
    int nValue = 0;
    COXObject* pVars = nullptr;
    int nActInstID = 0;
    int bHandled = 0;
    CMapStringToString mapMarks;  // window handle (decimal) -> "1" once visited
};

class ISysActInstContext : public IComObjBase {
public:
    ~ISysActInstContext() override;

    virtual void SetContextName(const wchar_t* name) { (void)name; }
    virtual CString GetContextName() { return CString(); }
    virtual void SetTopWnd(HWND window) { (void)window; }
    virtual HWND GetTopWnd() { return nullptr; }
    virtual void SetParentWnd(HWND window) { (void)window; }
    virtual HWND GetParentWnd() { return nullptr; }
    virtual void SetCurWnd(HWND window) { (void)window; }
    virtual HWND GetCurWnd() { return nullptr; }
    // Stores or replaces an argument ("ARGS"); an empty name is ignored.
    virtual void SetArg(const wchar_t* name, const wchar_t* value) { (void)name, (void)value; }
    // The ARGS value; empty for an empty name (a missing name is added with empty text).
    virtual CString GetArg(const wchar_t* name) {
        (void)name;
        return CString();
    }
    // Replaces the bag's content with a copy of ARGS.
    virtual void CopyArgs(COXObject* bag) { (void)bag; }
    // The INPUTPARAMS value (a missing name is added with empty text).
    virtual CString GetInputParam(const wchar_t* name) {
        (void)name;
        return CString();
    }
    virtual void CopyInputParams(COXObject* bag) { (void)bag; }
    // The bags themselves, owned by the context.
    virtual COXObject* GetArgs() { return nullptr; }
    virtual COXObject* GetInputParams() { return nullptr; }
    // The parameter from the input parameters, then the arguments (inputFirst nonzero), or in the
    // other order; the first bag holding the name answers, even with empty text.
    virtual CString GetParam(const wchar_t* name, int inputFirst) {
        (void)name, (void)inputFirst;
        return CString();
    }
    // GetParam read as a number; 0 when missing.
    virtual int GetIntParam(const wchar_t* name, int inputFirst) {
        (void)name, (void)inputFirst;
        return 0;
    }
    virtual LONGLONG GetInt64Param(const wchar_t* name, int inputFirst) {
        (void)name, (void)inputFirst;
        return 0;
    }
    virtual double GetFloatParam(const wchar_t* name, int inputFirst) {
        (void)name, (void)inputFirst;
        return 0;
    }
    virtual ISysActInst* GetActInst() { return nullptr; }
    virtual void SetActInst(ISysActInst* actInst) { (void)actInst; }
    // Appends the callback unless the same pair is there; run before macros are replaced.
    virtual void AddMacroCallback(MACROCALLBACK callback, uintptr_t cookie) { (void)callback, (void)cookie; }
    // The builder of the dealers' targets; entered in the table of builders, whose id the
    // document carries.
    virtual void SetBuildCtxCallback(ACTCTXBUILDER builder, uintptr_t cookie) { (void)builder, (void)cookie; }
    // The caller-contexts document (this context, then its callers), into xml and answered.
    virtual CString BuildCallerContextsXML(CString& xml) {
        xml.Empty();
        return xml;
    }
    // This context's CALLERCONTEXT element, into xml and answered.
    virtual CString BuildCallerContextXML(CString& xml) {
        xml.Empty();
        return xml;
    }
    // Loads a caller-contexts document; 1 when it was read, 0 when it does not load.
    virtual int InitFromXML(const wchar_t* xml) {
        (void)xml;
        return 0;
    }
    // Puts caller and its own callers in front of this context's callers; owned: nonzero when this
    // context releases them.
    virtual void AddCallerContexts(ISysActInstContext* caller, int owned) { (void)caller, (void)owned; }
    // Sends the act message to the windows of the chain and runs the dealers of the source act
    // instance; 0 when that instance is not found.
    virtual int DispatchActMessage(ACTMSGCONTEXT* message) {
        (void)message;
        return 0;
    }
    // Appends the cached multi-page variables of the kind to vars; the number received, or 1.
    virtual int GetMPageCachedVar(COXObject* vars, int kind) {
        (void)vars, (void)kind;
        return 0;
    }
    // The one cache control variable of the name, into value and answered.
    virtual CString GetMPageCacheCtrlVar(CString& value, const wchar_t* name) {
        (void)name;
        value.Empty();
        return value;
    }
    virtual int SetMPageCacheCtrlVars(int value, const wchar_t* name, const wchar_t* text) {
        (void)value, (void)name, (void)text;
        return 0;
    }
    virtual int GetMPageCacheCtrlVars(COXObject* vars) {
        (void)vars;
        return 0;
    }
    virtual int SendDealerMessage(ISysActDealer* dealer, ACTMSGCONTEXT* message, DEALERMSGCONTEXT* query) {
        (void)dealer, (void)message, (void)query;
        return 0;
    }
    virtual int SendContextNotify(int code, int value1, int value2) {
        (void)code, (void)value1, (void)value2;
        return 0;
    }
    // Runs the act instance with a new context whose caller is this one; the answer, into answer
    // and answered. window is not kept by the new context.
    virtual CString CallActInst(CString& answer, const wchar_t* contextName, int actInstId, HWND window,
                                CMapStringToString* args, CArray<MACROCALLBACKITEM>* callbacks) {
        (void)contextName, (void)actInstId, (void)window, (void)args, (void)callbacks;
        answer.Empty();
        return answer;
    }
    virtual uintptr_t GetExtObject() { return 0; }
    virtual void SetExtObject(uintptr_t value) { (void)value; }
    // 1 with value set when the bag holds the name, else 0.
    virtual int LookupValue(const wchar_t* name, COXObject* bag, CString& value) {
        (void)name, (void)bag, (void)value;
        return 0;
    }
    // Runs the macro callbacks, then replaces the "@name@" macros of text; 1.
    virtual int ExpandMacros(const wchar_t* name, CString& text) {
        (void)name, (void)text;
        return 1;
    }
};

// CSysActInstContext: the context of one act call (ISysActInstContext, class id 1020). The creator
// owns it and ends it with Release, which releases the caller contexts it owns (those read from a
// document, those joined as owned) and never the borrowed ones or the act instance.
//
// The document names builders by their id in the process-wide table of builders
// (OXActCtxBuilders.h), never by address: a document naming an id the table does not hold sets no
// builder. Names of ARGS and INPUTPARAMS are written with KeyToTagName and read with
// TagNameToKey, so any name round-trips. Windows are the decimal text of their uintptr_t value.
//
// Thread safety: a context is used by one thread at a time; it has no lock. Its messages are sent
// with SendMessage (MessageTarget.h), so a handler runs before the call returns.
#pragma once

#include <set>
#include <vector>

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysActInstContext.h"

class COXMarkup;

class CSysActInstContext : public CComObjBag<ISysActInstContext> {
    DECLARE_DYNCREATE(CSysActInstContext)

public:
    CSysActInstContext() = default;
    ~CSysActInstContext() override;

    void SetContextName(const wchar_t* name) override { m_name = name ? name : L""; }
    CString GetContextName() override { return m_name; }
    void SetTopWnd(HWND window) override { m_top = window; }
    HWND GetTopWnd() override { return m_top; }
    void SetParentWnd(HWND window) override { m_parent = window; }
    HWND GetParentWnd() override { return m_parent; }
    void SetCurWnd(HWND window) override { m_cur = window; }
    HWND GetCurWnd() override { return m_cur; }
    void SetArg(const wchar_t* name, const wchar_t* value) override;
    CString GetArg(const wchar_t* name) override;
    void CopyArgs(COXObject* bag) override;
    CString GetInputParam(const wchar_t* name) override;
    void CopyInputParams(COXObject* bag) override;
    COXObject* GetArgs() override { return &m_args; }
    COXObject* GetInputParams() override { return &m_inputs; }
    CString GetParam(const wchar_t* name, int inputFirst) override;
    int GetIntParam(const wchar_t* name, int inputFirst) override;
    LONGLONG GetInt64Param(const wchar_t* name, int inputFirst) override;
    double GetFloatParam(const wchar_t* name, int inputFirst) override;
    ISysActInst* GetActInst() override { return m_actInst; }
    void SetActInst(ISysActInst* actInst) override { m_actInst = actInst; }
    void AddMacroCallback(MACROCALLBACK callback, uintptr_t cookie) override;
    // Enters the pair in the table of builders and keeps its id; a null builder clears it.
    void SetBuildCtxCallback(ACTCTXBUILDER builder, uintptr_t cookie) override;
    CString BuildCallerContextsXML(CString& xml) override;
    CString BuildCallerContextXML(CString& xml) override;
    int InitFromXML(const wchar_t* xml) override;
    // A caller of another class changes nothing. With owned nonzero this context owns the caller
    // itself; the caller's own callers stay the caller's.
    void AddCallerContexts(ISysActInstContext* caller, int owned) override;
    int DispatchActMessage(ACTMSGCONTEXT* message) override;
    int GetMPageCachedVar(COXObject* vars, int kind) override;
    CString GetMPageCacheCtrlVar(CString& value, const wchar_t* name) override;
    int SetMPageCacheCtrlVars(int value, const wchar_t* name, const wchar_t* text) override;
    int GetMPageCacheCtrlVars(COXObject* vars) override;
    int SendDealerMessage(ISysActDealer* dealer, ACTMSGCONTEXT* message, DEALERMSGCONTEXT* query) override;
    int SendContextNotify(int code, int value1, int value2) override;
    CString CallActInst(CString& answer, const wchar_t* contextName, int actInstId, HWND window,
                        CMapStringToString* args, CArray<MACROCALLBACKITEM>* callbacks) override;
    uintptr_t GetExtObject() override { return m_ext; }
    void SetExtObject(uintptr_t value) override { m_ext = value; }
    int LookupValue(const wchar_t* name, COXObject* bag, CString& value) override;
    int ExpandMacros(const wchar_t* name, CString& text) override;

    // The value ExpandMacros would put in place of the macro name: ARGS, INPUTPARAMS, then the
    // callers from the outermost (each act instance once); false when none holds it.
    bool FindMacroValue(const CString& name, CString& value);
    // The "@" macro names of the text, in order.
    static void CollectMacroNames(const CString& text, CStringArray& names);
    // The id of the builder in the table of builders; 0 without one.
    int GetBuildCtxCallbackID() const { return m_builderId; }

private:
    int ActInstID();
    // Sends to the current window, then to the callers' current windows (each window once, never
    // 0), while keepGoing() holds before each send after the first.
    template <class Pred>
    void SendAlongChain(UINT msg, WPARAM wParam, LPARAM lParam, Pred keepGoing, bool multiPageOnly);
    void ReadContext(COXMarkup& xml);

    uintptr_t m_ext = 1;
    ISysActInst* m_actInst = nullptr;
    std::vector<MACROCALLBACKITEM> m_callbacks;
    std::vector<ISysActInstContext*> m_callers;
    std::set<ISysActInstContext*> m_borrowed;
    CString m_name;
    HWND m_top = nullptr;
    HWND m_parent = nullptr;
    HWND m_cur = nullptr;
    COXObject m_args;
    COXObject m_inputs;
    int m_builderId = 0;
    ACTCTXBUILDER m_builder = nullptr;
    uintptr_t m_builderCookie = 0;
};

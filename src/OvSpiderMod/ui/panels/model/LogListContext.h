// CLogListContext: a gathering list's own act context (class 1020) and act instance, the caller
// context it builds for an event's act instances, and the running of a configured event.
// GUI thread only.
#pragma once

#include <functional>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXObject;
class ISysActInst;
class ISysActInstContext;

namespace SpiderLogList {

class CLogListContext {
public:
    // Runs an act instance with a caller-contexts XML (the application's ActInvoke by default).
    using Invoker = std::function<void(int actInstId, const CString& contextXml)>;

    CLogListContext() = default;
    CLogListContext(const CLogListContext&) = delete;
    CLogListContext& operator=(const CLogListContext&) = delete;
    ~CLogListContext();

    // Builds the own context from the XML; FALSE when it cannot be made or names no act instance
    // the metadata knows (the list is then not created).
    BOOL Init(const wchar_t* contextXml);
    // The list window: parent and current window of a built context.
    void SetWindow(HWND window) { m_window = window; }
    void SetInvoker(Invoker invoker) { m_invoker = std::move(invoker); }

    ISysActInstContext* GetContext() const { return m_context; }
    ISysActInst* GetActInst() const { return m_actInst; }
    HWND GetTopWnd() const;
    // "CTX_ListCtrl_<Instname>", or "CTX_SpiderListCtrl" without an own instance name.
    CString GetContextName() const;

    // The caller-contexts XML for invoking actInst with the bag's values as arguments: the
    // "@NAME@" macros of its parameters filled from the bag (missing names empty), then every
    // bag key, so the bag wins.
    CString BuildCurrentContext(const COXObject& params, ISysActInst* actInst) const;
    // Runs the ids of a comma-separated list in order; empty pieces dropped, unknown ids
    // skipped, answers ignored.
    void RunEventActions(const CString& ids, const COXObject& params) const;

private:
    ISysActInstContext* m_context = nullptr;
    ISysActInst* m_actInst = nullptr;  // borrowed from the metadata cache
    HWND m_window = nullptr;
    Invoker m_invoker;
};

}  // namespace SpiderLogList

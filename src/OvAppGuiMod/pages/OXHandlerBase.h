// COXHandlerBase: what every window handler of this module shares. A handler answers named
// actions from its table (any letter case), keeps the act context its window was made with (its
// own context, class 1020, released with it or when made again), runs lists of act instances,
// builds the invocation documents of the act instances it runs, keeps the popup menu's command
// map and the window's receiver flags of act messages.
//
// Answers: empty text when done or for an unknown name; a result document; an error document
// (code 0). No exception leaves ActInvoke, a list run or an act message: it is logged and
// answered as an error document.
//
// Thread safety: GUI thread only; the builder and macro callbacks find their handler through a
// process-wide table of live handlers, so a document naming a destroyed handler builds nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "OrvoAppLib/OXMenuContext.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvAppGuiMod/cards/IOXEventHandler.h"
#include "OvComClient/metadata/ISysActInstContext.h"

class ISysActInst;

// Receiver flags of an act message: the key "%d-%s" of a window handle and a window name.
void SetContextMsgReceiverFlag(ACTMSGCONTEXT* message, HWND window, const wchar_t* windowName, BOOL flag);
BOOL IsContextMsgReceiverFlag(ACTMSGCONTEXT* message, HWND window, const wchar_t* windowName);

// Releases an object with a Release operation (contexts, metadata objects) at the end of a scope.
template <class T>
class ReleaseObjectPtr {
public:
    explicit ReleaseObjectPtr(T* object = nullptr) : m_object(object) {}
    ~ReleaseObjectPtr() {
        if (m_object)
            m_object->Release();
    }
    ReleaseObjectPtr(const ReleaseObjectPtr&) = delete;
    ReleaseObjectPtr& operator=(const ReleaseObjectPtr&) = delete;
    T* get() const { return m_object; }
    // Gives the object up to the caller.
    T* release() {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object;
};

// Whether an act instance run directly on a handler may run: a PowerID above 0 needs the
// permission client's grant (none: refused), as the application's act invocation checks. A
// refusal shows the application's refusal box.
BOOL IsActInstPermitted(ISysActInst* actInst);

// A new act context (class 1020) of the application; null without one.
ISysActInstContext* CreateActInstContext();

// The per-call context of an action, made from its parameter document and released on every
// path; ok is false when it does not load.
struct ActionParams {
    explicit ActionParams(const wchar_t* xml);
    int Int(const wchar_t* name, int inputFirst = 1) { return context->GetIntParam(name, inputFirst); }
    CString Text(const wchar_t* name, int inputFirst = 1) { return context->GetParam(name, inputFirst); }
    ReleaseObjectPtr<ISysActInstContext> context;
    bool ok = false;
};

// Parses "<ROOT>" + elements + "</ROOT>" into bag; nothing for empty elements.
void ParseElements(const CString& elements, COXObject& bag);

// The act list of a chain: "PAM_ACTINSTIDSB", "PAM_ACTINSTIDSC" or "PAM_ACTINSTIDSD" when the
// context's "PAM_HANDLECASEEXPR" over the values comes to 1, 2 or 3, else "PAM_ACTINSTIDS".
CString PickCaseActList(ISysActInstContext& context, COXObject* values);

class COXHandlerBase : public CObject, public IOXEventHandler {
public:
    using Action = std::function<CString(const wchar_t* paramsXml)>;

    explicit COXHandlerBase(int tableSize = 30);
    ~COXHandlerBase() override;
    COXHandlerBase(const COXHandlerBase&) = delete;
    COXHandlerBase& operator=(const COXHandlerBase&) = delete;

    // The action of that name on the handler; empty for unknown names and empty entries.
    virtual CString ActInvoke(const wchar_t* name, const wchar_t* paramsXml);
    // Whether the name map holds the name with an action.
    bool HasAction(const wchar_t* name) const;
    // Appends the names the handler answers, as spelt when set, in table order.
    void GetActionNames(CStringArray& names) const;

    // Keeps the context text and makes the own context from it; 0 when it does not load.
    int SetContextText(const CString& contextXml);
    const CString& GetContextText() const { return m_contextText; }
    ISysActInstContext* GetOwnContext() const { return m_context; }
    // The own context's act instance; null without one.
    ISysActInst* GetActInst() const;
    int GetActInstID() const;

    // Runs the comma list of act instance ids in order (see the module README); FALSE for an
    // empty list or when one answered an error (one box) or a false "PAM_RESULT".
    virtual BOOL HandleActInstIDs(const CString& ids, COXObject* values);
    // The invocation document of the act instance run from this window with the values.
    virtual CString BuildCurrentContext(COXObject* values, ISysActInst* actInst);
    // Expands the "@name@" macros of text with the handler's values; 1.
    virtual int CalculateParamValue(CString& text);

    // Popup menu commands: the node's act instances run; FALSE for unknown ids.
    virtual BOOL HandleCommandEvent(int commandId);
    // Enabling of a popup command: FALSE (default routing) for unknown ids.
    virtual BOOL OnCmdMsgEnable(int commandId, BOOL& enabled);
    MENUCONTEXT& GetMenuContext() { return m_menuContext; }

    // The act message (5132) to the window of the handle: runs the act's entry once per (window,
    // name); 1 when run.
    virtual LRESULT HandleActContextMessage(ACTMSGCONTEXT* message, HWND window);
    // The dealer query (5142): claims it when the dealer's target is this handler's act instance.
    virtual LRESULT HandleDealerQuery(DEALERMSGCONTEXT* query, HWND window);

    // Card control events: the control's property named like the event holds the act instances.
    void HandleWndEvent(IOXWndEvent* event, COXObject* params) override;

    // The window the handler serves (the parent of its boxes and the current window of its
    // contexts).
    void SetHandlerWnd(HWND window) { m_window = window; }
    HWND GetHandlerWnd() const { return m_window; }
    uintptr_t GetCookie() const { return m_cookie; }
    // The live handler of a cookie; null once it is destroyed.
    static COXHandlerBase* FromCookie(uintptr_t cookie);
    // The context builder and macro callback registered on contexts, with GetCookie as cookie.
    static CString BuildContextCallback(COXObject* values, int actInstId, uintptr_t cookie);
    static int MacroCallback(CString& name, CString& text, uintptr_t cookie);

protected:
    // The window kind of act messages ("DBGridList-%d") and the context name ("CTX_...").
    virtual CString GetWindowNameFormat() const { return CString(); }
    virtual CString GetContextName() const { return CString(); }
    // The handler's standard values (arguments of every context it builds).
    virtual void GetStandardValues(COXObject& values) { (void)values; }
    // The values macros of act parameters may name besides the standard ones.
    virtual COXObject* GetPresetValueBag() { return nullptr; }
    // Shows an error text over the handler's window (the language package's error box).
    virtual void ShowErrorText(const CString& text);

    void SetAction(int index, const wchar_t* name, Action action);
    // The context of an act message new to this window: its act instance (id 1 or more, with an
    // act) names the window by GetWindowNameFormat, whose receiver flag is then set. Null for
    // another delivery, an unreadable context or a window that has seen the message.
    ISysActInstContext* ClaimActMessage(ACTMSGCONTEXT* message, HWND window);
    // The answer's verdict: 1 go on, 0 stop silently, -1 error (text set).
    static int JudgeAnswer(const CString& answer, CString& errorText);

    CString m_contextText;
    ISysActInstContext* m_context = nullptr;
    HWND m_window = nullptr;
    MENUCONTEXT m_menuContext;
    COXObject m_names;
    std::vector<Action> m_actions;
    std::vector<CString> m_actionNames;  // the name set at each table index

private:
    uintptr_t m_cookie = 0;
};

// COXMainFrameHandler: construction, the function table, messages and popup messages.
#include "OrvoAppLib/OXMainFrameHandler.h"

#include <exception>
#include <utility>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXToolBarModel.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ISysActInstContext.h"

namespace {

// Routes two kinds of request into the frame's logic. A call by name goes through ActInvoke, which
// turns the name into a slot number and calls the member function stored there. A message goes to
// HandleFrameMessage, directly or through a queue that PostFrameMessage fills and
// DispatchFrameMessages empties, and from there on to act-instance chains, popups, the view or
// child windows. Heap payloads travel with a queued message and are freed by its handler, or by
// the destructor if it never ran.
const wchar_t kFrameName[] = L"GUID_MAINFRAMEWND";

}  // namespace

COXMainFrameHandler::COXMainFrameHandler(COXAppBase* app, IOXFrameView* view)
    : m_pApp(app),
      m_pRegistry(app ? static_cast<IOXWinApp*>(app) : GetAppInterface()),
      m_pView(view),
      m_timers([this](UINT id) { OnTimer(id); }) {
    // Without an application of its own the handler still registers when the process has an
    // application interface; when both are null it is simply not reachable by name.
    if (IOXWinApp* registry = Registry())
        registry->RegisterInterface(kFrameName, this);
    FillFunctionTable();
}

COXMainFrameHandler::~COXMainFrameHandler() {
    RemoveAllTimerDealerActInst();
    if (IOXWinApp* registry = Registry()) {
        // The entry is cleared only while it points here, so a handler registered later under the
        // same name keeps its place. The application link below follows the same rule.
        if (registry->QueryInterface(kFrameName) == this)
            registry->RegisterInterface(kFrameName, nullptr);
    }
    if (m_pApp && m_pApp->GetMainFrame() == this)
        m_pApp->AttachMainFrame(nullptr);
    std::deque<Message> left;
    {
        // The queue is emptied by a swap under the lock, and the payloads are freed after the lock
        // is released.
        ScopedLock<CCriticalSection> lock(m_queueLock);
        left.swap(m_queue);
    }
    for (const Message& message : left)
        FreePayload(message);
}

void COXMainFrameHandler::SetView(IOXFrameView* view) {
    // The release store pairs with the acquire load in GetView, so a thread that picks up the new
    // pointer also sees the writes made before this call.
    m_pView.store(view, std::memory_order_release);
}

void COXMainFrameHandler::ForgetApplication() {
    // Both pointers go together: the destructor tests each one, and a stale value would make it
    // call into an application that no longer exists.
    m_pApp = nullptr;
    m_pRegistry = nullptr;
}

COXObject COXMainFrameHandler::RunTimeParams() const {
    return m_pApp ? m_pApp->CopyRunTimeParams() : COXObject();
}

void COXMainFrameHandler::FillFunctionTable() {
    struct Entry {
        const wchar_t* name;
        Function function;
    };
    // An entry's position becomes its slot number, so QuitMainApp gets 1 and CreateToolBar gets 3.
    // CreateToolBar is overloaded; the Function type of the field picks the version that takes the
    // parameter document.
    static const Entry entries[] = {
        {L"TestActInvoke", &COXMainFrameHandler::TestActInvoke},
        {L"QuitMainApp", &COXMainFrameHandler::QuitMainApp},
        {L"LogoffMainApp", &COXMainFrameHandler::LogoffMainApp},
        {L"CreateToolBar", &COXMainFrameHandler::CreateToolBar},
        {L"CloseAllAppCells", &COXMainFrameHandler::CloseAllAppCells},
        {L"ReloadAllAppCells", &COXMainFrameHandler::ReloadAllAppCells},
        {L"ShowMainFrame", &COXMainFrameHandler::ShowMainFrame},
        {L"ShowOrHideStatusBar", &COXMainFrameHandler::ShowOrHideStatusBar},
        {L"ShowOrHideControlBar", &COXMainFrameHandler::ShowOrHideControlBar},
        {L"HideMainFrame", &COXMainFrameHandler::HideMainFrame},
        {L"CallResetAppTimerDealer", &COXMainFrameHandler::CallResetAppTimerDealer},
        {L"CallSetStatusBarPaneText", &COXMainFrameHandler::CallSetStatusBarPaneText},
        {L"CallSetStatusBarPaneColor", &COXMainFrameHandler::CallSetStatusBarPaneColor},
        {L"CallSetStatusBarPaneLegend", &COXMainFrameHandler::CallSetStatusBarPaneLegend},
        {L"CallSetStatusBarPaneProgress", &COXMainFrameHandler::CallSetStatusBarPaneProgress},
        {L"CallSetStatusBarPaneTooltips", &COXMainFrameHandler::CallSetStatusBarPaneTooltips},
        {L"CallSetStatusBarPaneAnimate", &COXMainFrameHandler::CallSetStatusBarPaneAnimate},
        {L"CallShowPopupMessage", &COXMainFrameHandler::CallShowPopupMessage},
        {L"CallChangeAppLook", &COXMainFrameHandler::CallChangeAppLook},
        {L"CallShowAppAboutDialog", &COXMainFrameHandler::CallShowAppAboutDialog},
        {L"CallCheckAppVersionUpdated", &COXMainFrameHandler::CallCheckAppVersionUpdated},
        {L"MessageQuestionBox", &COXMainFrameHandler::MessageQuestionBox},
        {L"CallSetMDIFrameContextValue", &COXMainFrameHandler::CallSetMDIFrameContextValue},
        {L"CallSetAppUserParam", &COXMainFrameHandler::CallSetAppUserParam},
        {L"CallSetAppLogLevel", &COXMainFrameHandler::CallSetAppLogLevel},
        {L"CallSaveAppIniFile", &COXMainFrameHandler::CallSaveAppIniFile},
    };
    // A table that outgrows the slot array stops the build here instead of writing past
    // m_functions in the loop below.
    static_assert(sizeof(entries) / sizeof(entries[0]) <= kFunctionSlots);
    int index = 0;
    for (const Entry& entry : entries) {
        // The bag stores the slot as a value under the name; ActInvoke reads it back as text and
        // parses it.
        m_functionNames.SetParamValue(entry.name, index);
        m_functionSpellings.Add(entry.name);
        m_functions[index++] = entry.function;
    }
}

void COXMainFrameHandler::GetActionNames(CStringArray& names) {
    names.Append(m_functionSpellings);
}

CString COXMainFrameHandler::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString index;
    // Stays -1 when the name is not found, which the range test below rejects.
    int slot = -1;
    if (m_functionNames.Lookup(function, index) && !index.IsEmpty())
        slot = COXStringHelper::ParseINT(index.GetString());
    // Slots beyond the filled ones are null from their initialiser, so the last test catches a
    // number that is in range but has no function.
    if (slot < 0 || slot >= kFunctionSlots || !m_functions[slot]) {
        g_AppLogger.LogError(L"Cannot find function name:%s", CString(function ? function : L""));
        return CString();
    }
    // No exception leaves this call. A failed function returns the same empty string as an unknown
    // name, and only the log tells them apart.
    try {
        return (this->*m_functions[slot])(paramsXml ? paramsXml : L"");
    } catch (const std::exception& e) {
        g_AppLogger.LogError(L"Frame function %s failed: %s", CString(function), CString::FromUtf8(e.what()));
    } catch (...) {
        g_AppLogger.LogError(L"Frame function %s failed with an exception", CString(function));
    }
    return CString();
}

// ---- Messages ----

void COXMainFrameHandler::FreePayload(const Message& message) {
    // The message number alone decides which parameters are heap objects, so a new message with an
    // owned payload needs a branch here as well as in HandleFrameMessage. Parameters of other
    // messages are left untouched.
    if (message.message == kPopupMessage) {
        delete reinterpret_cast<CString*>(message.lParam);
    } else if (message.message == kActInstMessage) {
        delete reinterpret_cast<CString*>(message.wParam);
        delete reinterpret_cast<COXObject*>(message.lParam);
    }
}

void COXMainFrameHandler::PostFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    std::function<void()> waker;
    {
        ScopedLock<CCriticalSection> lock(m_queueLock);
        m_queue.push_back({message, wParam, lParam});
        // The waker is copied under the lock and called after it, so a slow waker does not hold up
        // other posting threads and SetPostWaker may replace it meanwhile.
        waker = m_postWaker;
    }
    if (waker)
        waker();
}

void COXMainFrameHandler::SetPostWaker(std::function<void()> waker) {
    ScopedLock<CCriticalSection> lock(m_queueLock);
    m_postWaker = std::move(waker);
}

int COXMainFrameHandler::DispatchFrameMessages() {
    std::deque<Message> queued;
    {
        ScopedLock<CCriticalSection> lock(m_queueLock);
        // Takes the whole batch at once. Messages posted while it is being handled land in the
        // emptied m_queue and wait for the next call, so a handler that posts again cannot keep
        // this loop running forever.
        queued.swap(m_queue);
    }
    int handled = 0;
    while (!queued.empty()) {
        Message message = queued.front();
        queued.pop_front();
        // Caught per message: an exception escaping the loop would destroy the local queue and
        // leak the payloads of the messages still in it.
        try {
            HandleFrameMessage(message.message, message.wParam, message.lParam);
        } catch (...) {
            g_AppLogger.LogError(L"Frame message 0x%X failed with an exception", message.message);
        }
        // A message that threw counts as handled too; it is not queued again.
        ++handled;
    }
    return handled;
}

LONG_PTR COXMainFrameHandler::HandleFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kStartupMessage:
            // The order matters to what runs later: cells are opened before the initial act
            // instances run, the frame is shown after both, and the 5000 ms one-shot timer starts
            // last.
            CreateMDIAppCell();
            DoAfterInitAppActInsts();
            View().ShowFrame(IOXFrameView::kToFront);
            m_timers.SetTimer(kStartupTimer, kStartupDelayMs);
            return 1;
        case kPopupMessage: {
            auto* posted = reinterpret_cast<CString*>(lParam);
            if (!posted) {
                g_AppLogger.LogDebug(L"Popup message without text skipped");
                return 1;
            }
            // The text is copied and the payload deleted before showing, so nothing leaks whatever
            // the popup does.
            CString text = *posted;
            delete posted;
            ShowPopupMessage(text.GetString());
            return 1;
        }
        case kActInstMessage: {
            auto* postedIds = reinterpret_cast<CString*>(wParam);
            auto* postedArgs = reinterpret_cast<COXObject*>(lParam);
            // Either pointer may be null: missing ids become an empty list, for which the chain
            // runs nothing, and missing args become an empty bag. Both payloads are gone before
            // the chain starts, so an exception in it leaks nothing.
            CString ids = postedIds ? *postedIds : CString();
            COXObject args;
            if (postedArgs)
                args = *postedArgs;
            delete postedIds;
            delete postedArgs;
            HanlderActInstIDs(ids.GetString(), &args);
            return 1;
        }
        case kShowAndClickMessage: {
            View().ShowFrame(IOXFrameView::kMaximizeToFront);
            IOXWinApp* app = Registry();
            // The same system parameter that ShowPopupMessage puts into the popup record, read
            // afresh here, so a change made since the popup was shown takes effect.
            CString ids = app ? app->GetAppSysParam(L"ClickActInsIDs", L"") : CString();
            if (!ids.IsEmpty())
                HanlderActInstIDs(ids.GetString(), nullptr);
            return 1;
        }
        case kActMessage: {
            // Code 0x1402 shows the record's extra text in the status-bar pane at its first
            // reserved value; other codes are ignored.
            auto* record = reinterpret_cast<ACTMSGCONTEXT*>(lParam);
            // The record is only read, not freed; it stays the sender's.
            if (record && record->nCode == kStatusTextCode)
                View().SetPaneText(record->nReserved1, record->strExtra.GetString());
            return 0;
        }
        case WM_DEALERQUERY: {
            // The window that deals a message may sit on a tab the user is not looking at, or in a
            // modeless window of its own.
            auto* query = reinterpret_cast<DEALERMSGCONTEXT*>(lParam);
            if (!query || !m_pApp)
                return 0;
            // The predicate reads bHandled from the sender's own record, so an answer written
            // there by a child is what ends the search.
            return View().ForwardToChildrenUntil(message, wParam, lParam,
                                                 [query] { return query->bHandled != 0; });
        }
        default:
            // The frame's own numbers in this range, such as 0x1403, were taken by the cases
            // above; the rest, for example 0x1500, go to the active child. A detached handler
            // answers 0.
            if (message >= 0x1400 && message <= 0x23FF && m_pApp)
                return View().ForwardToActiveChild(message, wParam, lParam);
            return 0;
    }
}

// ---- Popup messages ----

int COXMainFrameHandler::ShowPopupMessage(const wchar_t* text) {
    IOXWinApp* app = Registry();
    // With no application interface each setting takes the default given at its call, so a
    // headless popup still gets a full record, for example auto-close on with 5 seconds.
    auto sys = [app](const wchar_t* name, const wchar_t* defaultValue) {
        return app ? app->GetAppSysParam(name, defaultValue) : CString(defaultValue);
    };
    auto sysInt = [&sys](const wchar_t* name, const wchar_t* defaultValue) {
        return COXStringHelper::ParseINT(sys(name, defaultValue).GetString());
    };
    _tagPopupMessageParam message;
    message.nEnableAnimation = sysInt(L"EnableAnimation", L"1");
    message.nAnimationType = sysInt(L"ANIMATIONTYPE", L"2");
    message.nAnimationSpeed = sysInt(L"AnimationSpeed", L"30");
    message.nTransparency = sysInt(L"Transparency", L"255");
    message.nSmallCaption = sysInt(L"SmallCaption", L"1");
    message.nAutoClose = sysInt(L"AutoClose", L"1");
    message.nAutoCloseSecond = sysInt(L"AUTOCLOSESECOND", L"5");
    message.nImageLegendID = sysInt(L"ImageLegendID", L"0");
    message.strMessageText = text ? text : L"";
    message.strClickActInsIDs = sys(L"ClickActInsIDs", L"");
    // A link only where a click does something.
    if (!message.strClickActInsIDs.IsEmpty())
        message.strMessageURL = sys(L"ShowMessageURL", L"Click Here to ...");
    return ShowPopupMessage(message);
}

int COXMainFrameHandler::ShowPopupMessage(_tagPopupMessageParam& message) {
    // The replacements and the view call share one try block, so a failure in either gives 0
    // rather than an exception.
    try {
        // The search text is a backslash followed by a letter, as typed in a parameter: the four
        // characters a\nb become three, with a real line feed in the middle. The caller's record
        // itself is changed.
        message.strMessageText.Replace(L"\\r", L"\r");
        message.strMessageText.Replace(L"\\n", L"\n");
        View().ShowPopupMessage(message);
        return 1;
    } catch (...) {
        return 0;
    }
}

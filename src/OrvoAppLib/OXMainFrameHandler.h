// COXMainFrameHandler: the logic of the application's main frame without its window: the
// functions that acts call by name through "GUID_MAINFRAMEWND", the act-instance chains and
// their contexts, the frame's context values, the messages that other threads post to the frame,
// popup messages, the exit question, the main window's timers and the timer dealers. The wx main
// frame owns one and draws what it decides through its view (IOXFrameView); without a view the
// handler is a headless frame. A handler with a null application is detached: the functions that
// need the application then do nothing.
//
// Construction registers the handler as "GUID_MAINFRAMEWND"; destruction removes that entry
// (when it still names this handler), detaches it from its application, frees the payloads of
// messages still queued and drops every timer.
//
// Thread safety: the handler runs on the frame's thread. Other threads reach it only through
// PostFrameMessage; DispatchFrameMessages handles the queue on the frame's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoAppLib/IOXFrameView.h"
#include "OrvoAppLib/OXMenuBuilder.h"
#include "OrvoAppLib/OXMenuContext.h"
#include "OrvoAppLib/OXTimerScheduler.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"

class COXAppBase;
class COXToolBarModel;
class IOXWinApp;
class ISysActInst;
class ISysAppCell;
class ISysStatusBar;
class ISysStatusBarPane;
class ISysTimerDealer;
class ISysToolBar;
class ISysToolBarBtn;

// One pane of the status bar as the view draws it, decided by COXMainFrameHandler::InitStatusBar.
struct COXStatusPane {
    // 0 for the stretch pane, else 100 + the pane's position in the full pane list.
    UINT nIndicatorID = 0;
    ISysStatusBarPane* pPane = nullptr;
    int bStretch = 0;
    int bNoBorders = 0;
    // (COLORREF)-1: the default colour.
    COLORREF clrText = static_cast<COLORREF>(-1);
    COLORREF clrBkgnd = static_cast<COLORREF>(-1);
    CString strText;
    CString strTip;
    // The pane's TextAlign as the metadata gives it.
    int nTextAlign = 0;
    int bBold = 0;
    // The legend of the pane's image and its type (1 icon, 2 bitmap with magenta transparent);
    // 0 for none.
    int nLegendID = 0;
    int nLegendType = 0;
    // The width in pixels; 0 for the stretch pane.
    int nWidth = 0;
};

class COXMainFrameHandler : public CObject, public IActInvokeBase, public IActNameList {
public:
    // Messages of the frame.
    static constexpr UINT kStartupMessage = 0x1401;
    static constexpr UINT kPopupMessage = 0x1403;
    static constexpr UINT kActInstMessage = 0x1406;
    static constexpr UINT kActMessage = 0x140C;
    // The act message's code that sets a status-bar pane's text.
    static constexpr int kStatusTextCode = 0x1402;
    static constexpr UINT kShowAndClickMessage = 0x047B;
    // The one-shot start-up timer.
    static constexpr UINT kStartupTimer = 1001;
    static constexpr int64_t kStartupDelayMs = 5000;

    explicit COXMainFrameHandler(COXAppBase* app, IOXFrameView* view = nullptr);
    ~COXMainFrameHandler() override;
    COXMainFrameHandler(const COXMainFrameHandler&) = delete;
    COXMainFrameHandler& operator=(const COXMainFrameHandler&) = delete;

    // The view asked for windows; null: the neutral view. Not owned.
    void SetView(IOXFrameView* view);
    IOXFrameView* GetView() const { return m_pView.load(std::memory_order_acquire); }
    COXAppBase* GetApp() const { return m_pApp; }
    // Called by the application that goes while the frame is attached: the frame is detached and
    // uses no application from then on.
    void ForgetApplication();

    // Runs the function of that name (any case) with the parameter document; "" and the ERROR
    // line "Cannot find function name:%s" for a name the frame does not have.
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

    // ---- Act-instance chains (OXMainFrameChains.cpp).
    // Runs the comma list of act instances with args in order; 0 for an empty list or when an
    // answer stops the chain (an error document, shown in the error box, or a false
    // "PAM_RESULT"), else 1.
    int HanlderActInstIDs(const wchar_t* ids, COXObject* args);
    // The caller-contexts document of a frame call of the act instance ("CTX_MDIMainFrame"): the
    // instance's parameters with their macros expanded, then the args, then the context values,
    // later ones winning; "" when no context can be made.
    CString BuildCurrentContext(COXObject* args, ISysActInst* actInst);
    // Expands the macros of text from the context values, then the run-time parameters ("RUNTIME."
    // names: the named run-time parameter, empty when absent); names found nowhere stay. 1.
    int CalculateParamValue(CString& text);
    // The macro callback of the frame's contexts: cookie is the handler; 0 for a null cookie.
    static int CalculateChildAnayFun(CString& name, CString& text, uintptr_t cookie);
    // The context builder handed to tool bars: cookie is the handler; "" for a null cookie.
    static CString BuildCurrentContextCallBack(COXObject* args, int actInstId, uintptr_t cookie);
    // Runs the act instances of "InitActInstIDs" with empty arguments, answers not examined;
    // 0 for an empty list, else 1.
    int DoAfterInitAppActInsts();
    // The frame's context values (for its title and for tests).
    COXObject& GetContextValues() { return m_contextValues; }

    // ---- Messages (OXMainFrameHandler.cpp).
    // Handles a message of the frame; its result. Heap payloads of 0x1403 and 0x1406 are freed.
    virtual LONG_PTR HandleFrameMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Queues a message from any thread; the payloads of 0x1403 (lParam: new CString) and 0x1406
    // (wParam: new CString, lParam: new COXObject or null) pass to the handler.
    void PostFrameMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Handles the queued messages on the frame's thread; how many it handled.
    int DispatchFrameMessages();
    // Called on the posting thread after each PostFrameMessage, outside the queue's lock: the wx
    // frame hands in a CallAfter of DispatchFrameMessages. Null: nothing is called.
    void SetPostWaker(std::function<void()> waker);

    // ---- Popup messages and exit.
    // Fills the popup record from the system parameters and shows it.
    int ShowPopupMessage(const wchar_t* text);
    // Turns the two-character sequences \r and \n into CR and LF and has the view show it; 1, 0
    // when showing threw.
    int ShowPopupMessage(_tagPopupMessageParam& message);

    // ---- Timers (OXMainFrameTimers.cpp).
    COXTimerScheduler& GetTimerScheduler() { return m_timers; }
    // A timer event of the main window.
    void OnTimer(UINT id);
    // Arms the start-up dealers; 1.
    int CheckStartupTimerDealActInst();
    // Arms, re-arms or stops the interval dealers; 1.
    int CheckIsNeedTimerDealActInst();
    // Kills every interval dealer's timer and empties both timer tables; 1.
    int RemoveAllTimerDealerActInst();

    // ---- Functions callable by name (OXMainFrameFunctions.cpp): the parameter document in, the
    // answer out.
    CString TestActInvoke(const wchar_t* xml);
    CString QuitMainApp(const wchar_t* xml);
    // The log-off: work going on asked about as at exit, then the frame closes for a restart that
    // asks who logs on (COXAppBase::RequestRestart(true)); the exit logs out after the work's
    // threads have ended.
    CString LogoffMainApp(const wchar_t* xml);
    CString CreateToolBar(const wchar_t* xml);
    CString CloseAllAppCells(const wchar_t* xml);
    CString ReloadAllAppCells(const wchar_t* xml);
    CString ShowMainFrame(const wchar_t* xml);
    CString ShowOrHideStatusBar(const wchar_t* xml);
    CString ShowOrHideControlBar(const wchar_t* xml);
    CString HideMainFrame(const wchar_t* xml);
    CString CallResetAppTimerDealer(const wchar_t* xml);
    CString CallSetStatusBarPaneText(const wchar_t* xml);
    CString CallSetStatusBarPaneColor(const wchar_t* xml);
    CString CallSetStatusBarPaneLegend(const wchar_t* xml);
    // "PAM_PROGRESSACTION" 0 start, 1 end, 2 step, 3 set: the gauge shows "PAM_PROGRESSPOS" of
    // "PAM_PROGRESSRANGEMAX" (started, or its range changed, when needed); a range below 1 changes
    // nothing.
    CString CallSetStatusBarPaneProgress(const wchar_t* xml);
    CString CallSetStatusBarPaneTooltips(const wchar_t* xml);
    CString CallSetStatusBarPaneAnimate(const wchar_t* xml);
    CString CallShowPopupMessage(const wchar_t* xml);
    CString CallChangeAppLook(const wchar_t* xml);
    CString CallShowAppAboutDialog(const wchar_t* xml);
    CString CallCheckAppVersionUpdated(const wchar_t* xml);
    CString MessageQuestionBox(const wchar_t* xml);
    CString CallSetMDIFrameContextValue(const wchar_t* xml);
    CString CallSetAppUserParam(const wchar_t* xml);
    CString CallSetAppLogLevel(const wchar_t* xml);
    CString CallSaveAppIniFile(const wchar_t* xml);

    // ---- The frame's window decisions (OXMainFrameWindow.cpp, OXMainFrameBars.cpp,
    // OXMainFrameCells.cpp): the view draws what they decide.
    // The window title: the language package's application title without "APPTITLEFORMAT", else
    // the format with its macros expanded (APPTITLE and APPBUILDDATE stored as user parameters
    // first; a missing name becomes empty).
    virtual CString BuildFrameTitle();
    // Builds the main menu from "MainMenuID" into menuBar's children: 1, 0 when the menu cannot be
    // built (an empty "MainMenuID", no metadata object), which fails the frame's creation.
    int BuildMainMenu(COXMenuItem& menuBar);
    // Runs a command of the main menu, the tool bars, the tray menu or the language menu: 1 when
    // the command belongs to one of them (handled), else 0.
    virtual int RouteCommand(UINT id);
    // The command's enable, check and radio marks: 1 when the id is the frame's, each mark 1, 0
    // or -1 (leave it alone); 0 for an id the frame does not know.
    int GetCommandUI(UINT id, int& enable, int& check, int& radio);
    // The tip of a button or menu node; empty when none.
    CString GetToolText(UINT id);
    // Decides the panes of the status bar: 1 when the panes were set (none for a bar without
    // panes), 0 for a null bar. Fills the pane maps behind FindPanePosition.
    int InitStatusBar(ISysStatusBar* statusBar, CArray<COXStatusPane>& panes);
    // The status bar of "MainStatusBarID" with its panes decided; null when none (the view hides
    // the bar). Sets "MStatusBar_Visible" to "1" when there is one.
    ISysStatusBar* CreateStatusBar(CArray<COXStatusPane>& panes);
    // The position in the status bar of the pane whose metadata IndicatorID is id; -1 when none.
    int FindPanePosition(int indicatorId);
    // The main tool bar of "MAINTOOLBARID": 1 when made or none is configured, 0 when the id names
    // no tool bar (the frame's creation fails).
    int CreateToolBar();
    // Adds the values of every visible normal tool bar's elements; 0 for a null bag, else 1.
    int GetToolbarElementsValue(COXObject* bag);
    // The model of a created tool bar; null when that tool bar was not created.
    COXToolBarModel* GetToolBarModel(int toolBarId);
    // Records a shown or hidden tool bar (the view's toggle) and its run-time parameter.
    void SetToolBarVisible(int toolBarId, int visible);
    // A document sent by another process (bytes as received): decoded from UTF-8, else from the
    // ANSI code page, parsed as a property bag; the frame is shown and "ONCOPYDATAACTINSIDS" runs
    // with it in "CTX_MAINFRAME". 1; 0 when the document does not parse (nothing runs).
    int HandleCopyData(const CStringA& bytes);
    // The tray icon's mouse message (WM_LBUTTONDBLCLK, WM_RBUTTONUP); 1 when it did something.
    virtual int HandleTrayNotify(UINT mouseMessage);
    // Opens the app cells in order (the first initialised at once, the others delayed) and their
    // buddy tool bars; 1.
    int CreateMDIAppCell();
    // Shows the buddy tool bars of the cell of the act instance and hides the others; 1 when the
    // act instance is a cell's, else 0.
    int ShowOrHideCellControlBar(int actInsId);
    // Set from construction until CreateMDIAppCell ends.
    int IsCreatingCells() const { return m_bCreatingCells; }
    // The main menu's and the tray menu's contexts.
    MENUCONTEXT& GetMainMenuContext() { return m_mainMenuContext; }
    MENUCONTEXT& GetTrayMenuContext() { return m_trayMenuContext; }

    // Mouse messages of the tray icon.
    static constexpr UINT kLeftButtonDoubleClick = 0x0203;
    static constexpr UINT kRightButtonUp = 0x0205;

protected:
    // The context name of the frame's chains.
    virtual const wchar_t* ChainContextName() const { return L"CTX_MDIMainFrame"; }
    // Shows the error text of a chain's answer.
    virtual void ShowChainError(const CString& text);
    // Frees the heap payloads of a message that is not handled.
    static void FreeMessagePayload(UINT message, WPARAM wParam, LPARAM lParam) {
        FreePayload({message, wParam, lParam});
    }
    // Text with its macros expanded from the context values, then the run-time parameters; a
    // name found in neither takes missing.
    CString ExpandFrameMacros(const CString& text, const wchar_t* missing = L"");
    IOXFrameView& FrameView() { return View(); }
    IOXWinApp* FrameRegistry() const { return Registry(); }
    COXTimerScheduler& Timers() { return m_timers; }

private:
    using Function = CString (COXMainFrameHandler::*)(const wchar_t*);
    static constexpr int kFunctionSlots = 40;

    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    // The view, or the neutral one.
    IOXFrameView& View() {
        IOXFrameView* view = GetView();
        return view ? *view : m_neutralView;
    }
    IOXWinApp* Registry() const { return m_pRegistry; }
    // A copy of the application's run-time parameters; empty without an application.
    COXObject RunTimeParams() const;
    void FillFunctionTable();
    // Frees the heap payloads of a message that is not handled.
    static void FreePayload(const Message& message);
    // Makes the model and the window of a normal tool bar and records it (buddyActInsId: the buddy
    // act instance, 0 for none); null for a bar without buttons or when the window fails.
    COXToolBarModel* CreateNormalToolBar(ISysToolBar* toolBar, int buddyActInsId);
    // Runs the chain of a timer dealer with its id as "PAM_TIMERDEALERID".
    void RunDealerChain(UINT id, ISysTimerDealer* dealer);

    COXAppBase* m_pApp;
    // The application interface the handler uses: its own application, else the process's one at
    // construction; null once the application has gone.
    IOXWinApp* m_pRegistry;
    // Read by the application on other threads (GetMainWindow).
    std::atomic<IOXFrameView*> m_pView;
    IOXFrameView m_neutralView;

    COXObject m_functionNames;
    CStringArray m_functionSpellings;
    Function m_functions[kFunctionSlots] = {};

    COXObject m_contextValues;

    // Guards the progress counters (the status-bar lock).
    CCriticalSection m_paneLock;
    std::map<int, int> m_progressSteps GUARDED_BY(m_paneLock);
    // The range of a gauge that action 3 set, by pane position.
    std::map<int, int> m_progressRanges GUARDED_BY(m_paneLock);

    // Guards the timer tables (the timer lock).
    CCriticalSection m_timerLock;
    // Interval dealers now armed: timer id -> interval in ms.
    std::map<int, int64_t> m_runningTimers GUARDED_BY(m_timerLock);
    // Timer id -> dealer (owned by the metadata).
    std::map<int, ISysTimerDealer*> m_dealers GUARDED_BY(m_timerLock);
    COXTimerScheduler m_timers;

    CCriticalSection m_queueLock;
    std::deque<Message> m_queue GUARDED_BY(m_queueLock);
    std::function<void()> m_postWaker GUARDED_BY(m_queueLock);

    // Menus, bars and cells (frame's thread).
    MENUCONTEXT m_mainMenuContext;
    MENUCONTEXT m_trayMenuContext;
    COXObject m_menuEvalValues;
    // Command id -> button of every created tool bar.
    CMap<UINT, UINT, ISysToolBarBtn*, ISysToolBarBtn*> m_buttonMap;
    struct ToolBarEntry {
        ISysToolBar* toolBar = nullptr;
        std::unique_ptr<COXToolBarModel> model;
        int visible = 0;
        // The buddy act instance's id; 0 for a bar that is no buddy.
        int buddyActInsId = 0;
    };
    std::map<int, ToolBarEntry> m_toolBars;
    // Cell act instance id -> cell.
    std::map<int, ISysAppCell*> m_cells;
    int m_bCreatingCells = 1;
    ISysStatusBar* m_pStatusBar = nullptr;
    // Indicator id -> pane, pane -> indicator id, pane IndicatorID -> position.
    std::map<UINT, ISysStatusBarPane*> m_paneByIndicator;
    std::map<ISysStatusBarPane*, UINT> m_indicatorByPane;
    std::map<int, int> m_panePositions;
};

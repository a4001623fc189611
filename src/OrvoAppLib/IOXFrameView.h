// IOXFrameView: what the main frame's logic (COXMainFrameHandler) asks of a window: the status
// bar's panes, boxes, popup messages, showing and closing the frame, its bars and child frames.
// Every operation has a neutral default, so a handler without a view is a headless frame; the wx
// main frame overrides what it draws. Called on the frame's thread only.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include <functional>

#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/Resource.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CFrameWnd;
class CWnd;
class COXToolBarModel;

// A popup message: how it appears, its text, the text of its link and the act instances that a
// click on it runs.
struct _tagPopupMessageParam {
    int nEnableAnimation = 0;
    int nAnimationType = 0;
    int nAnimationSpeed = 0;
    int nTransparency = 0;
    int nSmallCaption = 0;
    int nAutoClose = 0;
    int nAutoCloseSecond = 0;
    int nImageLegendID = 0;
    CString strMessageText;
    CString strMessageURL;
    CString strClickActInsIDs;
};

class IOXFrameView {
public:
    // The kinds of MessageBox.
    enum BoxKind { kQuestionBox = 0, kErrorBox = 1, kMessageBox = 2, kWarningBox = 3 };
    // How ShowFrame shows the frame.
    // kToggle hides a visible frame and restores a hidden one to the front.
    enum ShowHow { kHide = 0, kMaximizeToFront = 1, kToFront = 2, kToggle = 3 };

    virtual ~IOXFrameView();

    // The frame's window handle; null without a window.
    virtual HWND GetWindowHandle() { return nullptr; }
    // Nonzero when the status bar exists.
    virtual int HasStatusBar() { return 0; }
    // The position of the pane with the indicator id; -1 when there is none.
    virtual int GetPanePosition(int indicatorId) {
        (void)indicatorId;
        return -1;
    }
    virtual void SetPaneText(int position, const wchar_t* text) { (void)position, (void)text; }
    // (COLORREF)-1 stands for the default colour.
    virtual void SetPaneColors(int position, COLORREF text, COLORREF background) {
        (void)position, (void)text, (void)background;
    }
    virtual void SetPaneLegend(int position, int legendId) { (void)position, (void)legendId; }
    virtual void SetPaneTip(int position, const wchar_t* tip) { (void)position, (void)tip; }
    // A progress bar in the pane; colours as SetPaneColors.
    virtual void StartPaneProgress(int position, int rangeMax, int displayText, COLORREF bar, COLORREF barEnd,
                                   COLORREF text) {
        (void)position, (void)rangeMax, (void)displayText, (void)bar, (void)barEnd, (void)text;
    }
    virtual void SetPaneProgress(int position, int value) { (void)position, (void)value; }
    virtual void EndPaneProgress(int position) { (void)position; }
    // Shows the text as it is in a box of the kind over the frame: 1 for Yes or OK, else 0. The
    // default asks the application's GUI host (headless: logged, answered from its setting).
    virtual int MessageBox(int kind, const wchar_t* text);
    virtual void ShowPopupMessage(const _tagPopupMessageParam& message) { (void)message; }
    virtual void ShowFrame(int how) { (void)how; }
    // The new state: 1 shown, 0 hidden; -1 when there is no such bar.
    virtual int ToggleStatusBar() { return -1; }
    virtual int ToggleControlBar(int toolBarId) {
        (void)toolBarId;
        return -1;
    }
    // Creates the window of a tool bar that the handler decided (the model stays the handler's),
    // shown or hidden; nonzero when it exists afterwards. Without windows: 1, nothing drawn.
    virtual int CreateToolBarWindow(COXToolBarModel& model, int visible) {
        (void)model, (void)visible;
        return 1;
    }
    // Shows or hides a created tool bar without activating it.
    virtual void ShowControlBar(int toolBarId, int show) { (void)toolBarId, (void)show; }
    // Makes the tab at the index (0 the first) the active one.
    virtual void ActivateTab(int index) { (void)index; }
    // The act-instance window hosted for the act instance; null when no tab hosts it.
    virtual CFrameWnd* FindCellWindow(int actInsId) {
        (void)actInsId;
        return nullptr;
    }
    // The mouse cursor's screen position.
    virtual CPoint GetCursorPosition() { return CPoint(0, 0); }
    // Closes the child frame of every tab, from the last tab to the first.
    virtual void CloseAllChildFrames() {}
    // Lays out and redraws the frame after a change of look.
    virtual void AfterLookChanged() {}
    // Closes (destroys) the frame.
    virtual void CloseFrame() {}
    // Sends the message to the active child frame; its result, 0 without one.
    virtual LONG_PTR ForwardToActiveChild(UINT message, WPARAM wParam, LPARAM lParam) {
        (void)message, (void)wParam, (void)lParam;
        return 0;
    }
    // Sends the message to the active child frame, then to the other child frames in tab order,
    // then to the windows of the docked bars (the navigation tree) and of the other shown
    // top-level windows (modeless act windows) until done() holds; the last result of a child
    // frame, 0 without one.
    virtual LONG_PTR ForwardToChildrenUntil(UINT message, WPARAM wParam, LPARAM lParam,
                                            const std::function<bool()>& done) {
        (void)done;
        return ForwardToActiveChild(message, wParam, lParam);
    }
    // A child frame of the class made from the resource with the context; null when none is made.
    virtual CFrameWnd* CreateFrameDirect(HINSTANCE module, UINT resourceId, CRuntimeClass* frameClass,
                                         const wchar_t* contextXml) {
        (void)module, (void)resourceId, (void)frameClass, (void)contextXml;
        return nullptr;
    }
    // A docking bar of the class; null when none is made.
    virtual CWnd* CreateFrameDockBar(HINSTANCE module, CRuntimeClass* barClass, const wchar_t* caption,
                                     DWORD dockStyle, CRect* rect, const wchar_t* text) {
        (void)module, (void)barClass, (void)caption, (void)dockStyle, (void)rect, (void)text;
        return nullptr;
    }
};

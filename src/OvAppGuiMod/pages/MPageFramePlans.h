// The window-free decisions of the multi-page frame, its page cells and its outlook layout:
//  - CMPageFrameModel: which tool bars a frame makes, their visibility parameter, the status bar
//    id, its language section and the command ids of its shown panes;
//  - CPageCellPlan: when a page-cell view loads, which cells wait, and a cell's act parameters;
//  - COutlookPlan: the outlook style, the pages that get a tab, the pending pages and the tab to
//    activate by tab page id.
//
// Thread safety: none; GUI thread.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"

namespace MultTabPage {

class CMPageFrameModel {
public:
    // The tool bars of "PAM_TOOLBARIDS" to make, in order: ids above 0 whose type (typeOf, -1 when
    // there is no such bar) is 0, each once.
    static std::vector<int> ToolBarsToCreate(const CString& ids, const std::function<int(int)>& typeOf);
    // "ControlBar%d_Visible" of a tool bar, and its value: "0" for "InitUnvisible", else "1".
    static CString VisibleParamName(int toolBarId);
    static CString VisibleParamValue(bool initUnvisible) { return initUnvisible ? L"0" : L"1"; }
    // "PAM_STATUSBARIDS" read as an integer; 0 or less hides the status bar.
    static int StatusBarId(const CString& text);
    // "STATUSBARS%d", or "STATUSBARS0%d" below 10.
    static CString StatusSection(int statusBarId);

    struct PaneRule {
        bool shown = true;
        bool stretch = false;
        int indicatorId = 0;
    };
    struct PaneIds {
        std::vector<int> commandIds;          // of the shown panes, in order
        std::map<int, int> indicatorToIndex;  // IndicatorID -> index among the shown panes
    };
    // 0 for the stretch pane (the first shown one with Stretch, a later one winning over
    // position 0), 100 + the metadata position for the others; hidden panes count in positions.
    static PaneIds AssignPaneIds(const std::vector<PaneRule>& panes);

    // The rows the tool bars stand in, top down: a bar whose "DockToControlBar" (dockTo(id), 0 for
    // none) names a bar placed before it joins that bar's row after it; any other bar opens a row.
    static std::vector<std::vector<int>> ToolBarRows(const std::vector<int>& ids,
                                                     const std::function<int(int)>& dockTo);

    // What a tool-bar button's command update sets; evaluate answers an expression over the
    // frame's context values.
    struct ButtonRule {
        int buttonType = 0;
        bool enableControl = false;
        CString enableExpress;
        bool checkControl = false;
        CString checkExpress;
        bool radioControl = false;
        CString radioExpress;
    };
    struct CommandState {
        bool setEnable = false;  // EnableControl with an EnableExpress
        bool enable = true;
        bool setCheck = false;  // push buttons (110): CheckExpress, then RadioExpress
        bool check = false;
    };
    static CommandState CommandUpdate(const ButtonRule& rule,
                                      const std::function<bool(const CString&)>& evaluate);
    // The tip of a tool-bar button: its BtnToolTip for a push button (ButtonType 110); false for
    // other buttons (text unchanged).
    static bool ToolBarTipText(int buttonType, const CString& tip, CString& text);
};

class CPageCellPlan {
public:
    // Whether a load runs now: not loaded yet, and LoadDataFlag or force. Marks the view loaded.
    bool BeginLoad(bool loadDataFlag, bool force);
    bool IsLoaded() const { return m_loaded; }
    // A cell of CreateType 1 waits unless force; the others are made.
    static bool IsDeferred(int createType, bool force) { return createType == 1 && !force; }
    // The act instance's "PAM_CREATEFLAG" with 0x80, 0x20 and 0x10 cleared and 0x40 set.
    static int CellCreateFlag(int actInstFlag) { return (actInstFlag & ~(0x80 | 0x20 | 0x10)) | 0x40; }
    // The act parameters of a cell: the owner's arguments, "PAM_INPLACEWND" = the container,
    // without "MPAGEID", "PAM_CREATEFLAG" from CellCreateFlag, then the page values.
    static COXObject CellParams(const COXObject& ownerArgs, const CString& containerHandle, int actInstFlag,
                                const COXObject* pageValues);

private:
    bool m_loaded = false;
};

class COutlookPlan {
public:
    // The 2003 style: "Mode2003" set and "APPSKINSTYLE" not 0, 1 or 5 (large icons on the tabs).
    static bool IsMode2003(bool mode2003, int appSkinStyle);

    struct Page {
        int tabPageId = 0;
        bool shortcut = false;  // TabPageType 1
        bool hasCell = true;    // a first cell whose CreateType is not -1
        bool loadData = false;  // LoadDataFlag
        bool visible = true;    // LoadExpress true or empty
    };
    // Builds the tabs: each page that gets one, in order; cell pages made now (position 0 or
    // LoadDataFlag) are not pending. The tab pages in tab order.
    const std::vector<int>& Build(const std::vector<Page>& pages);
    // The tab page of a tab that is activated for the first time and still waits for its
    // window (the caller makes it now); 0 otherwise.
    int Activate(int tabIndex);
    // The tab index of the tab page; -1 when no tab has it.
    int FindTab(int tabPageId) const;
    bool IsPending(int tabPageId) const;

private:
    std::vector<int> m_tabs;
    std::map<int, bool> m_pending;
    std::map<int, bool> m_shortcut;
};

}  // namespace MultTabPage

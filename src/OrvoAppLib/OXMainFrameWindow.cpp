// COXMainFrameHandler: the decisions of the frame's window: title, main menu, command routing,
// command states and tips, tool bars, status bar, the tray icon, documents from other processes
// and the app cells. The view draws what they decide.
#include <set>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/OXMenuBuilder.h"
#include "OrvoAppLib/OXToolBarModel.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysAppCell.h"
#include "OvComClient/metadata/ISysLegend.h"
#include "OvComClient/metadata/ISysMenuNode.h"
#include "OvComClient/metadata/ISysStatusBar.h"
#include "OvComClient/metadata/ISysStatusBarPane.h"
#include "OvComClient/metadata/ISysToolBar.h"
#include "OvComClient/metadata/ISysToolBarBtn.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"

namespace {

// Replaces every macro of text ("@NAME@") by its value from the bags in turn; a name found in
// none takes missing. Values are pasted as they are.
CString ExpandMacros(const CString& text, std::initializer_list<const COXObject*> bags,
                     const wchar_t* missing) {
    // The values are collected first, one entry for each name found, so the scan below needs no
    // bags. It walks text itself, not the result, so an "@" inside a pasted value is not expanded
    // again.
    CStringArray names;
    COXStringHelper::ExtractStringBlock(text, L"@", L"@", names, CString());
    COXObject values;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString value = missing;
        // The order of the bags is their priority: the first one that knows the name ends the
        // search.
        for (const COXObject* bag : bags) {
            if (bag && bag->Lookup(names[i].GetString(), value))
                break;
        }
        values.SetAt(names[i].GetString(), value.GetString());
    }
    CString result;
    int start = 0;
    // With USER = "Li", "Hi @USER@!" gives open 3 and close 8: "Hi " and "Li" are appended, start
    // becomes 9, and the next pass finds no "@" and copies "!".
    while (start < text.GetLength()) {
        int open = text.Find(L'@', start);
        int close = open < 0 ? -1 : text.Find(L'@', open + 1);
        if (close < 0) {
            result += text.Mid(start);
            break;
        }
        CString name = text.Mid(open + 1, close - open - 1);
        CString value;
        if (!name.IsEmpty() && values.Lookup(name.GetString(), value)) {
            result += text.Mid(start, open - start) + value;
            start = close + 1;
        } else {
            // The text up to the second "@" is copied, and that "@" may then open the next macro.
            // "a@@b" has an empty name: "a@" is copied, start becomes 2, no closing sign follows,
            // and "@b" completes the unchanged text.
            result += text.Mid(start, close - start);
            start = close;
        }
    }
    return result;
}

// A condition as a state: 1 true, 0 false; an expression that cannot be evaluated counts as true.
int ConditionState(const CString& expression, COXObject* params) {
    long error = 0;
    // The error code is not consulted; a result of 0 alone gives state 0. DealerEnabled in the
    // timer code compares with 1 instead, so an expression that fails disables a dealer there but
    // leaves a command enabled or a pane visible here.
    return COXStringHelper::CalcBOOLExpress(expression, params, &error) == 0 ? 0 : 1;
}

// An empty id means there is no key to look up, and the default comes back as it is. Callers that
// append "_T" have to test the code themselves first, because "_T" alone is not empty and would be
// looked up.
CString LanguageText(const CString& id, const CString& defaultText, const CString& section) {
    return id.IsEmpty() ? defaultText : GetLanguageText(id, defaultText, section);
}

// Gives 0 when the id is not positive, the metadata is not there or the legend is unknown.
// InitStatusBar takes over a legend of type 1 or 2, so a 0 leaves the pane without one.
int LegendType(int legendId) {
    IComClientObject* metadata = GetClientObject();
    ISysLegend* legend = legendId > 0 && metadata ? metadata->GetSysLegend(legendId) : nullptr;
    return legend ? legend->GetLegendType() : 0;
}

}  // namespace

// Context values take precedence over run-time parameters of the same name. A null missing is
// treated as the empty string, so unknown macros vanish from the text.
CString COXMainFrameHandler::ExpandFrameMacros(const CString& text, const wchar_t* missing) {
    COXObject runTime = RunTimeParams();
    return ExpandMacros(text, {&m_contextValues, &runTime}, missing ? missing : L"");
}

// Falls back to the language package's title when there is no application object or no
// APPTITLEFORMAT; without a language package that title is empty.
CString COXMainFrameHandler::BuildFrameTitle() {
    ILanguagePackage* language = GetLanguagePackage();
    CString appTitle = language ? language->GetAppTitle() : CString();
    IOXWinApp* app = Registry();
    if (!app)
        return appTitle;
    CString format = app->GetAppSysParam(L"APPTITLEFORMAT", L"");
    if (format.IsEmpty())
        return appTitle;
    // Both parameters are stored before ExpandFrameMacros collects its run-time values, so
    // anything that collection takes from them is current. They are not written when the plain
    // title is returned above.
    app->SetAppUserParam(L"APPTITLE", appTitle.GetString());
    app->SetAppUserParam(L"APPBUILDDATE", app->GetAppBuildDate().GetString());
    return ExpandFrameMacros(format);
}

// The bar is emptied before any check, so a result of 0 leaves an empty popup and not the previous
// menu. A menu id without nodes also leaves it empty but returns 1.
int COXMainFrameHandler::BuildMainMenu(COXMenuItem& menuBar) {
    menuBar.children.RemoveAll();
    menuBar.nKind = COXMenuItem::kPopup;
    IComClientObject* metadata = GetClientObject();
    IOXWinApp* app = Registry();
    if (!metadata || !app)
        return 0;
    CString menuId = app->GetAppSysParam(L"MainMenuID", L"1");
    if (menuId.IsEmpty())
        return 0;
    CArray<ISysMenuNode*>* nodes = metadata->GetSysMenu(COXStringHelper::ParseINT(menuId.GetString()));
    // The values live in a member because m_mainMenuContext keeps a pointer to them after this
    // method returns; a local object would leave that pointer dangling. Each build replaces them
    // with the current run-time and context values.
    m_menuEvalValues = RunTimeParams();
    m_menuEvalValues.Append(m_contextValues);
    m_mainMenuContext.pEvalValues = &m_menuEvalValues;
    if (nodes)
        COXMenuBuilder::CreatePopupMenuNode(menuBar, m_mainMenuContext, *nodes, COXMenuBuilder::kMenuBar);
    return 1;
}

// Returns 1 when the id belongs to a language entry, a menu node or a tool bar button, even if
// nothing runs, and 0 when it is unknown here. Language entries are tested first and end the
// routing, also when the user declines the switch.
int COXMainFrameHandler::RouteCommand(UINT id) {
    ILanguagePackage* language = GetLanguagePackage();
    CString languageName;
    if (language && language->IsLanguageEnabled() &&
        m_mainMenuContext.mapCmdToLanguage.Lookup(id, languageName)) {
        CString question = LanguageText(L"ID_APPMAINFRAME_CHANGELANGUAGE",
                                        L"您是否确认要切换到使用语言包:%s吗？", L"APPMAINFRAME");
        // The name goes in as text; the language file's text is never a format.
        question.Replace(L"%s", languageName.GetString());
        if (View().MessageBox(IOXFrameView::kQuestionBox, question.GetString())) {
            if (IOXWinApp* app = Registry())
                app->SetAppUserParam(L"LANGUAGE", languageName.GetString());
            CString restart = LanguageText(L"ID_APPMAINFRAME_REBOOTAPP",
                                           L"切换语言包后需要重启才能生效,是否现在重启？", L"APPMAINFRAME");
            if (View().MessageBox(IOXFrameView::kQuestionBox, restart.GetString())) {
                // The restart is requested and the application told about the quit while the frame
                // still exists; closing the frame comes last. If the user declines this second
                // question, the language stays stored and the program goes on.
                COXAppBase::RequestRestart();
                if (m_pApp)
                    m_pApp->BeforeQuitAppalition();
                View().CloseFrame();
            }
        }
        return 1;
    }
    bool handled = false;
    CString ids;
    ISysMenuNode* node = nullptr;
    if (m_mainMenuContext.mapCmdToNode.Lookup(id, node) && node) {
        ids = node->GetActInsIDs();
        handled = true;
    }
    // The lookups do not exclude each other. If an id is in several maps, the later one replaces
    // ids, so a button overrides the main menu and the tray menu overrides both.
    ISysToolBarBtn* button = nullptr;
    if (m_buttonMap.Lookup(id, button) && button) {
        ids = button->GetBtnActInsIDs();
        handled = true;
    }
    node = nullptr;
    if (m_trayMenuContext.mapCmdToNode.Lookup(id, node) && node) {
        ids = node->GetActInsIDs();
        handled = true;
    }
    // An entry without acts counts as handled but runs nothing. The acts receive what is currently
    // entered in the visible tool bars as their arguments.
    if (!ids.IsEmpty()) {
        COXObject values;
        GetToolbarElementsValue(&values);
        HanlderActInstIDs(ids.GetString(), &values);
    }
    return handled ? 1 : 0;
}

// The marks start at -1, which means that this method has no say about that state; 0 and 1 are
// real answers. The return value tells only whether the id is known, so 1 can come with all three
// marks still at -1.
int COXMainFrameHandler::GetCommandUI(UINT id, int& enable, int& check, int& radio) {
    enable = check = radio = -1;
    COXObject runTime = RunTimeParams();
    // A pair applies when its flag is set and its expression is not empty.
    auto state = [&](int control, const CString& expression, int& mark) {
        if (!control || expression.IsEmpty())
            return;
        // A name missing from both bags becomes "0" and not an empty string, so the expression
        // keeps an operand: "@QTY@>0" turns into "0>0" and not ">0".
        CString text = ExpandMacros(expression, {&m_contextValues, &runTime}, L"0");
        // Run-time values reach the expression only through the macros already pasted into text;
        // the evaluation itself is given the context values.
        mark = ConditionState(text, &m_contextValues);
    };
    // The main menu's node is taken before the tray's here, whereas RouteCommand lets the tray's
    // node win. An id shared by both menus would show the state of one and run the acts of the
    // other.
    ISysMenuNode* node = nullptr;
    if ((m_mainMenuContext.mapCmdToNode.Lookup(id, node) ||
         m_trayMenuContext.mapCmdToNode.Lookup(id, node)) &&
        node) {
        state(node->GetEnableControl(), node->GetEnableExpress(), enable);
        state(node->GetCheckControl(), node->GetCheckExpress(), check);
        state(node->GetRadioControl(), node->GetRadioExpress(), radio);
        return 1;
    }
    ISysToolBarBtn* button = nullptr;
    if (m_buttonMap.Lookup(id, button) && button) {
        state(button->GetEnableControl(), button->GetEnableExpress(), enable);
        // Buttons of other types get an enable state only; their check and radio marks stay at -1.
        if (button->GetButtonType() == 110) {
            state(button->GetCheckControl(), button->GetCheckExpress(), check);
            state(button->GetRadioControl(), button->GetRadioExpress(), radio);
        }
        return 1;
    }
    // Status bar panes are known ids without a state of their own. The map holds the panes of the
    // last InitStatusBar, including the stretch pane under id 0.
    if (m_paneByIndicator.count(id))
        return 1;
    CString languageName;
    ILanguagePackage* language = GetLanguagePackage();
    if (language && language->IsLanguageEnabled() &&
        m_mainMenuContext.mapCmdToLanguage.Lookup(id, languageName)) {
        // The language entries behave as one radio group: the entry of the current language gets 1
        // and the others get an explicit 0.
        radio = id == m_mainMenuContext.nCurLanguageCmd ? 1 : 0;
        return 1;
    }
    return 0;
}

// A button of type 110 is answered from its bar's language section. For any other button the
// search goes on in the main menu, and an id not found there either gives an empty tip.
CString COXMainFrameHandler::GetToolText(UINT id) {
    ISysToolBarBtn* button = nullptr;
    IOXWinApp* app = Registry();
    const CString appName = app ? app->GetAppFileName() : CString();
    // The tip's id is the caption's with "_T".
    if (m_buttonMap.Lookup(id, button) && button && button->GetButtonType() == 110) {
        CString section(FormatText(L"%s_%s", appName, COXToolBarModel::BarName(button->GetToolBarID())));
        section.MakeUpper();
        const CString code = button->GetButtonCode();
        // Without a code there is no language key to build, so the tip from the metadata is used
        // directly.
        return code.IsEmpty() ? button->GetBtnToolTip()
                              : LanguageText(code + L"_T", button->GetBtnToolTip(), section);
    }
    ISysMenuNode* node = nullptr;
    if (m_mainMenuContext.mapCmdToNode.Lookup(id, node) && node) {
        const CString code =
            COXMenuBuilder::CaptionId(node->GetMenuID(), node->GetNodeID(), node->GetNodeCode());
        return LanguageText(code + L"_T", node->GetNodeTip(),
                            COXMenuBuilder::CaptionSection(node->GetMenuID()));
    }
    return CString();
}

// Works in two passes: the first decides which panes are shown and which one stretches, the second
// builds the items. They can't be merged, because a pane's indicator id depends on whether a later
// pane takes over the stretch. Earlier results and maps are cleared first, also when there is no
// bar.
int COXMainFrameHandler::InitStatusBar(ISysStatusBar* statusBar, CArray<COXStatusPane>& result) {
    result.RemoveAll();
    m_paneByIndicator.clear();
    m_indicatorByPane.clear();
    m_panePositions.clear();
    if (!statusBar)
        return 0;
    CArray<ISysStatusBarPane*>& panes = statusBar->GetPanes();
    if (panes.IsEmpty())
        return 1;
    IOXWinApp* app = Registry();
    int barId = statusBar->GetStatusBarID();
    // Bar numbers below 10 are padded to two digits: 7 ends in "_STATUSBAR07", 12 in
    // "_STATUSBAR12".
    CString section(FormatText(barId < 10 ? L"%s_STATUSBAR0%d" : L"%s_STATUSBAR%d",
                               app ? app->GetAppFileName() : CString(), barId));
    section.MakeUpper();
    COXObject runTime = RunTimeParams();
    IPowerClient* power = GetPowerClient();
    std::vector<bool> shown(static_cast<size_t>(panes.GetSize()));
    ISysStatusBarPane* stretch = nullptr;
    INT_PTR stretchAt = -1;
    for (INT_PTR i = 0; i < panes.GetSize(); ++i) {
        ISysStatusBarPane* pane = panes[i];
        bool visible =
            pane && (!pane->GetVisibleControl() || ConditionState(pane->GetVisibleExpress(), &runTime));
        // A pane with a power id needs an explicit grant. Without a power client it is hidden,
        // unlike a visible expression that fails, which shows the pane.
        if (visible && pane->GetPowerID() > 0)
            visible = power && power->CheckPower(pane->GetPowerID(), &m_contextValues) == 1;
        shown[static_cast<size_t>(i)] = visible;
        // The first shown stretch pane; one at position 0 gives way to a later one.
        if (visible && pane->GetStretch() && (!stretch || stretchAt == 0)) {
            if (!stretch || i > 0) {
                // With shown stretch panes at 0, 2 and 3, pane 0 is taken first, pane 2 replaces
                // it, and pane 3 is ignored because stretchAt is then 2.
                stretch = pane;
                stretchAt = i;
            }
        }
    }
    for (INT_PTR i = 0; i < panes.GetSize(); ++i) {
        if (!shown[static_cast<size_t>(i)])
            continue;
        ISysStatusBarPane* pane = panes[i];
        COXStatusPane item;
        item.pPane = pane;
        // The id comes from the position in the metadata, not among the shown panes, so hiding one
        // does not renumber the rest: with pane 1 hidden and no stretch pane, panes 0, 2 and 3 get
        // 100, 102 and 103.
        item.nIndicatorID = pane == stretch ? 0 : static_cast<UINT>(100 + i);
        m_paneByIndicator[item.nIndicatorID] = pane;
        m_indicatorByPane[pane] = item.nIndicatorID;
        // This is the place among the shown panes, read before the item is added: with pane 1
        // hidden, pane 2 gets position 1. The key is the pane's own indicator id from the
        // metadata, not the nIndicatorID given above.
        m_panePositions[pane->GetIndicatorID()] = static_cast<int>(result.GetSize());
        item.bStretch = pane->GetStretch() ? 1 : 0;
        item.bNoBorders = pane->GetNoborders() ? 1 : 0;
        if (pane->GetUseTextColor())
            item.clrText = static_cast<COLORREF>(pane->GetTextColor());
        if (pane->GetUseBkgndColor())
            item.clrBkgnd = static_cast<COLORREF>(pane->GetBkgndColor());
        item.strText = LanguageText(pane->GetIndicatorCode(), pane->GetIndicatorText(), section);
        if (!item.strText.IsEmpty())
            item.strText = ExpandMacros(item.strText, {&m_contextValues, &runTime}, L"0");
        item.strTip = pane->GetIndicatorCode().IsEmpty()
                          ? pane->GetTooltip()
                          : LanguageText(pane->GetIndicatorCode() + L"_T", pane->GetTooltip(), section);
        item.nTextAlign = pane->GetTextAlign();
        item.bBold = pane->GetFontBold() ? 1 : 0;
        if (pane->GetUseLegend() && pane->GetLegendID() > 0) {
            int type = LegendType(pane->GetLegendID());
            if (type == 1 || type == 2) {
                item.nLegendID = pane->GetLegendID();
                item.nLegendType = type;
            }
        }
        // Further stretch panes keep bStretch and get no width either, although only the chosen
        // one has indicator id 0.
        if (!item.bStretch)
            item.nWidth = pane->GetWidth();
        result.Add(item);
    }
    return 1;
}

// An id below 1 means that no status bar is configured and returns null silently; a configured bar
// that the metadata lacks is logged. In both cases m_pStatusBar becomes null and panes stays
// empty.
ISysStatusBar* COXMainFrameHandler::CreateStatusBar(CArray<COXStatusPane>& panes) {
    panes.RemoveAll();
    IOXWinApp* app = Registry();
    IComClientObject* metadata = GetClientObject();
    int id = app ? COXStringHelper::ParseINT(app->GetAppSysParam(L"MainStatusBarID", L"").GetString()) : 0;
    m_pStatusBar = id >= 1 && metadata ? metadata->GetSysStatusBar(id) : nullptr;
    if (!m_pStatusBar) {
        if (id >= 1)
            g_AppLogger.LogWarn(L"Status bar %d not found", id);
        return nullptr;
    }
    InitStatusBar(m_pStatusBar, panes);
    // app needs no test here: without it id is 0, and the method has already returned.
    app->SetAppRunTimeParam(L"MStatusBar_Visible", L"1");
    return m_pStatusBar;
}

// Gives the index in the panes last built by InitStatusBar, or -1 for an indicator that is unknown
// or whose pane is hidden.
int COXMainFrameHandler::FindPanePosition(int indicatorId) {
    auto found = m_panePositions.find(indicatorId);
    return found == m_panePositions.end() ? -1 : found->second;
}

// Builds the model, then its window, and registers the bar only when both succeed; a failure on
// the way frees the model and returns null. The returned pointer stays owned by m_toolBars, and
// creating a bar with the same id again destroys the earlier model.
COXToolBarModel* COXMainFrameHandler::CreateNormalToolBar(ISysToolBar* toolBar, int buddyActInsId) {
    if (!toolBar || toolBar->GetButtons().IsEmpty()) {
        if (toolBar)
            g_AppLogger.LogWarn(L"Tool bar %d has no buttons", toolBar->GetToolBarID());
        return nullptr;
    }
    auto model = std::make_unique<COXToolBarModel>();
    // The model gets m_buttonMap, the map in which RouteCommand, GetCommandUI and GetToolText look
    // up buttons. The handler travels beside the callback as an integer, so it must still exist
    // whenever the callback uses it.
    if (!model->LoadToolBarButtons(toolBar, &m_buttonMap, &COXMainFrameHandler::BuildCurrentContextCallBack,
                                   reinterpret_cast<uintptr_t>(this)))
        return nullptr;
    int visible = COXStringHelper::ParseBOOL(toolBar->GetProp(L"InitUnvisible").GetString()) ? 0 : 1;
    if (!View().CreateToolBarWindow(*model, visible))
        return nullptr;
    int id = toolBar->GetToolBarID();
    ToolBarEntry& entry = m_toolBars[id];
    entry.toolBar = toolBar;
    entry.model = std::move(model);
    entry.buddyActInsId = buddyActInsId;
    // Has to follow the registration, because SetToolBarVisible ignores a bar that is not in
    // m_toolBars.
    SetToolBarVisible(id, visible);
    return entry.model.get();
}

// No configured main tool bar is a normal case and returns 1; 0 means that the configured id is
// not in the metadata. A failure in CreateNormalToolBar does not change the result.
int COXMainFrameHandler::CreateToolBar() {
    IOXWinApp* app = Registry();
    int id = app ? COXStringHelper::ParseINT(app->GetAppSysParam(L"MAINTOOLBARID", L"0").GetString()) : 0;
    if (id <= 0)
        return 1;
    IComClientObject* metadata = GetClientObject();
    ISysToolBar* toolBar = metadata ? metadata->GetSysToolBar(id) : nullptr;
    if (!toolBar) {
        g_AppLogger.LogError(L"Main tool bar %d not found", id);
        return 0;
    }
    // A bar that is already registered is kept, so repeated calls do not build it twice. Buddy 0
    // ties it to no cell, and ShowOrHideCellControlBar leaves it alone.
    if (!m_toolBars.count(id))
        CreateNormalToolBar(toolBar, 0);
    return 1;
}

// Hidden bars and bars of a type other than 0 contribute nothing, so the visible flags kept by
// SetToolBarVisible and ShowOrHideCellControlBar decide which inputs an act sees.
int COXMainFrameHandler::GetToolbarElementsValue(COXObject* bag) {
    if (!bag)
        return 0;
    for (auto& [id, entry] : m_toolBars) {
        if (entry.visible && entry.model && entry.toolBar && entry.toolBar->GetToolBarType() == 0)
            entry.model->GetElementsValue(bag);
    }
    return 1;
}

COXToolBarModel* COXMainFrameHandler::GetToolBarModel(int toolBarId) {
    auto found = m_toolBars.find(toolBarId);
    return found == m_toolBars.end() ? nullptr : found->second.model.get();
}

// Records the state without touching the window. The flag steers GetToolbarElementsValue, and the
// run-time parameter, ControlBar12_Visible for bar 12, publishes it.
void COXMainFrameHandler::SetToolBarVisible(int toolBarId, int visible) {
    auto found = m_toolBars.find(toolBarId);
    if (found == m_toolBars.end())
        return;
    found->second.visible = visible ? 1 : 0;
    if (IOXWinApp* app = Registry())
        app->SetAppRunTimeParam(CString(FormatText(L"ControlBar%d_Visible", toolBarId)).GetString(),
                                visible ? L"1" : L"0");
}

// The document is parsed before anything visible happens, so one that is empty or malformed
// neither raises the window nor runs acts. A valid one returns 1 even when no acts are configured
// for it.
int COXMainFrameHandler::HandleCopyData(const CStringA& bytes) {
    // The bytes up to the first zero, as the sender's string.
    int end = bytes.Find('\0');
    CStringA text = end < 0 ? bytes : bytes.Left(end);
    CString document = COXStringEncoder::UTF8ToCString(text, 1);
    COXObject args;
    if (document.IsEmpty() || !COXStringHelper::ParseProperty(document.GetString(), &args, 1)) {
        g_AppLogger.LogWarn(L"A document from another process did not parse; nothing runs");
        return 0;
    }
    View().ShowFrame(IOXFrameView::kMaximizeToFront);
    IOXWinApp* app = Registry();
    CString ids = app ? app->GetAppSysParam(L"ONCOPYDATAACTINSIDS", L"") : CString();
    if (!ids.IsEmpty())
        app->HandleActInstIDs(ids.GetString(), &args, nullptr, L"CTX_MAINFRAME");
    return 1;
}

// Returns 1 for a double click and for a right click that has a tray menu; other mouse messages,
// or a missing menu id, give 0.
int COXMainFrameHandler::HandleTrayNotify(UINT mouseMessage) {
    if (mouseMessage == kLeftButtonDoubleClick) {
        View().ShowFrame(IOXFrameView::kMaximizeToFront);
        return 1;
    }
    if (mouseMessage != kRightButtonUp)
        return 0;
    IOXWinApp* app = Registry();
    int menuId = app ? COXStringHelper::ParseINT(app->GetAppSysParam(L"TRAYMENUID", L"").GetString()) : 0;
    if (menuId <= 0)
        return 0;
    // The frame comes forward before the menu opens: on Windows, a popup menu of a tray icon
    // closes on a click elsewhere only if its owner is the foreground window.
    View().ShowFrame(IOXFrameView::kToFront);
    app->ShowXPopupMenu(menuId, m_trayMenuContext, View().GetCursorPosition(), View().GetWindowHandle());
    return 1;
}

// Opens each cell's act and then the tool bar acts that belong to it. m_bCreatingCells is 1 for
// the whole loop and is cleared before the first tab is activated, so that activation no longer
// counts as part of the creation.
int COXMainFrameHandler::CreateMDIAppCell() {
    m_bCreatingCells = 1;
    IComClientObject* metadata = GetClientObject();
    IOXWinApp* app = Registry();
    CArray<ISysAppCell*>* cells = metadata ? metadata->GetSysAppCells() : nullptr;
    bool first = true;
    for (INT_PTR i = 0; cells && app && i < cells->GetSize(); ++i) {
        ISysAppCell* cell = cells->GetAt(i);
        int id = cell ? cell->GetActInsID() : -1;
        ISysActInst* actInst = id >= 0 ? metadata->GetSysActInst(id) : nullptr;
        if (!actInst)
            continue;
        // The cell is registered before its act runs, so ShowOrHideCellControlBar can already find
        // it during the opening.
        m_cells[id] = cell;
        COXObject args;
        args.SetAt(L"PAM_NOCLOSE", L"1");
        // Only the first cell opened is initialised at once; the others on their first activation.
        args.SetAt(L"PAM_SYSAPPCELL_INIT_DElAYLOAD", first ? L"0" : L"1");
        // Cells without an act were skipped above and do not use up the immediate initialisation;
        // it goes to the first one really opened.
        first = false;
        app->ActInvoke(id, BuildCurrentContext(&args, actInst).GetString());
        CUIntArray buddies;
        COXStringHelper::Split(cell->GetToolBarActInsIDs(), L",", buddies);
        // The buddies follow their cell and are told its id: for cell act 40 with the list
        // "51,52", acts 51 and 52 each get "40".
        for (INT_PTR b = 0; b < buddies.GetSize(); ++b) {
            int buddyId = static_cast<int>(buddies[b]);
            ISysActInst* buddy = buddyId > 0 ? metadata->GetSysActInst(buddyId) : nullptr;
            if (!buddy)
                continue;
            COXObject buddyArgs;
            buddyArgs.SetAt(L"PAM_TOOLBAR_BUDDY_CELLACTINSTID", CString(FormatText(L"%d", id)).GetString());
            app->ActInvoke(buddyId, BuildCurrentContext(&buddyArgs, buddy).GetString());
        }
    }
    m_bCreatingCells = 0;
    View().ActivateTab(0);
    return 1;
}

// Adjusts the cell-bound bars to the given cell. If its list is "51,52", a bar with buddy 51 may
// show, one with buddy 60 is hidden, and one with buddy 0 is untouched. An unknown cell returns 0
// and changes nothing.
int COXMainFrameHandler::ShowOrHideCellControlBar(int actInsId) {
    auto cell = m_cells.find(actInsId);
    if (cell == m_cells.end() || !cell->second)
        return 0;
    CUIntArray ids;
    COXStringHelper::Split(cell->second->GetToolBarActInsIDs(), L",", ids);
    std::set<int> own;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        own.insert(static_cast<int>(ids[i]));
    COXObject runTime = RunTimeParams();
    IOXWinApp* app = Registry();
    for (auto& [toolBarId, entry] : m_toolBars) {
        if (!entry.buddyActInsId || !entry.toolBar)
            continue;
        int value = 0;
        if (own.count(entry.buddyActInsId)) {
            CString expression = entry.toolBar->GetProp(L"VisibleExpr");
            // Belonging to the cell is enough when the bar has no VisibleExpr; otherwise the
            // expression decides, and any value but 0 shows the bar.
            value = expression.IsEmpty() ? 1 : COXStringHelper::CalcExpressValue(expression, &runTime);
        }
        entry.visible = value != 0 ? 1 : 0;
        View().ShowControlBar(toolBarId, entry.visible);
        // The parameter receives the expression's own value, not the flag: a result of 3 sets
        // visible to 1 but publishes "3", whereas SetToolBarVisible writes "0" or "1".
        if (app)
            app->SetAppRunTimeParam(CString(FormatText(L"ControlBar%d_Visible", toolBarId)).GetString(),
                                    CString(FormatText(L"%d", value)).GetString());
    }
    return 1;
}

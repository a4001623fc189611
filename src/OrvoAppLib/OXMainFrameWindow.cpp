// COXMainFrameHandler: the decisions of the frame's window: title, menus, commands, tool bars,
// status bar, the tray icon, documents from other processes and the app cells.
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/OXToolBarModel.h"

CString COXMainFrameHandler::BuildFrameTitle() {
    return CString();
}

int COXMainFrameHandler::BuildMainMenu(COXMenuItem&) {
    return 1;
}

int COXMainFrameHandler::RouteCommand(UINT) {
    return 0;
}

int COXMainFrameHandler::GetCommandUI(UINT, int& enable, int& check, int& radio) {
    enable = check = radio = -1;
    return 0;
}

CString COXMainFrameHandler::GetToolText(UINT) {
    return CString();
}

int COXMainFrameHandler::InitStatusBar(ISysStatusBar* statusBar, CArray<COXStatusPane>& panes) {
    panes.RemoveAll();
    return statusBar ? 1 : 0;
}

ISysStatusBar* COXMainFrameHandler::CreateStatusBar(CArray<COXStatusPane>& panes) {
    panes.RemoveAll();
    return nullptr;
}

int COXMainFrameHandler::FindPanePosition(int indicatorId) {
    auto found = m_panePositions.find(indicatorId);
    return found == m_panePositions.end() ? -1 : found->second;
}

int COXMainFrameHandler::CreateToolBar() {
    return 1;
}

int COXMainFrameHandler::GetToolbarElementsValue(COXObject* bag) {
    return bag ? 1 : 0;
}

COXToolBarModel* COXMainFrameHandler::GetToolBarModel(int toolBarId) {
    auto found = m_toolBars.find(toolBarId);
    return found == m_toolBars.end() ? nullptr : found->second.model.get();
}

void COXMainFrameHandler::SetToolBarVisible(int toolBarId, int visible) {
    auto found = m_toolBars.find(toolBarId);
    if (found != m_toolBars.end())
        found->second.visible = visible;
}

int COXMainFrameHandler::HandleCopyData(const CStringA&) {
    return 0;
}

int COXMainFrameHandler::HandleTrayNotify(UINT) {
    return 0;
}

int COXMainFrameHandler::CreateMDIAppCell() {
    m_bCreatingCells = 0;
    View().ActivateTab(0);
    return 1;
}

int COXMainFrameHandler::ShowOrHideCellControlBar(int) {
    return 0;
}

// COXMDITabOptions: loading the tab settings.
#include "OrvoAppLib/OXMDITabOptions.h"

#include "OrvoCmnDll/foundation/OXObject.h"

// Every member is overwritten, so the constructor's values last only until this call:
// m_nMDITabsBorderSize goes from 2 to 1 when the bag lacks the key. The bag is not const because
// missing keys gain their defaults, which later readers of the same bag will then find.
void COXMDITabOptions::LoadFromAppConfig(COXObject& params) {
    m_nShowMDITabs = params.GetIntValue(L"ShowMDITabs", 1);
    m_bMaximizeMDIChild = params.GetIntValue(L"MaximizeMDIChild", 1);
    m_bTabsOnTop = params.GetIntValue(L"TabsOnTop", 0);
    m_nTabsStyle = params.GetIntValue(L"TabsStyle", 4);
    m_bTabsAutoColor = params.GetIntValue(L"TabsAutoColor", 0);
    m_bMDITabsIcons = params.GetIntValue(L"MDITabsIcons", 1);
    m_bMDITabsDocMenu = params.GetIntValue(L"MDITabsDocMenu", 0);
    m_bDragMDITabs = params.GetIntValue(L"DragMDITabs", 1);
    m_bMDITabsContextMenu = params.GetIntValue(L"MDITabsContextMenu", 1);
    m_nMDITabsBorderSize = params.GetIntValue(L"MDITabsBorderSize", 1);
    m_bDisableMDIChildRedraw = params.GetIntValue(L"DisableMDIChildRedraw", 1);
    m_bFlatFrame = params.GetIntValue(L"FlatFrame", 1);
    m_bCustomTooltips = params.GetIntValue(L"CustomTooltips", 0);
}

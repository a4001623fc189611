// COXMDITabOptions: the MDI tab settings of the main frame, read from the system parameters. The
// constructor's values and the defaults used when loading differ for "TabsOnTop" (1 and 0) and
// "MDITabsBorderSize" (2 and 1). The window layer maps what it can to its tab control and reads
// and ignores the rest.
#pragma once

class COXObject;

class COXMDITabOptions {
public:
    COXMDITabOptions() = default;

    // Reads every setting with COXObject::GetIntValue, which stores the default of a missing key.
    void LoadFromAppConfig(COXObject& params);
    // "ShowMDITabs" 0.
    bool IsMDITabsDisabled() const { return m_nShowMDITabs == 0; }

    // 0 none, 1 tabs, 2 tabbed groups.
    int m_nShowMDITabs = 1;
    int m_bMaximizeMDIChild = 1;
    int m_bTabsOnTop = 1;
    int m_nTabsStyle = 4;
    int m_bTabsAutoColor = 0;
    int m_bMDITabsIcons = 1;
    int m_bMDITabsDocMenu = 0;
    int m_bDragMDITabs = 1;
    int m_bMDITabsContextMenu = 1;
    int m_nMDITabsBorderSize = 2;
    int m_bDisableMDIChildRedraw = 1;
    int m_bFlatFrame = 1;
    int m_bCustomTooltips = 0;
};

// CSplitLayout::SaveRatios, over any way of measuring panes.
#pragma once

#include "OvComClient/metadata/OXSysTabSpliter.h"

namespace MultTabPage {

template <class SplitterExtent, class PaneExtent>
int CSplitLayout::SaveRatios(COXSysTabSpliter* record, SplitterExtent splitterExtent, PaneExtent paneExtent) {
    if (!record || record->m_arrChildren.GetSize() == 0)
        return 0;
    int stored = 0;
    int whole = splitterExtent(record);
    for (INT_PTR i = 0; i < record->m_arrChildren.GetSize(); ++i) {
        COXSysTabSpliter* child = record->m_arrChildren[i];
        if (!child)
            continue;
        int pane = paneExtent(child);
        if (pane >= 0 && whole > 0)
            stored += SaveRatio(child->m_nPageSplitID, pane, whole);
        stored += SaveRatios(child, splitterExtent, paneExtent);
    }
    return stored;
}

}  // namespace MultTabPage

// COXSysTabSpliter: one splitter of a tab page, a row of SYSMPAGETABSPLIT. A plain record: the
// multi-page owns every splitter of its load; m_arrChildren holds the nested ones, not owned.
#pragma once

#include "OrvoPlatform/core/Collections.h"

class COXSysTabSpliter {
public:
    int m_nSplitType = 0;        // SplitType: how the area is divided
    int m_nPageSplitID = 0;      // PageSplitID
    int m_nParentSplitID = 0;    // ParentSplitID; below 1 for the root
    int m_nTabPageID = 0;        // TABPAGEID
    float m_fInitDispRatio = 0;  // INITDISPRATIO: the first pane's initial share
    CArray<COXSysTabSpliter*> m_arrChildren;
};

// NAVDRAGCONTEXT: the drag record of a navigation tree as source or target: the platform's drag
// record plus the fields a tree fills (its node's drag columns, the dragged pairs) and reads.
#pragma once

#include "OrvoAppLib/OXDraggingContext.h"
#include "OrvoPlatform/core/String.h"

namespace NaveTreeCtrl {

struct NAVDRAGCONTEXT : _tagOBJDRAGGINGCONTEXT {
    int nTargetResID = 0;
    int nTargetResPos = 0;
    int nSQLExePos = 0;
    int bEnableNullInsID = 0;
    CString strDraggingField;
    CString strRefTargetField;
    // The tree a node drag started from (its handler's cookie); 0 for other windows.
    uintptr_t nSourceTree = 0;
    // Comma lists, pairwise.
    CString strResIDs;
    CString strResInstIDs;
    // List sources: "RECORD" holding one "RECORD_ITEM" per dragged row.
    CString strRecords;
    CString strPreDropActInsIDs;
    CString strEndDropActInsIDs;
    CString strDragIF;
    CString strDropIF;
};

}  // namespace NaveTreeCtrl

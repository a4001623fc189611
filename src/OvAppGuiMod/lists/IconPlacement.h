// CIconPlacement: the remembered places of the free-placement icon view and its drop offsets.
#pragma once

#include <utility>
#include <vector>

#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"

class COXObject;

namespace IconListCtrl {

class CIconPlacement {
public:
    // The user setting of one record's place: "ITEM_<resource id>_<instance id>".
    static CString PlaceKey(int resId, int instId);
    // "x,y" in client coordinates.
    static CString PlaceValue(const CPoint& at);
    // 1 with at set when value is exactly two comma-separated integers; 0 otherwise.
    static bool ParsePlace(const CString& value, CPoint& at);
    // Where a dragged item lands: the drop point moved by the item's offset from the drag start.
    static CPoint DropPosition(const CPoint& drop, const CPoint& itemAt, const CPoint& dragStart);
    // The (resource id, instance id) pairs of a drag's id lists, pairs with an id below 1 left
    // out; 0 when either list is empty or their counts differ.
    static bool DropPairs(const CString& resIds, const CString& instIds,
                          std::vector<std::pair<int, int>>& pairs);
    // The instance id an added record's item stands for: "PAM_RESINSTID", or, below 1, the
    // record's key field when the table names one.
    static int RecordInstanceId(const COXObject& record, const CString& keyField);
};

}  // namespace IconListCtrl

// INPLACEEDITINFO: what a cell editor is opened with.
#pragma once

#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"

class CWnd;

namespace BCGPListCtrl {

// The control id both in-place editors take.
constexpr int kInPlaceEditorId = 2134;

struct INPLACEEDITINFO {
    CWnd* owner = nullptr;  // the list window
    CRect rect;             // the cell's edit rectangle
    int row = -1;
    int column = -1;
    CString fieldName;     // FieldName of the column's field
    CString text;          // the cell text when the editor opens
    void* item = nullptr;  // the view's row item
};

}  // namespace BCGPListCtrl

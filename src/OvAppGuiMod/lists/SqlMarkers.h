// Binding the "@name@" markers of an SQL text: each marker with a value becomes "?" and its value
// is appended to the bound values in statement order, so values never become SQL text. A marker
// inside a single-quoted literal makes the whole literal one bound value (its markers replaced).
// Markers touching a name character (T_@X@) and those in comments or quoted names stay as
// written. The lookup decides a marker's fate; names are matched without case.
#pragma once

#include <functional>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

namespace GridListCtrl {

struct MarkerValue {
    enum Kind { Keep, Remove, Bind, Paste } kind = Keep;
    CString text;
    // Paste only: the values bound by the pasted text, in its order.
    CStringArray values;
};

using MarkerLookup = std::function<MarkerValue(const CString& name)>;

// Rewrites sql and appends to values; the number of markers bound or pasted.
int BindSqlMarkers(CString& sql, CStringArray& values, const MarkerLookup& lookup);

// True when text is a list of unsigned integers separated by "," (blanks around each allowed).
bool IsUnsignedIdList(const CString& text);

}  // namespace GridListCtrl

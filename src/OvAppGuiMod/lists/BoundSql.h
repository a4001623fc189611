// CBoundSql: an SQL text with the values bound to its "?" placeholders, in order.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

namespace GridListCtrl {

struct CBoundSql {
    CString text;
    CStringArray values;

    CBoundSql() = default;
    // A text without values (conditions written by the application's author).
    explicit CBoundSql(const CString& sqlText) : text(sqlText) {}
    bool IsEmpty() const { return text.IsEmpty(); }
};

}  // namespace GridListCtrl

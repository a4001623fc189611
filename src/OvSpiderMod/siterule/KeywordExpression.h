// The keyword expression of URL filters, record filters and label words: pieces between blanks
// (the space character; empty pieces skipped); a piece without a comma is a single keyword, a
// piece with commas is a group of the words between them (empty words skipped).
#pragma once

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

namespace SpiderObjects {

// Empties both lists, then fills them from the text in its order.
void SplitKeywordExpression(const CString& text, CStringArray& keywords, CStringArrayArray& groups);

}  // namespace SpiderObjects

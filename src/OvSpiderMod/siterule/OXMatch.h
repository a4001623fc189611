// COXMatch: one page-recognition rule of a forum template: the text between the prefix and the
// suffix of a page must contain the match value. A plain value type.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace SpiderObjects {

class COXMatch {
public:
    CString m_strPreFix;
    CString m_strSubFix;
    CString m_strMatchVal;
};

}  // namespace SpiderObjects

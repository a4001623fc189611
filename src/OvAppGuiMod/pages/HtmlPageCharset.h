// The charset of a page handed to the browser as UTF-8 text: every "charset=..." inside a <meta>
// tag becomes "charset=UTF-8", so a template that declares gb2312 is not decoded a second time.
//
// Thread safety: no state.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace HtmlReadView {

CString SetPageCharsetUtf8(const CString& html);

// The page with a style put first in its head, before the template's own: pictures no wider than
// their box and long words broken inside a cell, so that a record's wide picture, a picture that
// is not there (its alternative text on one line) or a long address does not widen a template's
// table past the view and squeeze its caption column to a character per line.
CString FitPageToView(const CString& html);

}  // namespace HtmlReadView

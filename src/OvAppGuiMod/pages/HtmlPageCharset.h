// The charset of a page handed to the browser as UTF-8 text: every "charset=..." inside a <meta>
// tag becomes "charset=UTF-8", so a template that declares gb2312 is not decoded a second time.
//
// Thread safety: no state.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace HtmlReadView {

CString SetPageCharsetUtf8(const CString& html);

}  // namespace HtmlReadView

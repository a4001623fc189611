// CHtmlSanitizer: an allow-list cleaner for HTML taken from stored records before it enters a
// read page. Known formatting tags stay with their harmless attributes, written back with double
// quotes; script, iframe, frame, object, embed, form, base, meta, link, style, svg and math go
// with their content; other tags go and their content stays; every on* attribute goes, and so
// does an address attribute whose scheme is javascript:, vbscript: or data: (data:image/ stays),
// character references and blanks inside the scheme included. Text outside tags is kept, a lone
// "<" escaped. A value that cannot be read whole (a tag or quote left open) comes back as
// escaped text. NUL characters are dropped.
//
// Thread safety: no state; callable from any thread.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace HtmlReadView {

class CHtmlSanitizer {
public:
    static CString Clean(const wchar_t* html);
    // The same over a text that may hold NUL characters.
    static CString Clean(const CString& html);
    // &, <, >, " written as character references.
    static CString EscapeText(const CString& text);
};

}  // namespace HtmlReadView

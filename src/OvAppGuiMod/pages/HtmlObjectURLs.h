// The addresses of images ("img" "src") and links ("a" "href") in an HTML fragment, rewritten one
// by one, and the scheme rule shared by the read view and the editor: a value with a scheme
// (http:, https:, mailto:, ftp:, data: ...) is an address and is left alone; only scheme-less
// values and file: addresses name files.
//
// Thread safety: no state.
#pragma once

#include <functional>

#include "OrvoPlatform/core/String.h"

namespace HtmlReadView {

// True for a value that starts with a scheme ("name:"); a Windows drive ("C:") counts as one.
bool HasAddressScheme(const CString& value);
// True for a "file:" address.
bool IsFileAddress(const CString& value);
// The local path of a "file:" address (percent escapes decoded); other values as they are.
CString FileAddressToPath(const CString& value);
// An attribute value as the page means it: "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;" decoded.
CString DecodeAttributeReferences(CString text);

// Each non-empty, trimmed image source and link target goes through rewrite (its character
// references decoded); the answer is written back in double quotes. The rest of the text stays as
// it is; a tag left open ends the rewriting.
CString RewriteObjectURLs(const CString& html, const std::function<CString(const CString&)>& rewrite);

}  // namespace HtmlReadView

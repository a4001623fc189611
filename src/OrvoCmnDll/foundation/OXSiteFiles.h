// The files kept per gathering site under the application folder, named by the site code:
// "<application folder>/applog/site_<code><extension>" (URL logs, extraction memory).
#pragma once

#include "OrvoPlatform/core/String.h"

// Whether the site code may name a file: not empty, at most 100 characters, not "." or "..", and
// holding no slash, backslash or control character.
bool IsSiteFileCode(const CString& code);
// The path of the site's file, or empty for a code that may not name a file.
CString GetSiteFilePath(const CString& code, const wchar_t* extension);

// The files kept per gathering site under the application folder, named by the site code:
// "<application folder>/applog/site_<code><extension>" (URL logs, extraction memory).
#pragma once

#include "OrvoPlatform/core/String.h"

// The path of the site's file, or empty for a code that may not name a file: empty, longer than
// 100 characters, "." or "..", or holding a slash, a backslash or a control character.
CString GetSiteFilePath(const CString& code, const wchar_t* extension);

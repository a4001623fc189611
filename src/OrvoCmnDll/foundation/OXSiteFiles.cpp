/*
 * Turns a site code into the path of that site's file in the applog folder, checking the code
 * first so that it can only be one part of a file name.
 */
#include "OrvoCmnDll/foundation/OXSiteFiles.h"

#include "OrvoPlatform/core/Path.h"

bool IsSiteFileCode(const CString& code) {
    if (code.IsEmpty() || code.GetLength() > 100 || code == L"." || code == L"..")
        return false;
    for (int i = 0; i < code.GetLength(); ++i) {
        wchar_t c = code[i];
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

CString GetSiteFilePath(const CString& code, const wchar_t* extension) {
    if (!IsSiteFileCode(code))
        return CString();
    return PathJoinInside(GetAppFolder() + L"/applog", L"site_" + code + extension);
}

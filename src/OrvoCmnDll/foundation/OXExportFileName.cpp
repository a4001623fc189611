/*
 * Builds a dated export file name from a title by replacing unfit characters, trimming the ends
 * and adding date and extension.
 */
#include "OrvoCmnDll/foundation/OXExportFileName.h"

#include "OrvoPlatform/core/OleDateTime.h"

CString DatedExportFileName(const CString& name, const wchar_t* extension) {
    CString cleaned;
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
        const bool unfit = c < 0x20 || c == 0x7F || CString(L"/\\:*?\"<>|").Find(c) >= 0;
        cleaned += unfit ? L'_' : c;
    }
    // Comes after the replacement, so a leading tab is already "_" and stays.
    cleaned.TrimLeft(L". ");
    cleaned.TrimRight();
    if (cleaned.IsEmpty())
        cleaned = L"export";
    return cleaned + L"-" + COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d") +
           (extension ? extension : L"");
}

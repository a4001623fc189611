/*
 * Builds bitmaps from PNG files on disk, and icons from those bitmaps.
 */
#include "OrvoAppLib/wx/WxResources.h"

#include <wx/filefn.h>
#include <wx/image.h>

#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/gui/WxText.h"

wxBitmap LoadAppBitmap(const wchar_t* fileName) {
    CString path = PathJoinInside(GetAppFolder(), CString(L"res/") + fileName);
    wxImage image;
    if (path.IsEmpty() || !wxFileExists(ToWx(path)))
        return wxNullBitmap;
    // Mutes wx's own error logging until return, so a damaged file shows the user no message.
    wxLogNull quiet;
    // Fails for every file unless wx's PNG handler was registered earlier.
    if (!image.LoadFile(ToWx(path), wxBITMAP_TYPE_PNG))
        return wxNullBitmap;
    return wxBitmap(image);
}

wxIcon LoadAppIcon(int id) {
    wxBitmap bitmap = LoadAppBitmap(CString(L"icon" + std::to_wstring(id) + L".png").GetString());
    wxIcon icon;
    if (bitmap.IsOk())
        icon.CopyFromBitmap(bitmap);
    return icon;
}

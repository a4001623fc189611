// COXWxAppUtilityUi: the screen side of COXAppUtility: icons and bitmaps decoded by wxImage and
// kept in the handle table, the clipboard (wxTheClipboard), the folder picker (COXBrowseFolder)
// and the ODBC prompt (CODBCPromptDialog). COXWinApp installs it with COXAppUtility::SetUi.
//
// Thread safety: the image operations may be called from any thread; the clipboard and the
// dialogs run on the GUI thread (a worker's call waits for it).
#pragma once

#include "OrvoCmnDll/foundation/IAppUtilityUi.h"

class COXWxAppUtilityUi : public IAppUtilityUi {
public:
    ~COXWxAppUtilityUi() override;

    HICON IconFromImage(const void* bytes, size_t size, int cell, int cx, int cy) override;
    HBITMAP BitmapFromImage(const void* bytes, size_t size) override;
    void DestroyIcon(HICON icon) override;
    void DeleteBitmap(HBITMAP bitmap) override;
    int CopyTextToClipboard(HWND window, const wchar_t* text) override;
    int BrowseFolder(const wchar_t* title, CString& folder) override;
    int PromptODBCConnection(HWND parent, CString& connection, CString& error) override;
};

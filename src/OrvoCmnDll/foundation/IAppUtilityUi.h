// IAppUtilityUi: what COXAppUtility asks of the screen: icons and bitmaps made from image bytes,
// the clipboard, the folder picker and the ODBC connection prompt. The GUI layer installs one
// with COXAppUtility::SetUi; without one those operations answer null, 0 or empty text.
// Icons and bitmaps are handles of the GUI layer's handle table (never addresses); the caller
// releases each with DestroyIcon or DeleteBitmap.
// Thread safety: called on the GUI thread for the clipboard and the dialogs; the image operations
// may be called from any thread.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include <cstddef>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IAppUtilityUi {
public:
    virtual ~IAppUtilityUi();

    // An icon from image bytes (PNG, BMP or ICO). cell >= 0 takes that square cell (cx pixels
    // wide, counted from the left) of a horizontal strip, magenta (0xFF00FF) transparent; cx and
    // cy 0 keep the image's size, else it is scaled. Null when the bytes do not decode or the cell
    // lies outside the image.
    virtual HICON IconFromImage(const void* bytes, size_t size, int cell, int cx, int cy) = 0;
    // A bitmap from image bytes at its own size; null when they do not decode.
    virtual HBITMAP BitmapFromImage(const void* bytes, size_t size) = 0;
    virtual void DestroyIcon(HICON icon) = 0;
    virtual void DeleteBitmap(HBITMAP bitmap) = 0;
    // Puts the text on the clipboard as Unicode text; 1 when it was put there.
    virtual int CopyTextToClipboard(HWND window, const wchar_t* text) = 0;
    // The folder picker with the title; 1 and the chosen folder, 0 when cancelled.
    virtual int BrowseFolder(const wchar_t* title, CString& folder) = 0;
    // The ODBC connection prompt over parent; 1 and a tested connection string, 0 when cancelled
    // or failed (error: the reason, or empty).
    virtual int PromptODBCConnection(HWND parent, CString& connection, CString& error) = 0;
};

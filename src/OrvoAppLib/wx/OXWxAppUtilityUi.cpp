/*
 * Turns image bytes into icon and bitmap handles and runs the clipboard, folder and ODBC requests.
 * The image methods work on the calling thread: Decode yields a wxImage, which is cut or scaled
 * and stored as a handle, released later through DestroyIcon or DeleteBitmap. The others run a
 * lambda with RunOnGuiThreadAndWait and return what it left in locals.
 */
#include "OrvoAppLib/wx/OXWxAppUtilityUi.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "OrvoAppLib/wx/ODBCPromptDialog.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/OXBrowseFolder.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"

namespace {

// Missing, empty or undecodable bytes give an invalid image, which the callers test with IsOk;
// wxLogNull keeps wx from reporting the failed load to the user.
wxImage Decode(const void* bytes, size_t size) {
    if (!bytes || size == 0)
        return wxImage();
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes, size);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_ANY))
        return wxImage();
    return image;
}

}  // namespace

COXWxAppUtilityUi::~COXWxAppUtilityUi() = default;

HICON COXWxAppUtilityUi::IconFromImage(const void* bytes, size_t size, int cell, int cx, int cy) {
    wxImage image = Decode(bytes, size);
    if (!image.IsOk())
        return nullptr;
    if (cell >= 0) {
        // The image is a strip of square cells: cell 2 with cx 16 in a 64 by 16 image needs 3 * 16
        // = 48 columns and takes x 32 to 47, while cell 4 would need 80 and gives null.
        int side = cx > 0 ? cx : image.GetHeight();
        if (side <= 0 || (cell + 1) * side > image.GetWidth() || side > image.GetHeight())
            return nullptr;
        image = image.GetSubImage(wxRect(cell * side, 0, side, std::min(side, image.GetHeight())));
        if (!image.HasAlpha())
            image.SetMaskColour(255, 0, 255);
    } else if (cx > 0 && cy > 0 && (image.GetWidth() != cx || image.GetHeight() != cy)) {
        image.Rescale(cx, cy, wxIMAGE_QUALITY_HIGH);
    }
    if (cell >= 0 && cx > 0 && cy > 0 && (image.GetWidth() != cx || image.GetHeight() != cy))
        image.Rescale(cx, cy, wxIMAGE_QUALITY_HIGH);
    return MakeIconHandle(image);
}

HBITMAP COXWxAppUtilityUi::BitmapFromImage(const void* bytes, size_t size) {
    wxImage image = Decode(bytes, size);
    return image.IsOk() ? MakeBitmapHandle(image) : nullptr;
}

void COXWxAppUtilityUi::DestroyIcon(HICON icon) {
    ReleaseImageHandle(icon);
}

void COXWxAppUtilityUi::DeleteBitmap(HBITMAP bitmap) {
    ReleaseImageHandle(bitmap);
}

int COXWxAppUtilityUi::CopyTextToClipboard(HWND window, const wchar_t* text) {
    (void)window;
    int done = 0;
    CString copied(text ? text : L"");
    RunOnGuiThreadAndWait([&] {
        wxClipboardLocker locker;
        if (!locker)
            return;
        wxTheClipboard->Clear();
        done = wxTheClipboard->SetData(new wxTextDataObject(ToWx(copied))) ? 1 : 0;
        wxTheClipboard->Flush();
    });
    return done;
}

int COXWxAppUtilityUi::BrowseFolder(const wchar_t* title, CString& folder) {
    int chosen = 0;
    CString caption(title ? title : L"");
    CString answer;
    RunOnGuiThreadAndWait([&] {
        COXBrowseFolder browse;
        browse.SetBrowseTitle(caption);
        chosen = browse.GetFolder(answer) ? 1 : 0;
    });
    // After a cancel the caller's folder keeps its value.
    if (chosen)
        folder = answer;
    return chosen;
}

int COXWxAppUtilityUi::PromptODBCConnection(HWND parent, CString& connection, CString& error) {
    int done = 0;
    CString answer, reason;
    RunOnGuiThreadAndWait([&] { done = CODBCPromptDialog::Browse(GetHandleWindow(parent), answer, reason); });
    connection = answer;
    error = reason;
    return done;
}

#include "OrvoPlatform/gui/WindowShot.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

bool SaveWindowPng(wxWindow* window, const wchar_t* path) {
    if (!window || !path || !*path)
        return false;
    wxRect rect = window->GetScreenRect();
    if (rect.IsEmpty())
        return false;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxScreenDC screen;
    wxBitmap bitmap(rect.GetWidth(), rect.GetHeight(), 24);
    wxMemoryDC memory(bitmap);
    bool copied = memory.Blit(0, 0, rect.GetWidth(), rect.GetHeight(), &screen, rect.GetX(), rect.GetY());
    memory.SelectObject(wxNullBitmap);
    if (!copied)
        return false;
    return bitmap.ConvertToImage().SaveFile(wxString(path), wxBITMAP_TYPE_PNG);
}

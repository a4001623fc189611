#include "OrvoPlatform/gui/WindowShot.h"

#include <dlfcn.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

namespace {

// The screen rectangle read from the display by GDK at this moment. wxScreenDC under GTK 3 keeps
// the pixels of its first use, so later shots in one process saw the first one's screen. GDK is
// in the process through wx; null when its functions are missing.
bool SaveScreenRectThroughGdk(const wxRect& rect, const char* path) {
    using RootFn = void* (*)();
    using GrabFn = void* (*)(void*, int, int, int, int);
    using SaveFn = int (*)(void*, const char*, const char*, void**, ...);
    using UnrefFn = void (*)(void*);
    static auto root = reinterpret_cast<RootFn>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
    static auto grab = reinterpret_cast<GrabFn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    static auto save = reinterpret_cast<SaveFn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_save"));
    static auto unref = reinterpret_cast<UnrefFn>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    void* screen = root && grab && save && unref ? root() : nullptr;
    void* pixels =
        screen ? grab(screen, rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight()) : nullptr;
    if (!pixels)
        return false;
    const bool saved = save(pixels, path, "png", nullptr, nullptr) != 0;
    unref(pixels);
    return saved;
}

}  // namespace

bool SaveWindowPng(wxWindow* window, const wchar_t* path) {
    if (!window || !path || !*path)
        return false;
    wxRect rect = window->GetScreenRect();
    if (rect.IsEmpty())
        return false;
    const wxString file(path);
    if (SaveScreenRectThroughGdk(rect, file.utf8_str()))
        return true;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxScreenDC screen;
    wxBitmap bitmap(rect.GetWidth(), rect.GetHeight(), 24);
    wxMemoryDC memory(bitmap);
    bool copied = memory.Blit(0, 0, rect.GetWidth(), rect.GetHeight(), &screen, rect.GetX(), rect.GetY());
    memory.SelectObject(wxNullBitmap);
    if (!copied)
        return false;
    return bitmap.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG);
}

// The application's own images: "res/icon%d.png" and "res/toolbar%d.png" beside the program (in
// the application folder). A missing or undecodable file gives an invalid image.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

wxIcon LoadAppIcon(int id);
wxBitmap LoadAppBitmap(const wchar_t* fileName);

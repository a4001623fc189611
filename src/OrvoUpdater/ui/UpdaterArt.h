// The updater's own pictures, drawn by the program itself: the picture at the dialog's left
// and the icon of the window and the notification area.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

wxBitmap MakeUpdaterPicture(const wxSize& size);
wxIcon MakeUpdaterIcon(int size);

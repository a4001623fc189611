// Screenshots: a window's area of the screen saved as a PNG file.
#pragma once

class wxWindow;

// Copies the window's screen rectangle (frame included) as the display shows it now into a PNG file at
// path (UTF-8 on disk); true when the file was written. GUI thread only.
bool SaveWindowPng(wxWindow* window, const wchar_t* path);

/*
 * Converts text both ways; the CString length is passed on, so embedded null characters do not cut
 * the text.
 */
#include "OrvoPlatform/gui/WxText.h"

wxString ToWx(const CString& text) {
    return wxString(text.GetString(), static_cast<size_t>(text.GetLength()));
}

wxString ToWx(const wchar_t* text) {
    return text ? wxString(text) : wxString();
}

CString FromWx(const wxString& text) {
    return CString(text.ToStdWstring());
}

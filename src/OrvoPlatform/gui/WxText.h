// The only crossings between the project's wide text (CString) and wx's text (wxString).
#pragma once

#include <wx/string.h>

#include "OrvoPlatform/core/String.h"

wxString ToWx(const CString& text);
wxString ToWx(const wchar_t* text);
CString FromWx(const wxString& text);

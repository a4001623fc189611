// The precompiled header of the application's windows: the wx headers every window file uses.
#pragma once

#include <wx/wx.h>

#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/generic/msgdlgg.h>
#include <wx/taskbar.h>

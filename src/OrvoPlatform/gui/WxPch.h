// The precompiled header of the window libraries and programs (cmake/OrvoPch.cmake): the common
// one and wx/wx.h, which most window files use. A file still includes what it uses.
#pragma once

#include "OrvoPlatform/core/CommonPch.h"

#include <wx/wx.h>

// Reading a log file of COXAmLog back: lines are written in UTF-8; logs of older versions were
// written in the ANSI code page.
#pragma once

#include "OrvoPlatform/core/String.h"

// The text of a log file's bytes: UTF-8 when they are valid UTF-8, else the ANSI code page.
CString ReadLogText(const CStringA& bytes);

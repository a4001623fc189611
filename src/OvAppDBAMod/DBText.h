// Text crossing between the connection and the engine client libraries, which speak UTF-8.
#pragma once

#include <string_view>

#include "OrvoPlatform/core/String.h"

namespace DBText {

// Engine bytes as wide text: UTF-8, or the ANSI code page when the bytes are not valid UTF-8.
CString FromEngine(std::string_view bytes);
// A zero-terminated engine text; null gives empty text.
CString FromEngine(const char* text);

}  // namespace DBText

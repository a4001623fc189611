// Text crossing between the connection and the engine client libraries, which speak UTF-8, and
// the UTF-16LE bytes of long text values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "OrvoPlatform/core/String.h"

namespace DBText {

// Engine bytes as wide text: UTF-8, or the ANSI code page when the bytes are not valid UTF-8.
CString FromEngine(std::string_view bytes);
// A zero-terminated engine text; null gives empty text.
CString FromEngine(const char* text);
// The same into out, whose room is kept.
void FromEngine(std::string_view bytes, CString& out);

// Long text values are stored as UTF-16LE bytes, two per UTF-16 unit, a character above U+FFFF
// as its surrogate pair.
std::string ToUtf16Le(const CString& text);
// UTF-16LE bytes up to the first zero unit or the end (an odd last byte is dropped).
CString FromUtf16Le(const char* bytes, std::size_t size);

}  // namespace DBText

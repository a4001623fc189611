// Text crossings of the transport: UTF-8 bytes checked before they become wide text, and the
// module's language texts. Internal to the module.
#pragma once

#include <string>
#include <string_view>

#include "OrvoPlatform/core/String.h"

namespace OvIce {

// TRUE when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// The text's UTF-8 bytes.
std::string ToUtf8(const CString& text);
// The module's text (section "OVICECOMMOD"), the default without a language package.
CString ModuleText(const wchar_t* id, const wchar_t* defaultText);

}  // namespace OvIce

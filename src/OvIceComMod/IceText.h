// Text crossings of the transport: UTF-8 bytes checked before they become wide text, and the
// module's language texts. Internal to the module.
#pragma once

#include <locale.h>

#include <exception>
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

// While it lives, the calling thread's character type is UTF-8 and every other category the
// process's: the C library's messages (strerror inside Ice's socket errors) come out in the
// program's language as UTF-8 instead of "????" under the "C" character type. Nothing changes
// when no UTF-8 locale is installed.
class ScopedUtf8Messages {
public:
    ScopedUtf8Messages();
    ~ScopedUtf8Messages();
    ScopedUtf8Messages(const ScopedUtf8Messages&) = delete;
    ScopedUtf8Messages& operator=(const ScopedUtf8Messages&) = delete;

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

// An exception's text as wide text; Ice builds it at the first what(), so it is asked for with
// the C library's messages in UTF-8.
CString ErrorText(const std::exception& error);

}  // namespace OvIce

#include "OrvoPlatform/core/String.h"

#include <unicode/uchar.h>

#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/CodePage.h"

namespace orvo_detail {

namespace {

bool InUnicode(wchar_t c) {
    return c >= 0 && c < 0x110000;
}

}  // namespace

// ASCII answers without ICU: these run once per character of whole pages.
wchar_t ToUpper(wchar_t c) {
    if (c >= 0 && c < 0x80)
        return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
    return InUnicode(c) ? static_cast<wchar_t>(u_toupper(c)) : c;
}
wchar_t ToLower(wchar_t c) {
    if (c >= 0 && c < 0x80)
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
    return InUnicode(c) ? static_cast<wchar_t>(u_tolower(c)) : c;
}
wchar_t FoldCase(wchar_t c) {
    if (c >= 0 && c < 0x80)
        return ToLower(c);
    return InUnicode(c) ? static_cast<wchar_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)) : c;
}
char ToUpper(char c) {
    return AsciiUpper(c);
}
char ToLower(char c) {
    return AsciiLower(c);
}
char FoldCase(char c) {
    return ToLower(c);
}

// Code-point order; it is what a collation in the neutral locale gives for the text the system compares.
int Collate(std::wstring_view a, std::wstring_view b) {
    int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
int Collate(std::string_view a, std::string_view b) {
    int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace orvo_detail

CString CString::FromUtf8(std::string_view utf8) {
    return CString(Utf8ToWide(utf8));
}
CString CString::FromAnsi(std::string_view ansi) {
    return CString(AnsiToWide(ansi));
}
CStringA CString::ToUtf8() const {
    return CStringA(WideToUtf8(view()));
}
CStringA CString::ToAnsi() const {
    return CStringA(WideToAnsi(view()));
}

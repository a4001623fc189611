// Conversions between wide text (UTF-32 wchar_t) and bytes: the process-wide ANSI code page
// (GB18030 unless changed) and UTF-8. Thread-safe; the ANSI setting may change at any time.
#pragma once

#include <string>
#include <string_view>

// Sets the ANSI code page by ICU converter name ("GB18030", "windows-1252", ...).
// Returns false and keeps the current one when ICU does not know the name.
bool SetAnsiCodePage(const char* converterName);
// The ICU converter name of the ANSI code page.
std::string GetAnsiCodePage();

// Wide text to ANSI bytes; a character the code page lacks becomes the code page's substitute.
std::string WideToAnsi(std::wstring_view text);
// The same into out, whose room is kept (for callers that convert many texts one after another).
void WideToAnsi(std::wstring_view text, std::string& out);
// ANSI bytes to wide text; an invalid byte sequence becomes U+FFFD.
std::wstring AnsiToWide(std::string_view bytes);

// Wide text to UTF-8; a value that is no Unicode scalar becomes U+FFFD.
std::string WideToUtf8(std::wstring_view text);
// The same, appended to out (for callers that convert many texts into one buffer).
void AppendWideAsUtf8(std::string& out, std::wstring_view text);
// The same, written at out, which must have room for four bytes a character (bytes past the
// returned end may be overwritten within that room); returns the end of what was written.
char* WriteWideAsUtf8(char* out, std::wstring_view text);
// Appends the UTF-8 bytes of one code point as it is (a surrogate gets its three-byte form).
void AppendUtf8(std::string& out, char32_t c);
// UTF-8 to wide text; each maximal subpart of an ill-formed sequence becomes one U+FFFD, as the
// Unicode standard recommends (so "\xE0\x80" gives two and a cut "\xE4\xB8" one).
std::wstring Utf8ToWide(std::string_view bytes);
// The same; *wellFormed tells whether the bytes were all well-formed (no U+FFFD written for an
// ill-formed sequence), so a caller need not look for one in the text.
std::wstring Utf8ToWide(std::string_view bytes, bool* wellFormed);
// The same into out, replacing what it held (its room is kept).
void Utf8ToWide(std::string_view bytes, std::wstring& out, bool* wellFormed);

// Wide text to UTF-16 units, characters above U+FFFF as surrogate pairs.
std::u16string WideToUtf16(std::wstring_view text);
// UTF-16 units to wide text; a lone surrogate becomes U+FFFD.
std::wstring Utf16ToWide(std::u16string_view units);

// Conversions with a charset named by its ICU converter name ("windows-1252", "Big5", ...).
// Each thread keeps its own converters. An unknown name gives empty output.
// True when ICU has a converter of that name.
bool IsKnownCharset(const char* converterName);
// Wide text to bytes; a character the charset lacks becomes the charset's substitute.
std::string WideToCharset(std::wstring_view text, const char* converterName);
// Bytes to wide text; an invalid or unmapped byte sequence becomes ICU's substitute (U+FFFD).
std::wstring CharsetToWide(std::string_view bytes, const char* converterName);
// True when the bytes decode in the charset without an invalid or unmapped sequence.
bool IsValidInCharset(std::string_view bytes, const char* converterName);

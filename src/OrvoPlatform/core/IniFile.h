// Private-profile (INI) files with the semantics of the Windows functions of the same names:
//  - "[section]" header lines, then "key=value" lines; lines starting with ';' are comments;
//  - section and key names are matched without regard to case; the first match counts;
//  - values are read trimmed of blanks and tabs, with one pair of enclosing quotes (" or ')
//    dropped, and cut to fit the caller's buffer;
//  - a write changes one line (or adds or removes lines) and keeps every other line, byte for
//    byte, in its order; lines end in CR LF;
//  - the encoding follows the file's mark: UTF-16LE (FF FE) or UTF-8 (EF BB BF) when it starts
//    with one, else the ANSI code page; a new file is written in the ANSI code page;
//  - a write goes to a temporary file beside the target, which is then renamed over it, so a
//    failed write leaves the file as it was.
// Calls are serialised within the process; they are thread-safe. Files over 32 MiB are refused.
#pragma once

#include "OrvoPlatform/core/WinTypes.h"

// Copies into buffer (size characters, terminator included) and returns the number of
// characters copied without the terminator:
//  - section and key given: the value of key, or defaultValue (trailing blanks dropped, null
//    meaning empty text) when the file, section or key is missing; a longer text is cut to
//    size - 1 characters;
//  - key null: the key names of the section, section null: the section names; each name ends
//    in a NUL and the list in a second one; a list that does not fit is cut, ends in two NULs
//    and size - 2 is returned.
// A null buffer or a size of 0 copies nothing and returns 0.
DWORD GetPrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                              LPCWSTR fileName);

// Writes "key=value" into section, creating the file, section or key as needed and replacing
// the value of an existing key. A null value removes the key; a null key removes the section
// with all its lines. Returns TRUE when the file holds the change (or nothing needed to be
// removed); FALSE, with the file untouched, when it cannot be read or written, when section or
// fileName is null or empty text is given as fileName, or when a name or value would break the
// file's layout (a line break anywhere, "]" in the section, "=" in the key, an empty key or one
// starting with "[" or ";"). Names are matched and written trimmed of blanks and tabs.
BOOL WritePrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);

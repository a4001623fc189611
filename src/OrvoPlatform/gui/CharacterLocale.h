// TakeUtf8CharacterLocale: a window program's character set is UTF-8 even when the environment
// names no locale (LANG unset, "C" or "POSIX"). Under the "C" character locale the C library's
// translated messages (a file error's text under the Chinese interface) came as question marks.
// Called first in main, before the toolkit starts: GTK takes its locale from the environment, so
// the environment is changed too (and children inherit it). Messages, numbers and dates keep what
// the environment says; LC_ALL, when it names "C", becomes "C.UTF-8", which formats as "C" does.
#pragma once

#include <clocale>
#include <cstdlib>
#include <cstring>

// True when the character locale was changed to "C.UTF-8".
inline bool TakeUtf8CharacterLocale() {
    const char* current = std::setlocale(LC_CTYPE, "");
    if (current && std::strcmp(current, "C") != 0 && std::strcmp(current, "POSIX") != 0)
        return false;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        return false;  // the system has no such locale: the environment stays as it is
    const char* all = std::getenv("LC_ALL");
    setenv(all && *all ? "LC_ALL" : "LC_CTYPE", "C.UTF-8", 1);
    return true;
}

// The saved-position map of COXMarkup (internal): entries keyed by their exact name.
#pragma once

#include <string>
#include <unordered_map>

#include "OrvoCmnDll/markup/OXMarkup.h"

struct COXMarkup::SavedPosMap {
    struct Entry {
        int iPos;
        int nKind;  // SavedPosKind
    };
    std::unordered_map<std::wstring, Entry> entries;
    // Entries by record, so that a removal looks at the entries only when one of the records
    // it releases is saved.
    std::unordered_map<int, int> counts;
    bool released = false;  // a saved record was released since the last check
};

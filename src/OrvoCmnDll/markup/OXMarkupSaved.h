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
};

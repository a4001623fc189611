// The saved-position map of COXMarkup (internal): entries keyed by their exact name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "OrvoCmnDll/markup/OXMarkup.h"

struct COXMarkup::SavedPosMap {
    struct Entry {
        int iPos;
        int nKind;  // SavedPosKind
    };
    // Looked up by a view of the caller's name, without a string made for it.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::wstring_view name) const { return std::hash<std::wstring_view>{}(name); }
    };
    std::unordered_map<std::wstring, Entry, NameHash, std::equal_to<>> entries;
    // Entries by record, so that a removal looks at the entries only when one of the records
    // it releases is saved.
    std::unordered_map<int, int> counts;
    bool released = false;  // a saved record was released since the last check
};

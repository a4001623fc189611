// The saved-position map of COXMarkup (internal): entries keyed by their exact name.
#pragma once

#include <cstdint>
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
    // Looked up by a view of the caller's name, without a string made for it. Names are short:
    // FNV-1a over the characters, in line.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::wstring_view name) const {
            uint64_t hash = 14695981039346656037ull;
            for (wchar_t c : name)
                hash = (hash ^ static_cast<uint32_t>(c)) * 1099511628211ull;
            return static_cast<size_t>(hash);
        }
    };
    std::unordered_map<std::wstring, Entry, NameHash, std::equal_to<>> entries;
    // Entries by record, so that a removal looks at the entries only when one of the records
    // it releases is saved.
    std::unordered_map<int, int> counts;
    bool released = false;  // a saved record was released since the last check
};

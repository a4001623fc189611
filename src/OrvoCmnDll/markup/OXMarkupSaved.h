// The saved-position map of COXMarkup (internal): entries keyed by their exact name, in an
// open-addressing table whose names lie one after the other in one text, so that a lookup reads
// the caller's name once (hashing it as it finds its end), one slot and one stored name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OrvoCmnDll/markup/OXMarkup.h"

struct COXMarkup::SavedPosMap {
    struct Entry {
        int iPos;
        int nKind;  // SavedPosKind
    };
    struct Slot {
        uint64_t nHash;
        int nNameAt;      // in names
        int nNameLength;  // -1: empty slot
        Entry entry;
    };
    std::vector<Slot> slots;  // a power of two, at most half used
    std::wstring names;
    size_t nUsed = 0;
    // Entries by record, so that a removal looks at the entries only when one of the records
    // it releases is saved.
    std::unordered_map<int, int> counts;
    bool released = false;  // a saved record was released since the last check

    // FNV-1a over the characters of a null-terminated name; length gets its length.
    static uint64_t Hash(const wchar_t* name, size_t& length) {
        uint64_t hash = 14695981039346656037ull;
        const wchar_t* p = name;
        for (; *p; ++p)
            hash = (hash ^ static_cast<uint32_t>(*p)) * 1099511628211ull;
        length = static_cast<size_t>(p - name);
        return hash;
    }

    // The slot of the name, or the empty slot where it would go (slots must not be empty).
    Slot& Probe(const wchar_t* name, size_t length, uint64_t hash) {
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.nNameLength < 0)
                return slot;
            if (slot.nHash == hash && static_cast<size_t>(slot.nNameLength) == length &&
                names.compare(static_cast<size_t>(slot.nNameAt), length, name, length) == 0)
                return slot;
        }
    }

    Entry* Find(const wchar_t* name) {
        if (slots.empty())
            return nullptr;
        size_t length;
        const uint64_t hash = Hash(name, length);
        Slot& slot = Probe(name, length, hash);
        return slot.nNameLength < 0 ? nullptr : &slot.entry;
    }

    // The entry of the name, made (with entry) when there is none; added tells which.
    Entry& Insert(const wchar_t* name, const Entry& entry, bool& added) {
        if (2 * (nUsed + 1) > slots.size())
            Rebuild(slots.empty() ? 16 : 2 * slots.size(), [](const Entry&) { return false; });
        size_t length;
        const uint64_t hash = Hash(name, length);
        Slot& slot = Probe(name, length, hash);
        added = slot.nNameLength < 0;
        if (added) {
            slot = Slot{hash, static_cast<int>(names.size()), static_cast<int>(length), entry};
            names.append(name, length);
            ++nUsed;
        }
        return slot.entry;
    }

    // Makes the table size slots long (a power of two) without the entries drop tells.
    template <typename Drop>
    void Rebuild(size_t size, Drop drop) {
        std::vector<Slot> old(size, Slot{0, 0, -1, Entry{}});
        old.swap(slots);
        std::wstring oldNames;
        oldNames.swap(names);
        nUsed = 0;
        for (const Slot& s : old) {
            if (s.nNameLength < 0 || drop(s.entry))
                continue;
            const wchar_t* name = oldNames.data() + s.nNameAt;
            const size_t length = static_cast<size_t>(s.nNameLength);
            for (size_t i = s.nHash & (size - 1);; i = (i + 1) & (size - 1)) {
                if (slots[i].nNameLength < 0) {
                    slots[i] = Slot{s.nHash, static_cast<int>(names.size()), s.nNameLength, s.entry};
                    names.append(name, length);
                    ++nUsed;
                    break;
                }
            }
        }
    }
};

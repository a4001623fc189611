// The saved-position map of COXMarkup (internal): entries keyed by their exact name, in an
// open-addressing table of one cache line a slot. A name of up to kShortName characters lies in
// its slot, so that a lookup reads the caller's name once (hashing it as it finds its end) and
// one slot; longer names lie one after the other in one text.
#pragma once

#include <cstdint>
#include <cwchar>
#include <string>
#include <unordered_map>
#include <vector>

#include "OrvoCmnDll/markup/OXMarkup.h"

struct COXMarkup::SavedPosMap {
    struct Entry {
        int iPos;
        int nKind;  // SavedPosKind
    };
    static constexpr int kShortName = 11;
    struct alignas(64) Slot {
        uint64_t nHash;
        int nNameLength;  // -1: empty slot
        Entry entry;
        union {
            wchar_t shortName[kShortName];  // a name of up to kShortName characters
            int nNameAt;                    // a longer one: where it starts in names
        };
        // Holds the name of the given length and hash, stored in names when long.
        void Set(uint64_t hash, const wchar_t* name, size_t length, const Entry& e, std::wstring& names) {
            nHash = hash;
            nNameLength = static_cast<int>(length);
            entry = e;
            if (length <= kShortName) {
                std::wmemcpy(shortName, name, length);
            } else {
                nNameAt = static_cast<int>(names.size());
                names.append(name, length);
            }
        }
        const wchar_t* Name(const std::wstring& names) const {
            return nNameLength <= kShortName ? shortName : names.data() + nNameAt;
        }
    };
    std::vector<Slot> slots;  // a power of two, at most half used
    std::wstring names;       // the names longer than kShortName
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
                std::wmemcmp(slot.Name(names), name, length) == 0)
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
            slot.Set(hash, name, length, entry, names);
            ++nUsed;
        }
        return slot.entry;
    }

    // Makes the table size slots long (a power of two) without the entries drop tells.
    template <typename Drop>
    void Rebuild(size_t size, Drop drop) {
        std::vector<Slot> old(size);
        for (Slot& slot : old)
            slot.nNameLength = -1;
        old.swap(slots);
        std::wstring oldNames;
        oldNames.swap(names);
        nUsed = 0;
        for (const Slot& s : old) {
            if (s.nNameLength < 0 || drop(s.entry))
                continue;
            for (size_t i = s.nHash & (size - 1);; i = (i + 1) & (size - 1)) {
                if (slots[i].nNameLength < 0) {
                    slots[i].Set(s.nHash, s.Name(oldNames), static_cast<size_t>(s.nNameLength), s.entry,
                                 names);
                    ++nUsed;
                    break;
                }
            }
        }
    }
};

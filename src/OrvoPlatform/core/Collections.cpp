/*
 * Holds the non-template parts of the collections: the throw that failed array index checks end
 * in, the out-of-line destructors, and the text hash that picks a map bucket.
 */
#include "OrvoPlatform/core/Collections.h"

CObject::~CObject() = default;

void ThrowBadIndex(INT_PTR index, INT_PTR count) {
    throw CInvalidArgException(FormatText(L"Index %I64d is outside the %I64d elements of the array.",
                                          static_cast<long long>(index), static_cast<long long>(count)));
}

CStringArray::~CStringArray() = default;
CMapStringToString::~CMapStringToString() = default;
CMapStringToPtr::~CMapStringToPtr() = default;

namespace orvo_detail {

size_t MapHash(std::wstring_view key) {
    // FNV-1a over the characters.
    size_t hash = 1469598103934665603ull;
    // An empty key skips the loop and hashes to the starting value.
    for (wchar_t c : key) {
        hash ^= static_cast<size_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace orvo_detail
